#pragma once
// Sound DSP internals shared by the register side and the render.

#include "console/apu/apu.h"

#include <cstdint>

// DSP state that is not frozen.
struct SoundInternal {
    std::uint8_t key_on_delayed; // keyed on while KOF was set, moved here by a later write
    std::uint8_t key_on_pending; // keyed on while KOF was set
    std::int32_t fir_taps[8];    // the signed $xF registers
    std::int32_t fir_history[16];
    std::uint32_t fir_index; // free running, one step per output sample
    std::int32_t echo_ring[SOUND_ECHO_RING_SIZE];
    std::uint32_t noise; // shared by all noise voices
};

extern SoundInternal sound_internal;

// Envelope steps covered by one state's time, by state.
extern const std::int32_t sound_envelope_steps[10];
// Noise frequency in Hz by FLG bits 0-4.
extern const std::uint32_t sound_noise_frequency[32];

// Arithmetic that wraps in 32 bits like the hardware's adders (no signed overflow in C++).
inline std::int32_t wrap_add(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
inline std::int32_t wrap_mul(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
inline std::int16_t clamp16(std::int64_t v) {
    return static_cast<std::int16_t>(v < -32768 ? -32768 : (v > 32767 ? 32767 : v));
}

// Level = fine level >> 24, fine level = level << 24, both without signed overflow.
inline std::int32_t fine_from_level(std::int32_t level) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(level) << 24);
}

// Recomputes a voice's left and right levels from its volumes and envelope level.
inline void sound_update_levels(SoundChannel& ch) {
    ch.left_level = static_cast<std::int16_t>((ch.left_volume * ch.envelope_level) / 128);
    ch.right_level = static_cast<std::int16_t>((ch.right_volume * ch.envelope_level) / 128);
}

// One due envelope step (accumulator at $10000 or more). Returns false when the voice ends.
bool sound_step_envelope(SoundChannel& ch);
// Decodes the 9-byte BRR block at the voice's block address into `decoded`.
void sound_decode_brr_block(SoundChannel& ch);
// Renders the eight voices for one block into `mix` and, for echo voices, `echo_input`
// (SOUND_BLOCK_SAMPLES entries each, already cleared).
void sound_mix_stereo(std::int32_t* mix, std::int32_t* echo_input);
// Echo unit and output stage: `mix` and `echo_input` to clamped 16-bit samples.
void sound_echo_output(const std::int32_t* mix, const std::int32_t* echo_input, std::int16_t* out);
// The end of a voice inside the render: silent, ENDX set, its KON/KOF and keyed bits cleared.
void sound_end_voice(int voice);
