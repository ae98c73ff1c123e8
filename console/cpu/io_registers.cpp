// CPU I/O registers at $4000-$5FFF: joypad serial ports, interrupt control, timers, multiply and
// divide, DMA channel registers; the sound-CPU and work-RAM ports and the counter latch of the
// register area $2000-$3FFF; the H-timer placement and the joypad auto-read.

#include "console/apu/apu.h"
#include "console/cpu/cpu.h"
#include "console/cpu/cpu_private.h"
#include "console/ppu/ppu.h"

// Carries out the CPU's reads and writes of the I/O registers. The two cpu_io functions serve
// $4000 and up, the two b_bus functions the area below, handing what they do not treat themselves
// to the PPU. Written values go to reg_shadow, which often still holds the old value while a write
// is handled, so that changes of a bit can be seen. Timer writes end in update_h_timer, which
// turns an H position into a cycle of the line and reschedules the CPU's next event. read_joypads
// turns joypad_words into the words behind the serial ports and the auto-read registers.
JoypadPort joypad_ports[5];
uint32_t joypad_words[2];

// The low two bits of irq_sources belong to the timers. IRQ_PENDING is dropped only when no other
// source remains: 0x06 becomes 0x04 and the interrupt stays pending, 0x02 becomes 0 and it goes
// away.
static void acknowledge_timer_irq() {
    cpu_state.irq_sources &= uint8_t(~3u);
    if (cpu_state.irq_sources == 0) cpu_state.flags &= ~IRQ_PENDING;
}

// Sends bit 15 first: position 0 picks bit 15 and position 15 picks bit 0. Position 16 picks bit
// 31, which is 0 in the 16-bit words read_joypads stores, so further reads give 0 up to position
// 31. While the strobe bit is set the position does not move.
static uint8_t serial_read(uint8_t& position, uint32_t word) {
    if (console_memory.reg_shadow[0x4016] & 1) return 0;
    uint8_t bit = uint8_t((word >> ((position ^ 15) & 31)) & 1);
    position = uint8_t(position + 1);
    return bit;
}

// Runs before cpu_io_write_register stores the value, so reg[0x4200] is still the previous one;
// step 4 needs that to see the NMI bit go from 0 to 1.
static void write_nmitimen(uint8_t value) {
    PpuState& s = ppu_state;
    uint8_t* reg = console_memory.reg_shadow;
    // (1) V timer
    if (!(value & 0x20)) {
        s.v_irq_enabled = 0;
    } else if (!s.v_irq_enabled) {
        s.v_irq_enabled = 1;
        if (!s.h_irq_enabled) {
            if (s.v_irq_position == cpu_state.v_counter) raise_irq(2);
        } else {
            update_h_timer();
        }
    }
    // (2) H timer
    if (!(value & 0x10)) {
        s.h_irq_enabled = 0;
        // One cycle past the end of the line stands for off; thaw_state uses the same value.
        s.h_timer_position = int16_t(emulator_settings.line_cycles + 1);
    } else if (!s.h_irq_enabled) {
        s.h_irq_enabled = 1;
        update_h_timer();
    }
    // (3) the write acknowledges the timer IRQ
    acknowledge_timer_irq();
    // (4) NMI enabled late inside V-blank
    if ((value & 0x80) && !(reg[0x4200] & 0x80)) {
        uint32_t v = cpu_state.v_counter;
        uint32_t h = s.screen_height;
        if (v >= h + 1 && v <= h + 15 && (reg[0x4210] & 0x80) && !cpu_state.nmi_triggered) {
            cpu_state.flags |= NMI_PENDING;
            cpu_state.nmi_countdown = cpu_state.nmi_delay;
            cpu_state.nmi_triggered = 1;
            cpu_break_run();
        }
    }
}

static void write_v_irq_position(uint16_t position) {
    PpuState& s = ppu_state;
    // Writing the same position again has no effect, so it cannot raise the IRQ a second time on
    // the matching line. The two halves arrive as separate writes, and each one that changes the
    // position is acted on at once.
    if (position == s.v_irq_position) return;
    s.v_irq_position = position;
    if (!s.v_irq_enabled) return;
    if (!s.h_irq_enabled) {
        if (s.v_irq_position == cpu_state.v_counter) raise_irq(2);
    } else {
        update_h_timer();
    }
}

static void write_h_irq_position(uint16_t position) {
    PpuState& s = ppu_state;
    if (position == s.h_irq_position) return;
    s.h_irq_position = position;
    if (s.h_irq_enabled) update_h_timer();
}

// Bits 4 to 6 of the address choose the channel and the low four bits the register: $4325 is
// register 5 of channel 2. Registers 5 and 6 feed both byte_count and data_address, so the two
// change together.
static void write_dma_register(uint8_t value, uint16_t address) {
    DmaChannel& ch = dma_channels[(address >> 4) & 7];
    switch (address & 0xF) {
    case 0x0:
        ch.to_cpu = value >> 7;
        ch.indirect = (value >> 6) & 1;
        ch.a_decrement = (value >> 4) & 1;
        ch.a_fixed = (value >> 3) & 1;
        ch.transfer_mode = value & 7;
        break;
    case 0x1: ch.b_address = value; break;
    case 0x2: ch.a_address = uint16_t((ch.a_address & 0xFF00) | value); break;
    case 0x3: ch.a_address = uint16_t((ch.a_address & 0x00FF) | value << 8); break;
    case 0x4: ch.a_bank = value; break;
    case 0x5:
        ch.byte_count = uint16_t((ch.byte_count & 0xFF00) | value);
        ch.data_address = uint16_t((ch.data_address & 0xFF00) | value);
        break;
    case 0x6:
        ch.byte_count = uint16_t((ch.byte_count & 0x00FF) | value << 8);
        ch.data_address = uint16_t((ch.data_address & 0x00FF) | value << 8);
        break;
    case 0x7: ch.data_bank = value; break;
    case 0x8: ch.table_address = uint16_t((ch.table_address & 0xFF00) | value); break;
    case 0x9: ch.table_address = uint16_t((ch.table_address & 0x00FF) | value << 8); break;
    case 0xA:
        // 0x85 gives a line count of 5 with write_once 0, and 0x05 the same count with write_once
        // 1.
        ch.line_count = value & 127;
        ch.write_once = (value & 0x80) ? 0 : 1;
        break;
    default: break;
    }
}

void cpu_io_write_register(uint8_t value, uint16_t address) {
    uint8_t* reg = console_memory.reg_shadow;
    if (!reg) return;
    address &= 0x7FFF;
    PpuState& s = ppu_state;
    if (address < 0x4200) {
        if (address >= 0x4000) {
            cpu_state.cycles += 6;
            // Only a change of the strobe bit from 0 to 1 rewinds the serial positions, so this
            // test has to come before the shadow is overwritten below.
            if (address == 0x4016 && (value & 1) && !(reg[0x4016] & 1)) {
                s.serial_pos1 = 0;
                s.serial_pos2 = 0;
                s.serial_pos3 = 0;
            }
        }
        reg[address] = value;
        return;
    }
    switch (address) {
    case 0x4200: write_nmitimen(value); break;
    case 0x4203: {
        // The product is ready at once: 0x12 times 0x34 is 0x03A8, so $4216 gets 0xA8 and $4217
        // gets 0x03. A division puts its remainder in the same two registers.
        uint32_t product = uint32_t(reg[0x4202]) * value;
        reg[0x4216] = uint8_t(product);
        reg[0x4217] = uint8_t(product >> 8);
        break;
    }
    case 0x4206: {
        uint32_t dividend = uint32_t(reg[0x4205]) << 8 | reg[0x4204];
        // 1000 / 7 leaves 142 in $4214/$4215 and 6 in $4216/$4217. Division by zero gives 0xFFFF
        // and the dividend as remainder.
        uint32_t quotient = value ? dividend / value : 0xFFFF;
        uint32_t remainder = value ? dividend % value : dividend;
        reg[0x4214] = uint8_t(quotient);
        reg[0x4215] = uint8_t(quotient >> 8);
        reg[0x4216] = uint8_t(remainder);
        reg[0x4217] = uint8_t(remainder >> 8);
        break;
    }
    case 0x4207: write_h_irq_position(uint16_t((s.h_irq_position & 0x100) | value)); break;
    case 0x4208:
        write_h_irq_position(uint16_t((s.h_irq_position & 0xFF) | (value & 1) << 8));
        break;
    case 0x4209: write_v_irq_position(uint16_t((s.v_irq_position & 0x100) | value)); break;
    case 0x420A:
        write_v_irq_position(uint16_t((s.v_irq_position & 0xFF) | (value & 1) << 8));
        break;
    case 0x420B:
        reg[address] = value;
        for (uint32_t n = 0; n < 8; ++n)
            if (value & (1u << n)) dma_do_channel(n);
        return;
    case 0x420C: ppu_derived.hdma_mask = value; break;
    case 0x420D:
        if ((value ^ reg[address]) & 1) bus_apply_fast_rom_speed((value & 1) ? 6 : 8);
        break;
    case 0x4210: reg[address] = 0; return;
    case 0x4211: acknowledge_timer_irq(); break;
    default:
        // Returning without a store protects the multiply and divide results and the joypad words
        // kept in these shadow bytes.
        if (address >= 0x4212 && address <= 0x421F) return; // read-only
        if (address >= 0x4300 && address <= 0x437F && (address & 0xF) <= 0xA)
            write_dma_register(value, address);
        break;
    }
    reg[address] = value;
}

uint8_t cpu_io_read_register(uint16_t address) {
    uint8_t* reg = console_memory.reg_shadow;
    if (!reg) return 0;
    address &= 0x7FFF;
    PpuState& s = ppu_state;
    if (address >= 0x4000 && address < 0x4200) {
        cpu_state.cycles += 6;
        switch (address) {
        case 0x4000:
        case 0x4001: return 0x40;
        case 0x4016: return serial_read(s.serial_pos1, ppu_derived.pad_words[0]);
        case 0x4017: return serial_read(s.serial_pos2, ppu_derived.pad_words[1]);
        default: return reg[address];
        }
    }
    int32_t hblank_start = emulator_settings.hblank_start;
    switch (address) {
    case 0x4207: return uint8_t(s.h_irq_position);
    case 0x4208: return uint8_t(s.h_irq_position >> 8);
    case 0x4209: return uint8_t(s.v_irq_position);
    case 0x420A: return uint8_t(s.v_irq_position >> 8);
    case 0x420B: reg[address] = reg[address] == 0 ? 1 : 0; return reg[address];
    case 0x420C: return ppu_derived.hdma_mask;
    case 0x4210: {
        cpu_state.idle_loop_address = cpu_state.opcode_ptr;
        uint8_t v = reg[address];
        reg[address] = 0;
        return v;
    }
    case 0x4211: {
        // Must be computed before the acknowledgement, which clears the timer bits that decide bit
        // 7.
        uint8_t v = uint8_t((cpu_state.cycles >= hblank_start ? 0x40 : 0) |
                            ((cpu_state.irq_sources & 3) ? 0x80 : 0));
        acknowledge_timer_irq();
        return v;
    }
    case 0x4212: {
        cpu_state.idle_loop_address = cpu_state.opcode_ptr;
        uint32_t v = cpu_state.v_counter;
        uint32_t h = s.screen_height;
        uint8_t result = 0;
        if (v >= h + 1 && v <= h + 3) result |= 0x01;
        if (cpu_state.cycles >= hblank_start) result |= 0x40;
        if (v >= h + 1) result |= 0x80;
        return result;
    }
    default: break;
    }
    if (address >= 0x4300 && address <= 0x437F) {
        uint32_t n = (address >> 4) & 7;
        if ((address & 0xF) == 0x7) return dma_channels[n].data_bank;
        if ((address & 0xF) == 0xA && (ppu_derived.hdma_mask & (1u << n)))
            return dma_channels[n].line_count;
    }
    return reg[address];
}

// ---- the CPU side of the register area $2000-$3FFF ----

// A linear congruential generator with 15-bit results: the values the sound-port reads make up
// while sound emulation is off. Its state starts at 1 with every machine reset.
static uint32_t next_port_noise() {
    // From state 1 the next state is 2745024 and the result 41. The state has no row in the CPU
    // table, so the sequence is not carried by a frozen state.
    uint32_t& state = cpu_state.sound_port_noise;
    state = state * 214013u + 2531011u;
    return (state >> 16) & 0x7FFF;
}

// Sound-port read while sound emulation is off: the game is fed what its upload loops expect.
static uint8_t fake_sound_port(uint16_t address) {
    cpu_state.branch_skip = 1;
    const uint32_t r = next_port_noise();
    uint8_t stored = console_memory.reg_shadow[address];
    uint32_t port = address & 3;
    // Bit 1 of the number decides between an invented value and the byte last written. For 41 it
    // is clear, so the first read after a reset returns the stored byte on all four ports.
    if (port >= 2) return (r & 2) ? uint8_t(r >> 3) : stored;
    if (!(r & 2)) return stored;
    if (r & 4) return port == 1 ? 0xAA : 0xBB;
    return uint8_t(r >> 3);
}

uint8_t b_bus_read(uint16_t address) {
    uint8_t* reg = console_memory.reg_shadow;
    if (!reg) return 0;
    if (address == 0x2137) {
        const int32_t line = emulator_settings.line_cycles;
        const uint16_t h = line ? uint16_t(int32_t(cpu_state.cycles) * 342 / line) : 0;
        ppu_latch_counters(uint16_t(cpu_state.v_counter), h);
        return 0;
    }
    if (address >= 0x2140 && address <= 0x217F) {
        cpu_sync_sound();
        uint8_t v = apu_port_read(address & 3); // wakes the sound CPU either way
        return apu_settings.sound_enabled ? v : fake_sound_port(address);
    }
    if (address == 0x2180) {
        PpuState& s = ppu_state;
        uint8_t v = console_memory.ram ? console_memory.ram[s.wram_address & 0x1FFFF] : 0;
        s.wram_address = (s.wram_address + 1) & 0x1FFFF;
        return v;
    }
    return ppu_read_register(address);
}

void b_bus_write(uint8_t value, uint16_t address) {
    if (address < 0x2140 || address > 0x2183) {
        ppu_write_register(value, address);
        return;
    }
    uint8_t* reg = console_memory.reg_shadow;
    if (!reg) return;
    PpuState& s = ppu_state;
    switch (address) {
    case 0x2180:
        if (console_memory.ram) console_memory.ram[s.wram_address & 0x1FFFF] = value;
        s.wram_address = (s.wram_address + 1) & 0x1FFFF;
        break;
    case 0x2181: s.wram_address = (s.wram_address & 0x1FF00) | value; break;
    case 0x2182: s.wram_address = (s.wram_address & 0x100FF) | uint32_t(value) << 8; break;
    case 0x2183: s.wram_address = (s.wram_address & 0x0FFFF) | uint32_t(value & 1) << 16; break;
    default:
        cpu_sync_sound();
        apu_port_write(address & 3, value);
        break;
    }
    reg[address] = value;
}

// ---- timers and joypads ----

void update_h_timer() {
    PpuState& s = ppu_state;
    if (!s.h_irq_enabled) return;
    int32_t line = emulator_settings.line_cycles;
    int32_t hblank = emulator_settings.hblank_start;
    int32_t p = int32_t(s.h_irq_position) * line / 342;
    // A timer that falls exactly on the H-blank start or the line end is moved one cycle earlier,
    // so it does not share a cycle with that event.
    if (p == line || p == hblank) p -= 1;
    s.h_timer_position = int16_t(p);
    // On a line other than the V position only h_timer_position is updated; the event already
    // scheduled stays.
    if (s.v_irq_enabled && cpu_state.v_counter != s.v_irq_position) return;
    uint8_t kind = cpu_state.event_kind;
    bool after_hblank = kind == LINE_END || kind == HTIMER_AFTER_HBLANK;
    // The position has already gone by on this line, so the next regular event is scheduled
    // instead. A position beyond H-blank likewise has to let HBLANK_START come first, or that
    // event would be skipped.
    if (p < cpu_state.cycles) {
        cpu_state.event_kind = after_hblank ? LINE_END : HBLANK_START;
        cpu_state.next_event = after_hblank ? line : hblank;
    } else if (after_hblank) {
        cpu_state.event_kind = HTIMER_AFTER_HBLANK;
        cpu_state.next_event = p;
    } else if (p > hblank) {
        cpu_state.event_kind = HBLANK_START;
        cpu_state.next_event = hblank;
    } else {
        cpu_state.event_kind = HTIMER_BEFORE_HBLANK;
        cpu_state.next_event = p;
    }
    cpu_break_run();
}

void read_joypads() {
    for (uint32_t n = 0; n < 3; ++n) {
        uint32_t word = 0;
        // joypad_words has two entries, so `n < 2` guards the index and the third pad always reads
        // 0.
        if (joypad_ports[n].enabled && n < 2) word = joypad_words[n] & 0xFFFF;
        joypad_ports[n].latched_buttons = word;
        if (word & 0x0200) word &= ~0x0100u; // Left wins over Right
        if (word & 0x0800) word &= ~0x0400u; // Up wins over Down
        ppu_derived.pad_words[n] = word;
    }
    uint8_t* reg = console_memory.reg_shadow;
    if (!reg || !(reg[0x4200] & 1)) return;
    PpuState& s = ppu_state;
    const uint32_t* pads = ppu_derived.pad_words;
    // Position 16 means the 16 bits have already been shifted out, as the automatic read does.
    s.serial_pos1 = 16;
    bool multitap = reg[0x4201] & 0x80;
    s.serial_pos2 = multitap ? 16 : 0;
    s.serial_pos3 = multitap ? 0 : 16;
    uint32_t third = multitap ? pads[0] : pads[3];
    uint32_t fourth = multitap ? pads[2] : pads[4];
    const uint32_t words[4] = {pads[0], pads[1], third, fourth};
    for (uint32_t k = 0; k < 4; ++k) {
        // Low byte first: a first pad word of 0x8010 puts 0x10 in $4218 and 0x80 in $4219.
        reg[0x4218 + 2 * k] = uint8_t(words[k]);
        reg[0x4219 + 2 * k] = uint8_t(words[k] >> 8);
    }
}

void joypad_port_init(JoypadPort* port) {
    if (port) *port = JoypadPort{};
}

void joypad_ports_init() {
    for (JoypadPort& port : joypad_ports)
        joypad_port_init(&port);
    joypad_ports[0].enabled = 1;
    joypad_ports[1].enabled = 1;
}
