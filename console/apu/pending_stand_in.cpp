// Temporary stand-ins until the DSP provides these (its definitions replace them).

#include "console/apu/sound_cpu.h"

__attribute__((weak)) std::uint8_t apu_get_dsp() {
    return apu_state.dsp_regs[apu_internal.sound_ram[0xF2] & 0x7F];
}
__attribute__((weak)) void apu_set_dsp(std::uint8_t value) {
    apu_state.dsp_regs[apu_internal.sound_ram[0xF2] & 0x7F] = value;
}
__attribute__((weak)) void sound_reset(int) {}
__attribute__((weak)) void sound_set_echo_enable(std::uint8_t) {}
