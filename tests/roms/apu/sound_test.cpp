// The sound programs run in-process: frames are emulated and the sound is rendered between them
// the way the audio output pulls it, 48 kHz stereo. The expected pitch, levels and echo times are
// worked out from each program's sample, pitch register, volumes and echo settings.
#include "console/apu/apu.h"
#include "console/cpu/cpu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr uint16_t RESULT_STATUS = 0x1F00;
constexpr uint16_t RESULT_PASS = 0x600D;
constexpr uint16_t PHASE = 0x1F10; // byte: 1 once keyed on, 2 once keyed off
constexpr size_t NO_POSITION = SIZE_MAX;

// Tone program: a 32-sample square wave (+-16384) at pitch register $1000, direct gain 127,
// volumes 64 / 32, main volume 127. This DSP plays (P & $3FFF) x 8 Hz of source samples, so
// $1000 is 32768 Hz and the square's period of 32 samples sounds at 1024 Hz.
constexpr double TONE_HZ = 32768.0 / 32.0;
// Levels: (64 x 127) / 128 = 63, (63 x 16384) / 128 = 8064, (127 x 8064) / 128 = 8001; right:
// (32 x 127) / 128 = 31, (31 x 16384) / 128 = 3968, (127 x 3968) / 128 = 3937.
constexpr int PEAK_LEFT = 8001;
constexpr int PEAK_RIGHT = 3937;

uint16_t ram_word(uint32_t address) {
    return static_cast<uint16_t>(console_memory.ram[address] |
                                 (console_memory.ram[address + 1] << 8));
}

struct Capture {
    bool loaded = false;
    std::vector<int16_t> sound;   // interleaved left, right
    size_t key_on = NO_POSITION;  // first frame of sound rendered after the key-on
    size_t key_off = NO_POSITION; // first frame rendered after the key-off
    int key_on_frame = -1;
    int key_off_frame = -1;
    uint16_t status = 0;
};

Capture run_sound_program(const char* image, int frames) {
    Capture c;
    init_console_memory();
    if (!memory_init()) return c;
    const std::string path = std::string(ROM_IMAGE_DIR) + "/" + image;
    if (load_rom(path.c_str(), nullptr, 0) != 0) {
        memory_free();
        return c;
    }
    c.loaded = true;
    const uint32_t fps = console_memory.frames_per_second ? console_memory.frames_per_second : 60;
    for (int frame = 0; frame < frames; ++frame) {
        run_frame();
        const uint8_t phase = console_memory.ram[PHASE];
        const size_t here = c.sound.size() / 2;
        if (phase == 1 && c.key_on_frame < 0) c.key_on_frame = frame, c.key_on = here;
        if (phase == 2 && c.key_off_frame < 0) c.key_off_frame = frame, c.key_off = here;
        const uint64_t due = (uint64_t(frame) + 1) * SOUND_RATE / fps;
        while (c.sound.size() / 2 < due) {
            const size_t at = c.sound.size();
            c.sound.resize(at + SOUND_BLOCK_SAMPLES);
            sound_mix_samples(&c.sound[at]);
        }
    }
    c.status = ram_word(RESULT_STATUS);
    memory_free();
    return c;
}

class SoundTone : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_capture = new Capture(run_sound_program("apu_tone.sfc", 60)); }
    static void TearDownTestSuite() {
        delete s_capture;
        s_capture = nullptr;
    }
    static const Capture& capture() { return *s_capture; }
    static int left(size_t frame) { return s_capture->sound[2 * frame]; }
    static int right(size_t frame) { return s_capture->sound[2 * frame + 1]; }
    static Capture* s_capture;
};
Capture* SoundTone::s_capture = nullptr;

TEST_F(SoundTone, ProgramKeysOnThenOff) {
    const Capture& c = capture();
    ASSERT_TRUE(c.loaded);
    EXPECT_EQ(c.status, RESULT_PASS);
    ASSERT_NE(c.key_on, NO_POSITION);
    ASSERT_NE(c.key_off, NO_POSITION);
    // The program waits for 30 V-blank starts; the first may fall in the key-on frame itself.
    EXPECT_GE(c.key_off_frame - c.key_on_frame, 29);
    EXPECT_LE(c.key_off_frame - c.key_on_frame, 30);
}

TEST_F(SoundTone, SilentUntilKeyOnThenStartsAtOnce) {
    const Capture& c = capture();
    ASSERT_NE(c.key_on, NO_POSITION);
    for (size_t f = 0; f < c.key_on; ++f) {
        ASSERT_EQ(left(f), 0) << "frame " << f;
        ASSERT_EQ(right(f), 0) << "frame " << f;
    }
    // The first sample of the square is +16384.
    EXPECT_EQ(left(c.key_on), PEAK_LEFT);
    EXPECT_EQ(right(c.key_on), PEAK_RIGHT);
}

TEST_F(SoundTone, PitchFromZeroCrossings) {
    const Capture& c = capture();
    ASSERT_NE(c.key_off, NO_POSITION);
    // Sign changes of the left channel over the steady part of the tone.
    std::vector<size_t> crossings;
    for (size_t f = c.key_on + 1; f < c.key_off; ++f)
        if ((left(f) > 0) != (left(f - 1) > 0)) crossings.push_back(f);
    ASSERT_GT(crossings.size(), 200u);
    const double periods = (crossings.size() - 1) / 2.0;
    const double hz = periods * SOUND_RATE / double(crossings.back() - crossings.front());
    EXPECT_NEAR(hz, TONE_HZ, TONE_HZ * 0.002);
    // The right channel crosses at the same places.
    for (size_t f : crossings)
        EXPECT_NE(right(f) > 0, right(f - 1) > 0) << "frame " << f;
}

TEST_F(SoundTone, LevelsFollowVolumesAndGain) {
    const Capture& c = capture();
    ASSERT_NE(c.key_off, NO_POSITION);
    int max_left = 0, min_left = 0, max_right = 0, min_right = 0;
    size_t plateau = 0;
    for (size_t f = c.key_on; f < c.key_off; ++f) {
        max_left = std::max(max_left, left(f));
        min_left = std::min(min_left, left(f));
        max_right = std::max(max_right, right(f));
        min_right = std::min(min_right, right(f));
        if (std::abs(left(f)) == PEAK_LEFT) ++plateau;
    }
    EXPECT_EQ(max_left, PEAK_LEFT);
    EXPECT_EQ(min_left, -PEAK_LEFT);
    EXPECT_EQ(max_right, PEAK_RIGHT);
    EXPECT_EQ(min_right, -PEAK_RIGHT);
    // Only the interpolated samples at each edge leave the plateau.
    EXPECT_GT(plateau, (c.key_off - c.key_on) * 9 / 10);
}

TEST_F(SoundTone, KeyOffFadesToSilence) {
    const Capture& c = capture();
    ASSERT_NE(c.key_off, NO_POSITION);
    // Still sounding when the release begins: a fade, not a cut.
    EXPECT_NE(left(c.key_off), 0);
    // The release takes 256 steps of 1/3 step per sample: silent after 768 samples.
    const size_t silent_from = c.key_off + 1024;
    const size_t frames = c.sound.size() / 2;
    ASSERT_LT(silent_from, frames);
    int peak_after = 0;
    for (size_t f = c.key_off + 512; f < c.key_off + 768; ++f)
        peak_after = std::max(peak_after, std::abs(left(f)));
    EXPECT_GT(peak_after, 0); // two thirds of the way the level is near 127 / 3
    EXPECT_LT(peak_after, PEAK_LEFT / 2);
    for (size_t f = silent_from; f < frames; ++f) {
        ASSERT_EQ(left(f), 0) << "frame " << f;
        ASSERT_EQ(right(f), 0) << "frame " << f;
    }
}

// Reverb program: a burst of 15 output frames at +16384 (one BRR block at one source sample per
// output sample; the first decoded sample is stepped over) on voice 0 with volume 64 and main
// volume 127: (127 x 8064) / 128 = 8001. EDL 2 delays the echo by 1536 frames; with the FIR
// passing it unchanged and echo volume 64 the first echo is (64 x 8064) / 128 = 4032, and
// feedback 64 halves the ring on each pass: 2016, 1008, ...
TEST(SoundReverb, BurstRepeatsAtTheEchoDelayHalvingEachTime) {
    const Capture c = run_sound_program("apu_reverb.sfc", 30);
    ASSERT_TRUE(c.loaded);
    EXPECT_EQ(c.status, RESULT_PASS);
    ASSERT_NE(c.key_on, NO_POSITION);
    constexpr size_t DELAY = 1536, BURST = 15;
    const int levels[] = {8001, 4032, 2016, 1008, 504, 252, 126};
    const size_t end = c.key_on + DELAY * std::size(levels);
    ASSERT_LE(end * 2, c.sound.size());
    for (size_t f = 0; f < end; ++f) {
        int want = 0;
        if (f >= c.key_on && (f - c.key_on) % DELAY < BURST) want = levels[(f - c.key_on) / DELAY];
        ASSERT_EQ(c.sound[2 * f], want) << "frame " << f - c.key_on << " after the key-on";
        ASSERT_EQ(c.sound[2 * f + 1], want) << "frame " << f - c.key_on << " after the key-on";
    }
}

// The timer program frozen in the middle of its ten counted frames and thawed again finishes
// with the same totals as the run that went on: the sound CPU's registers, timers and ports
// come back as they were.
TEST(SoundFreeze, TimerProgramCountsOnAfterThaw) {
    init_console_memory();
    ASSERT_TRUE(memory_init());
    const std::string path = std::string(ROM_IMAGE_DIR) + "/apu_timers.sfc";
    ASSERT_EQ(load_rom(path.c_str(), nullptr, 0), 0);
    for (int frame = 0; frame < 6; ++frame)
        run_frame();
    ASSERT_EQ(ram_word(RESULT_STATUS), 0) << "the program should still be counting";
    StateBuffer state;
    ASSERT_TRUE(state_buffer_create(&state));
    ASSERT_EQ(freeze_state(&state), 1);

    auto finish = [] {
        for (int frame = 0; frame < 14; ++frame)
            run_frame();
        return std::vector<uint8_t>(console_memory.ram + RESULT_STATUS,
                                    console_memory.ram + RESULT_STATUS + 0x20);
    };
    const std::vector<uint8_t> went_on = finish();
    EXPECT_EQ(ram_word(RESULT_STATUS), RESULT_PASS);
    state.position = 0;
    ASSERT_EQ(thaw_state(&state), 1);
    const std::vector<uint8_t> thawed = finish();
    EXPECT_EQ(ram_word(RESULT_STATUS), RESULT_PASS) << "case " << ram_word(RESULT_STATUS + 2);
    EXPECT_EQ(thawed, went_on);
    state_buffer_free(&state);
    memory_free();
}

} // namespace
