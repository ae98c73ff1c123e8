// The per-frame run loop, interrupt delivery, the scanline scheduler, idle-loop skipping and the
// machine reset.

#include <cstring>

#include "console/cpu/cpu.h"
#include "console/cpu/cpu_private.h"

// Runs the main CPU one instruction at a time until a frame ends, keeping the sound CPU and the
// scanline events in step. The cycle count is relative to the current line; once it reaches
// next_event, process_line_event handles that event and schedules the following one. The end of a
// line advances v_counter and raises flags, which the next pass turns into interrupts or the end
// of the frame. run_frame does nothing until machine_reset has supplied a program pointer and an
// opcode table.
static inline uint32_t frame_last_line() {
    return ppu_settings.pal ? 312 : 262;
}

// Moves pc_ptr off the byte it was held on, so that an interrupt returns to the one after it.
// Clearing waiting keeps a second call from stepping again.
static inline void release_wait() {
    if (cpu_state.waiting) {
        ++cpu_state.pc_ptr;
        cpu_state.waiting = 0;
    }
}

// A running program counter stays inside its 64 KiB bank window.
static inline void keep_pc_in_bank() {
    // The unsigned offset catches both directions: 0x10000 wraps to 0, and one byte below the base
    // wraps to 0xFFFF.
    const uintptr_t offset = static_cast<uintptr_t>(cpu_state.pc_ptr - cpu_state.pc_base_ptr);
    if (offset > 0xFFFF) cpu_state.pc_ptr = cpu_state.pc_base_ptr + (offset & 0xFFFF);
}

static void deliver_interrupts() {
    CpuState& c = cpu_state;
    if (c.flags & NMI_PENDING) {
        // A countdown of 0 (never armed) fires at once instead of wrapping.
        if (c.nmi_countdown <= 1) {
            // A countdown of 3 drops to 2, then 1, and the NMI fires on the third pass.
            c.nmi_countdown = 0;
            c.flags &= ~NMI_PENDING;
            release_wait();
            cpu_nmi();
        } else {
            --c.nmi_countdown;
        }
    }
    if (c.flags & IRQ_PENDING) {
        if (c.irq_countdown != 0) {
            --c.irq_countdown;
        } else {
            // The wait ends even when P_I masks the interrupt. The request then stays pending and
            // is tried again on each pass until P_I clears or no source is left.
            release_wait();
            if (c.irq_sources == 0)
                c.flags &= ~IRQ_PENDING;
            else if (!(cpu_registers.p & P_I))
                cpu_irq();
        }
    }
}

// The instruction starts noted since the last catch-up while the sound CPU runs. A line event
// comes at most a line of cycles apart, so a pass notes far fewer; a full list ends the pass.
static constexpr uint32_t SOUND_MARKS = 1024;
static int32_t sound_marks[SOUND_MARKS];
uint32_t cpu_sound_mark_count;

void cpu_catch_up_sound_marks() {
    const uint32_t n = cpu_sound_mark_count;
    cpu_sound_mark_count = 0;
    const uint8_t idle_skip = emulator_settings.idle_skip;
    // Outside the boot area the catch-ups in a row come to one to the last clock; a step in the
    // boot area takes the clock of its own catch-up, so from there they are done one by one (the
    // earlier ones find the sound CPU ahead).
    if (!apu_internal.apu_executing || apu_state.apu_cycles > sound_marks[n - 1] ||
        apu_execute_outside_boot(sound_marks[n - 1], idle_skip))
        return;
    for (uint32_t i = 0; i < n; ++i)
        apu_catch_up(sound_marks[i], idle_skip);
}

// One pass of the run loop; false when the frame is over.
static inline bool run_pass() {
    CpuState& c = cpu_state;
    cpu_sync_sound();
    apu_catch_up(c.cycles, emulator_settings.idle_skip);
    if (c.flags) {
        deliver_interrupts();
        if (c.flags & FRAME_END) return false;
    }
    c.opcode_ptr = c.pc_ptr;
    const uint8_t opcode = *c.pc_ptr++;
    c.cycles += c.fetch_speed;
    cpu_internals.opcode_table->handler[opcode]();
    keep_pc_in_bank();
    if (c.cycles >= c.next_event) process_line_event();
    return true;
}

bool cpu_run_pass() {
    return run_pass();
}

// At INT32_MIN the inner loop of run_frame stops after the current instruction, since no cycle
// count is below it.
int32_t cpu_run_limit = INT32_MIN;

// The lowest cycle count at which a pass needs more than the instruction: a due line event, a
// pending flag or, with `sound_due`, the sound CPU's clock.
static inline int32_t compute_run_limit(bool sound_due) {
    const CpuState& c = cpu_state;
    if (c.flags) return INT32_MIN;
    int32_t limit = c.next_event;
    if (sound_due && apu_state.apu_cycles < limit) limit = apu_state.apu_cycles;
    return limit;
}

bool run_frame() {
    SoundLockGuard lock;
    CpuState& c = cpu_state;
    // No memory or never reset (a cartridge that failed to load): nothing to run.
    if (!c.pc_ptr || !cpu_internals.opcode_table) return true;
    // The passes of run_pass, with the flag and event checks skipped while they cannot fire. The
    // running sound CPU's catch-ups are noted, except in the boot area without idle skipping: its
    // handshake then steps once per main-CPU instruction (with idle skipping it stops at its first
    // wait), so the loop stops at its clock as the passes do.
    auto instruction = [&c] {
        c.opcode_ptr = c.pc_ptr;
        const uint8_t opcode = *c.pc_ptr++;
        c.cycles += c.fetch_speed;
        cpu_internals.opcode_table->handler[opcode]();
        keep_pc_in_bank();
    };
    for (;;) {
        cpu_sync_sound();
        apu_catch_up(c.cycles, emulator_settings.idle_skip);
        if (c.flags) {
            deliver_interrupts();
            if (c.flags & FRAME_END) break;
        }
        const uint8_t apu_was_executing = apu_internal.apu_executing;
        const bool noted =
            apu_was_executing && (emulator_settings.idle_skip || !apu_in_boot_area());
        cpu_run_limit = compute_run_limit(apu_was_executing && !noted);
        if (noted) {
            do {
                sound_marks[cpu_sound_mark_count++] = c.cycles;
                instruction();
            } while (c.cycles < cpu_run_limit && apu_internal.apu_executing &&
                     cpu_sound_mark_count < SOUND_MARKS);
        } else {
            do {
                instruction();
            } while (c.cycles < cpu_run_limit && apu_internal.apu_executing == apu_was_executing);
        }
        if (c.cycles >= c.next_event) process_line_event();
    }
    cpu_registers.pc = static_cast<uint16_t>(c.pc_ptr - c.pc_base_ptr);
    cpu_pack_flags();
    apu_write_back_registers();
    c.flags &= ~FRAME_END;
    return true;
}

void raise_irq(uint8_t source) {
    cpu_state.irq_sources |= source;
    cpu_state.flags |= IRQ_PENDING;
    // Three passes count down and the fourth delivers. A waiting CPU skips the delay through the
    // zero stored below.
    cpu_state.irq_countdown = 3;
    cpu_break_run();
    if (cpu_state.waiting) {
        ++cpu_state.pc_ptr;
        cpu_state.waiting = 0;
        cpu_state.irq_countdown = 0;
    }
}

// Runs once per frame. The first call after a write loads the timer, 1800 at 60 frames per second
// and 30 seconds, and later calls count it down. Further writes do not restart it, and zero
// seconds clears the flag at once.
static void count_down_sram_flag() {
    CpuState& c = cpu_state;
    if (!c.sram_modified) return;
    if (c.sram_autosave_timer != 0) {
        if (--c.sram_autosave_timer == 0) c.sram_modified = 0;
    } else {
        c.sram_autosave_timer =
            console_memory.frames_per_second * emulator_settings.sram_autosave_seconds;
        if (c.sram_autosave_timer == 0) c.sram_modified = 0;
    }
}

static void line_end() {
    CpuState& c = cpu_state;
    const uint32_t height = ppu_state.screen_height;
    // Subtracting instead of zeroing carries the overshoot into the next line: 1374 becomes 6.
    c.cycles -= emulator_settings.line_cycles;
    apu_line_end_clock(emulator_settings.line_cycles);
    ++c.v_counter;

    if (c.v_counter > frame_last_line()) {
        c.flags |= FRAME_END;
        c.v_counter = 0;
        c.nmi_triggered = 0;
        ppu_frame_wrap();
        hdma_frame_setup();
    }
    if (ppu_state.v_irq_enabled && !ppu_state.h_irq_enabled &&
        c.v_counter == ppu_state.v_irq_position)
        raise_irq(2);
    if (c.v_counter == height + 1) {
        // the picture processor also ends H-DMA for the frame and sets the V-blank flag of $4210
        ppu_vblank();
        count_down_sram_flag();
        if (console_memory.reg_shadow[0x4200] & 0x80) {
            c.flags |= NMI_PENDING;
            c.nmi_countdown = c.nmi_delay;
            c.nmi_triggered = 1;
        }
    }
    if (c.v_counter == height + 3) read_joypads();
    if (c.v_counter == 1) {
        console_memory.reg_shadow[0x4210] = 0;
        c.flags &= ~NMI_PENDING;
        ppu_start_frame();
    }
    if (c.v_counter >= 1 && c.v_counter <= height) ppu_latch_line(c.v_counter);
    apu_tick_timers(c.v_counter);
}

// The next event after `kind`, with the H timer in between when it is due on this line.
void cpu_schedule_next_event(uint8_t kind, int32_t previous) {
    CpuState& c = cpu_state;
    uint8_t next_kind;
    int32_t next;
    if (kind == HBLANK_START || kind == HTIMER_AFTER_HBLANK) {
        next_kind = LINE_END;
        next = emulator_settings.line_cycles;
    } else {
        next_kind = HBLANK_START;
        next = emulator_settings.hblank_start;
    }
    // The strict test against previous stops a timer that has just fired from being scheduled
    // again. With h at 500, a new line schedules 500, then 1024, then 1368.
    const int32_t h = ppu_state.h_timer_position;
    if (ppu_state.h_irq_enabled && h > previous && h < next &&
        (!ppu_state.v_irq_enabled || c.v_counter == ppu_state.v_irq_position)) {
        next = h;
        next_kind = h < emulator_settings.hblank_start ? HTIMER_BEFORE_HBLANK : HTIMER_AFTER_HBLANK;
    }
    c.next_event = next;
    c.event_kind = next_kind;
}

void process_line_event() {
    cpu_sync_sound();
    CpuState& c = cpu_state;
    ++c.idle_counter;
    const uint8_t kind = c.event_kind;
    int32_t previous = c.next_event;
    switch (kind) {
    case HBLANK_START:
        if (ppu_derived.hdma_mask && c.v_counter <= ppu_state.screen_height)
            ppu_derived.hdma_mask = hdma_do_line(ppu_derived.hdma_mask);
        break;
    case HTIMER_BEFORE_HBLANK:
    case HTIMER_AFTER_HBLANK:
        if (ppu_state.h_irq_enabled &&
            (!ppu_state.v_irq_enabled || c.v_counter == ppu_state.v_irq_position))
            raise_irq(1);
        break;
    default:
        line_end();
        previous = -1;
        break;
    }
    cpu_schedule_next_event(kind, previous);
    cpu_break_run();
}

void cpu_skip_to_next_event() {
    cpu_sync_sound();
    cpu_state.cycles = cpu_state.next_event;
    cpu_state.idle_loop_address = nullptr;
    apu_idle_catch_up(cpu_state.next_event); // runs with the main CPU marked as not executing
}

void cpu_skip_self_loop(int32_t start) {
    CpuState& c = cpu_state;
    if ((c.flags & (NMI_PENDING | IRQ_PENDING)) || c.in_dma || c.cycles >= c.next_event) return;
    const int32_t cost = c.cycles - start;
    if (cost <= 0) return;
    if (apu_internal.apu_executing && apu_in_boot_area()) return;
    const int32_t n = (c.next_event - c.cycles + cost - 1) / cost;
    cpu_sync_sound();
    c.cycles += (n - 1) * cost;
    apu_catch_up(c.cycles, emulator_settings.idle_skip);
    c.cycles += cost;
}

void cpu_idle_skip() {
    CpuState& c = cpu_state;
    if (!emulator_settings.idle_skip || c.pc_ptr != c.idle_loop_address) return;
    // Each line event raises the counter, so skipping needs repeated visits without one: 2 becomes
    // 1, 1 becomes 0, and the third visit skips.
    if (c.idle_counter >= 2) {
        c.idle_counter = 1;
        return;
    }
    if (c.idle_counter == 1) {
        c.idle_counter = 0;
        return;
    }
    // A pending interrupt may be what the loop waits for, so it must be delivered before any time
    // is skipped.
    if (c.flags & (NMI_PENDING | IRQ_PENDING)) {
        c.idle_counter = 0xFFFFFFFF;
        return;
    }
    cpu_skip_to_next_event();
}

// The caller must hold the sound lock, and the cartridge must already be mapped, because the start
// address is read through the bus.
void machine_reset_locked() {
    ConsoleMemory& m = console_memory;
    CpuState& c = cpu_state;
    if (!m.ram) return;
    std::memset(m.reg_shadow, 0, REG_SHADOW_SIZE);
    std::memset(ppu_memory.vram, 0, VRAM_SIZE);
    std::memset(m.ram, 0x55, RAM_SIZE);

    cpu_registers.pb = 0;
    cpu_internals.pb_base = 0;
    // Little-endian vector: bytes 0x00 and 0x80 give 0x8000.
    const uint16_t vector =
        static_cast<uint16_t>(bus_peek_byte(0xFFFC) | (bus_peek_byte(0xFFFD) << 8));
    c.flags &= 0x3;
    cpu_registers.d = 0;
    cpu_registers.s = 0x01FF;
    // Sets the I, M and X bits: interrupts are masked and registers are 8 bits wide, hence the
    // cleared high bytes of x and y.
    cpu_registers.p = 0x0134;
    c.next_event = emulator_settings.hblank_start;
    c.event_kind = HBLANK_START;
    cpu_registers.pc = vector;
    cpu_registers.db = 0;
    cpu_registers.x &= 0xFF;
    cpu_registers.y &= 0xFF;
    cpu_internals.db_base = 0;
    c.branch_skip = 0;
    c.sound_port_noise = 1;
    c.nmi_triggered = 0;
    c.irq_sources = 0;
    c.waiting = 0;
    c.in_dma = 0;
    c.pc_ptr = c.pc_base_ptr = c.opcode_ptr = nullptr;
    c.idle_loop_address = nullptr;
    c.idle_counter = 0;
    c.cycles = 0;
    c.v_counter = 0;
    c.fetch_speed = 8;
    c.fetch_speed2 = 16;
    c.fast_rom_speed = 8;
    c.sram_autosave_timer = 0;
    c.sram_modified = 0;
    c.nmi_countdown = 0;
    c.irq_countdown = 0;
    // Must follow the pointer and fetch speed resets above, because it replaces them with values
    // for the start address.
    bus_set_pc_base(vector);
    cpu_internals.carry = 0;
    cpu_internals.zero = 1;
    cpu_internals.negative = 0;
    cpu_internals.overflow = 0;
    apu_internal.cpu_executing = 1;
    cpu_break_run();
    // Supplies the table that run_frame checks for before it runs anything.
    cpu_choose_opcode_table();
    ppu_reset();
    // The H timer is the scheduler's: off until $4200 turns it on.
    ppu_state.h_timer_position = int16_t(emulator_settings.line_cycles + 1);
    dma_reset();
    apu_reset();
}

void machine_reset() {
    SoundLockGuard lock;
    machine_reset_locked();
}
