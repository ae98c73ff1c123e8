#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/audio_testing.h"

namespace {

// Counts played blocks and resubmits each one, as the output voice does.
class Resubmitter final : public AudioVoiceCallback {
public:
    void OnBufferEnd(void* context) override {
        contexts.push_back(context);
        ++played;
        // The context doubles as the data pointer, so the finished block goes back in without a
        // lookup. This works only if it was submitted that way and is `bytes` long.
        if (resubmit) engine->SubmitBuffer(context, bytes, context);
    }
    // Not owned; it has to be set before the engine starts, since the callback uses it unchecked
    // while resubmitting.
    AudioEngine* engine = nullptr;
    uint32_t bytes = 0;
    bool resubmit = true;
    std::atomic<int> played{0};
    std::vector<void*> contexts; // the device thread only, read after it stopped
};

// Describes stereo at 48000 Hz: 96000 samples a second, so 16-bit PCM has 4-byte frames and 192000
// bytes a second, and float has 8 and 384000. The channel count and rate themselves stay at the
// struct's defaults.
AudioWaveFormat Format(uint16_t tag) {
    AudioWaveFormat f;
    f.formatTag = tag;
    const uint16_t bytes = tag == kWaveFormatFloat ? 4 : 2;
    f.avgBytesPerSec = bytes * 96000u;
    f.blockAlign = static_cast<uint16_t>(bytes * 2);
    f.bitsPerSample = static_cast<uint16_t>(bytes * 8);
    return f;
}

} // namespace

TEST(SdlAudioEngine, TwoBlockRingOnTheDummyDriver) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    UseFakeAudioEngine(false);
    for (uint16_t tag : {kWaveFormatPcm, kWaveFormatFloat}) {
        int32_t result = -1;
        auto engine = CreateAudioEngine(result);
        ASSERT_TRUE(engine) << result;
        Resubmitter callback;
        callback.engine = engine.get();
        callback.bytes = Format(tag).blockAlign * kAudioDeviceFrames;
        ASSERT_EQ(engine->CreateMasteringVoice(2, 48000), kAudioOk);
        ASSERT_EQ(engine->CreateSourceVoice(Format(tag), &callback), kAudioOk);
        std::vector<uint8_t> a(callback.bytes), b(callback.bytes), c(callback.bytes);
        EXPECT_EQ(engine->SubmitBuffer(a.data(), callback.bytes, a.data()), kAudioOk);
        EXPECT_EQ(engine->SubmitBuffer(b.data(), callback.bytes, b.data()), kAudioOk);
        // Two blocks in flight at most.
        EXPECT_EQ(engine->SubmitBuffer(c.data(), callback.bytes, c.data()), kAudioErrorInvalidCall);
        ASSERT_EQ(engine->Start(), kAudioOk);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (callback.played.load() < 5 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_FALSE(engine->DeviceLost());
        // The callback and the blocks are declared after the engine and would be destroyed before
        // it at the end of the scope, while the device thread could still use them.
        engine.reset(); // returns only after the last callback
        ASSERT_GE(callback.contexts.size(), 5u);
        // The two blocks alternate, oldest first.
        for (size_t i = 0; i < callback.contexts.size(); ++i)
            EXPECT_EQ(callback.contexts[i], i % 2 == 0 ? a.data() : b.data()) << i;
    }
}

TEST(SdlAudioEngine, RefusesWhatTheDeviceCannotPlay) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    int32_t result = -1;
    auto engine = CreateAudioEngine(result);
    ASSERT_TRUE(engine);
    Resubmitter callback;
    EXPECT_NE(engine->CreateMasteringVoice(1, 48000), kAudioOk);
    AudioWaveFormat odd = Format(kWaveFormatPcm);
    odd.bitsPerSample = 24;
    EXPECT_NE(engine->CreateSourceVoice(odd, &callback), kAudioOk);
    EXPECT_NE(engine->CreateSourceVoice(Format(kWaveFormatPcm), nullptr), kAudioOk);
    uint8_t block[4096];
    EXPECT_NE(engine->SubmitBuffer(block, sizeof block, block), kAudioOk); // no voice yet
    EXPECT_NE(engine->Start(), kAudioOk);
}

TEST(FakeAudioEngine, FailsChosenFormatsAndPlaysOnTheCallingThread) {
    UseFakeAudioEngine(true);
    // The mask has one bit per format tag, so PCM voices fail while float ones are still created.
    FakeAudio().failTagMask = 1u << kWaveFormatPcm;
    int32_t result = -1;
    auto engine = CreateAudioEngine(result);
    ASSERT_TRUE(engine);
    EXPECT_EQ(FakeAudio().enginesAlive, 1u);
    Resubmitter callback;
    callback.engine = engine.get();
    callback.bytes = 8;
    // Without resubmitting, the single block leaves the queue empty, which the last play call
    // below relies on.
    callback.resubmit = false;
    EXPECT_EQ(engine->CreateSourceVoice(Format(kWaveFormatPcm), &callback), kAudioErrorFail);
    ASSERT_EQ(engine->CreateSourceVoice(Format(kWaveFormatFloat), &callback), kAudioOk);
    uint8_t block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_EQ(engine->SubmitBuffer(block, 8, block), kAudioOk);
    // The refused call must also leave the block queued, as the same block is played after the
    // start.
    EXPECT_FALSE(FakeAudioPlayBuffer()); // not started
    engine->Start();
    uint8_t played[8] = {};
    ASSERT_TRUE(FakeAudioPlayBuffer(played, sizeof played));
    EXPECT_EQ(std::memcmp(played, block, 8), 0);
    EXPECT_EQ(callback.played.load(), 1);
    EXPECT_FALSE(FakeAudioPlayBuffer());
    engine.reset();
    EXPECT_EQ(FakeAudio().enginesAlive, 0u);
    // The choice of engine is global and would otherwise carry over into later tests.
    UseFakeAudioEngine(false);
}
