#include "console/apu/sound_cpu.h"

ApuState apu_state = {};
ApuRegisters apu_registers = {};
ApuInternal apu_internal = {};

void apu_memory_init() {}
void apu_memory_free() {}
void apu_reset() {}
void apu_execute() {}
void apu_idle_catch_up() {}
void apu_port_write(std::uint32_t address, std::uint8_t value) {
    (void)address;
    (void)value;
}
std::uint8_t apu_port_read(std::uint32_t address) {
    return apu_state.out_ports[address & 3];
}
void apu_line_end_clock() {}
void apu_tick_timers(std::uint32_t) {}
void apu_write_back_registers() {}
void apu_restore_after_thaw() {}
std::uint8_t apu_get_byte(std::uint16_t) {
    return 0;
}
void apu_set_byte(std::uint8_t, std::uint16_t) {}
std::uint8_t apu_get_byte_dp(std::uint8_t) {
    return 0;
}
void apu_set_byte_dp(std::uint8_t, std::uint8_t) {}
void apu_set_control(std::uint8_t) {}
std::uint8_t apu_pack_psw() {
    return 0;
}
void apu_unpack_psw(std::uint8_t) {}
