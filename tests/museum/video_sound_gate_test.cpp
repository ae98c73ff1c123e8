#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "museum/museum.h"
#include "tests/museum/video_fixture.h"

TEST(VideoSoundGate, PullsOnlyFromAPlayingPlayer) {
    VideoSoundGate gate;
    int16_t block[kVideoPullFrames * 2];
    std::fill(std::begin(block), std::end(block), int16_t(7));
    gate.SetPlaying(true);
    EXPECT_FALSE(gate.Pull(block)) << "no player";

    VideoPlayer player(std::fopen(FixturePath("layout.ogv").c_str(), "rb"));
    ASSERT_TRUE(WaitFor([&] { return player.Finished(); }));
    gate.Attach(&player);
    EXPECT_FALSE(gate.IsPlaying()) << "attaching pauses";
    EXPECT_FALSE(gate.Pull(block));
    EXPECT_EQ(7, block[0]);
    EXPECT_EQ(0.0, player.Clock());

    gate.SetPlaying(true);
    EXPECT_TRUE(gate.Pull(block));
    EXPECT_GT(player.Clock(), 0.0);
    gate.Attach(nullptr);
    EXPECT_FALSE(gate.Pull(block));
}

// The mixer pulls in a loop on its own thread while the main thread rewinds (destroys the player
// and opens a new one) again and again; run it under ThreadSanitizer and AddressSanitizer.
TEST(VideoSoundGate, RewindsWhileTheAudioThreadPulls) {
    VideoSoundGate gate;
    std::atomic<bool> done{false};
    std::atomic<uint32_t> pulled{0};
    std::thread audio([&] {
        int16_t block[kVideoPullFrames * 2];
        while (!done.load()) {
            if (gate.Pull(block)) pulled.fetch_add(1);
        }
    });
    std::unique_ptr<VideoPlayer> player;
    for (int i = 0; i < 100; ++i) {
        gate.Attach(nullptr);
        player.reset();
        player = std::make_unique<VideoPlayer>(std::fopen(FixturePath("layout.ogv").c_str(), "rb"));
        gate.Attach(player.get());
        gate.SetPlaying(true);
        // Let some pulls meet the new player (and its decode thread) before the next rewind.
        const uint32_t before = pulled.load();
        WaitFor([&] { return pulled.load() > before + 2; });
        (void)player->CurrentPicture();
    }
    done.store(true);
    audio.join();
    gate.Attach(nullptr);
    EXPECT_GT(pulled.load(), 200u);
}
