// Sound RAM with its I/O registers, the timers, the catch-up with the main CPU and the reset.

#include "console/apu/sound_cpu.h"
#include "platform/platform.h"

#include <cstring>

namespace {
// Static, so the program counter and the direct page always point into valid memory.
alignas(64) std::uint8_t sound_ram_storage[APU_SOUND_RAM_SIZE];
} // namespace

// At program start everything is zero except the boot-upload state.
ApuState apu_state = {0, 0, 0, 0, {}, {}, {}, {}, {}, {}, {}, 1};
ApuRegisters apu_registers = {};
ApuSettings apu_settings;
ApuInternal apu_internal = {sound_ram_storage,
                            sound_ram_storage,
                            sound_ram_storage,
                            0,
                            nullptr,
                            nullptr,
                            0,
                            0,
                            0,
                            0,
                            0,
                            0,
                            {},
                            0,
                            0,
                            0};

// Master cycles per sound-CPU cycle when the cartridge loader has not set it.
constexpr std::uint32_t DEFAULT_ONE_CYCLE = 21;

void apu_memory_init() {
    std::memset(sound_ram_storage, 0, sizeof sound_ram_storage);
    apu_internal.sound_ram = sound_ram_storage;
    apu_internal.direct_page = sound_ram_storage;
    apu_internal.apu_pc_ptr = sound_ram_storage + APU_BOOT_AREA;
    std::memset(apu_internal.boot_image, 0, sizeof apu_internal.boot_image);
    apu_internal.boot_image[0x3E] = 0xC0; // reset vector $FFC0
    apu_internal.boot_image[0x3F] = 0xFF;
}

void apu_memory_free() {
    // The storage is static; only its contents go.
    std::memset(sound_ram_storage, 0, sizeof sound_ram_storage);
}

// ---- PSW ----

std::uint8_t apu_pack_psw() {
    const ApuInternal& in = apu_internal;
    return static_cast<std::uint8_t>((apu_registers.psw & 0x3C) | in.carry |
                                     (in.zero == 0 ? 0x02 : 0) | (in.overflow ? 0x40 : 0) |
                                     (in.zero & 0x80));
}

void apu_unpack_psw(std::uint8_t psw) {
    ApuInternal& in = apu_internal;
    apu_registers.psw = psw;
    in.carry = psw & 1;
    in.zero = static_cast<std::uint8_t>(((psw & 0x02) ? 0 : 1) | (psw & 0x80));
    in.overflow = (psw >> 6) & 1;
    in.direct_page = in.sound_ram + ((psw & 0x20) ? 0x100 : 0);
}

void apu_write_back_registers() {
    apu_registers.pc = apu_pc_offset();
    apu_registers.psw = apu_pack_psw();
}

// A running sound CPU stays within about a line of the main CPU; a thawed clock beyond this is
// not one the emulation wrote.
constexpr std::int32_t THAWED_CYCLES_LIMIT = 1 << 20;

void apu_restore_after_thaw() {
    apu_set_pc(apu_registers.pc);
    apu_unpack_psw(apu_registers.psw);
    bool clamped = false;
    // A target of 0 means 256, as a write of 0 does (a reset leaves 0 in timers never started).
    for (std::uint16_t& target : apu_state.timer_target) {
        if (target > 256) clamped = true;
        if (target == 0 || target > 256) target = 256;
    }
    if (apu_state.apu_cycles > THAWED_CYCLES_LIMIT || apu_state.apu_cycles < -THAWED_CYCLES_LIMIT) {
        apu_state.apu_cycles = 0;
        clamped = true;
    }
    if (clamped) DebugLog("sound CPU: thawed state out of range, clamped");
    apu_settings.sound_enabled = 1;
    apu_internal.apu_executing = 1;
}

// ---- I/O registers ----

static void apu_record_wait_address() {
    apu_internal.wait_address2 = apu_internal.wait_address1;
    apu_internal.wait_address1 = apu_internal.apu_pc_ptr;
}

static std::uint8_t apu_io_read(std::uint8_t reg) {
    std::uint8_t* ram = apu_internal.sound_ram;
    switch (reg) {
    case 0xF3: return apu_get_dsp();
    case 0xF4:
    case 0xF5:
    case 0xF6:
    case 0xF7: apu_record_wait_address(); return ram[reg];
    case 0xFD:
    case 0xFE:
    case 0xFF: {
        apu_record_wait_address();
        std::uint8_t value = ram[reg];
        ram[reg] = 0;
        return value;
    }
    default: return ram[reg];
    }
}

static void apu_io_write(std::uint8_t value, std::uint8_t reg) {
    std::uint8_t* ram = apu_internal.sound_ram;
    switch (reg) {
    case 0xF1: apu_set_control(value); break;
    case 0xF3: apu_set_dsp(value); break;
    case 0xF4:
    case 0xF5:
    case 0xF6:
    case 0xF7: apu_state.out_ports[reg - 0xF4] = value; break;
    case 0xFA:
    case 0xFB:
    case 0xFC:
        ram[reg] = value;
        apu_state.timer_target[reg - 0xFA] = value ? value : 256;
        break;
    case 0xFD:
    case 0xFE:
    case 0xFF: break;
    default: ram[reg] = value; break;
    }
}

std::uint8_t apu_get_byte(std::uint16_t address) {
    if ((address & 0xFFF0) == 0x00F0) return apu_io_read(static_cast<std::uint8_t>(address));
    return apu_internal.sound_ram[address];
}

void apu_set_byte(std::uint8_t value, std::uint16_t address) {
    if ((address & 0xFFF0) == 0x00F0) {
        apu_io_write(value, static_cast<std::uint8_t>(address));
    } else if (address >= APU_BOOT_AREA) {
        apu_state.ram_under_boot[address - APU_BOOT_AREA] = value;
        if (!apu_state.boot_image_shown) apu_internal.sound_ram[address] = value;
    } else {
        apu_internal.sound_ram[address] = value;
    }
}

std::uint8_t apu_get_byte_dp(std::uint8_t offset) {
    if (offset >= 0xF0 && apu_internal.direct_page == apu_internal.sound_ram)
        return apu_io_read(offset);
    return apu_internal.direct_page[offset];
}

void apu_set_byte_dp(std::uint8_t value, std::uint8_t offset) {
    if (offset >= 0xF0 && apu_internal.direct_page == apu_internal.sound_ram)
        apu_io_write(value, offset);
    else
        apu_internal.direct_page[offset] = value;
}

void apu_set_control(std::uint8_t value) {
    ApuState& st = apu_state;
    std::uint8_t* ram = apu_internal.sound_ram;
    for (int n = 0; n < 3; ++n) {
        if ((value & (1 << n)) && !st.timer_enabled[n]) {
            st.timer_count[n] = 0;
            ram[0xFD + n] = 0;
            std::uint8_t target = ram[0xFA + n];
            st.timer_target[n] = target ? target : 256;
        }
    }
    for (int n = 0; n < 3; ++n)
        st.timer_enabled[n] = (value >> n) & 1;
    if (value & 0x10) ram[0xF4] = ram[0xF5] = 0;
    if (value & 0x20) ram[0xF6] = ram[0xF7] = 0;
    if ((value & 0x80) && !st.boot_image_shown) {
        std::memcpy(ram + APU_BOOT_AREA, apu_internal.boot_image, 64);
        st.boot_image_shown = 1;
    } else if (!(value & 0x80) && st.boot_image_shown) {
        std::memcpy(ram + APU_BOOT_AREA, st.ram_under_boot, 64);
        st.boot_image_shown = 0;
    }
    ram[0xF1] = value;
}

// ---- main-CPU side ----

void apu_port_write(std::uint32_t address, std::uint8_t value) {
    apu_internal.sound_ram[0xF4 + (address & 3)] = value;
    apu_internal.wait_counter += 1;
    apu_internal.apu_executing = apu_settings.sound_enabled;
}

std::uint8_t apu_port_read(std::uint32_t address) {
    apu_internal.wait_counter += 1;
    apu_internal.apu_executing = apu_settings.sound_enabled;
    return apu_state.out_ports[address & 3];
}

void apu_execute_steps(std::int32_t main_cycles, std::uint8_t idle_skip) {
    ApuInternal& in = apu_internal;
    in.main_cycles = main_cycles;
    in.idle_skip = idle_skip;
    // The cost is charged before each instruction, so this may end one instruction ahead; a stop
    // (SLEEP, STOP, an idle loop, the boot upload's wait) ends it too. The target is read back
    // from the record: kept in a register it costs more at every call than it saves.
    do {
        apu_step();
    } while (in.apu_executing && apu_state.apu_cycles <= in.main_cycles);
}

bool apu_execute_outside_boot(std::int32_t main_cycles, std::uint8_t idle_skip) {
    ApuInternal& in = apu_internal;
    in.main_cycles = main_cycles;
    in.idle_skip = idle_skip;
    while (in.apu_executing && apu_state.apu_cycles <= in.main_cycles) {
        if (apu_in_boot_area()) return false;
        apu_step();
    }
    return true;
}

void apu_idle_catch_up(std::int32_t next_event) {
    ApuInternal& in = apu_internal;
    if (!in.apu_executing) return;
    in.main_cycles = next_event;
    in.idle_skip = 1;
    in.cpu_executing = 0;
    do {
        apu_step();
    } while (in.apu_executing && apu_state.apu_cycles < next_event);
    in.cpu_executing = 1;
}

// ---- line end and timers ----

void apu_line_end_clock(std::int32_t line_cycles) {
    if (apu_internal.apu_executing)
        apu_state.apu_cycles -= line_cycles;
    else
        apu_state.apu_cycles = 0;
}

static void apu_timer_output_step(int n) {
    std::uint8_t& output = apu_internal.sound_ram[0xFD + n];
    output = (output + 1) & 15;
    apu_internal.wait_counter += 1;
    apu_internal.apu_executing = 1;
}

// A target outside 1-256 (only a thawed state can hold one) counts as 256.
static std::uint16_t apu_timer_target(int n) {
    std::uint16_t target = apu_state.timer_target[n];
    return (target == 0 || target > 256) ? 256 : target;
}

void apu_tick_timers(std::uint32_t v_counter) {
    ApuState& st = apu_state;
    if (st.timer_enabled[2]) {
        std::uint16_t target = apu_timer_target(2);
        st.timer_count[2] += 4;
        while (st.timer_count[2] >= target) {
            apu_timer_output_step(2);
            st.timer_count[2] -= target;
        }
    }
    if (v_counter & 1) {
        for (int n = 0; n < 2; ++n) {
            if (!st.timer_enabled[n]) continue;
            st.timer_count[n] += 1;
            // At or past the target: a target lowered below a running count fires at once.
            if (st.timer_count[n] >= apu_timer_target(n)) {
                apu_timer_output_step(n);
                st.timer_count[n] = 0;
            }
        }
    }
}

// ---- reset ----

void apu_reset() {
    ApuState& st = apu_state;
    ApuInternal& in = apu_internal;
    std::uint8_t* ram = in.sound_ram;

    apu_settings.sound_enabled = apu_settings.sound_reset_enabled;
    in.apu_executing = apu_settings.sound_reset_enabled;

    std::memset(ram, apu_settings.sound_ram_fill, APU_SOUND_RAM_SIZE);
    in.direct_page = ram;
    std::memset(st.out_ports, 0, sizeof st.out_ports);

    std::memcpy(ram + APU_BOOT_AREA, in.boot_image, 64);
    std::memcpy(st.ram_under_boot, in.boot_image, 64);
    st.boot_image_shown = 1;
    st.boot_upload_state = 1;
    st.flags = 0;

    apu_set_pc(static_cast<std::uint16_t>(ram[0xFFFE] | (ram[0xFFFF] << 8)));
    st.apu_cycles = 0;

    apu_registers = {};
    apu_registers.sp = 0xFF;
    in.carry = 0;
    in.zero = 1;
    in.overflow = 0;
    in.wait_address1 = nullptr;
    in.wait_address2 = nullptr;
    in.wait_counter = 0;

    ram[0xF1] = 0x80;

    for (int n = 0; n < 3; ++n) {
        st.timer_count[n] = 0;
        st.timer_target[n] = 0;
        st.timer_enabled[n] = 0;
        st.timer_written[n] = 0;
    }

    std::memset(st.dsp_regs, 0, sizeof st.dsp_regs);
    st.dsp_regs[0x6C] = 0x60; // FLG: mute, echo writes off
    st.keyed_voices = 0;

    if (in.one_cycle == 0) in.one_cycle = DEFAULT_ONE_CYCLE;
    in.two_cycles = 2 * in.one_cycle;
    for (int op = 0; op < 256; ++op)
        apu_scaled_cycles[op] = static_cast<std::int32_t>(apu_base_cycles[op] * in.one_cycle);

    sound_reset(1);
    sound_set_echo_enable(0);
}
