// Sound DSP: register side effects, envelopes, BRR, noise, pitch modulation, echo and output.

#include "console/apu/apu.h"
#include "console/apu/dsp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <thread>
#include <vector>

namespace {

using Block = std::array<std::int16_t, SOUND_BLOCK_SAMPLES>;

constexpr std::uint8_t DIR_PAGE = 0x02; // sample directory at $0200

std::uint8_t* ram() {
    return apu_internal.sound_ram;
}

void dsp_write(std::uint8_t reg, std::uint8_t v) {
    ram()[0xF2] = reg;
    apu_set_dsp(v);
}

std::uint8_t dsp_read(std::uint8_t reg) {
    ram()[0xF2] = reg;
    return apu_get_dsp();
}

std::uint8_t voice_reg(int voice, std::uint8_t reg) {
    return static_cast<std::uint8_t>((voice << 4) | reg);
}

// Sound RAM of the tests; the DSP reads whatever `apu_internal.sound_ram` points at.
alignas(16) std::uint8_t test_sound_ram[0x10000];

// The DSP part of the sound unit's reset: register file cleared, FLG = $60, full reset.
void reset_dsp() {
    std::memset(test_sound_ram, 0, sizeof test_sound_ram);
    apu_internal.sound_ram = test_sound_ram;
    std::memset(apu_state.dsp_regs, 0, sizeof apu_state.dsp_regs);
    apu_state.dsp_regs[DSP_FLG] = 0x60;
    apu_state.keyed_voices = 0;
    sound_reset(1);
    sound_set_echo_enable(0);
}

// A 9-byte BRR block.
struct BrrBlock {
    std::uint8_t header;
    std::uint8_t data[8];
};

BrrBlock filled_block(std::uint8_t header, std::uint8_t byte) {
    BrrBlock b{header, {}};
    std::memset(b.data, byte, sizeof b.data);
    return b;
}

// Stores blocks at `start` and points directory entry `srcn` at them, looping to `loop`.
void put_sample(int srcn, std::uint16_t start, std::uint16_t loop,
                const std::vector<BrrBlock>& blocks) {
    std::uint16_t entry = static_cast<std::uint16_t>(DIR_PAGE * 256 + srcn * 4);
    ram()[entry] = start & 0xFF;
    ram()[entry + 1] = start >> 8;
    ram()[entry + 2] = loop & 0xFF;
    ram()[entry + 3] = loop >> 8;
    std::uint16_t a = start;
    for (const BrrBlock& b : blocks) {
        ram()[a] = b.header;
        std::memcpy(ram() + a + 1, b.data, 8);
        a = static_cast<std::uint16_t>(a + 9);
    }
}

// Block of 16 samples of 16384 (shift 12, nibble 4), end and loop flags as given.
constexpr std::uint8_t CONST_END_LOOP = 0xC3;
constexpr std::uint8_t CONST_END = 0xC1;
constexpr std::uint8_t CONST_PLAIN = 0xC0;

void set_pitch(int voice, std::uint16_t p) {
    dsp_write(voice_reg(voice, DSP_PL), p & 0xFF);
    dsp_write(voice_reg(voice, DSP_PH), p >> 8);
}

// Sets up a voice with volume 127/127, GAIN `gain` (ADSR off unless adsr1 bit 7) and keys it on.
void start_voice(int voice, int srcn, std::uint16_t pitch, std::uint8_t gain = 0x7F,
                 std::uint8_t adsr1 = 0, std::uint8_t adsr2 = 0) {
    dsp_write(voice_reg(voice, DSP_VOLL), 127);
    dsp_write(voice_reg(voice, DSP_VOLR), 127);
    set_pitch(voice, pitch);
    dsp_write(voice_reg(voice, DSP_SRCN), static_cast<std::uint8_t>(srcn));
    dsp_write(voice_reg(voice, DSP_ADSR1), adsr1);
    dsp_write(voice_reg(voice, DSP_ADSR2), adsr2);
    dsp_write(voice_reg(voice, DSP_GAIN), gain);
    dsp_write(DSP_KON, static_cast<std::uint8_t>(1u << voice));
}

Block render() {
    Block out{};
    sound_mix_samples(out.data());
    return out;
}

// Runs the voices only, returning the main mix of one block.
std::vector<std::int32_t> render_mix() {
    std::vector<std::int32_t> mix(SOUND_BLOCK_SAMPLES, 0), echo(SOUND_BLOCK_SAMPLES, 0);
    sound_mix_stereo(mix.data(), echo.data());
    return mix;
}

class Dsp : public ::testing::Test {
protected:
    void SetUp() override {
        reset_dsp();
        dsp_write(DSP_DIR, DIR_PAGE);
        dsp_write(DSP_FLG, 0x20); // unmuted, echo writes off
    }
    SoundChannel& voice(int n) { return sound_data.channels[n]; }
};

// ---- registers ----

TEST(DspReset, SilentUntilFlgUnmutes) {
    reset_dsp();
    put_sample(0, 0x1000, 0x1000, {filled_block(CONST_END_LOOP, 0x44)});
    dsp_write(DSP_DIR, DIR_PAGE);
    start_voice(0, 0, 0x1000);
    Block out = render();
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](std::int16_t s) { return s == 0; }));
    // Muted renders do not advance the voices.
    EXPECT_EQ(sound_data.channels[0].decode_pending, 1);

    dsp_write(DSP_FLG, 0x20);
    EXPECT_EQ(sound_muted, 0);
    EXPECT_EQ(sound_data.echo_writes_enabled, 0);
    out = render();
    EXPECT_EQ(out[0], 16002); // (127 * 16128) / 128
}

TEST_F(Dsp, RegisterReadBack) {
    put_sample(0, 0x1000, 0x1000, {filled_block(CONST_END_LOOP, 0x44)});
    start_voice(0, 0, 0x1000);

    dsp_write(DSP_ENDX, 0x55);
    EXPECT_EQ(dsp_read(DSP_ENDX), 0);
    EXPECT_EQ(dsp_read(DSP_KON), 0);
    render();
    EXPECT_EQ(dsp_read(voice_reg(0, DSP_ENVX)), 0);
    voice(0).current_sample = 0x1234;
    EXPECT_EQ(dsp_read(voice_reg(0, DSP_OUTX)), 0x36);
    voice(1).current_sample = 0x1234; // silent voice
    EXPECT_EQ(dsp_read(voice_reg(1, DSP_OUTX)), 0);
    // Reads ignore bit 7 of the address.
    dsp_write(DSP_DIR, 0x42);
    EXPECT_EQ(dsp_read(DSP_DIR | 0x80), 0x42);
    dsp_write(voice_reg(3, DSP_SRCN), 7);
    EXPECT_EQ(dsp_read(voice_reg(3, DSP_SRCN)), 7);
}

TEST_F(Dsp, WriteSideEffects) {
    dsp_write(DSP_PMON, 0xFF);
    EXPECT_EQ(sound_data.pitch_mod_mask, 0xFE);

    set_pitch(2, 0x3FFF);
    EXPECT_EQ(voice(2).pitch_hz, 131064u);
    EXPECT_EQ(voice(2).step, 178946u); // 2.73 source samples per output sample
    set_pitch(2, 0x1000);
    EXPECT_EQ(voice(2).pitch_hz, 32768u);
    EXPECT_EQ(voice(2).step, 44739u);
    set_pitch(2, 0xFFFF); // bits 14-15 ignored
    EXPECT_EQ(voice(2).pitch_hz, 131064u);

    dsp_write(voice_reg(1, DSP_VOLL), 0x80);
    dsp_write(voice_reg(1, DSP_VOLR), 0x40);
    EXPECT_EQ(voice(1).left_volume, -128);
    EXPECT_EQ(voice(1).right_volume, 64);

    dsp_write(DSP_EFB, 0xC0);
    EXPECT_EQ(sound_data.echo_feedback, -64);
    dsp_write(voice_reg(3, DSP_FIR), 0xFF);
    EXPECT_EQ(sound_internal.fir_taps[3], -1);
    EXPECT_EQ(sound_data.fir_bypass, 0);
    dsp_write(voice_reg(3, DSP_FIR), 0);
    dsp_write(voice_reg(0, DSP_FIR), 64);
    EXPECT_EQ(sound_data.fir_bypass, 0);
    dsp_write(voice_reg(0, DSP_FIR), 0);
    EXPECT_EQ(sound_data.fir_bypass, 1);

    dsp_write(DSP_NON, 0x05);
    EXPECT_EQ(voice(0).voice_kind, 1);
    EXPECT_EQ(voice(1).voice_kind, 0);
    EXPECT_EQ(voice(2).voice_kind, 1);

    dsp_write(DSP_EDL, 0x1F);
    EXPECT_EQ(sound_data.echo_length, 1536 * 15);
    dsp_write(DSP_EDL, 0);
    EXPECT_EQ(sound_data.echo_length, 0);
}

TEST_F(Dsp, MainVolumeWriteAfterResetTakesEffect) {
    // The reset leaves the volumes at 127 while the register file holds 0.
    put_sample(0, 0x1000, 0x1000, {filled_block(CONST_END_LOOP, 0x44)});
    start_voice(0, 0, 0x1000);
    EXPECT_EQ(render()[0], 16002);
    dsp_write(DSP_MVOLL, 0);
    dsp_write(DSP_MVOLR, 0);
    Block out = render();
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0);
    dsp_write(DSP_MVOLL, 0x40);
    EXPECT_EQ(render()[0], 8064); // (64 * 16128) / 128
}

// ---- key on and key off ----

TEST_F(Dsp, KeyOnWaitsForKeyOffToClear) {
    put_sample(0, 0x1000, 0x1000, {filled_block(CONST_END_LOOP, 0x44)});
    dsp_write(voice_reg(0, DSP_GAIN), 0x7F);
    dsp_write(DSP_KOF, 0x01);
    dsp_write(DSP_KON, 0x01);
    EXPECT_EQ(voice(0).envelope_state, ENV_SILENT);
    // KOF cleared straight away: the key-on is still only pending.
    dsp_write(DSP_KOF, 0x00);
    EXPECT_EQ(voice(0).envelope_state, ENV_SILENT);
    EXPECT_EQ(apu_state.keyed_voices, 0);
    // Another register write moves it to delayed; the next KOF write with the bit clear starts it.
    dsp_write(DSP_KOF, 0x01);
    dsp_write(DSP_KON, 0x01);
    dsp_write(voice_reg(0, DSP_VOLL), 127);
    EXPECT_EQ(voice(0).envelope_state, ENV_SILENT);
    dsp_write(DSP_KOF, 0x00);
    EXPECT_EQ(voice(0).envelope_state, ENV_DIRECT_GAIN);
    EXPECT_EQ(apu_state.keyed_voices, 0x01);
}

TEST_F(Dsp, HighAddressWriteOnlyMovesPendingKeyOn) {
    dsp_write(voice_reg(0, DSP_GAIN), 0x7F);
    dsp_write(DSP_KOF, 0x01);
    dsp_write(DSP_KON, 0x01);
    std::array<std::uint8_t, 128> before;
    std::memcpy(before.data(), apu_state.dsp_regs, 128);
    dsp_write(0x80 | DSP_DIR, 0x99);
    EXPECT_EQ(std::memcmp(before.data(), apu_state.dsp_regs, 128), 0);
    EXPECT_EQ(sound_internal.key_on_delayed, 0x01);
    EXPECT_EQ(sound_internal.key_on_pending, 0);
    dsp_write(DSP_KOF, 0);
    EXPECT_EQ(voice(0).envelope_state, ENV_DIRECT_GAIN);
}

TEST_F(Dsp, KeyOnStartsAtOnceAndKeyOffReleasesIn16Ms) {
    put_sample(0, 0x1000, 0x1000, {filled_block(CONST_END_LOOP, 0x44)});
    dsp_write(DSP_ENDX, 0);
    start_voice(0, 0, 0x1000);
    EXPECT_EQ(apu_state.keyed_voices, 0x01);
    EXPECT_NE(render()[0], 0); // sounds from the first frame after key-on

    dsp_write(DSP_KOF, 0x01);
    EXPECT_EQ(voice(0).envelope_state, ENV_RELEASE);
    EXPECT_EQ(voice(0).envelope_step_rate, 21845u); // 128 steps over 8 ms
    EXPECT_EQ(apu_state.keyed_voices, 0);
    // Each release step removes 1/256 of full scale, so 256 steps take 768 samples.
    Block out = render();
    EXPECT_NE(out[2 * 700], 0);
    EXPECT_EQ(out[2 * 800], 0);
    EXPECT_EQ(voice(0).envelope_state, ENV_SILENT);
    EXPECT_EQ(apu_state.dsp_regs[DSP_ENDX], 0x01);
    EXPECT_EQ(apu_state.dsp_regs[DSP_KOF], 0x00); // the ended voice's bit is cleared
}

TEST_F(Dsp, SoftResetSilencesAndMutes) {
    put_sample(0, 0x1000, 0x1000, {filled_block(CONST_END_LOOP, 0x44)});
    start_voice(0, 0, 0x1000);
    dsp_write(DSP_KOF, 0x02);
    dsp_write(DSP_FLG, 0x80);
    EXPECT_EQ(voice(0).envelope_state, ENV_SILENT);
    EXPECT_EQ(sound_muted, 1);
    EXPECT_EQ(apu_state.dsp_regs[DSP_FLG], 0x80);
    EXPECT_EQ(apu_state.dsp_regs[DSP_KOF], 0);
    EXPECT_EQ(sound_data.main_volume_scaled[0], 127);
}

// ---- envelopes ----

TEST_F(Dsp, InstantAttackStartsAtFullLevel) {
    put_sample(0, 0x1000, 0x1000, {filled_block(CONST_END_LOOP, 0x44)});
    start_voice(0, 0, 0x1000, 0, 0x8F, 0x00);
    EXPECT_EQ(voice(0).envelope_state, ENV_DECAY);
    EXPECT_EQ(voice(0).envelope_level, 127);
    EXPECT_EQ(voice(0).envelope_target, 15); // (1 * 127) >> 3
    start_voice(1, 0, 0x1000, 0, 0x8F, 0xE0);
    EXPECT_EQ(voice(1).envelope_state, ENV_SUSTAIN);
    EXPECT_EQ(voice(1).envelope_level, 127);
}

struct EnvelopeCase {
    const char* name;
    std::uint8_t adsr1, adsr2, gain;
    int blocks;
    std::int32_t state; // after `blocks` renders
    std::int32_t level; // -1: not checked
};

// Block counts follow from the tables: steps per state spread over the state's time.
const EnvelopeCase envelope_cases[] = {
    // 64 ms attack, rate 1365: 42 steps in 2048 samples, 63 (level 126) by 3072.
    {"attack 64 ms, 2 blocks", 0x89, 0xE0, 0, 2, ENV_ATTACK, 84},
    {"attack 64 ms, 3 blocks", 0x89, 0xE0, 0, 3, ENV_SUSTAIN, 127},
    // Instant attack, 37 ms decay to sustain level 4 (target 63), sustain never.
    {"decay to sustain", 0xFF, 0x60, 0, 1, ENV_SUSTAIN, 63},
    // The same with an 18 ms sustain rate: gone by the end of the second block.
    {"sustain 18 ms, 1 block", 0xFF, 0x7F, 0, 1, ENV_SUSTAIN, -1},
    {"sustain 18 ms, 2 blocks", 0xFF, 0x7F, 0, 2, ENV_SILENT, -1},
    {"direct gain", 0x00, 0x00, 0x55, 1, ENV_DIRECT_GAIN, 0x55},
    {"linear increase 2 ms", 0x00, 0x00, 0xDF, 1, ENV_DIRECT_GAIN, 127},
    {"bent increase 2 ms", 0x00, 0x00, 0xFF, 1, ENV_DIRECT_GAIN, 127},
    {"increase, rate 0", 0x00, 0x00, 0xC0, 1, ENV_LINEAR_INCREASE, 0},
};

TEST_F(Dsp, EnvelopeProgress) {
    put_sample(0, 0x1000, 0x1000, {filled_block(CONST_END_LOOP, 0x44)});
    for (const EnvelopeCase& c : envelope_cases) {
        SCOPED_TRACE(c.name);
        reset_dsp();
        dsp_write(DSP_DIR, DIR_PAGE);
        dsp_write(DSP_FLG, 0x20);
        start_voice(0, 0, 0x1000, c.gain, c.adsr1, c.adsr2);
        for (int b = 0; b < c.blocks; ++b)
            render();
        EXPECT_EQ(voice(0).envelope_state, c.state);
        if (c.level >= 0) {
            EXPECT_EQ(voice(0).envelope_level, c.level);
        }
        if (c.state == ENV_SILENT) {
            EXPECT_EQ(apu_state.dsp_regs[DSP_ENDX] & 1, 1);
        }
    }
}

TEST_F(Dsp, GainChangesWhileSounding) {
    put_sample(0, 0x1000, 0x1000, {filled_block(CONST_END_LOOP, 0x44)});
    start_voice(0, 0, 0x1000, 100);
    render();
    ASSERT_EQ(voice(0).envelope_level, 100);

    // Rate 0 of the increase and linear decrease modes holds the level.
    for (std::uint8_t gain : {0xC0, 0x80}) {
        dsp_write(voice_reg(0, DSP_GAIN), gain);
        render();
        EXPECT_EQ(voice(0).envelope_level, 100) << int(gain);
        EXPECT_EQ(voice(0).envelope_step_rate, 0u);
    }
    // Exponential decrease at rate 0 is half of never, a very slow ordinary rate.
    dsp_write(voice_reg(0, DSP_GAIN), 0xA0);
    EXPECT_EQ(voice(0).envelope_state, ENV_EXP_DECREASE);
    EXPECT_EQ(voice(0).envelope_step_rate, 9u);
    for (int b = 0; b < 8; ++b)
        render(); // 8192 samples: one step of 255/256
    EXPECT_EQ(voice(0).fine_level, (100 << 16) * 255);

    // A fast linear decrease ends the voice.
    dsp_write(voice_reg(0, DSP_GAIN), 0x9F);
    render();
    EXPECT_EQ(voice(0).envelope_state, ENV_SILENT);
    EXPECT_EQ(apu_state.dsp_regs[DSP_ENDX] & 1, 1);
    EXPECT_EQ(apu_state.keyed_voices & 1, 0);
}

TEST_F(Dsp, AdsrIgnoredOutsideAdsrModes) {
    // A voice in a gain mode keeps it until the next key-on when ADSR is switched on.
    put_sample(0, 0x1000, 0x1000, {filled_block(CONST_END_LOOP, 0x44)});
    start_voice(0, 0, 0x1000, 0x40);
    dsp_write(voice_reg(0, DSP_ADSR1), 0x8F);
    EXPECT_EQ(voice(0).envelope_mode, ENV_DIRECT_GAIN);
    EXPECT_EQ(voice(0).envelope_level, 0x40);
    dsp_write(DSP_KON, 0x01);
    EXPECT_EQ(voice(0).envelope_mode, 1);
    EXPECT_EQ(voice(0).envelope_level, 127);
}

// ---- BRR ----

struct BrrCase {
    const char* name;
    BrrBlock block;
    std::int32_t p1, p2;                // filter history before the block
    std::vector<std::int16_t> expected; // leading decoded samples
};

const BrrCase brr_cases[] = {
    {"shift 11, filter 0", {0xB0, {0x70, 0, 0, 0, 0, 0, 0, 0}}, 0, 0, {14336, 0}},
    {"shift 15 clamps", {0xF0, {0x78, 0, 0, 0, 0, 0, 0, 0}}, 0, 0, {32767, -32768, 0}},
    {"negative nibbles", {0x00, {0xF8, 0x9A, 0, 0, 0, 0, 0, 0}}, 0, 0, {-1, -8, -7, -6}},
    {"shift 13 and up apply unchanged", {0xD0, {0x10, 0, 0, 0, 0, 0, 0, 0}}, 0, 0, {8192, 0}},
    // Filter 1: 240/256 of the newest sample.
    {"filter 1", {0x04, {0x00, 0x00, 0, 0, 0, 0, 0, 0}}, 256, 0, {240, 225, 210, 196}},
    // Division truncates toward zero: -240/256 is 0, not -1.
    {"filter 1 rounds toward zero", {0x04, {0, 0, 0, 0, 0, 0, 0, 0}}, -1, 0, {0, 0}},
    // Filter 2: (488 * 1000 - 240 * 500) / 256 = 1437; then (488 * 1437 - 240 * 1000) / 256.
    {"filter 2", {0x08, {0, 0, 0, 0, 0, 0, 0, 0}}, 1000, 500, {1437, 1801}},
    // Filter 3: (460 * 1000 - 208 * 500) / 256 = 1390; then (460 * 1390 - 208 * 1000) / 256.
    {"filter 3", {0x0C, {0, 0, 0, 0, 0, 0, 0, 0}}, 1000, 500, {1390, 1685}},
    {"filter plus nibble, clamped", {0x0C, {0x70, 0, 0, 0, 0, 0, 0, 0}}, 32767, 0, {32767, 32255}},
};

TEST_F(Dsp, BrrDecode) {
    for (const BrrCase& c : brr_cases) {
        SCOPED_TRACE(c.name);
        SoundChannel ch{};
        ch.block_address = 0x2000;
        ch.filter_history[0] = c.p1;
        ch.filter_history[1] = c.p2;
        ram()[0x2000] = c.block.header;
        std::memcpy(ram() + 0x2001, c.block.data, 8);
        sound_decode_brr_block(ch);
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(ch.decoded[i], c.expected[i]) << i;
        EXPECT_EQ(ch.block_address, 0x2009u);
        EXPECT_EQ(ch.filter_history[0], ch.decoded[15]);
        EXPECT_EQ(ch.filter_history[1], ch.decoded[14]);
    }
}

TEST_F(Dsp, BrrFlags) {
    SoundChannel ch{};
    ch.block_address = 0x2000;
    ch.loop_flag = 1;
    ram()[0x2000] = 0x02; // loop bit without the end bit: the loop flag is kept
    sound_decode_brr_block(ch);
    EXPECT_EQ(ch.last_block, 0);
    EXPECT_EQ(ch.loop_flag, 1);
    ram()[0x2009] = 0x01;
    sound_decode_brr_block(ch);
    EXPECT_EQ(ch.last_block, 1);
    EXPECT_EQ(ch.loop_flag, 0);

    // A block that would not fit in sound RAM is silence that ends the sample.
    ch.block_address = 0xFFF8;
    ch.loop_flag = 1;
    ch.decoded[3] = 99;
    sound_decode_brr_block(ch);
    EXPECT_EQ(ch.last_block, 1);
    EXPECT_EQ(ch.loop_flag, 0);
    EXPECT_EQ(ch.decoded[3], 0);
    EXPECT_EQ(ch.block_address, 0xFFF8u);
    ch.block_address = 0xFFF7; // the last block that fits
    ram()[0xFFF7] = 0x00;
    sound_decode_brr_block(ch);
    EXPECT_EQ(ch.last_block, 0);
}

TEST_F(Dsp, SampleAtTopOfSoundRamEnds) {
    std::uint16_t entry = DIR_PAGE * 256;
    ram()[entry] = 0xF8;
    ram()[entry + 1] = 0xFF;
    start_voice(0, 0, 0x1000);
    render();
    EXPECT_EQ(voice(0).envelope_state, ENV_SILENT);
    EXPECT_EQ(apu_state.dsp_regs[DSP_ENDX] & 1, 1);
}

TEST_F(Dsp, EndAndLoopSetEndx) {
    // Voice 0: two blocks without loop. Voice 1: one block looping to itself.
    put_sample(0, 0x1000, 0x1000, {filled_block(CONST_PLAIN, 0x44), filled_block(CONST_END, 0x44)});
    put_sample(1, 0x1100, 0x1100, {filled_block(CONST_END_LOOP, 0x44)});
    dsp_write(DSP_ENDX, 0);
    start_voice(0, 0, 0x1000); // 0.68 samples per frame: 32 samples last 47 frames
    start_voice(1, 1, 0x1000);
    std::vector<std::int32_t> mix = render_mix();
    EXPECT_EQ(voice(0).envelope_state, ENV_SILENT);
    EXPECT_EQ(voice(1).envelope_state, ENV_DIRECT_GAIN);
    EXPECT_EQ(apu_state.dsp_regs[DSP_ENDX], 0x03);
    EXPECT_EQ(apu_state.keyed_voices, 0x02);
    EXPECT_EQ(mix[2 * 40], 2 * 16128); // both voices
    EXPECT_EQ(mix[2 * 60], 16128);     // voice 0 has ended
    EXPECT_EQ(mix[2 * 1023], 16128);   // voice 1 keeps looping

    // A new key-on clears the voice's ENDX bit.
    dsp_write(DSP_KON, 0x02);
    EXPECT_EQ(apu_state.dsp_regs[DSP_ENDX], 0x01);
}

TEST_F(Dsp, LoopJumpsToLoopAddress) {
    // Block A (16384s) then block B (-16384s, end + loop) looping back to B.
    put_sample(0, 0x1000, 0x1009,
               {filled_block(CONST_PLAIN, 0x44), filled_block(CONST_END_LOOP, 0xCC)});
    start_voice(0, 0, 0x3FFF); // 2.73 samples per frame: several loops per block
    std::vector<std::int32_t> mix = render_mix();
    EXPECT_EQ(mix[0], 16128);
    EXPECT_EQ(mix[2 * 1000], -16128);
    EXPECT_EQ(voice(0).envelope_state, ENV_DIRECT_GAIN);
}

// ---- levels, interpolation, noise, pitch modulation ----

TEST_F(Dsp, VoiceLevel) {
    put_sample(0, 0x1000, 0x1000, {filled_block(CONST_END_LOOP, 0x44)});
    start_voice(0, 0, 0x1000);
    EXPECT_EQ(voice(0).left_level, 126); // (127 * 127) / 128
    std::vector<std::int32_t> mix = render_mix();
    EXPECT_EQ(mix[0], 16128);
    EXPECT_EQ(mix[1], 16128);
    dsp_write(voice_reg(0, DSP_VOLR), 0xC0); // -64
    EXPECT_EQ(voice(0).right_level, -63);    // toward zero
    mix = render_mix();
    EXPECT_EQ(mix[1], -8064);
}

TEST_F(Dsp, InterpolatesBelowOneSamplePerFrame) {
    // 0, then 16384: at half a sample per frame the frames between show the midpoint.
    BrrBlock b = filled_block(CONST_END_LOOP, 0x44);
    b.data[0] = 0x04;
    put_sample(0, 0x1000, 0x1000, {b});
    start_voice(0, 0, 0x0800); // 16384 Hz: a step of 0x5761
    std::vector<std::int32_t> mix = render_mix();
    // Each frame moves 0.34 of the way from 0 to 16384 until the position crosses the sample.
    const std::int32_t step = (16384 * 0x5761) / 65536;
    EXPECT_EQ(mix[0], (126 * step) / 128);
    EXPECT_EQ(mix[2], (126 * 2 * step) / 128);
    EXPECT_EQ(mix[4], (126 * 16384) / 128);
}

TEST_F(Dsp, NoiseSequence) {
    put_sample(0, 0x1000, 0x1000, {filled_block(CONST_END_LOOP, 0x00)});
    dsp_write(DSP_NON, 0x01);
    dsp_write(DSP_FLG, 0x20 | 0x1F); // 32000 Hz noise
    start_voice(0, 0, 0x0100);       // the pitch is ignored for noise voices
    EXPECT_EQ(voice(0).step, 43690u);
    sound_internal.noise = 0x100;
    std::vector<std::int32_t> mix = render_mix();
    std::vector<std::int32_t> seen;
    for (int f = 0; f < SOUND_BLOCK_FRAMES; ++f)
        if (seen.empty() || seen.back() != mix[2 * f]) seen.push_back(mix[2 * f]);
    // 15-bit signed values of the doubling generator, scaled by the level 126/128.
    const std::vector<std::int32_t> values = {0, 512, 1024, 2048, 4096, 8192, -16384, 0};
    ASSERT_GE(seen.size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(seen[i], (126 * values[i]) / 128) << i;

    // Once bit 31 is reached the value is XORed with $40001.
    sound_internal.noise = 0x40000000;
    const std::uint32_t crossings =
        (voice(0).position_fraction + SOUND_BLOCK_FRAMES * 43690u) >> 16;
    render_mix();
    std::uint32_t n = 0x80040001;
    for (std::uint32_t i = 1; i < crossings; ++i) {
        n <<= 1;
        if (n & 0x80000000u) n ^= 0x40001;
    }
    EXPECT_EQ(sound_internal.noise, n);
}

// Samples consumed by a voice since its key-on (one long non-looping sample at 0x1000).
std::uint32_t samples_played(const SoundChannel& ch) {
    return (ch.block_address - 0x1000) / 9 * 16 - 16 + ch.block_position;
}

TEST_F(Dsp, PitchModulation) {
    std::vector<BrrBlock> long_sample(200, filled_block(CONST_PLAIN, 0x44));
    put_sample(0, 0x1000, 0x1000, long_sample);
    // Full-scale constant for voice 0: shift 13, nibble 7 clamps to 32767.
    put_sample(1, 0x2000, 0x2000, {filled_block(0xD3, 0x77)});
    start_voice(0, 1, 0x1000);
    start_voice(1, 0, 0x1000);
    start_voice(3, 0, 0x1000); // voice 2 below is silent: voice 3 runs at its own pitch
    start_voice(4, 0, 0x1000);
    dsp_write(DSP_PMON, 0x1A); // voices 1, 3 and 4 follow the voice below them
    render_mix();
    const std::uint32_t unmodulated = (SOUND_BLOCK_FRAMES * 44739u) >> 16; // 699
    // (127 * 32767 + $800000) >> 16 = 191: 191/128 = 1.49 times the step.
    const std::uint32_t modulated = (SOUND_BLOCK_FRAMES * ((191u * 44739u) >> 7)) >> 16;
    EXPECT_NEAR(samples_played(voice(1)), modulated, 2);
    EXPECT_NEAR(samples_played(voice(3)), unmodulated, 2);
    // Voice 4 follows voice 3's level * sample: 126 * 16384 scaled gives a factor of 159/128.
    const std::uint32_t by_voice3 = (SOUND_BLOCK_FRAMES * ((159u * 44739u) >> 7)) >> 16;
    EXPECT_NEAR(samples_played(voice(4)), by_voice3, 2);
}

// ---- echo and output ----

class DspEcho : public Dsp {
protected:
    void SetUp() override {
        Dsp::SetUp();
        put_sample(0, 0x1000, 0x1000, {filled_block(CONST_END_LOOP, 0x44)});
        dsp_write(DSP_MVOLL, 0);
        dsp_write(DSP_MVOLR, 0);
        dsp_write(DSP_EVOLL, 127);
        dsp_write(DSP_EVOLR, 127);
        dsp_write(DSP_EDL, 1); // 768 frames
        dsp_write(DSP_FLG, 0x00);
    }
};

TEST_F(DspEcho, DelayAndBypass) {
    dsp_write(DSP_EON, 0x01);
    start_voice(0, 0, 0x1000);
    Block out = render();
    EXPECT_EQ(out[2 * 767], 0);
    // Taps all 0 is bypass: the ring comes out unfiltered at the echo volume.
    EXPECT_EQ(out[2 * 768], 16002);
    EXPECT_EQ(out[2 * 768 + 1], 16002);
}

TEST_F(DspEcho, FirTap0Halves) {
    dsp_write(voice_reg(0, DSP_FIR), 64);
    dsp_write(DSP_EON, 0x01);
    start_voice(0, 0, 0x1000);
    Block out = render();
    EXPECT_EQ(out[2 * 768], (127 * ((64 * 16128) / 128)) / 128);
}

TEST_F(DspEcho, FirTapsReachBackFramesOfTheSameChannel) {
    dsp_write(voice_reg(0, DSP_FIR), 0);
    dsp_write(voice_reg(1, DSP_FIR), 127); // tap 1 only: one frame back
    dsp_write(DSP_EON, 0x01);
    sound_internal.echo_ring[0] = 12800; // left entry of frame 0
    Block out = render();
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], (127 * ((127 * 12800) / 128)) / 128);
    EXPECT_EQ(out[3], 0);
}

TEST_F(DspEcho, FeedbackDecaysAnImpulse) {
    dsp_write(DSP_EFB, 127);
    dsp_write(voice_reg(0, DSP_FIR), 127); // bypass with tap 0 = 127
    dsp_write(DSP_EON, 0x01);
    sound_internal.echo_ring[0] = 10000;
    Block out = render();
    EXPECT_EQ(out[0], (127 * 10000) / 128);
    EXPECT_EQ(sound_internal.echo_ring[0], (127 * ((127 * 10000) / 128)) / 128);
    EXPECT_EQ(out[1536], (127 * ((127 * 10000) / 128)) / 128);
}

TEST_F(DspEcho, NoEchoWithoutDelayOrWrites) {
    dsp_write(DSP_MVOLL, 127);
    dsp_write(DSP_EDL, 0);
    dsp_write(DSP_EON, 0x01);
    start_voice(0, 0, 0x1000);
    EXPECT_EQ(render()[2 * 900], 16002); // main mix only
    EXPECT_EQ(sound_data.echo_position, 0);

    // EON while FLG bit 5 is set stays ineffective; clearing the bit applies it and clears the
    // ring.
    dsp_write(DSP_EON, 0x00);
    dsp_write(DSP_EDL, 1);
    dsp_write(DSP_FLG, 0x20);
    dsp_write(DSP_EON, 0x01);
    EXPECT_EQ(sound_data.echo_mask, 0);
    sound_internal.echo_ring[5] = 777;
    dsp_write(DSP_FLG, 0x00);
    EXPECT_EQ(sound_data.echo_mask, 1);
    EXPECT_EQ(sound_internal.echo_ring[5], 0);
}

TEST_F(DspEcho, OutputClampsRingDoesNot) {
    dsp_write(DSP_MVOLL, 127);
    dsp_write(DSP_MVOLR, 0x80); // -128
    dsp_write(DSP_EVOLR, 0x80);
    dsp_write(DSP_EFB, 127);
    dsp_write(DSP_EON, 0x0F);
    for (int v = 0; v < 4; ++v)
        start_voice(v, 0, 0x1000);
    Block out;
    for (int b = 0; b < 3; ++b)
        out = render();
    EXPECT_EQ(out[0], 32767);
    EXPECT_EQ(out[1], -32768);
    std::int32_t peak = 0;
    for (std::int32_t e : sound_internal.echo_ring)
        peak = std::max(peak, e);
    EXPECT_GT(peak, 32767);
}

TEST_F(DspEcho, WrappingArithmetic) {
    // Ring values near the 32-bit limits: products and sums wrap in two's complement.
    dsp_write(DSP_MVOLL, 127);
    dsp_write(DSP_EFB, 0x80);
    for (int k = 0; k < 8; ++k)
        dsp_write(voice_reg(k, DSP_FIR), 0x7F);
    dsp_write(DSP_EON, 0x01);
    for (int i = 0; i < 32; ++i)
        sound_internal.echo_ring[i] = (i & 2) ? INT32_MIN : INT32_MAX;
    for (int b = 0; b < 4; ++b)
        render();
    // Y = wrap(127 * 2^30) / 128 is negative, and so is the output; wide arithmetic would clamp
    // to +32767 instead.
    reset_dsp();
    dsp_write(DSP_FLG, 0x00);
    dsp_write(DSP_MVOLL, 0);
    dsp_write(DSP_EVOLL, 127);
    dsp_write(DSP_EDL, 1);
    dsp_write(voice_reg(0, DSP_FIR), 0x7F);
    dsp_write(voice_reg(1, DSP_FIR), 0x01); // not bypassed
    dsp_write(DSP_EON, 0x01);
    sound_internal.echo_ring[0] = 0x40000000;
    Block out = render();
    EXPECT_EQ(out[0], -32768);
}

// ---- thaw ----

TEST_F(Dsp, ThawClampsDamagedState) {
    put_sample(0, 0x1000, 0x1000, {filled_block(CONST_END_LOOP, 0x44)});
    apu_state.dsp_regs[DSP_EDL] = 3;
    apu_state.dsp_regs[DSP_EON] = 0xFF;
    apu_state.dsp_regs[DSP_FLG] = 0x00;
    std::mt19937 rng(7);
    for (int n = 0; n < SOUND_VOICES; ++n) {
        SoundChannel& ch = voice(n);
        std::uint8_t* bytes = reinterpret_cast<std::uint8_t*>(&ch);
        for (std::size_t i = 0; i < offsetof(SoundChannel, step); ++i)
            bytes[i] = rng() & 0xFF;
    }
    voice(0).envelope_state = ENV_ATTACK;
    voice(0).envelope_level = 125;
    voice(0).decay_time = 1u << 25; // 48000 * time wraps to 0
    voice(0).sustain_level = 3;
    voice(0).envelope_step_rate = 0xFFFFFFFF;
    voice(0).envelope_accumulator = 0xFFFFFFFF;
    voice(1).envelope_state = 77;
    voice(2).pitch_hz = 0xFFFFFFFF;
    voice(2).envelope_state = ENV_DIRECT_GAIN;
    voice(2).block_address = 0xFFFFFFF0;
    sound_data.echo_position = -5;
    sound_data.main_volume_left = 30000;
    sound_fix_after_thaw();

    EXPECT_EQ(voice(1).envelope_state, ENV_SILENT);
    EXPECT_LE(voice(2).pitch_hz, 131064u);
    EXPECT_EQ(sound_data.echo_position, 0);
    EXPECT_EQ(sound_data.echo_length, 1536 * 3);
    EXPECT_EQ(sound_data.main_volume_scaled[0], 127);
    EXPECT_EQ(sound_muted, 0);
    for (int b = 0; b < 4; ++b)
        render(); // clean under the sanitizers
    EXPECT_EQ(voice(0).envelope_state, ENV_DECAY);
    EXPECT_EQ(voice(0).envelope_step_rate, 0u);
}

TEST_F(Dsp, ThawRebuildsWorkingState) {
    put_sample(0, 0x1000, 0x1000, {filled_block(CONST_END_LOOP, 0x44)});
    dsp_write(voice_reg(0, DSP_FIR), 0x40);
    dsp_write(DSP_EFB, 0x20);
    start_voice(0, 0, 0x1000, 0x50);
    render();
    voice(0).block_history[0] = -1234;
    voice(0).block_history[1] = 4321;
    sound_save_filter_history();
    EXPECT_EQ(voice(0).saved_filter_history[0], -1234);
    SoundData saved = sound_data;
    std::array<std::uint8_t, 128> regs;
    std::memcpy(regs.data(), apu_state.dsp_regs, 128);

    // The thaw: a reset, then the frozen register file and DSP record.
    reset_dsp();
    std::memcpy(apu_state.dsp_regs, regs.data(), 128);
    sound_data = saved;
    for (SoundChannel& ch : sound_data.channels)
        ch.step = ch.fine_level = 0;
    sound_internal.fir_taps[0] = 0;
    sound_fix_after_thaw();
    EXPECT_EQ(voice(0).step, 44739u);
    EXPECT_EQ(voice(0).fine_level, 0x50 << 24);
    EXPECT_EQ(voice(0).block_history[0], -1234);
    EXPECT_EQ(voice(0).block_history[1], 4321);
    EXPECT_EQ(voice(0).filter_history[0], voice(0).decoded[15]);
    EXPECT_EQ(voice(0).filter_history[1], voice(0).decoded[14]);
    // The voice goes on in its decoded block, with the sample ahead taken from it.
    EXPECT_EQ(voice(0).decode_pending, 0);
    EXPECT_EQ(voice(0).next_sample, voice(0).decoded[voice(0).block_position]);
    EXPECT_EQ(sound_internal.fir_taps[0], 0x40);
    EXPECT_EQ(sound_data.echo_feedback, 0x20);
}

TEST_F(Dsp, ThawLeavesStatesTheEmulationMadeUnchanged) {
    // Every voice kind and envelope in flight, then a thaw of exactly that state: the range
    // checks must not touch any frozen value the emulation itself produced.
    put_sample(0, 0x1000, 0x1009,
               {filled_block(CONST_PLAIN, 0x17), filled_block(CONST_END_LOOP, 0xE3)});
    dsp_write(DSP_NON, 0x08);
    dsp_write(DSP_EDL, 5);
    dsp_write(DSP_EFB, 0x30);
    dsp_write(voice_reg(2, DSP_FIR), 0x10);
    dsp_write(DSP_FLG, 0x0C);
    dsp_write(DSP_EON, 0x21);
    start_voice(0, 0, 0x1000, 0, 0x8A, 0x2C); // ADSR in attack
    start_voice(1, 0, 0x0800, 0xE4);          // bent increase
    start_voice(2, 0, 0x3FFF, 0, 0xFF, 0x7F); // decay, then sustain
    start_voice(3, 0, 0x1000, 0x40);          // noise, direct gain
    start_voice(4, 0, 0x2000, 0xB0);          // exponential decrease
    start_voice(5, 0, 0x0400, 0x40);
    dsp_write(DSP_KOF, 0x20); // release
    dsp_write(DSP_PMON, 0x02);
    render();
    sound_save_filter_history();

    SoundData before;
    std::memcpy(&before, &sound_data, sizeof before);
    sound_fix_after_thaw();
    EXPECT_EQ(std::memcmp(&before, &sound_data, offsetof(SoundData, channels)), 0);
    for (int n = 0; n < SOUND_VOICES; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(
            std::memcmp(&before.channels[n], &sound_data.channels[n], offsetof(SoundChannel, step)),
            0);
    }
}

// A freeze and thaw of the DSP alone at a render boundary: the frozen record and register file
// survive, everything else is lost.
struct DspFreeze {
    SoundData data;
    std::array<std::uint8_t, 128> regs;
    std::uint8_t keyed;

    // `history_after`: the saved filter history holds the history after each voice's decoded
    // block, as states written by earlier versions do.
    static DspFreeze take(bool history_after = false) {
        sound_save_filter_history();
        DspFreeze f{sound_data, {}, apu_state.keyed_voices};
        if (history_after)
            for (SoundChannel& ch : f.data.channels)
                for (int k = 0; k < 2; ++k)
                    ch.saved_filter_history[k] = static_cast<std::int16_t>(ch.filter_history[k]);
        std::memcpy(f.regs.data(), apu_state.dsp_regs, 128);
        return f;
    }
    void thaw() const {
        sound_data = data;
        for (SoundChannel& ch : sound_data.channels) {
            ch.step = 0x12345;
            ch.fine_level = -1;
            ch.next_sample = 999;
            ch.interpolation_step = -77;
            ch.filter_history[0] = ch.filter_history[1] = 5555;
            ch.block_history[0] = ch.block_history[1] = 5555;
        }
        std::memcpy(apu_state.dsp_regs, regs.data(), 128);
        apu_state.keyed_voices = keyed;
        sound_fix_after_thaw();
    }
};

// Renders `blocks` blocks and compares them sample by sample with `expected`.
void expect_renders(const std::vector<Block>& expected) {
    for (std::size_t b = 0; b < expected.size(); ++b) {
        const Block out = render();
        for (int i = 0; i < SOUND_BLOCK_SAMPLES; ++i)
            ASSERT_EQ(out[i], expected[b][i]) << "block " << b << ", sample " << i;
    }
}

TEST_F(Dsp, ThawContinuesEveryVoiceSampleForSample) {
    // A filtered two-block loop, so the sample before a block's first one comes from the other
    // block; a non-looping sample that plays out; envelopes whose fine level is not frozen.
    const BrrBlock ramp{0x94, {0x12, 0x34, 0x56, 0x70, 0xFE, 0xDC, 0xBA, 0x98}};
    const BrrBlock tail{0x9B, {0x71, 0x17, 0x71, 0x17, 0x9F, 0xF9, 0x9F, 0xF9}};
    put_sample(0, 0x1000, 0x1000, {ramp, tail});
    put_sample(1, 0x1100, 0x1100, {filled_block(CONST_PLAIN, 0x35), filled_block(CONST_END, 0x53)});
    start_voice(0, 0, 0x0800, 0x60);          // interpolated, direct gain
    start_voice(1, 0, 0x0C37, 0, 0xFA, 0x25); // interpolated, ADSR decay then sustain
    start_voice(2, 0, 0x1A00, 0, 0x8C, 0xE8); // above one sample per frame, ADSR attack
    start_voice(3, 1, 0x0611, 0x70);          // plays out and ends
    start_voice(4, 0, 0x0290, 0xD4);          // slow, linear increase

    int block_starts = 0;
    for (int point = 0; point < 48; ++point) {
        SCOPED_TRACE(point);
        block_starts += voice(0).block_position == 0 || voice(4).block_position == 0;
        const DspFreeze frozen = DspFreeze::take();
        std::vector<Block> straight;
        for (int b = 0; b < 3; ++b)
            straight.push_back(render());
        frozen.thaw();
        expect_renders(straight);
        frozen.thaw();
        // Half the points come after a render at another pitch.
        if (point % 2) {
            set_pitch(0, static_cast<std::uint16_t>(0x0700 + 0x31 * point));
            set_pitch(1, static_cast<std::uint16_t>(0x0C00 + 0x17 * point));
        }
        render();
    }
    EXPECT_GT(block_starts, 0) << "some points fall just past a block boundary";

    // A pitch written after the last render: the interpolation step set up at the last crossing
    // used the old pitch, which the state does not hold. The sound is exact again from the next
    // crossing on, a few frames later at these pitches.
    for (int point = 0; point < 16; ++point) {
        SCOPED_TRACE(point);
        set_pitch(0, static_cast<std::uint16_t>(0x0600 + 0x29 * point));
        set_pitch(1, static_cast<std::uint16_t>(0x0D00 - 0x1B * point));
        const DspFreeze frozen = DspFreeze::take();
        std::vector<Block> straight;
        for (int b = 0; b < 2; ++b)
            straight.push_back(render());
        frozen.thaw();
        const Block first = render();
        for (int i = 2 * 8; i < SOUND_BLOCK_SAMPLES; ++i)
            ASSERT_EQ(first[i], straight[0][i]) << "sample " << i;
        expect_renders({straight[1]});
    }
}

TEST_F(Dsp, ThawOfAStateWithTheHistoryAfterTheBlock) {
    // Such a state does not hold the sample a voice just past a block boundary glides from: the
    // sound is exact elsewhere, and exact again from the voice's next crossing there.
    const BrrBlock ramp{0x94, {0x12, 0x34, 0x56, 0x70, 0xFE, 0xDC, 0xBA, 0x98}};
    const BrrBlock tail{0x9B, {0x71, 0x17, 0x71, 0x17, 0x9F, 0xF9, 0x9F, 0xF9}};
    put_sample(0, 0x1000, 0x1000, {ramp, tail});
    start_voice(0, 0, 0x0800, 0x60);
    start_voice(1, 0, 0x0C37, 0, 0xFA, 0x25);
    int block_starts = 0;
    for (int point = 0; point < 32; ++point) {
        SCOPED_TRACE(point);
        const bool block_start = voice(0).block_position == 0 || voice(1).block_position == 0;
        block_starts += block_start;
        const DspFreeze frozen = DspFreeze::take(true);
        std::vector<Block> straight;
        for (int b = 0; b < 2; ++b)
            straight.push_back(render());
        frozen.thaw();
        const Block first = render();
        for (int i = block_start ? 2 * 8 : 0; i < SOUND_BLOCK_SAMPLES; ++i)
            ASSERT_EQ(first[i], straight[0][i]) << "sample " << i;
        expect_renders({straight[1]});
        frozen.thaw();
        render();
    }
    EXPECT_GT(block_starts, 0);
}

TEST_F(Dsp, ThawIsDeterministicWhereTheStateIsIncomplete) {
    // Echo, noise and envelopes that are not replayable: the thaw cannot restore what the
    // state does not hold, but it always makes the same sound of the same state.
    put_sample(0, 0x1000, 0x1000, {filled_block(CONST_END_LOOP, 0x44)});
    dsp_write(DSP_EDL, 2);
    dsp_write(DSP_EFB, 0x40);
    dsp_write(DSP_EVOLL, 0x40);
    dsp_write(DSP_EVOLR, 0x40);
    dsp_write(DSP_FLG, 0x1C);
    dsp_write(DSP_EON, 0x03);
    dsp_write(DSP_NON, 0x02);
    start_voice(0, 0, 0x0900, 0x7F);
    dsp_write(voice_reg(0, DSP_GAIN), 0xA8); // exponential decrease from full level
    start_voice(1, 0, 0x1000, 0x60);         // noise
    start_voice(2, 0, 0x0A00, 0x60);
    dsp_write(voice_reg(2, DSP_GAIN), 0xEC); // bent increase above 95
    render();
    render();
    const DspFreeze frozen = DspFreeze::take();
    frozen.thaw();
    std::vector<Block> first;
    for (int b = 0; b < 4; ++b)
        first.push_back(render());
    frozen.thaw();
    expect_renders(first);
    // The envelope whose fine level is lost goes on from the middle of its level.
    frozen.thaw();
    ASSERT_EQ(voice(0).envelope_state, ENV_EXP_DECREASE);
    EXPECT_EQ(voice(0).fine_level, (voice(0).envelope_level << 24) + 0x800000);
    ASSERT_EQ(voice(2).envelope_state, ENV_BENT_INCREASE);
    EXPECT_GE(voice(2).envelope_level, 95);
}

TEST_F(Dsp, ThawKeepsTheGamesMute) {
    apu_state.dsp_regs[DSP_FLG] = 0x40;
    sound_muted = 0;
    sound_fix_after_thaw();
    EXPECT_EQ(sound_muted, 1);
    apu_state.dsp_regs[DSP_FLG] = 0x20;
    sound_fix_after_thaw();
    EXPECT_EQ(sound_muted, 0);
}

// ---- whole renders ----

std::uint64_t fnv1a(const Block& b, std::uint64_t h) {
    for (std::int16_t s : b) {
        for (int k = 0; k < 2; ++k) {
            h ^= (static_cast<std::uint16_t>(s) >> (8 * k)) & 0xFF;
            h *= 0x100000001B3ull;
        }
    }
    return h;
}

TEST_F(Dsp, RenderedBlocksHash) {
    // A filtered ramp with ADSR, a noise voice, a voice modulated by it, and echo through the FIR.
    BrrBlock ramp{0x94, {0x12, 0x34, 0x56, 0x70, 0xFE, 0xDC, 0xBA, 0x98}};
    BrrBlock tail{0x9B, {0x71, 0x17, 0x71, 0x17, 0x9F, 0xF9, 0x9F, 0xF9}};
    put_sample(0, 0x1000, 0x1009, {ramp, tail});
    put_sample(1, 0x1100, 0x1100, {filled_block(0xB3, 0x3D)});
    dsp_write(DSP_MVOLL, 100);
    dsp_write(DSP_MVOLR, 0x90);
    dsp_write(DSP_EVOLL, 60);
    dsp_write(DSP_EVOLR, 0xD0);
    dsp_write(DSP_EFB, 0x50);
    dsp_write(DSP_EDL, 2);
    const std::uint8_t taps[8] = {0x40, 0x20, 0x10, 0x08, 0xF8, 0x04, 0x00, 0x02};
    for (int k = 0; k < 8; ++k)
        dsp_write(voice_reg(k, DSP_FIR), taps[k]);
    dsp_write(DSP_NON, 0x02);
    dsp_write(DSP_FLG, 0x1A);
    dsp_write(DSP_EON, 0x05);
    start_voice(0, 0, 0x0C00, 0, 0x8A, 0x4F);
    start_voice(1, 1, 0x1000, 0x60);
    dsp_write(DSP_PMON, 0x04);
    start_voice(2, 1, 0x0A00, 0xE8);
    dsp_write(voice_reg(2, DSP_VOLR), 0xA0);
    std::uint64_t h = 0xCBF29CE484222325ull;
    int peak = 0;
    for (int b = 0; b < 4; ++b) {
        if (b == 2) dsp_write(DSP_KOF, 0x01);
        const Block out = render();
        for (std::int16_t s : out)
            peak = std::max(peak, std::abs(int(s)));
        h = fnv1a(out, h);
    }
    EXPECT_GT(peak, 4000);
    EXPECT_EQ(h, 0x756871ce9b92d0c1ull);
}

// Where the model departs from the hardware on purpose: each row states the modelled behaviour.
struct Divergence {
    const char* what;
    std::function<bool()> holds;
};

TEST_F(Dsp, ModelledDivergencesFromHardware) {
    const Divergence rows[] = {
        {"pitch in Hz is P * 8: P = $1000 plays at 32768 Hz, not 32000",
         [] {
             set_pitch(0, 0x1000);
             return sound_data.channels[0].pitch_hz == 32768;
         }},
        {"ENVX always reads 0",
         [] {
             apu_state.dsp_regs[DSP_ENVX] = 0x33;
             return dsp_read(DSP_ENVX) == 0;
         }},
        {"OUTX is the sample's two bytes ORed, not its high byte",
         [] {
             sound_data.channels[0].envelope_state = ENV_DIRECT_GAIN;
             sound_data.channels[0].current_sample = 0x0102;
             bool ok = dsp_read(DSP_OUTX) == 0x03;
             sound_data.channels[0].envelope_state = ENV_SILENT;
             return ok;
         }},
        {"the echo ring is a buffer of its own: ESA is not used and sound RAM is not written",
         [] {
             std::vector<std::uint8_t> before(ram(), ram() + 0x10000);
             dsp_write(DSP_ESA, 0x80);
             dsp_write(DSP_EDL, 4);
             dsp_write(DSP_FLG, 0x00);
             dsp_write(DSP_EON, 0xFF);
             render();
             before[0xF2] = ram()[0xF2];
             return std::memcmp(before.data(), ram(), 0x10000) == 0;
         }},
        {"key-off release takes 8 ms of 128 steps",
         [] {
             sound_data.channels[0].envelope_state = ENV_RELEASE;
             sound_set_envelope_rate(sound_data.channels[0], 8, -1, 0);
             sound_data.channels[0].envelope_state = ENV_SILENT;
             return sound_data.channels[0].envelope_step_rate == 21845;
         }},
        {"reset sets the main volumes to 127 whatever MVOL holds",
         [] {
             sound_reset(1);
             return sound_data.main_volume_scaled[0] == 127 && apu_state.dsp_regs[DSP_MVOLL] == 0;
         }},
        {"a voice whose envelope falls to 0 ends and sets its ENDX bit",
         [] {
             put_sample(0, 0x1000, 0x1000, {filled_block(CONST_END_LOOP, 0x44)});
             dsp_write(DSP_DIR, DIR_PAGE);
             start_voice(0, 0, 0x1000, 0x9F);
             render();
             return apu_state.dsp_regs[DSP_ENDX] == 0x01 &&
                    sound_data.channels[0].envelope_state == 0;
         }},
        {"a KON while the voice's KOF bit is set waits for a later write and a KOF write",
         [] {
             dsp_write(voice_reg(0, DSP_GAIN), 0x7F);
             dsp_write(DSP_KOF, 0x01);
             dsp_write(DSP_KON, 0x01);
             const bool waited = sound_data.channels[0].envelope_state == ENV_SILENT;
             dsp_write(DSP_EFB, 0);
             dsp_write(DSP_KOF, 0);
             return waited && sound_data.channels[0].envelope_state == ENV_DIRECT_GAIN;
         }},
        {"samples are interpolated linearly between neighbours, not by the Gaussian table",
         [] {
             BrrBlock b = filled_block(CONST_END_LOOP, 0x44);
             b.data[0] = 0x04; // 0, then 16384
             put_sample(0, 0x1000, 0x1000, {b});
             dsp_write(DSP_DIR, DIR_PAGE);
             start_voice(0, 0, 0x0800);
             return render_mix()[0] == (126 * ((16384 * 0x5761) / 65536)) / 128;
         }},
        {"echo ring entries are not clamped to 16 bits",
         [] {
             dsp_write(DSP_EDL, 1);
             dsp_write(DSP_EFB, 127);
             dsp_write(voice_reg(0, DSP_FIR), 127);
             dsp_write(DSP_FLG, 0x00);
             dsp_write(DSP_EON, 0x01);
             sound_internal.echo_ring[0] = 1000000;
             render();
             return sound_internal.echo_ring[0] > 32767;
         }},
        {"noise doubles a 32-bit register, XORed with $40001 when bit 31 is set",
         [] {
             put_sample(0, 0x1000, 0x1000, {filled_block(CONST_END_LOOP, 0x00)});
             dsp_write(DSP_DIR, DIR_PAGE);
             dsp_write(DSP_NON, 0x01);
             dsp_write(DSP_FLG, 0x33); // 1000 Hz: 21 crossings in a block
             start_voice(0, 0, 0x1000);
             render();
             return sound_internal.noise == (1u << 21);
         }},
    };
    for (const Divergence& d : rows) {
        reset_dsp();
        dsp_write(DSP_FLG, 0x20);
        EXPECT_TRUE(d.holds()) << d.what;
    }
}

// ---- threads ----

TEST(DspThreads, EmulationWritesWhileAudioRenders) {
    reset_dsp();
    {
        std::lock_guard<std::mutex> hold(SoundLock);
        dsp_write(DSP_DIR, DIR_PAGE);
        put_sample(0, 0x1000, 0x1000, {filled_block(CONST_END_LOOP, 0x44)});
        put_sample(1, 0x1100, 0x1109,
                   {filled_block(CONST_PLAIN, 0x12), filled_block(CONST_END_LOOP, 0xEF)});
        dsp_write(DSP_FLG, 0x00);
        dsp_write(DSP_EDL, 2);
        dsp_write(DSP_EON, 0x0F);
    }
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        Block out{};
        while (!stop.load()) {
            sound_mix_samples(out.data());
            blocks.fetch_add(1);
        }
    });
    std::mt19937 rng(1);
    // Frames of emulation: each holds the lock for a burst of register writes.
    for (int frame = 0; frame < 400 || blocks.load() < 20; ++frame) {
        std::lock_guard<std::mutex> hold(SoundLock);
        for (int i = 0; i < 64; ++i) {
            const std::uint8_t reg = rng() & 0x7F;
            std::uint8_t v = rng() & 0xFF;
            if (reg == DSP_FLG) v &= 0x3F; // keep sound on
            if (reg == DSP_DIR) v = DIR_PAGE;
            if ((reg & 15) == DSP_SRCN) v &= 1;
            dsp_write(reg, v);
        }
        dsp_write(DSP_KON, rng() & 0xFF);
        (void)dsp_read(DSP_ENDX);
    }
    stop.store(true);
    audio.join();
    EXPECT_GE(blocks.load(), 20);
}

} // namespace
