// Sound DSP voices: BRR decoding, envelope steps, noise, pitch modulation and interpolation.

#include "console/apu/dsp.h"

#include <cstring>

// Decodes 16 nibbles with the filter (a, b). The shifted nibble is folded into the sum before the
// division: floor((n * 2^shift * 256 + t + bias) / 256) = n * 2^shift + t / 256 when bias rounds
// the division toward zero.
template <std::int32_t A, std::int32_t B>
static void brr_decode_samples(const std::uint8_t* data, int shift, std::int32_t& p1,
                               std::int32_t& p2, std::int16_t* out) {
    std::uint8_t bytes[8];
    std::memcpy(bytes, data, sizeof bytes);
    // The clamp is rare, so it stays a branch off the chain from one sample to the next.
    const auto decode = [&](std::int32_t n, int i) {
        // A nibble n is -8 to 7 and shift is 0 to 15, so the scaled value can leave the 16-bit
        // range: 7 with shift 13 gives 57344 and is clamped to 32767.
        std::int32_t s;
        if constexpr (A == 0 && B == 0) {
            s = n * (1 << shift);
        } else {
            // p1 and p2 are 16-bit, so neither the products nor the sum overflow.
            const std::int32_t t = A * p1 + B * p2;
            // Adding the scaled nibble before the shift lets one >> do the whole division. With n
            // = 1, shift = 4 and t = -300, u is 3796; the bias makes it 4051, and >> 8 gives 15,
            // which is 16 plus -300 / 256 truncated to -1. Without the bias the result would be
            // 14.
            const std::int32_t u = n * (1 << (shift + 8)) + t;
            s = (t < 0 ? u + 255 : u) >> 8;
        }
        // One unsigned comparison tests both limits: s = -32769 becomes 0xFFFFFFFF and 32768
        // becomes 0x10000, both above 0xFFFF.
        if (static_cast<std::uint32_t>(s + 32768) > 0xFFFF) [[unlikely]]
            s = s < 0 ? -32768 : 32767;
        out[i] = static_cast<std::int16_t>(s);
        // The clamped sample is what enters the history, which keeps p1 and p2 within 16 bits for
        // the next sum. p2 must take the old p1 before p1 is replaced.
        p2 = p1;
        p1 = s;
    };
#pragma GCC unroll 8
    for (int j = 0; j < 8; ++j) {
        // The signed nibbles, high first.
        decode(static_cast<std::int8_t>(bytes[j]) >> 4, 2 * j);
        // Shifting the low nibble to the top and casting to a signed byte extends its sign: byte
        // 0x9C yields -7 and then -4.
        decode(static_cast<std::int8_t>(bytes[j] << 4) >> 4, 2 * j + 1);
    }
}

// Turns the 9-byte block at block_address, one header and eight data bytes, into 16 samples in
// decoded, then moves the address past it. The last two samples stay in filter_history as input
// for the next block, so the blocks of a sample have to be decoded in order.
void sound_decode_brr_block(SoundChannel& ch) {
    // filter_history is overwritten at the end, so the values this block started from survive only
    // in block_history.
    ch.block_history[0] = ch.filter_history[0];
    ch.block_history[1] = ch.filter_history[1];
    if (ch.block_address > 0xFFF7) {
        // The block would not fit in sound RAM.
        ch.last_block = 1;
        // An end without a loop makes sound_enter_block finish the voice after these 16 zero
        // samples instead of coming back to the same address.
        ch.loop_flag = 0;
        std::memset(ch.decoded, 0, sizeof ch.decoded);
        return;
    }
    const std::uint8_t* block = apu_internal.sound_ram + ch.block_address;
    const std::uint8_t header = block[0];
    ch.last_block = header & 1;
    // loop_flag changes only on an end block; sound_enter_block reads it only when last_block is
    // set. Header 0xB3, for example, means shift 11, filter 0, loop and end.
    if (header & 1) ch.loop_flag = (header >> 1) & 1;
    const int shift = header >> 4;
    std::int32_t p1 = ch.filter_history[0];
    std::int32_t p2 = ch.filter_history[1];
    std::int16_t* out = ch.decoded;
    // The filter factors are in 1/256 units, so 240 stands for 15/16 and 488 for 61/32. As
    // template arguments they give each filter its own decoder, and the terms drop out for filter
    // 0.
    switch ((header >> 2) & 3) {
    case 0: brr_decode_samples<0, 0>(block + 1, shift, p1, p2, out); break;
    case 1: brr_decode_samples<240, 0>(block + 1, shift, p1, p2, out); break;
    case 2: brr_decode_samples<488, -240>(block + 1, shift, p1, p2, out); break;
    default: brr_decode_samples<460, -208>(block + 1, shift, p1, p2, out); break;
    }
    ch.filter_history[0] = p1;
    ch.filter_history[1] = p2;
    // This may step past the end of sound RAM, as 0xFFF7 + 9 = 0x10000 does; the range check at
    // the top catches it on the next call.
    ch.block_address += 9;
}

// Silences a voice and brings the registers in line: its ENDX bit is set, and its bits in KON, KOF
// and keyed_voices are cleared. The voice must be 0 to 7, because the mask is cut to eight bits.
// sound_mix_stereo skips the voice from then on.
void sound_end_voice(int voice) {
    SoundChannel& ch = sound_data.channels[voice];
    const std::uint8_t m = static_cast<std::uint8_t>(1u << voice);
    ch.envelope_state = ENV_SILENT;
    ch.envelope_mode = 0;
    std::uint8_t* regs = apu_state.dsp_regs;
    regs[DSP_ENDX] |= m;
    regs[DSP_KON] &= static_cast<std::uint8_t>(~m);
    regs[DSP_KOF] &= static_cast<std::uint8_t>(~m);
    apu_state.keyed_voices &= static_cast<std::uint8_t>(~m);
}

// The level is the top byte of the fine level, so 0x7F000000 is 127. Saturating first keeps a
// 64-bit intermediate from wrapping into a wrong sign when it is narrowed.
static std::int32_t level_from_fine(std::int64_t fine) {
    if (fine > INT32_MAX) fine = INT32_MAX;
    if (fine < INT32_MIN) fine = INT32_MIN;
    return static_cast<std::int32_t>(fine) >> 24;
}

static std::int32_t clamp_fine(std::int64_t fine) {
    return static_cast<std::int32_t>(fine > INT32_MAX ? INT32_MAX
                                                      : (fine < INT32_MIN ? INT32_MIN : fine));
}

static void sound_enter_sustain(SoundChannel& ch) {
    ch.envelope_state = ENV_SUSTAIN;
    sound_set_envelope_rate(ch, ch.sustain_time, -1, 0);
}

// Pins the level at its maximum of 127 and turns the envelope into a constant gain. With a step
// rate of 0 the accumulator stops growing, so the render loops no longer call for steps.
static void sound_finish_increase(SoundChannel& ch) {
    ch.envelope_level = 127;
    ch.fine_level = 0x7F000000;
    ch.envelope_state = ch.envelope_mode = ENV_DIRECT_GAIN;
    ch.envelope_target = 0;
    ch.envelope_direction = -1;
    ch.envelope_step_rate = 0;
}

// Applies the k whole steps held in the upper half of the accumulator; the moving states keep the
// lower half, so fractions of a step carry over. Returns false when the level has run out, and the
// caller must then end the voice.
bool sound_step_envelope(SoundChannel& ch) {
    const std::uint32_t k = ch.envelope_accumulator >> 16;
    switch (ch.envelope_state) {
    case ENV_ATTACK:
        ch.envelope_accumulator &= 0xFFFF;
        // Each step adds 2, so an attack from 0 reaches 126 after 63 steps and is then set to 127.
        ch.envelope_level += static_cast<std::int32_t>(2 * k);
        ch.fine_level = fine_from_level(ch.envelope_level);
        if (ch.envelope_level >= 126) {
            ch.envelope_level = 127;
            ch.fine_level = 0x7F000000;
            // A sustain level of 8 would put the decay target at (8 * 127) >> 3 = 127, where the
            // level already is, so decay is skipped. A sustain level of 4 gives the target 63.
            if (ch.sustain_level == 8) {
                sound_enter_sustain(ch);
            } else {
                ch.envelope_state = ENV_DECAY;
                sound_set_envelope_rate(ch, ch.decay_time, -1,
                                        static_cast<std::int32_t>((ch.sustain_level * 127) >> 3));
            }
        }
        return true;
    case ENV_DECAY:
    case ENV_SUSTAIN:
    case ENV_EXP_DECREASE: {
        std::int32_t fine = ch.fine_level;
        // Each step scales by 255/256 and depends on the one before, so the steps run one by one.
        // Shifting before multiplying keeps the product in 32 bits: 0x7F000000 becomes 0x7E810000,
        // level 126.
        for (; ch.envelope_accumulator >= 0x10000; ch.envelope_accumulator -= 0x10000)
            fine = (fine >> 8) * 255;
        ch.fine_level = fine;
        ch.envelope_level = fine >> 24;
        if (ch.envelope_state == ENV_DECAY) {
            // Decay hands over to sustain once the target is reached, but a level already at 0
            // ends the voice instead.
            if (ch.envelope_level > ch.envelope_target) return true;
            if (ch.envelope_level <= 0) return false;
            sound_enter_sustain(ch);
            return true;
        }
        return ch.envelope_level > 0;
    }
    case ENV_RELEASE: {
        ch.envelope_accumulator &= 0xFFFF;
        // Release is linear in 64-bit arithmetic, so a large k cannot wrap. From 0x7F000000 the
        // level reads 0 after 254 steps, since the remaining 2 * 0x7F0000 is below 0x1000000.
        const std::int64_t fine = static_cast<std::int64_t>(ch.fine_level) - 0x7F0000LL * k;
        ch.envelope_level = level_from_fine(fine);
        ch.fine_level = clamp_fine(fine);
        return ch.envelope_level > 0;
    }
    case ENV_DIRECT_GAIN:
        ch.envelope_target = 0;
        ch.envelope_direction = -1;
        ch.envelope_step_rate = 0;
        return true;
    case ENV_LINEAR_INCREASE:
    case ENV_BENT_INCREASE:
        // Both increases add 2 per step at first. From level 95 the bent one adds 0x7F0000 to the
        // fine level instead, a little under half a level, which is about a quarter of the speed.
        if (ch.envelope_state == ENV_LINEAR_INCREASE || ch.envelope_level < 95) {
            ch.envelope_accumulator &= 0xFFFF;
            ch.envelope_level += static_cast<std::int32_t>(2 * k);
            // Several steps at once can carry the level past 127, as 125 + 4 does, so the
            // conversion gets 127 at most until sound_finish_increase sets both values.
            ch.fine_level = fine_from_level(ch.envelope_level >= 126 ? 127 : ch.envelope_level);
        } else {
            ch.envelope_accumulator &= 0xFFFF;
            const std::int64_t fine = static_cast<std::int64_t>(ch.fine_level) + 0x7F0000LL * k;
            ch.envelope_level = level_from_fine(fine);
            ch.fine_level = clamp_fine(fine);
        }
        if (ch.envelope_level >= 126) sound_finish_increase(ch);
        return true;
    case ENV_LINEAR_DECREASE:
        ch.envelope_accumulator &= 0xFFFF;
        // The level may go below 0 here, from 1 to -1 for example; the test for a level above 0
        // ends the voice in that case too.
        ch.envelope_level -= static_cast<std::int32_t>(2 * k);
        ch.fine_level = fine_from_level(ch.envelope_level);
        return ch.envelope_level > 0;
    default: return true;
    }
}

// Level times sample for each frame of the voice rendered last, read by the voice above it. This
// works only because sound_mix_stereo renders voices in ascending order.
static std::int32_t sound_modulation[SOUND_BLOCK_FRAMES];

// The position ran past the decoded block: decodes the blocks it reaches, following the loop.
// Returns the sample at the new position, or `current` (and a played-out position) when the
// sample ends without a loop.
static std::int32_t sound_enter_block(SoundChannel& ch, std::uint8_t m, std::uint32_t& position,
                                      std::int32_t current) {
    const std::uint8_t* ram = apu_internal.sound_ram;
    // Each pass consumes one block of 16 samples.
    for (;;) {
        // Callers come here with a position of at least 16. A fast voice may skip blocks, but they
        // are still decoded for the filter history: 35 becomes 19, then 3, with a decode after
        // each subtraction.
        position -= 16;
        if (ch.last_block) {
            if (!ch.loop_flag) {
                // The mark lets the final sample sound until the next crossing, where the render
                // loops see a position of 0xFFFFFF or more and end the voice.
                position = 0xFFFFFF;
                return current;
            }
            ch.last_block = 0;
            apu_state.dsp_regs[DSP_ENDX] |= m;
            // Directory entries take four bytes, with the loop address in the last two, low byte
            // first. DIR 0x10 and source 3 give entry 0x100E.
            const std::uint32_t entry =
                (apu_state.dsp_regs[DSP_DIR] * 256u + (ch.source_number & 0xFF) * 4u + 2) & 0xFFFF;
            ch.block_address =
                static_cast<std::uint32_t>(ram[entry] | (ram[(entry + 1) & 0xFFFF] << 8));
        }
        sound_decode_brr_block(ch);
        if (position < 16) return ch.decoded[position];
    }
}

// Adds one voice into `out`, stereo interleaved. `feeds_next` when the voice above is
// pitch-modulated by this one.
static void sound_render_voice(int voice, bool modulated, bool feeds_next, std::int32_t* out) {
    SoundChannel& ch = sound_data.channels[voice];
    const std::uint8_t m = static_cast<std::uint8_t>(1u << voice);

    // The first block is decoded when the voice is first rendered. The second sample is taken one
    // step ahead, held within 1 to 15 so that it lies in this block: a step of 0x8000 gives 1, a
    // step of 0x28000 gives 2.
    if (ch.decode_pending) {
        sound_decode_brr_block(ch);
        ch.decode_pending = 0;
        ch.current_sample = ch.decoded[0];
        std::uint32_t position = ch.step >> 16;
        position = position < 1 ? 1 : (position > 15 ? 15 : position);
        ch.block_position = position;
        ch.next_sample = ch.decoded[position];
        ch.interpolation_step = 0;
        if (ch.step < 0x10000 && !modulated)
            ch.interpolation_step = static_cast<std::int32_t>(
                (static_cast<std::int64_t>(ch.next_sample - ch.current_sample) * ch.step) / 65536);
    }

    // The voice's moving state lives in locals during the loop. The envelope's stays in `ch`,
    // where its steps work, and is copied back here after each step.
    const std::uint32_t step = ch.step;
    const bool noise = ch.voice_kind == 1;
    std::int32_t current = ch.current_sample;
    std::int32_t next = ch.next_sample;
    std::int32_t glide = ch.interpolation_step;
    std::uint32_t fraction = ch.position_fraction;
    std::uint32_t position = ch.block_position;
    std::uint32_t accumulator = ch.envelope_accumulator;
    std::uint32_t rate = ch.envelope_step_rate;
    std::int32_t level = ch.envelope_level;
    std::int32_t left = ch.left_level;
    std::int32_t right = ch.right_level;
    std::int32_t out_l = (left * current) / 128;
    std::int32_t out_r = (right * current) / 128;

    const auto store = [&] {
        ch.current_sample = static_cast<std::int16_t>(current);
        ch.next_sample = static_cast<std::int16_t>(next);
        ch.interpolation_step = glide;
        ch.position_fraction = fraction;
        ch.block_position = position;
        ch.envelope_accumulator = accumulator;
    };
    // Ends the voice at frame f, which gets no output. The rest of the modulation buffer is
    // cleared because it still holds values from an earlier voice or block; zero leaves the voice
    // above at its own pitch.
    const auto end = [&](int f) {
        store();
        sound_end_voice(voice);
        if (feeds_next)
            std::memset(sound_modulation + f, 0, (SOUND_BLOCK_FRAMES - f) * sizeof(std::int32_t));
    };

    // Sample voices at their own pitch, one loop for each pair of invariants. Below one sample per
    // frame the voice glides between crossings; from one sample up every frame crosses.
    const auto run = [&]<bool glides, bool feeds>() {
        for (int f = 0; f < SOUND_BLOCK_FRAMES; ++f) {
            // The upper 16 bits count whole envelope steps, so a rate of 0x4000 gives one step
            // every fourth frame. Stepping comes before the output, so a new level already applies
            // to this frame.
            accumulator += rate;
            if (accumulator >= 0x10000) {
                // sound_step_envelope works on the channel's accumulator, so the local copy has to
                // be written before the call and read back after it.
                ch.envelope_accumulator = accumulator;
                const bool sounding = sound_step_envelope(ch);
                accumulator = ch.envelope_accumulator;
                if (!sounding) {
                    end(f);
                    return;
                }
                sound_update_levels(ch);
                rate = ch.envelope_step_rate;
                level = ch.envelope_level;
                left = ch.left_level;
                right = ch.right_level;
            }

            fraction += step;
            if constexpr (glides) {
                // Between crossings the sample moves by a fixed slope, clamped to 16 bits, and no
                // new sample is fetched.
                if (fraction < 0x10000) {
                    const std::int32_t v = current + glide;
                    current = v < -32768 ? -32768 : (v > 32767 ? 32767 : v);
                    if constexpr (feeds) sound_modulation[f] = level * current;
                    out[2 * f] += (left * current) / 128;
                    out[2 * f + 1] += (right * current) / 128;
                    continue;
                }
            }
            // A crossing.
            const std::uint32_t k = fraction >> 16;
            fraction &= 0xFFFF;
            position += k;
            std::int32_t ahead;
            if (position < 16) {
                ahead = ch.decoded[position];
            } else if (position >= 0xFFFFFF) {
                current = next;
                end(f);
                return;
            } else {
                ahead = sound_enter_block(ch, m, position, next);
            }

            if constexpr (glides) {
                // Starts the new segment at the point the fraction has already reached. With next
                // = 100, ahead = 300, fraction 0x4000 and step 0x8000, current is 150 and glide is
                // 100. At the end of a sample without a loop ahead equals next, so the last value
                // is held.
                const std::int64_t d = static_cast<std::int64_t>(ahead) - next;
                current = static_cast<std::int16_t>(next + (d * fraction) / 65536);
                glide = static_cast<std::int32_t>((d * step) / 65536);
                next = ahead;
            } else {
                current = next;
                next = ahead;
                glide = 0;
            }
            out_l = (left * current) / 128;
            out_r = (right * current) / 128;

            if constexpr (feeds) sound_modulation[f] = level * current;
            out[2 * f] += out_l;
            out[2 * f + 1] += out_r;
        }
        store();
    };
    if (!modulated && !noise) {
        // A step below 0x10000 moves less than one sample per frame, which is what the gliding
        // loop relies on.
        if (step < 0x10000)
            feeds_next ? run.template operator()<true, true>()
                       : run.template operator()<true, false>();
        else
            feeds_next ? run.template operator()<false, true>()
                       : run.template operator()<false, false>();
        return;
    }

    // Modulated and noise voices take this general loop. out_l and out_r carry over between frames
    // and are recomputed only where the level or the sample changes.
    for (int f = 0; f < SOUND_BLOCK_FRAMES; ++f) {
        std::uint32_t s = step;
        if (modulated) {
            // A modulation value of 0 gives the factor 128 and leaves the step unchanged. At level
            // 127 the samples span factors 64 to 191, so the pitch ranges from half to about one
            // and a half times its own.
            const std::uint32_t factor =
                (static_cast<std::uint32_t>(sound_modulation[f]) + 0x800000u) >> 16;
            s = (factor * step) >> 7;
        }

        accumulator += rate;
        if (accumulator >= 0x10000) {
            ch.envelope_accumulator = accumulator;
            const bool sounding = sound_step_envelope(ch);
            accumulator = ch.envelope_accumulator;
            if (!sounding) {
                end(f);
                return;
            }
            sound_update_levels(ch);
            rate = ch.envelope_step_rate;
            level = ch.envelope_level;
            left = ch.left_level;
            right = ch.right_level;
            out_l = (left * current) / 128;
            out_r = (right * current) / 128;
        }

        fraction += s;
        if (fraction < 0x10000) {
            if (glide != 0) {
                const std::int32_t v = current + glide;
                current = v < -32768 ? -32768 : (v > 32767 ? 32767 : v);
                out_l = (left * current) / 128;
                out_r = (right * current) / 128;
            }
        } else {
            const std::uint32_t k = fraction >> 16;
            fraction &= 0xFFFF;
            position += k;
            // current has to take over next before a new block is entered, since it is also the
            // value sound_enter_block returns when the sample is over.
            current = next;
            if (position < 16) {
                next = ch.decoded[position];
            } else if (position >= 0xFFFFFF) {
                end(f);
                return;
            } else {
                next = sound_enter_block(ch, m, position, current);
            }

            if (noise) {
                // The noise register is shared by all noise voices and advances once per sample
                // crossed. The position still walks through the sample data, so a noise voice ends
                // when a sample without a loop does.
                std::uint32_t bits = sound_internal.noise;
                for (std::uint32_t i = 0; i < k; ++i) {
                    bits <<= 1;
                    if (bits & 0x80000000u) bits ^= 0x40001;
                }
                sound_internal.noise = bits;
                glide = 0;
                // The low 15 bits are read as a signed number: 0x3FFF is 16383 and 0x4000 is
                // -16384.
                const std::int32_t v = static_cast<std::int32_t>(bits & 0x7FFF);
                current = (v & 0x4000) ? v - 0x8000 : v;
            } else if (s < 0x10000 && !modulated) {
                const std::int64_t d = static_cast<std::int64_t>(next) - current;
                current = static_cast<std::int16_t>(current + (d * fraction) / 65536);
                glide = static_cast<std::int32_t>((d * s) / 65536);
            } else {
                glide = 0;
            }
            out_l = (left * current) / 128;
            out_r = (right * current) / 128;
        }

        // A voice can be modulated and modulate the next one through the same buffer. That works
        // because this frame's entry was read at the top of the loop before it is replaced here.
        if (feeds_next) sound_modulation[f] = level * current;
        out[2 * f] += out_l;
        out[2 * f + 1] += out_r;
    }
    store();
}

void sound_mix_stereo(std::int32_t* mix, std::int32_t* echo_input) {
    // Voices flagged in NON are not modulated, and neither is voice 0, which has no voice below
    // it.
    const std::uint32_t mod_mask = static_cast<std::uint32_t>(sound_data.pitch_mod_mask) &
                                   ~apu_state.dsp_regs[DSP_NON] & 0xFEu;
    const std::uint32_t echo_mask = static_cast<std::uint32_t>(sound_data.echo_mask);
    bool echoed = false;
    for (int n = 0; n < SOUND_VOICES; ++n) {
        const bool modulated = (mod_mask >> n) & 1;
        const bool feeds_next = n < SOUND_VOICES - 1 && ((mod_mask >> (n + 1)) & 1);
        if (sound_data.channels[n].envelope_state == ENV_SILENT) {
            // The voice above then runs at its own pitch.
            if (feeds_next) std::memset(sound_modulation, 0, sizeof sound_modulation);
            continue;
        }
        const bool echoes = (echo_mask >> n) & 1;
        // The voice is added to what the buffer already holds, so earlier contents of mix and
        // echo_input stay in the sum.
        sound_render_voice(n, modulated, feeds_next, echoes ? echo_input : mix);
        // While this stays false nothing was rendered into echo_input, and the final addition can
        // be skipped.
        echoed |= echoes;
    }
    // Echo voices went into `echo_input` only; the main mix holds every voice.
    if (echoed)
        for (int i = 0; i < SOUND_BLOCK_SAMPLES; ++i)
            mix[i] += echo_input[i];
}
