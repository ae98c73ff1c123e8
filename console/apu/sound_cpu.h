#pragma once
// Private to the sound CPU: the DSP calls it makes and helpers shared by its sources.

#include "console/apu/apu.h"

#include <cstdint>

// One step of the sound CPU: an instruction, or the boot upload in the boot area.
inline void apu_step();

// Offset of the program counter in sound RAM.
inline std::uint16_t apu_pc_offset() {
    return static_cast<std::uint16_t>(apu_internal.apu_pc_ptr - apu_internal.sound_ram);
}
// Places the program counter; every address stays inside sound RAM.
inline void apu_set_pc(std::uint16_t address) {
    apu_internal.apu_pc_ptr = apu_internal.sound_ram + address;
}

// Instruction dispatch: handler and scaled cost by opcode.
using ApuHandler = void (*)();
extern const ApuHandler apu_handlers[256];
extern const std::uint8_t apu_base_cycles[256];
extern std::int32_t apu_scaled_cycles[256];

inline void apu_step() {
    if (!apu_in_boot_area()) {
        std::uint8_t opcode = *apu_internal.apu_pc_ptr;
        apu_state.apu_cycles += apu_scaled_cycles[opcode];
        apu_handlers[opcode]();
    } else {
        apu_boot_upload_hle();
    }
}
