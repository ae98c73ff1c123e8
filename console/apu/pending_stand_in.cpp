// Temporary stand-ins until the main CPU and the DSP provide these.

#include "console/apu/sound_cpu.h"

namespace {
std::int32_t host_cycles = 0;
std::int32_t host_next_event = 0;
std::uint8_t host_cpu_executing = 1;
std::uint8_t host_sound_enabled = 1;
} // namespace

std::int32_t& apu_host_cycles() {
    return host_cycles;
}
std::int32_t& apu_host_next_event() {
    return host_next_event;
}
std::uint8_t& apu_host_cpu_executing() {
    return host_cpu_executing;
}
std::uint8_t& apu_host_sound_enabled() {
    return host_sound_enabled;
}
std::uint8_t apu_host_sound_reset_enabled() {
    return 1;
}
std::uint8_t apu_host_sound_ram_fill() {
    return 255;
}
std::uint8_t apu_host_idle_skip() {
    return 1;
}

__attribute__((weak)) std::uint8_t apu_get_dsp() {
    return apu_state.dsp_regs[apu_internal.sound_ram[0xF2] & 0x7F];
}
__attribute__((weak)) void apu_set_dsp(std::uint8_t value) {
    apu_state.dsp_regs[apu_internal.sound_ram[0xF2] & 0x7F] = value;
}
__attribute__((weak)) void sound_reset(int) {}
__attribute__((weak)) void sound_set_echo_enable(std::uint8_t) {}
