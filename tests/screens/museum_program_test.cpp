// The museum in the real program under a display, with the demo video and its subtitles from
// the build's extra/ folder and the sound on SDL's dummy output: both games' sections, paging,
// the full-screen view, the video with German subtitles, pausing, leaving and the shutdown.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "screens/museum_menu.h"
#include "tests/app/driver/driver.h"
#include "tests/support/support.h"

namespace {

MuseumMenu& Museum() {
    return *dynamic_cast<MuseumMenu*>(GetMenu(kMuseumMenu));
}

void Save(const Picture& picture, const char* name) {
    EXPECT_TRUE(picture.Save(std::string(HD_SHOT_DIR) + "/" + name)) << name;
}

constexpr uint32_t kKeyX = kKeyA + ('x' - 'a');

TEST(MuseumProgram, BothGamesPagesFullScreenAndTheVideoWithGermanSubtitles) {
    if (getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    ProgramEnvironment env("museum");
    WorkingDirectory cwd(HD_BUILD_DIR);
    ProgramDriver program;
    ASSERT_TRUE(program.Start({"harrowmoor", "-windowed", "-language=german"}));
    // Past the splash (keys count once its logos are over) to game select.
    for (int i = 0; i < 100 && CurrentMenuId() != kGameSelectMenu; ++i) {
        program.Tap(kKeySpace);
        ASSERT_TRUE(program.Frames(8));
    }
    ASSERT_TRUE(program.Until([] { return Settled(kGameSelectMenu); }));
    ASSERT_EQ(g_settings.currentGame, 0u);

    // Museum, the button under Play: the first game's museum opens on the video, paused on its
    // first picture.
    program.Tap(kKeyDown);
    program.Tap(kKeyEnter);
    ASSERT_TRUE(program.Until([] { return Settled(kMuseumMenu); }));
    Video& video = Museum().GetVideo();
    ASSERT_TRUE(program.Until([&] { return video.Player()->FrameCount() > 0; }));
    ASSERT_TRUE(program.Frames(2));
    EXPECT_EQ(Museum().Section(), 0u);
    Save(program.Shot(), "museum_video.png");

    // Confirm plays it: the first German cue shows over the picture.
    program.Tap(kKeyEnter);
    EXPECT_TRUE(video.Playing());
    ASSERT_TRUE(program.Until([&] { return video.Player()->Clock() > 1.2; }, 1200));
    ASSERT_TRUE(program.Frames(1));
    EXPECT_EQ(video.Subtitle().String(), "Willkommen im Museum.");
    Save(program.Shot(), "museum_video_german.png");

    // Confirm again pauses: the clock stands.
    program.Tap(kKeyEnter);
    EXPECT_FALSE(video.Playing());
    const double paused = video.Player()->Clock();
    ASSERT_TRUE(program.Frames(30));
    EXPECT_EQ(video.Player()->Clock(), paused);

    // To the gallery, a page down, then the picture over the whole window and back.
    program.Tap(kKeyRight);
    ASSERT_TRUE(program.Frames(20));
    EXPECT_EQ(Museum().Section(), 1u);
    program.Tap(kKeyDown);
    ASSERT_TRUE(program.Frames(20));
    EXPECT_EQ(Museum().Strip(1)->slide.target, 1u);
    Save(program.Shot(), "museum_gallery.png");
    program.Tap(kKeyX);
    ASSERT_TRUE(program.Frames(20));
    EXPECT_EQ(Museum().FullScreenFactor(), 1.0f);
    const Picture full = program.Shot();
    Save(full, "museum_gallery_full_screen.png");
    EXPECT_EQ(full.AtCanvas({g_renderer->viewRect.x + 2.0f, g_renderer->viewRect.y + 2.0f}), 0u)
        << "the backdrop covers the window";
    program.Tap(kKeyX);
    ASSERT_TRUE(program.Frames(20));
    EXPECT_EQ(Museum().FullScreenFactor(), 0.0f);

    // Back leaves for game select.
    program.Tap(kKeyEscape);
    ASSERT_TRUE(program.Until([] { return Settled(kGameSelectMenu); }));
    EXPECT_FALSE(video.Playing());

    // The second game's museum opens on its gallery.
    program.Tap(kKeyRight);
    ASSERT_TRUE(program.Frames(30)); // the carousel comes to rest
    ASSERT_EQ(g_settings.currentGame, 1u);
    program.Tap(kKeyEnter); // the focus stays on the Museum row
    ASSERT_TRUE(program.Until([] { return Settled(kMuseumMenu); }));
    EXPECT_EQ(Museum().Section(), 0u);
    EXPECT_EQ(Museum().SectionWidget(0), kMuseumFirstStrip);
    Save(program.Shot(), "museum_second_game.png");
    program.Tap(kKeyEscape);
    ASSERT_TRUE(program.Until([] { return Settled(kGameSelectMenu); }));

    // The first game's museum again: the gallery it was left on, the video paused where it was.
    program.Tap(kKeyLeft);
    ASSERT_TRUE(program.Frames(30));
    program.Tap(kKeyEnter);
    ASSERT_TRUE(program.Until([] { return Settled(kMuseumMenu); }));
    EXPECT_EQ(Museum().Section(), 1u);
    EXPECT_EQ(video.Player()->Clock(), paused);
    program.Tap(kKeyEscape);
    ASSERT_TRUE(program.Until([] { return Settled(kGameSelectMenu); }));

    // At exit the decode thread is joined before the audio output closes.
    ASSERT_NE(video.Player(), nullptr);
    EXPECT_FALSE(video.Player()->Ended()) << "the decode thread waits with its queue full";
    program.Stop([&] { EXPECT_EQ(video.Player(), nullptr); });
}

} // namespace
