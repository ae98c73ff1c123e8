// Sound DSP: register file side effects, key on and off, envelope set-up, reset, thaw fix-up and
// the render entry point.

#include "console/apu/dsp.h"
#include "platform/platform.h"

#include <algorithm>
#include <cstring>

SoundData sound_data;
SoundInternal sound_internal;
std::uint8_t sound_muted = 1;
std::mutex SoundLock;

// Envelope times in milliseconds.
// clang-format off
static const std::uint32_t attack_times[16] = {
    // 0x
    4100, 2600, 1500, 1000, 640, 380, 260, 160, 96, 64, 40, 24, 16, 10, 6, 1,
};
static const std::uint32_t decay_times[8] = {
    // 0x
    1200, 740, 440, 290, 180, 110, 74, 37,
};
// Sustain and exponential decrease, by 5-bit rate.
static const std::uint32_t sustain_times[32] = {
    // 0x
    SOUND_TIME_NEVER, 38000, 28000, 24000, 19000, 14000, 12000, 9400,
    7100, 5900, 4700, 3500, 2900, 2400, 1800, 1500,
    // 1x
    1200, 880, 740, 590, 440, 370, 290, 220,
    180, 150, 110, 92, 74, 55, 37, 18,
};
// Increase and linear decrease, by 5-bit rate.
static const std::uint32_t increase_times[32] = {
    // 0x
    SOUND_TIME_NEVER, 4100, 3100, 2600, 2000, 1500, 1300, 1000,
    770, 640, 510, 380, 320, 260, 190, 160,
    // 1x
    130, 96, 80, 64, 48, 40, 32, 24,
    20, 16, 12, 10, 8, 6, 4, 2,
};
const std::int32_t sound_envelope_steps[10] = {
    // 0x
    0, 64, 619, 619, 128, 1, 64, 55, 64, 619,
};
const std::uint32_t sound_noise_frequency[32] = {
    // 0x
    0, 16, 21, 25, 31, 42, 50, 63, 84, 100, 125, 167, 200, 250, 333, 400,
    // 1x
    500, 667, 800, 1000, 1300, 1600, 2000, 2700, 3200, 4000, 5300, 6400, 8000, 10700, 16000, 32000,
};
// clang-format on

constexpr std::uint32_t RELEASE_TIME = 8;
constexpr std::uint32_t MAX_PITCH_HZ = 0x3FFF * 8;
// No envelope set-up gives more than one step per sample; this bound only limits damaged states.
constexpr std::uint32_t MAX_STEP_RATE = 0x100000;

static std::uint8_t* dsp_regs() {
    return apu_state.dsp_regs;
}

static std::uint16_t sound_ram_word(std::uint32_t address) {
    const std::uint8_t* ram = apu_internal.sound_ram;
    address &= 0xFFFF;
    return static_cast<std::uint16_t>(ram[address] | (ram[(address + 1) & 0xFFFF] << 8));
}

static std::int32_t signed_byte(std::uint8_t v) {
    return static_cast<std::int8_t>(v);
}

static std::int32_t decay_target(const SoundChannel& ch) {
    return static_cast<std::int32_t>((ch.sustain_level * 127) >> 3);
}

// ---- volumes, pitch, echo parameters ----

void sound_set_voice_volume(int voice, int left, int right) {
    SoundChannel& ch = sound_data.channels[voice & 7];
    ch.left_volume = static_cast<std::int16_t>(left);
    ch.right_volume = static_cast<std::int16_t>(right);
    sound_update_levels(ch);
}

void sound_set_master_volume(int left, int right) {
    sound_data.main_volume_left = static_cast<std::int16_t>(left);
    sound_data.main_volume_right = static_cast<std::int16_t>(right);
    sound_data.main_volume_scaled[0] = left;
    sound_data.main_volume_scaled[1] = right;
}

void sound_set_echo_volume(int left, int right) {
    sound_data.echo_volume_left = static_cast<std::int16_t>(left);
    sound_data.echo_volume_right = static_cast<std::int16_t>(right);
    sound_data.echo_volume_scaled[0] = left;
    sound_data.echo_volume_scaled[1] = right;
}

void sound_set_voice_frequency(int voice, std::uint32_t hz) {
    SoundChannel& ch = sound_data.channels[voice & 7];
    if (ch.voice_kind == 1) hz = sound_noise_frequency[dsp_regs()[DSP_FLG] & 31];
    ch.step = static_cast<std::uint32_t>((static_cast<std::uint64_t>(hz) * 65536) / SOUND_RATE);
}

void sound_set_echo_enable(std::uint8_t mask) {
    sound_data.echo_mask_written = mask;
    const std::int32_t effective = sound_data.echo_writes_enabled ? mask : 0;
    if (effective != 0 && sound_data.echo_mask == 0) {
        std::memset(sound_internal.echo_ring, 0, sizeof sound_internal.echo_ring);
        std::memset(sound_internal.fir_history, 0, sizeof sound_internal.fir_history);
    }
    // Each voice's echo target follows this mask; the render reads it directly.
    sound_data.echo_mask = effective;
}

void sound_set_echo_delay(int delay) {
    delay &= 15;
    const std::int32_t length = ((48000 * delay * 512) / 32000) * 2;
    sound_data.echo_length = length;
    std::int32_t position = sound_data.echo_position;
    if (length == 0 || position < 0)
        position = 0;
    else
        position %= length;
    sound_data.echo_position = position;
    sound_set_echo_enable(dsp_regs()[DSP_EON]);
}

void sound_set_fir_tap(int index, int value) {
    std::int32_t* taps = sound_internal.fir_taps;
    taps[index & 7] = value;
    bool bypass = taps[0] == 0 || taps[0] == 127;
    for (int k = 1; k < 8; ++k)
        bypass = bypass && taps[k] == 0;
    sound_data.fir_bypass = bypass ? 1 : 0;
}

// ---- envelopes ----

void sound_set_envelope_rate(SoundChannel& ch, std::uint32_t time, int direction, int target) {
    ch.envelope_target = static_cast<std::int16_t>(target);
    ch.envelope_direction = time == SOUND_TIME_NEVER ? 0 : direction;
    ch.envelope_step_rate = 0;
    if (time == SOUND_TIME_NEVER || time == 0) return;
    const std::uint32_t d = SOUND_RATE * time; // wraps as a 32-bit product
    const std::int32_t state = ch.envelope_state;
    if (d == 0 || state < 0 || state > 9) return;
    const std::int64_t rate = static_cast<std::int64_t>(sound_envelope_steps[state]) * 65536000 /
                              static_cast<std::int64_t>(d);
    ch.envelope_step_rate = static_cast<std::uint32_t>(std::min<std::int64_t>(rate, MAX_STEP_RATE));
}

void sound_set_voice_envelope_rate(int voice, std::uint32_t time, int direction, int target) {
    sound_set_envelope_rate(sound_data.channels[voice & 7], time, direction, target);
}

bool sound_set_envelope_mode(int voice, int mode) {
    SoundChannel& ch = sound_data.channels[voice & 7];
    if (mode == 1) {
        if (ch.envelope_mode != 0 && ch.envelope_mode != 1) return false;
        ch.envelope_mode = 1;
        return true;
    }
    if (mode == 4) {
        if (ch.envelope_mode == 0) return false;
        ch.envelope_mode = 4;
        return true;
    }
    if (mode >= 5 && mode <= 9) {
        if (ch.envelope_mode == 4) return false;
        ch.envelope_mode = mode;
        if (ch.envelope_state != ENV_SILENT) ch.envelope_state = mode;
        return true;
    }
    return false;
}

void apu_fix_envelope(int voice, std::uint8_t gain, std::uint8_t adsr1, std::uint8_t adsr2) {
    voice &= 7;
    SoundChannel& ch = sound_data.channels[voice];
    if (adsr1 & 0x80) {
        if (ch.envelope_mode != 0 && ch.envelope_mode != 1) return;
        ch.envelope_mode = 1;
        ch.attack_time = (adsr1 & 15) == 15 ? 0 : attack_times[adsr1 & 15];
        ch.decay_time = decay_times[(adsr1 >> 4) & 7];
        ch.sustain_time = sustain_times[adsr2 & 31];
        ch.release_time = RELEASE_TIME;
        ch.sustain_level = (adsr2 >> 5) + 1u;
        switch (ch.envelope_state) {
        case ENV_ATTACK: sound_set_envelope_rate(ch, ch.attack_time, 1, 127); break;
        case ENV_DECAY: sound_set_envelope_rate(ch, ch.decay_time, -1, decay_target(ch)); break;
        case ENV_SUSTAIN: sound_set_envelope_rate(ch, ch.sustain_time, -1, 0); break;
        default: break;
        }
        return;
    }
    if (!(gain & 0x80)) {
        if (ch.envelope_mode == ENV_RELEASE) return;
        ch.envelope_mode = ENV_DIRECT_GAIN;
        if (ch.envelope_state != ENV_SILENT) ch.envelope_state = ENV_DIRECT_GAIN;
        ch.envelope_level = gain & 127;
        ch.envelope_target = static_cast<std::int16_t>(ch.envelope_level);
        ch.fine_level = fine_from_level(ch.envelope_level);
        ch.envelope_step_rate = 0;
        ch.envelope_direction = 0;
        sound_update_levels(ch);
        return;
    }
    if (gain & 0x40) {
        if (sound_set_envelope_mode(voice, gain >= 0xE0 ? ENV_BENT_INCREASE : ENV_LINEAR_INCREASE))
            sound_set_envelope_rate(ch, increase_times[gain & 31], 1, 127);
        return;
    }
    const bool exponential = (gain & 0x20) != 0;
    const std::uint32_t time =
        exponential ? sustain_times[gain & 31] / 2 : increase_times[gain & 31];
    if (sound_set_envelope_mode(voice, exponential ? ENV_EXP_DECREASE : ENV_LINEAR_DECREASE))
        sound_set_envelope_rate(ch, time, -1, 0);
}

// ---- key on and off ----

// An ADSR envelope as a key-on starts it: the attack from level 0, or after an instant attack the
// decay (the sustain when the sustain level is 8) from full level. Key-on and the thaw's replay.
static void sound_start_adsr(SoundChannel& ch) {
    if (ch.attack_time != 0) {
        ch.envelope_state = ENV_ATTACK;
        ch.envelope_level = 0;
        sound_set_envelope_rate(ch, ch.attack_time, 1, 127);
    } else if (ch.sustain_level != 8) {
        ch.envelope_state = ENV_DECAY;
        ch.envelope_level = 127;
        sound_set_envelope_rate(ch, ch.decay_time, -1, decay_target(ch));
    } else {
        ch.envelope_state = ENV_SUSTAIN;
        ch.envelope_level = 127;
        sound_set_envelope_rate(ch, ch.sustain_time, -1, 0);
    }
    ch.fine_level = fine_from_level(ch.envelope_level);
}

void sound_key_on(int voice) {
    voice &= 7;
    SoundChannel& ch = sound_data.channels[voice];
    const std::uint8_t* regs = dsp_regs();
    const int base = voice << 4;
    ch.envelope_state = ENV_SILENT;
    ch.envelope_mode = 0;
    ch.envelope_level = 0;
    ch.fine_level = 0;
    apu_fix_envelope(voice, regs[base + DSP_GAIN], regs[base + DSP_ADSR1], regs[base + DSP_ADSR2]);

    ch.voice_kind = (regs[DSP_NON] >> voice) & 1;
    ch.source_number = regs[base + DSP_SRCN];
    sound_set_voice_frequency(voice, ch.pitch_hz);

    ch.loop_flag = 0;
    ch.last_block = 0;
    ch.decode_pending = 1;
    ch.filter_history[0] = ch.filter_history[1] = 0;
    ch.block_position = 0;
    ch.envelope_accumulator = 0;
    ch.next_sample = 0;
    ch.interpolation_step = 0;
    ch.block_address = sound_ram_word(regs[DSP_DIR] * 256u + (ch.source_number & 0xFF) * 4u);

    if (ch.envelope_mode == 1) {
        sound_start_adsr(ch);
        sound_update_levels(ch);
    } else if (ch.envelope_mode >= ENV_DIRECT_GAIN && ch.envelope_mode <= ENV_EXP_DECREASE) {
        ch.envelope_state = ch.envelope_mode;
    }
    apu_fix_envelope(voice, regs[base + DSP_GAIN], regs[base + DSP_ADSR1], regs[base + DSP_ADSR2]);
}

static void sound_write_kon(std::uint8_t k) {
    std::uint8_t* regs = dsp_regs();
    for (int n = 0; n < SOUND_VOICES; ++n) {
        const std::uint8_t m = static_cast<std::uint8_t>(1u << n);
        if (!(k & m)) continue;
        if (regs[DSP_KOF] & m) {
            sound_internal.key_on_pending |= m;
            continue;
        }
        apu_state.keyed_voices |= m;
        regs[DSP_ENDX] &= static_cast<std::uint8_t>(~m);
        sound_internal.key_on_delayed &= static_cast<std::uint8_t>(~m);
        sound_key_on(n);
    }
}

static void sound_write_kof(std::uint8_t k) {
    std::uint8_t* regs = dsp_regs();
    for (int n = 0; n < SOUND_VOICES; ++n) {
        const std::uint8_t m = static_cast<std::uint8_t>(1u << n);
        const std::uint8_t not_m = static_cast<std::uint8_t>(~m);
        if ((k & m) && (apu_state.keyed_voices & m)) {
            sound_internal.key_on_delayed &= not_m;
            apu_state.keyed_voices &= not_m;
            SoundChannel& ch = sound_data.channels[n];
            if (ch.envelope_state != ENV_SILENT) {
                ch.envelope_state = ENV_RELEASE;
                ch.envelope_mode = ENV_RELEASE;
                sound_set_envelope_rate(ch, RELEASE_TIME, -1, 0);
            }
        } else if (!(k & m) && (sound_internal.key_on_delayed & m)) {
            apu_state.keyed_voices |= m;
            sound_internal.key_on_delayed &= not_m;
            regs[DSP_ENDX] &= not_m;
            sound_key_on(n);
        }
    }
    regs[DSP_KOF] = k;
}

static void sound_write_flg(std::uint8_t f) {
    std::uint8_t* regs = dsp_regs();
    if (f & 0x80) {
        sound_data.echo_writes_enabled = 0;
        regs[DSP_ENDX] = 0;
        regs[DSP_KOF] = 0;
        regs[DSP_KON] = 0;
        sound_set_echo_delay(regs[DSP_EDL] & 15);
        sound_reset(0);
        return; // apu_set_dsp then stores f as written
    }
    sound_data.echo_writes_enabled = (f & 0x20) ? 0 : 1;
    sound_set_echo_delay(regs[DSP_EDL] & 15);
    sound_muted = (f >> 6) & 1;
    regs[DSP_FLG] = f; // the noise voices below take the new noise rate
    for (int n = 0; n < SOUND_VOICES; ++n)
        if (sound_data.channels[n].voice_kind == 1)
            sound_set_voice_frequency(n, sound_data.channels[n].pitch_hz);
}

// ---- register access through $F2/$F3 ----

void apu_set_dsp(std::uint8_t v) {
    std::uint8_t* regs = dsp_regs();
    const std::uint8_t r = apu_internal.sound_ram[0xF2];
    if (r < 0x80) {
        const int voice = r >> 4;
        const int base = voice << 4;
        switch (r & 15) {
        case DSP_VOLL:
            sound_set_voice_volume(voice, signed_byte(v), signed_byte(regs[r + 1]));
            break;
        case DSP_VOLR:
            sound_set_voice_volume(voice, signed_byte(regs[r - 1]), signed_byte(v));
            break;
        case DSP_PL:
        case DSP_PH: {
            const std::uint32_t lo = (r & 15) == DSP_PL ? v : regs[base + DSP_PL];
            const std::uint32_t hi = (r & 15) == DSP_PH ? v : regs[base + DSP_PH];
            SoundChannel& ch = sound_data.channels[voice];
            ch.pitch_hz = (((hi << 8) | lo) & 0x3FFF) * 8;
            sound_set_voice_frequency(voice, ch.pitch_hz);
            break;
        }
        case DSP_ADSR1:
            if (v != regs[r])
                apu_fix_envelope(voice, regs[base + DSP_GAIN], v, regs[base + DSP_ADSR2]);
            break;
        case DSP_ADSR2:
            if (v != regs[r])
                apu_fix_envelope(voice, regs[base + DSP_GAIN], regs[base + DSP_ADSR1], v);
            break;
        case DSP_GAIN:
            if (v != regs[r])
                apu_fix_envelope(voice, v, regs[base + DSP_ADSR1], regs[base + DSP_ADSR2]);
            break;
        case DSP_FIR: sound_set_fir_tap(voice, signed_byte(v)); break;
        default: break;
        }
        switch (r) {
        // Volume writes always apply: after a reset the volumes in use need not match the
        // register file, and a rewrite of the old value must still take effect.
        case DSP_MVOLL:
            sound_set_master_volume(signed_byte(v), signed_byte(regs[DSP_MVOLR]));
            break;
        case DSP_MVOLR:
            sound_set_master_volume(signed_byte(regs[DSP_MVOLL]), signed_byte(v));
            break;
        case DSP_EVOLL: sound_set_echo_volume(signed_byte(v), signed_byte(regs[DSP_EVOLR])); break;
        case DSP_EVOLR: sound_set_echo_volume(signed_byte(regs[DSP_EVOLL]), signed_byte(v)); break;
        case DSP_KON:
            if (v != 0) sound_write_kon(v);
            return;
        case DSP_KOF: sound_write_kof(v); return;
        case DSP_FLG: sound_write_flg(v); break;
        case DSP_EFB: sound_data.echo_feedback = signed_byte(v); break;
        case DSP_PMON:
            if (v != regs[r]) sound_data.pitch_mod_mask = v & 0xFE;
            break;
        case DSP_NON:
            if (v != regs[r])
                for (int n = 0; n < SOUND_VOICES; ++n)
                    sound_data.channels[n].voice_kind = (v >> n) & 1;
            break;
        case DSP_EON:
            if (v != regs[r]) sound_set_echo_enable(v);
            break;
        case DSP_EDL: sound_set_echo_delay(v & 15); break;
        default: break;
        }
    }
    sound_internal.key_on_delayed |= sound_internal.key_on_pending;
    sound_internal.key_on_pending = 0;
    if (r < 0x80) regs[r] = r == DSP_ENDX ? 0 : v;
}

std::uint8_t apu_get_dsp() {
    const std::uint8_t r = apu_internal.sound_ram[0xF2] & 0x7F;
    switch (r & 15) {
    case DSP_ENVX: return 0;
    case DSP_OUTX: {
        const SoundChannel& ch = sound_data.channels[r >> 4];
        if (ch.envelope_state == ENV_SILENT) return 0;
        const std::uint16_t s = static_cast<std::uint16_t>(ch.current_sample);
        return static_cast<std::uint8_t>((s & 0xFF) | (s >> 8));
    }
    default: return dsp_regs()[r];
    }
}

// ---- reset, freeze and thaw ----

void sound_reset(int full) {
    for (SoundChannel& ch : sound_data.channels) {
        ch.envelope_state = ENV_SILENT;
        ch.voice_kind = 0;
        ch.envelope_mode = 0;
        ch.fine_level = 0;
        ch.left_volume = ch.right_volume = 0;
        ch.pitch_hz = 0;
        ch.position_fraction = 0;
        ch.loop_flag = 0;
        ch.envelope_level = 0;
        ch.left_level = ch.right_level = 0;
        ch.envelope_target = 0;
        ch.envelope_accumulator = 0;
        ch.envelope_step_rate = 0;
        ch.envelope_direction = 0;
        ch.attack_time = ch.decay_time = ch.sustain_time = ch.release_time = 0;
        ch.sustain_level = 0;
    }
    sound_data.echo_feedback = 0;
    sound_data.echo_position = 0;
    sound_data.echo_length = 1;
    sound_muted = 1;
    sound_internal.noise = 1;
    for (int k = 0; k < 8; ++k)
        sound_internal.fir_taps[k] = k == 0 ? 127 : 0;
    if (full) {
        sound_data.echo_volume_left = sound_data.echo_volume_right = 0;
        sound_data.echo_mask = 0;
        sound_data.echo_writes_enabled = 0;
        sound_data.echo_mask_written = 0;
        sound_data.pitch_mod_mask = 0;
        sound_data.reserved[0] = sound_data.reserved[1] = sound_data.reserved[2] = 0;
        sound_data.echo_volume_scaled[0] = sound_data.echo_volume_scaled[1] = 0;
        // A reset machine has no key-on waiting for a KOF write.
        sound_internal.key_on_pending = 0;
        sound_internal.key_on_delayed = 0;
    }
    sound_set_master_volume(127, 127);
    sound_data.fir_bypass = 1;
}

void sound_save_filter_history() {
    for (SoundChannel& ch : sound_data.channels)
        for (int k = 0; k < 2; ++k)
            ch.saved_filter_history[k] = static_cast<std::int16_t>(
                ch.decode_pending ? ch.filter_history[k] : ch.block_history[k]);
}

template <typename T, typename U>
static bool clamp_field(T& field, U lo, U hi) {
    if (field >= static_cast<T>(lo) && field <= static_cast<T>(hi)) return false;
    field = field < static_cast<T>(lo) ? static_cast<T>(lo) : static_cast<T>(hi);
    return true;
}

// A thawed state comes from outside (a resume state in the settings file): every value the render
// indexes, divides or loops by is brought into the range the emulation itself produces.
static bool sound_clamp_thawed() {
    bool clamped = false;
    for (SoundChannel& ch : sound_data.channels) {
        if (ch.envelope_state < 0 || ch.envelope_state > 9) {
            ch.envelope_state = ENV_SILENT;
            clamped = true;
        }
        const std::int32_t mode = ch.envelope_mode;
        if (mode < 0 || mode > 9 || mode == 2 || mode == 3) {
            ch.envelope_mode = 0;
            clamped = true;
        }
        clamped |= clamp_field(ch.voice_kind, 0, 1);
        clamped |= clamp_field(ch.left_volume, -128, 127);
        clamped |= clamp_field(ch.right_volume, -128, 127);
        clamped |= clamp_field(ch.left_level, -128, 127);
        clamped |= clamp_field(ch.right_level, -128, 127);
        clamped |= clamp_field(ch.envelope_level, 0, 127);
        clamped |= clamp_field(ch.pitch_hz, 0u, MAX_PITCH_HZ);
        clamped |= clamp_field(ch.position_fraction, 0u, 0xFFFFu);
        clamped |= clamp_field(ch.envelope_accumulator, 0u, 0xFFFFFu);
        clamped |= clamp_field(ch.envelope_step_rate, 0u, MAX_STEP_RATE);
        clamped |= clamp_field(ch.sustain_level, 0u, 8u);
        clamped |= clamp_field(ch.source_number, 0, 255);
        clamped |= clamp_field(ch.loop_flag, 0, 1);
        clamped |= clamp_field(ch.last_block, 0, 1);
        clamped |= clamp_field(ch.decode_pending, 0, 1);
        // Between output samples the position is inside the block or past the end.
        if (ch.block_position >= 16 && ch.block_position < 0xFFFFFF) {
            ch.block_position = 0xFFFFFF;
            clamped = true;
        }
    }
    clamped |= clamp_field(sound_data.main_volume_left, -128, 127);
    clamped |= clamp_field(sound_data.main_volume_right, -128, 127);
    clamped |= clamp_field(sound_data.echo_volume_left, -128, 127);
    clamped |= clamp_field(sound_data.echo_volume_right, -128, 127);
    clamped |= clamp_field(sound_data.echo_position, 0, SOUND_ECHO_RING_SIZE - 1);
    clamped |= clamp_field(sound_data.echo_mask, 0, 255);
    if (sound_data.pitch_mod_mask & ~0xFE) {
        sound_data.pitch_mod_mask &= 0xFE;
        clamped = true;
    }
    return clamped;
}

// ---- what a thaw rebuilds of a voice ----

// A frozen voice continues from its frozen block, position and current sample. The block address
// already points past the decoded block, so nothing is decoded again; what is not frozen (the
// sample ahead, the interpolation step, the fine envelope level) is derived from what is.

static bool sound_voice_modulated(int voice) {
    const std::uint32_t mask = static_cast<std::uint32_t>(sound_data.pitch_mod_mask) &
                               ~static_cast<std::uint32_t>(dsp_regs()[DSP_NON]) & 0xFEu;
    return (mask >> voice) & 1;
}

// Whether `current` is where the render leaves a voice that crossed from `from` towards `to` with
// step `s` and then moved on by whole frames to the position fraction `fraction`.
static bool sound_glide_fits(std::int32_t current, std::int32_t from, std::int32_t to,
                             std::uint32_t s, std::uint32_t fraction) {
    const std::int64_t d = static_cast<std::int64_t>(to) - from;
    const std::int64_t frames = fraction / s;
    const std::int64_t left_over = fraction % s;
    return from + (d * left_over) / 65536 + frames * ((d * s) / 65536) == current;
}

static std::int32_t sound_glide_step(std::int32_t from, std::int32_t to, std::uint32_t s) {
    return static_cast<std::int32_t>(((static_cast<std::int64_t>(to) - from) * s) / 65536);
}

// Whether the voice is still gliding between the first two samples of its first block, as the
// render sets it up after a key-on (from wherever the position fraction was).
static bool sound_first_glide_fits(const SoundChannel& ch) {
    if (ch.block_position != 1) return false;
    const std::int32_t step = sound_glide_step(ch.decoded[0], ch.decoded[1], ch.step);
    const std::int32_t moved = ch.current_sample - ch.decoded[0];
    if (step == 0) return moved == 0;
    return moved % step == 0 && moved / step >= 0 &&
           static_cast<std::uint32_t>(moved / step) <= ch.position_fraction / ch.step;
}

static void sound_thawed_interpolation(int voice) {
    SoundChannel& ch = sound_data.channels[voice];
    ch.interpolation_step = 0;
    if (ch.block_position >= 16) {
        // Played out: the render holds the last sample until the voice ends.
        ch.next_sample = ch.current_sample;
        return;
    }
    const std::uint32_t position = ch.block_position;
    ch.next_sample = ch.decoded[position];
    if (sound_voice_modulated(voice) || ch.step >= 0x10000 || ch.step == 0) return;
    const std::uint32_t fraction = ch.position_fraction;

    if (ch.voice_kind == 1) {
        // Noise interpolates only between the first two samples after a key-on.
        if (sound_first_glide_fits(ch))
            ch.interpolation_step = sound_glide_step(ch.decoded[0], ch.decoded[1], ch.step);
        return;
    }

    if (position >= 1) {
        // The crossing came from the sample before in the same block. (A pitch written since
        // then is not told apart: the step is the voice's own until its next crossing.)
        ch.interpolation_step = sound_glide_step(ch.decoded[position - 1], ch.next_sample, ch.step);
        return;
    }
    // The crossing came from the last sample of the block before: the newest entry of the
    // history this block was decoded from. A state that holds the history after the block
    // instead does not say: then take the middle of the samples that lead to the current one.
    const std::int32_t before = ch.block_history[0];
    if (sound_glide_fits(ch.current_sample, before, ch.next_sample, ch.step, fraction)) {
        ch.interpolation_step = sound_glide_step(before, ch.next_sample, ch.step);
        return;
    }
    std::int32_t lowest = 0, highest = -1;
    for (std::int32_t from = -32768; from <= 32767; ++from) {
        if (!sound_glide_fits(ch.current_sample, from, ch.next_sample, ch.step, fraction)) continue;
        if (highest < lowest) lowest = from;
        highest = from;
    }
    if (highest >= lowest) {
        const std::int32_t middle = lowest + (highest - lowest) / 2;
        std::int32_t from = middle;
        // The matches need not be contiguous; take the one nearest the middle.
        for (std::int32_t k = 0; k <= highest - lowest; ++k) {
            if (sound_glide_fits(ch.current_sample, middle - k, ch.next_sample, ch.step,
                                 fraction)) {
                from = middle - k;
                break;
            }
            if (sound_glide_fits(ch.current_sample, middle + k, ch.next_sample, ch.step,
                                 fraction)) {
                from = middle + k;
                break;
            }
        }
        ch.interpolation_step = sound_glide_step(from, ch.next_sample, ch.step);
        return;
    }
    // Nothing explains the current sample: glide to the next one by the time it is reached.
    ch.interpolation_step = static_cast<std::int32_t>(
        ((static_cast<std::int64_t>(ch.next_sample) - ch.current_sample) * ch.step) /
        (0x10000 - fraction));
}

// Envelope states whose fine level keeps bits below the level.
static bool sound_fine_level_lost(const SoundChannel& ch) {
    switch (ch.envelope_state) {
    case ENV_DECAY:
    case ENV_SUSTAIN:
    case ENV_RELEASE:
    case ENV_EXP_DECREASE: return true;
    case ENV_BENT_INCREASE: return ch.envelope_level >= 95;
    default: return false;
    }
}

// Whether the envelope in `sim` has reached `ch`'s frozen envelope, before its next step.
static bool sound_same_envelope(const SoundChannel& sim, const SoundChannel& ch) {
    if (sim.envelope_state != ch.envelope_state || sim.envelope_level != ch.envelope_level ||
        sim.envelope_target != ch.envelope_target ||
        sim.envelope_step_rate != ch.envelope_step_rate ||
        sim.envelope_direction != ch.envelope_direction)
        return false;
    if (ch.envelope_accumulator < sim.envelope_accumulator) return false;
    const std::uint32_t gained = ch.envelope_accumulator - sim.envelope_accumulator;
    return sim.envelope_step_rate == 0 ? gained == 0 : gained % sim.envelope_step_rate == 0;
}

// An ADSR envelope is a function of the time since key-on: replays it step by step from the
// key-on until it meets the frozen one, and takes the fine level from there. False when it
// never does (the envelope registers changed during the note).
static bool sound_replay_adsr(SoundChannel& ch) {
    if (ch.envelope_mode != 1) return false;
    SoundChannel sim = ch;
    sim.envelope_accumulator = 0;
    sound_start_adsr(sim);
    // A whole envelope from full level to silence is under 1400 steps.
    for (int steps = 0; steps < 4096; ++steps) {
        if (sound_same_envelope(sim, ch)) {
            ch.fine_level = sim.fine_level;
            return true;
        }
        const std::uint32_t rate = sim.envelope_step_rate;
        if (rate == 0) return false;
        // The samples up to the next step leave everything but the accumulator as it is.
        const std::uint32_t due = (0x10000 - sim.envelope_accumulator + rate - 1) / rate;
        sim.envelope_accumulator += due * rate;
        if (!sound_step_envelope(sim)) return false;
    }
    return false;
}

static void sound_thawed_fine_level(SoundChannel& ch) {
    ch.fine_level = fine_from_level(ch.envelope_level);
    if (!sound_fine_level_lost(ch) || sound_replay_adsr(ch)) return;
    // Somewhere within the level: the middle errs least either way.
    if (ch.envelope_level < 127) ch.fine_level += 0x800000;
}

void sound_fix_after_thaw() {
    if (sound_clamp_thawed()) DebugLog("sound: thawed DSP state out of range, clamped");
    const std::uint8_t* regs = dsp_regs();
    sound_data.echo_writes_enabled = (regs[DSP_FLG] & 0x20) ? 0 : 1;
    sound_data.echo_mask_written = regs[DSP_EON];
    sound_set_echo_delay(regs[DSP_EDL] & 15);

    sound_data.echo_feedback = signed_byte(regs[DSP_EFB]);
    for (int k = 0; k < 8; ++k)
        sound_set_fir_tap(k, signed_byte(regs[(k << 4) + DSP_FIR]));
    // Not frozen: the echo starts from silence and the noise generator afresh, so that a state
    // always thaws to the same sound whatever ran before.
    std::memset(sound_internal.echo_ring, 0, sizeof sound_internal.echo_ring);
    std::memset(sound_internal.fir_history, 0, sizeof sound_internal.fir_history);
    sound_internal.noise = 1;

    for (int n = 0; n < SOUND_VOICES; ++n) {
        SoundChannel& ch = sound_data.channels[n];
        sound_set_voice_frequency(n, ch.pitch_hz);
        ch.block_history[0] = ch.saved_filter_history[0];
        ch.block_history[1] = ch.saved_filter_history[1];
        // After a decode the history is the block's last two samples.
        ch.filter_history[0] = ch.decode_pending ? ch.saved_filter_history[0] : ch.decoded[15];
        ch.filter_history[1] = ch.decode_pending ? ch.saved_filter_history[1] : ch.decoded[14];
        sound_thawed_fine_level(ch);
        ch.next_sample = 0;
        ch.interpolation_step = 0;
        if (!ch.decode_pending && ch.envelope_state != ENV_SILENT) sound_thawed_interpolation(n);
    }
    sound_set_master_volume(sound_data.main_volume_left, sound_data.main_volume_right);
    sound_set_echo_volume(sound_data.echo_volume_left, sound_data.echo_volume_right);
    // Muted as the register file says, as a FLG write would leave it.
    sound_muted = (regs[DSP_FLG] & 0xC0) ? 1 : 0;
}

// ---- render ----

static std::int32_t mix_buffer[SOUND_BLOCK_SAMPLES];
static std::int32_t echo_input_buffer[SOUND_BLOCK_SAMPLES];

void sound_mix_samples(std::int16_t* out) {
    std::lock_guard<std::mutex> hold(SoundLock);
    if (sound_muted || apu_internal.sound_ram == nullptr) {
        std::memset(out, 0, SOUND_BLOCK_SAMPLES * sizeof(std::int16_t));
        return;
    }
    std::memset(mix_buffer, 0, sizeof mix_buffer);
    if (sound_data.echo_mask != 0) std::memset(echo_input_buffer, 0, sizeof echo_input_buffer);
    sound_mix_stereo(mix_buffer, echo_input_buffer);
    sound_echo_output(mix_buffer, echo_input_buffer, out);
}
