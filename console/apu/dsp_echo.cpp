// Sound DSP echo unit (ring buffer, 8-tap FIR, feedback) and output stage.

#include "console/apu/dsp.h"

#include <algorithm>
#include <cstring>

// Products and sums wrap in 32 bits and divisions truncate toward zero; ring entries are not
// clamped, only the output is.
void sound_echo_output(const std::int32_t* mix, const std::int32_t* echo_input, std::int16_t* out) {
    SoundInternal& si = sound_internal;
    const std::int32_t main_volume[2] = {sound_data.main_volume_scaled[0],
                                         sound_data.main_volume_scaled[1]};
    const std::int32_t length = sound_data.echo_length;
    if (sound_data.echo_mask == 0 || length <= 0) {
        for (int i = 0; i < SOUND_BLOCK_SAMPLES; ++i)
            out[i] = clamp16(wrap_mul(main_volume[i & 1], mix[i]) / 128);
        return;
    }

    const std::int32_t echo_volume[2] = {sound_data.echo_volume_scaled[0],
                                         sound_data.echo_volume_scaled[1]};
    const std::int32_t feedback = sound_data.echo_feedback;
    const bool bypass = sound_data.fir_bypass != 0;
    // The length is at most 1536 * 15 entries, inside the ring.
    const std::int32_t ring_length = length < SOUND_ECHO_RING_SIZE ? length : SOUND_ECHO_RING_SIZE;
    std::int32_t position = sound_data.echo_position;
    if (position < 0 || position >= ring_length) position = 0;

    const std::uint32_t taps[8] = {
        static_cast<std::uint32_t>(si.fir_taps[0]), static_cast<std::uint32_t>(si.fir_taps[1]),
        static_cast<std::uint32_t>(si.fir_taps[2]), static_cast<std::uint32_t>(si.fir_taps[3]),
        static_cast<std::uint32_t>(si.fir_taps[4]), static_cast<std::uint32_t>(si.fir_taps[5]),
        static_cast<std::uint32_t>(si.fir_taps[6]), static_cast<std::uint32_t>(si.fir_taps[7])};
    // The FIR history in time order, oldest first, followed by this block's ring entries;
    // a tap k samples of the same channel back is 2k entries back.
    std::uint32_t history[16 + SOUND_BLOCK_SAMPLES];
    const std::uint32_t start = si.fir_index;
    for (std::uint32_t m = 0; m < 16; ++m)
        history[m] = static_cast<std::uint32_t>(si.fir_history[(start + m) & 15]);
    std::uint32_t* newest = history + 16;
    std::int32_t* ring = si.echo_ring;

    if (ring_length >= SOUND_BLOCK_SAMPLES) {
        // The block reads each ring entry once, before it writes it, so all reads can come first
        // and each step runs over the whole block.
        const int first = std::min(SOUND_BLOCK_SAMPLES, ring_length - position);
        const int rest = SOUND_BLOCK_SAMPLES - first;
        std::memcpy(newest, ring + position, first * sizeof *ring);
        std::memcpy(newest + first, ring, rest * sizeof *ring);
        std::int32_t filtered[SOUND_BLOCK_SAMPLES];
        if (bypass) {
            std::memcpy(filtered, newest, sizeof filtered);
        } else {
            for (int i = 0; i < SOUND_BLOCK_SAMPLES; ++i) {
                const std::uint32_t* h = newest + i;
                const std::uint32_t sum = taps[0] * h[0] + taps[1] * h[-2] + taps[2] * h[-4] +
                                          taps[3] * h[-6] + taps[4] * h[-8] + taps[5] * h[-10] +
                                          taps[6] * h[-12] + taps[7] * h[-14];
                filtered[i] = static_cast<std::int32_t>(sum) / 128;
            }
            newest += SOUND_BLOCK_SAMPLES;
        }
        std::int32_t written[SOUND_BLOCK_SAMPLES];
        for (int i = 0; i < SOUND_BLOCK_SAMPLES; ++i)
            written[i] = wrap_add(wrap_mul(feedback, filtered[i]) / 128, echo_input[i]);
        std::memcpy(ring + position, written, first * sizeof *ring);
        std::memcpy(ring, written + first, rest * sizeof *ring);
        for (int i = 0; i < SOUND_BLOCK_SAMPLES; i += 2) {
            out[i] = clamp16(
                wrap_add(wrap_mul(main_volume[0], mix[i]), wrap_mul(echo_volume[0], filtered[i])) /
                128);
            out[i + 1] = clamp16(wrap_add(wrap_mul(main_volume[1], mix[i + 1]),
                                          wrap_mul(echo_volume[1], filtered[i + 1])) /
                                 128);
        }
        position += SOUND_BLOCK_SAMPLES;
        if (position >= ring_length) position -= ring_length;
    } else {
        // A ring shorter than a block reads entries the same block wrote.
        for (int i = 0; i < SOUND_BLOCK_SAMPLES; ++i) {
            const int c = i & 1;
            const std::int32_t e = ring[position];
            std::int32_t y = e;
            if (!bypass) {
                newest[0] = static_cast<std::uint32_t>(e);
                const std::uint32_t sum = taps[0] * newest[0] + taps[1] * newest[-2] +
                                          taps[2] * newest[-4] + taps[3] * newest[-6] +
                                          taps[4] * newest[-8] + taps[5] * newest[-10] +
                                          taps[6] * newest[-12] + taps[7] * newest[-14];
                y = static_cast<std::int32_t>(sum) / 128;
                ++newest;
            }
            ring[position] = wrap_add(wrap_mul(feedback, y) / 128, echo_input[i]);
            const std::int32_t value =
                wrap_add(wrap_mul(main_volume[c], mix[i]), wrap_mul(echo_volume[c], y)) / 128;
            out[i] = clamp16(value);
            if (++position >= ring_length) position = 0;
        }
    }
    if (!bypass) {
        const std::uint32_t used = static_cast<std::uint32_t>(newest - (history + 16));
        si.fir_index = start + used;
        for (std::uint32_t j = 1; j <= 16; ++j)
            si.fir_history[(si.fir_index - j) & 15] =
                static_cast<std::int32_t>(newest[-static_cast<std::ptrdiff_t>(j)]);
    }
    sound_data.echo_position = position;
}
