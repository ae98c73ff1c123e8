#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "audio/audio.h"
#include "game/game.h"
#include "media/media.h"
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
        WaitFor([&] { return heard.load() > before + 2 || sound.Player()->Finished(); });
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
