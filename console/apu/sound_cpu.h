#pragma once
// Private to the sound CPU: what it needs of the main CPU and the DSP, and shared helpers.

#include "console/apu/apu.h"

#include <cstdint>

// Main-CPU state the sound CPU reads and moves (its `cycles`, `next_event`, `cpu_executing`) and
// the emulator settings it uses.
std::int32_t& apu_host_cycles();
std::int32_t& apu_host_next_event();
std::uint8_t& apu_host_cpu_executing();
std::uint8_t& apu_host_sound_enabled();
std::uint8_t apu_host_sound_reset_enabled();
std::uint8_t apu_host_sound_ram_fill();
std::uint8_t apu_host_idle_skip();

// DSP side of $F3 and the DSP reset.
std::uint8_t apu_get_dsp();
void apu_set_dsp(std::uint8_t value);
void sound_reset(int full);
void sound_set_echo_enable(std::uint8_t mask);

// One step of the sound CPU: an instruction, or the boot upload in the boot area.
void apu_step();
// The idle stop, shared by the idle detection and the boot upload's wait.
void apu_idle_stop();
