// Sound DSP echo unit (ring buffer, 8-tap FIR, feedback) and output stage.

#include "console/apu/dsp.h"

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

    for (int i = 0; i < SOUND_BLOCK_SAMPLES; ++i) {
        const int c = i & 1;
        const std::int32_t e = si.echo_ring[position];
        std::int32_t y = e;
        if (!bypass) {
            si.fir_history[si.fir_index & 15] = e;
            std::int32_t sum = 0;
            for (std::uint32_t k = 0; k < 8; ++k)
                sum = wrap_add(
                    sum, wrap_mul(si.fir_taps[k], si.fir_history[(si.fir_index - 2 * k) & 15]));
            y = sum / 128;
            ++si.fir_index;
        }
        si.echo_ring[position] = wrap_add(wrap_mul(feedback, y) / 128, echo_input[i]);
        const std::int32_t value =
            wrap_add(wrap_mul(main_volume[c], mix[i]), wrap_mul(echo_volume[c], y)) / 128;
        out[i] = clamp16(value);
        if (++position >= ring_length) position = 0;
    }
    sound_data.echo_position = position;
}
