#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "audio/audio.h"
#include "game/game.h"
#include "media/media.h"
#include "platform/audio/audio_testing.h"
#include "tests/media/video_fixture.h"

namespace {

std::unique_ptr<VideoPlayer> Layout() {
    return std::make_unique<VideoPlayer>(std::fopen(FixturePath("layout.ogv").c_str(), "rb"));
}

bool Mix(int16_t* block) {
    AudioMixFormat(block, Int16);
    return std::any_of(block, block + kAudioBlockSamples, [](int16_t s) { return s != 0; });
}

class VideoSoundTest : public testing::Test {
protected:
    void SetUp() override {
        emulation_set_audible(false);
        g_musicEnabled = false;
        g_masterVolume = 1.0f;
    }
    void TearDown() override { AudioSetVideoStream(nullptr); }
};

} // namespace

TEST_F(VideoSoundTest, MixerTakesTheSoundOnlyWhilePlaying) {
    int16_t block[kAudioBlockSamples];
    VideoSound sound;
    sound.Replace(Layout());
    VideoPlayer* player = sound.Player();
    ASSERT_TRUE(WaitFor([&] { return player->Finished(); }));
    EXPECT_FALSE(Mix(block)) << "a new player is paused";
    EXPECT_EQ(0.0, player->Clock());

    sound.SetPlaying(true);
    EXPECT_TRUE(Mix(block));
    EXPECT_NEAR(1024 / 48000.0, player->Clock(), 0.001);
    sound.SetPlaying(false);
    EXPECT_FALSE(Mix(block));
    EXPECT_NEAR(1024 / 48000.0, player->Clock(), 0.001) << "paused: the clock stands";

    sound.SetPlaying(true);
    sound.Replace(nullptr);
    EXPECT_FALSE(sound.IsPlaying());
    EXPECT_EQ(nullptr, sound.Player());
    EXPECT_FALSE(Mix(block));
}

// With no audio output nothing pulls: each frame plays the frame's time of the sound silently.
// An output that starts takes over from where the clock is (its two first blocks at once, then
// a block each time one has played) while the frames leave the clock alone; once it stops the
// frames go on from there. A frame of a fraction of a sample frame carries the rest over.
TEST_F(VideoSoundTest, WithoutAnOutputTheFramesMoveTheClock) {
    UseFakeAudioEngine(true);
    AudioStopOutput();
    VideoSound sound;
    sound.Replace(Layout());
    VideoPlayer* player = sound.Player();
    ASSERT_TRUE(WaitFor([&] { return player->Finished(); }));
    // Sound packets start on whole milliseconds: the clock is true to 1 ms.
    auto at = [](int frames) { return frames / 48000.0; };
    const float frame = 1.0f / 60.0f; // 800 sample frames
    sound.Update(frame);
    EXPECT_EQ(0.0, player->Clock()) << "a new player is paused";

    sound.SetPlaying(true);
    for (int i = 0; i < 6; ++i)
        sound.Update(frame);
    EXPECT_NEAR(at(4800), player->Clock(), 0.001);

    // The output's sound goes on from the clock, not from the start of the sound.
    ASSERT_TRUE(AudioTryStartOutput());
    EXPECT_NEAR(at(6848), player->Clock(), 0.001);
    for (int i = 0; i < 3; ++i)
        sound.Update(frame);
    EXPECT_NEAR(at(6848), player->Clock(), 0.001) << "the output's clock alone";
    ASSERT_TRUE(FakeAudioPlayBuffer());
    EXPECT_NEAR(at(7872), player->Clock(), 0.001);

    AudioStopOutput();
    // Past the end of the sound (0.4 s) as well; 2 s of frames of 333 1/3 sample frames each.
    for (int i = 0; i < 288; ++i)
        sound.Update(1.0f / 144.0f);
    EXPECT_NEAR(at(7872 + 96000), player->Clock(), 0.001);
    sound.SetPlaying(false);
    const double paused = player->Clock();
    sound.Update(frame);
    EXPECT_EQ(paused, player->Clock()) << "paused: the clock stands";
    UseFakeAudioEngine(false);
}

// The mixer runs on its own thread while the main thread rewinds (destroys the player and opens
// a new one) again and again; run it under ThreadSanitizer and AddressSanitizer.
TEST_F(VideoSoundTest, RewindsWhileTheMixerPulls) {
    VideoSound sound;
    std::atomic<bool> done{false};
    std::atomic<uint32_t> heard{0};
    std::thread audio([&] {
        int16_t block[kAudioBlockSamples];
        while (!done.load()) {
            if (Mix(block)) heard.fetch_add(1);
        }
    });
    for (int i = 0; i < 100; ++i) {
        sound.Replace(nullptr);
        sound.Replace(Layout());
        sound.SetPlaying(true);
        // Let a few pulls meet the new player (and its decode thread) before the next rewind.
        const uint32_t before = heard.load();
        WaitFor([&] {
            sound.Update(1.0f / 60.0f); // no output here: the frames play the sound as well
            return heard.load() > before + 2 || sound.Player()->Finished();
        });
        (void)sound.Player()->CurrentPicture();
    }
    done.store(true);
    audio.join();
    EXPECT_GT(heard.load(), 100u);
}

// Screens built again make the new video before the old one goes: the old one's going leaves
// the new one's sound in the mixer.
TEST_F(VideoSoundTest, TheOldSoundGoingLeavesTheNewOneIn) {
    int16_t block[kAudioBlockSamples];
    auto old = std::make_unique<VideoSound>();
    old->Replace(Layout());
    VideoSound fresh;
    fresh.Replace(Layout());
    old.reset();
    ASSERT_TRUE(WaitFor([&] { return fresh.Player()->Finished(); }));
    fresh.SetPlaying(true);
    EXPECT_TRUE(Mix(block));
}
