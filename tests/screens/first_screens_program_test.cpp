// The real program from a fresh user folder, driven as a new user would: the splash, game
// select with both games, the quit dialog and the end, by keyboard, by mouse and by controller.
// Screenshots of each step go to the build tree.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "app/app.h"
#include "audio/audio.h"
#include "input/input.h"
#include "platform/joystick/joystick.h"
#include "platform/joystick/joystick_testing.h"
#include "screens/game_select_menu.h"
#include "screens/splash_menu.h"
#include "tests/app/driver/driver.h"
#include "tests/support/support.h"
#include "ui/ui.h"

namespace fs = std::filesystem;

namespace {

bool OnTitle() {
    auto* splash = static_cast<SplashMenu*>(GetMenu(kSplashMenu));
    return CurrentMenuId() == kSplashMenu && splash->State() == SplashMenu::kWaiting;
}

void Save(const Picture& picture, const char* name) {
    EXPECT_TRUE(picture.Save(std::string(HD_TEST_OUTPUT_DIR) + "/" + name)) << name;
}

// The share of pixels in which two pictures of one size differ.
double Difference(const Picture& a, const Picture& b) {
    if (a.rgba.size() != b.rgba.size() || a.rgba.empty()) return 0.0;
    size_t differ = 0;
    for (size_t i = 0; i < a.rgba.size(); i += 4) {
        if (a.rgba[i] != b.rgba[i] || a.rgba[i + 1] != b.rgba[i + 1] ||
            a.rgba[i + 2] != b.rgba[i + 2])
            ++differ;
    }
    return double(differ) / double(a.rgba.size() / 4);
}

class FirstScreens : public testing::Test {
protected:
    void SetUp() override {
        if (getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
        m_env = std::make_unique<ProgramEnvironment>("first_screens");
        ASSERT_TRUE(m_program.Start({"harrowmoor", "-windowed"}));
    }
    void TearDown() override {
        m_program.Stop();
        m_env.reset();
    }
    // The current game stored in the settings file the program saved.
    uint32_t SavedCurrentGame() {
        const std::vector<uint8_t> bytes = ReadFileBytes(m_env->SettingsFile().string());
        g_settings = DefaultSettings();
        EXPECT_TRUE(LoadSettings(bytes.data(), bytes.size()));
        return g_settings.currentGame;
    }
    // Frames after "Yes" until the program's loop ends; 0 when it did not within 5 s of them.
    int FramesToTheEnd() {
        for (int i = 1; i <= 300; ++i) {
            if (!m_program.Frames(1)) return i;
        }
        return 0;
    }

    std::unique_ptr<ProgramEnvironment> m_env;
    ProgramDriver m_program;
};

TEST_F(FirstScreens, ByKeyboardFromTheSplashToTheSecondGameAndOut) {
    ASSERT_TRUE(m_program.Frames(20));
    EXPECT_EQ(CurrentMenuId(), kSplashMenu);
    EXPECT_FALSE(g_musicEnabled); // no music before game select
    Save(m_program.Shot(), "first_screens_1_logo.png");
    // The quit screen's idle exit timer never ends the program by itself.
    ASSERT_TRUE(m_program.Frames(100));
    // Keys during the logos are ignored.
    m_program.Tap(kKeyEnter);
    ASSERT_TRUE(m_program.Until(OnTitle));
    Save(m_program.Shot(), "first_screens_2_title.png");

    m_program.Tap(kKeySpace); // any key
    ASSERT_TRUE(m_program.Until([] { return Settled(kGameSelectMenu); }));
    EXPECT_EQ(g_settings.currentGame, 0u);
    EXPECT_TRUE(g_musicEnabled);
    EXPECT_TRUE(g_audioAvailable);
    // An effect plays through the output too: its voice is mixed to its end and dropped.
    ASSERT_NE(AudioPlaySound("valid", 1.0f), 0u);
    EXPECT_TRUE(m_program.Until([] {
        std::lock_guard<std::mutex> lock(g_audioMutex);
        return g_soundVoices.empty();
    }));
    const Picture first = m_program.Shot();
    Save(first, "first_screens_3_first_game.png");

    m_program.Tap(kKeyRight);
    ASSERT_TRUE(m_program.Frames(30)); // the carousel comes to rest
    EXPECT_EQ(g_settings.currentGame, 1u);
    const Picture second = m_program.Shot();
    Save(second, "first_screens_4_second_game.png");
    EXPECT_GT(Difference(first, second), 0.5);
    // The two themes: the key art of each game fills the other half of the canvas.
    EXPECT_NE(first.AtCanvas({480, 540}), second.AtCanvas({480, 540}));
    EXPECT_NE(first.AtCanvas({1440, 300}), second.AtCanvas({1440, 300}));

    // Game select has no back: Escape does nothing; QUIT is the bottom button.
    m_program.Tap(kKeyEscape);
    ASSERT_TRUE(m_program.Frames(20));
    EXPECT_TRUE(Settled(kGameSelectMenu));
    for (int i = 0; i < 3; ++i)
        m_program.Tap(kKeyDown);
    EXPECT_EQ(GetMenu(kGameSelectMenu)->GetFocus(), 23u);
    m_program.Tap(kKeyEnter);
    ASSERT_TRUE(m_program.Until([] { return Settled(kQuitMenu); }));
    ASSERT_TRUE(m_program.Frames(30)); // the grey has settled
    Save(m_program.Shot(), "first_screens_5_quit.png");

    m_program.Tap(kKeyRight);
    m_program.Key(kKeyEnter, true); // "Yes"
    ASSERT_TRUE(m_program.Frames(60));
    Save(m_program.Shot(), "first_screens_6_leaving.png");
    m_program.Key(kKeyEnter, false);
    const int frames = FramesToTheEnd();
    EXPECT_GT(frames, 0) << "still running 5 s after Yes";
    EXPECT_LE(frames + 62, 300);
    EXPECT_TRUE(m_program.Ended());

    // The music played through the output: the track's decoder has moved on (the tracks are
    // short: which one plays by now does not matter).
    AudioStopOutput();
    ASSERT_LT(g_musicPosition, g_playlist.size());
    const SoundEntry& track = g_musicEntries[g_playlist[g_musicPosition]];
    ASSERT_NE(track.decoder, nullptr);
    EXPECT_GT(track.decodedFrames, 0u);
    m_program.Stop();
    EXPECT_EQ(SavedCurrentGame(), 1u);
}

TEST_F(FirstScreens, ByControllerAndMouse) {
    const int32_t pad = AttachVirtualJoystickForTest(0x054c, 0x05c4, "Test Pad");
    ASSERT_GE(pad, 0);
    auto button = [&](uint32_t b) {
        SetVirtualJoystickButtonForTest(pad, b, true);
        m_program.Frames(1);
        SetVirtualJoystickButtonForTest(pad, b, false);
        m_program.Frames(1);
    };
    ASSERT_TRUE(m_program.Until(OnTitle));
    button(kVirtualA);
    ASSERT_TRUE(m_program.Until([] { return Settled(kGameSelectMenu); }));
    EXPECT_FALSE(g_padSlots.empty());
    Save(m_program.Shot(), "first_screens_7_controller_icons.png");

    // The pad's right, then a click on the arrow back to the first game.
    button(kVirtualDpadRight);
    ASSERT_TRUE(m_program.Frames(30));
    EXPECT_EQ(g_settings.currentGame, 1u);
    WidgetLayout arrow(kGameSelectMenu);
    LayoutMenuWidget(kGameSelectMenu, 13, arrow);
    m_program.Click({arrow.rect.x + arrow.rect.width / 2, arrow.rect.y + arrow.rect.height / 2});
    ASSERT_TRUE(m_program.Frames(30));
    EXPECT_EQ(g_settings.currentGame, 0u);

    // Down to QUIT on the pad, a click on it opens the dialog.
    for (int i = 0; i < 3; ++i)
        button(kVirtualDpadDown);
    WidgetLayout quit(kGameSelectMenu);
    LayoutMenuWidget(kGameSelectMenu, 18, quit);
    m_program.Click({quit.rect.x + quit.rect.width / 2, quit.rect.y + quit.rect.height / 2});
    ASSERT_TRUE(m_program.Until([] { return Settled(kQuitMenu); }));

    // The pad's b goes back; A on "Yes" (the pad's right) ends the program.
    button(kVirtualB);
    ASSERT_TRUE(m_program.Until([] { return Settled(kGameSelectMenu); }));
    m_program.Click({quit.rect.x + quit.rect.width / 2, quit.rect.y + quit.rect.height / 2});
    ASSERT_TRUE(m_program.Until([] { return Settled(kQuitMenu); }));
    WidgetLayout yes(kQuitMenu);
    LayoutMenuWidget(kQuitMenu, 82, yes);
    const Vec2 yesCentre{yes.rect.x + yes.rect.width / 2, yes.rect.y + yes.rect.height / 2};
    m_program.Click(yesCentre); // focuses
    EXPECT_EQ(GetMenu(kQuitMenu)->GetFocus(), 82u);
    button(kVirtualA);
    EXPECT_GT(FramesToTheEnd(), 0);
    DetachVirtualJoystickForTest(pad);
    m_program.Stop();
    EXPECT_EQ(SavedCurrentGame(), 0u);
}

} // namespace
