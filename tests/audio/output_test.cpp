#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "audio/audio.h"
#include "platform/audio/audio_testing.h"

namespace {

// Every mixed block pulls this stream once: 1000 in every sample.
std::atomic<int> g_consoleCalls{0};

class CountingStream final : public AudioStream {
public:
    bool IsPlaying() override { return true; }
    void Pull(int16_t* f) override {
        // Atomic, because with the real device the pull happens on another thread than the test's
        // reads.
        ++g_consoleCalls;
        for (uint32_t i = 0; i < kAudioBlockSamples; ++i)
            f[i] = 1000;
    }
};
CountingStream g_stream;

class OutputTest : public testing::Test {
protected:
    void SetUp() override {
        UseFakeAudioEngine(true);
        AudioRelease();
        AudioSetVideoStream(&g_stream);
        g_consoleCalls = 0;
        g_masterVolume = 1.0f;
        // A short back-off keeps the retry test small; TearDown puts 60 back.
        g_audioRetryPasses = 3;
        AudioStopOutput();
    }
    void TearDown() override {
        // The output is stopped while the fake engine and the stream are still in place, as it was
        // started with them.
        AudioStopOutput();
        UseFakeAudioEngine(false);
        AudioSetVideoStream(nullptr);
        g_audioRetryPasses = 60;
    }
};

} // namespace

TEST_F(OutputTest, Int16FailsThenFloat32StartsInTheSamePass) {
    // The mask has one bit per format tag, so only the 16-bit attempt fails.
    FakeAudio().failTagMask = 1u << kWaveFormatPcm;
    ASSERT_TRUE(AudioTryStartOutput());
    EXPECT_TRUE(g_audioAvailable);
    EXPECT_TRUE(g_audioRunning);
    EXPECT_EQ(g_audioSampleFormat.load(), Float32);
    EXPECT_EQ(FakeAudio().lastFormatTag, kWaveFormatFloat);
    EXPECT_EQ(FakeAudio().enginesCreated, 2u); // the failed one was released
    EXPECT_EQ(FakeAudio().enginesAlive, 1u);
    EXPECT_EQ(FakeAudio().submits, 2u); // two priming blocks
    EXPECT_EQ(g_consoleCalls.load(), 2);
    // The blocks circulate as floats.
    float played[kAudioBlockSamples];
    ASSERT_TRUE(FakeAudioPlayBuffer(played, sizeof played));
    EXPECT_FLOAT_EQ(played[0], 1000 * 256 * 1.1920929e-7f);
    // The played block came back and was refilled: two priming blocks plus one.
    EXPECT_EQ(FakeAudio().submits, 3u);
}

TEST_F(OutputTest, Int16IsTheFirstChoice) {
    ASSERT_TRUE(AudioTryStartOutput());
    EXPECT_EQ(g_audioSampleFormat.load(), Int16);
    int16_t played[kAudioBlockSamples];
    ASSERT_TRUE(FakeAudioPlayBuffer(played, sizeof played));
    EXPECT_EQ(played[0], 1000);
    EXPECT_EQ(played[kAudioBlockSamples - 1], 1000);
}

TEST_F(OutputTest, ErrorWordStopsAndTheNextPassRestarts) {
    ASSERT_TRUE(AudioTryStartOutput());
    FakeAudio().submitResult = kAudioErrorInvalidCall;
    ASSERT_TRUE(FakeAudioPlayBuffer());
    // The callback only records the error; the output stays up until the pass below stops it.
    EXPECT_EQ(g_audioOutputError.load(), kAudioErrorInvalidCall);
    // Pass 1: the failure is seen and the output stopped.
    ASSERT_TRUE(AudioOutputFailed());
    AudioStopOutput();
    EXPECT_FALSE(g_audioRunning);
    EXPECT_FALSE(g_audioAvailable);
    // Stopping clears the error word, so the restarted output does not inherit the old failure.
    EXPECT_EQ(g_audioOutputError.load(), 0);
    EXPECT_EQ(FakeAudio().enginesAlive, 0u);
    // Pass 2: started again.
    FakeAudio().submitResult = kAudioOk;
    // Stopping after an error causes no back-off, unlike a failed start: the very next call
    // succeeds.
    ASSERT_TRUE(AudioTryStartOutput());
    EXPECT_TRUE(g_audioAvailable);
    EXPECT_EQ(FakeAudio().enginesAlive, 1u);
}

TEST_F(OutputTest, LostDeviceIsReportedAsTheErrorWord) {
    ASSERT_TRUE(AudioTryStartOutput());
    EXPECT_FALSE(AudioOutputFailed());
    FakeAudio().deviceLost = true;
    // No block is played in between, so this call itself notices the loss and fills in the error
    // word.
    EXPECT_TRUE(AudioOutputFailed());
    EXPECT_EQ(g_audioOutputError.load(), kAudioErrorDeviceInvalidated);
}

TEST_F(OutputTest, NoMixOnceRunningIsCleared) {
    ASSERT_TRUE(AudioTryStartOutput());
    const int mixed = g_consoleCalls.load();
    const uint32_t submits = FakeAudio().submits;
    g_audioRunning.exchange(false);
    // The two priming blocks are still queued. They play out, but the callback neither mixes nor
    // submits, so the third call finds nothing.
    ASSERT_TRUE(FakeAudioPlayBuffer());
    ASSERT_TRUE(FakeAudioPlayBuffer());
    EXPECT_EQ(g_consoleCalls.load(), mixed);
    EXPECT_EQ(FakeAudio().submits, submits);
    EXPECT_FALSE(FakeAudioPlayBuffer()); // nothing was resubmitted
}

TEST_F(OutputTest, FailedPassBacksOffBeforeTryingAgain) {
    FakeAudio().failTagMask = (1u << kWaveFormatPcm) | (1u << kWaveFormatFloat);
    EXPECT_FALSE(AudioTryStartOutput());
    EXPECT_EQ(FakeAudio().enginesCreated, 2u);
    EXPECT_EQ(FakeAudio().enginesAlive, 0u);
    // The failed pass tried both formats, hence two engines. The next three passes return at once
    // without creating any, and the one after them tries again.
    for (uint32_t i = 0; i < g_audioRetryPasses; ++i)
        EXPECT_FALSE(AudioTryStartOutput());
    EXPECT_EQ(FakeAudio().enginesCreated, 2u);
    FakeAudio().failTagMask = 0;
    EXPECT_TRUE(AudioTryStartOutput());
}

TEST_F(OutputTest, ShutdownStopsTheOutputAndTheMixer) {
    g_audioReady = true;
    EXPECT_TRUE(AudioTryStartOutput());
    EXPECT_TRUE(g_audioAvailable);
    AudioShutdown();
    EXPECT_FALSE(g_audioReady);
    EXPECT_FALSE(g_audioAvailable);
    EXPECT_EQ(FakeAudio().enginesAlive, 0u);
}

// The real SDL device on the dummy driver: blocks keep coming back through the callback.
TEST(AudioDevice, DummyDriverCallsBackWithWholeBlocks) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    UseFakeAudioEngine(false);
    AudioRelease();
    AudioSetVideoStream(&g_stream);
    g_consoleCalls = 0;
    SoundEntry effect;
    effect.name = "shake";
    effect.frames.assign(2 * 3000, 100);
    effect.length = 3000;
    // The effect is in the list before the device starts, so the device's thread never sees the
    // vector grow.
    g_effectEntries.push_back(std::move(effect));
    ASSERT_EQ(AudioOutputStart(Int16), 0);
    // The main thread keeps changing what the device thread reads.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int i = 0; g_consoleCalls.load() < 6 && std::chrono::steady_clock::now() < until; ++i) {
        AudioSetMasterVolume(static_cast<float>(i % 4) / 4.0f);
        g_musicEnabled = (i % 2) == 0;
        AudioPlaySound("shake", 1.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GE(g_consoleCalls.load(), 6);
    EXPECT_EQ(g_audioOutputError.load(), 0);
    AudioStopOutput();
    const int after = g_consoleCalls.load();
    // At 48 kHz a block of 1024 frames lasts about 21 ms, so a device still running would pull
    // again within this wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(g_consoleCalls.load(), after);
    AudioSetVideoStream(nullptr);
    AudioRelease();
}

namespace {

size_t Lines(const std::string& text) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

} // namespace

TEST_F(OutputTest, AnOutageIsLoggedOnceAndAgainOnlyAfterSoundRan) {
    FakeAudio().failTagMask = (1u << kWaveFormatPcm) | (1u << kWaveFormatFloat);
    testing::internal::CaptureStderr();
    for (int pass = 0; pass < 40; ++pass)
        AudioTryStartOutput();
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Lines(log), 1u) << log;
    EXPECT_NE(log.find("runs without sound"), std::string::npos) << log;
    EXPECT_GE(FakeAudio().enginesCreated, 10u) << "it keeps trying";
    // Sound comes, goes, and the next outage is told once more.
    FakeAudio().failTagMask = 0;
    while (!AudioTryStartOutput()) {
    }
    AudioStopOutput();
    FakeAudio().failTagMask = (1u << kWaveFormatPcm) | (1u << kWaveFormatFloat);
    testing::internal::CaptureStderr();
    for (int pass = 0; pass < 40; ++pass)
        AudioTryStartOutput();
    log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Lines(log), 1u) << log;
}

// A minute of frame passes (the retry's pace) with no device the sound library can open: one
// line says so, and the library's own complaints stay off the terminal.
TEST(AudioDevice, AMinuteWithoutASoundDeviceLogsOneLine) {
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    setenv("AUDIODEV", "hw:77", 1);
    UseFakeAudioEngine(false);
    AudioRelease();
    AudioStopOutput();
    testing::internal::CaptureStderr();
    bool started = false;
    for (int pass = 0; pass < 60 * 60 && !started; ++pass)
        started = AudioTryStartOutput();
    const std::string log = testing::internal::GetCapturedStderr();
    AudioStopOutput();
    ASSERT_FALSE(started) << "a sound device hw:77 exists here";
    EXPECT_LE(Lines(log), 3u) << log;
    EXPECT_NE(log.find("No sound device ("), std::string::npos) << log;
    EXPECT_EQ(log.find("ALSA lib"), std::string::npos) << log;
}
