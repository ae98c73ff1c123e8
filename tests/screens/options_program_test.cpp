// The options branch of the real program from a fresh user folder, as a new user would drive it:
// game select, the options, settings (German, kept over a restart), how to play, keyboard,
// achievements and credits, by keyboard, by controller (one plugged in on the way) and by mouse,
// in both games' looks. Screenshots of each step go to the build tree (options_*.png).

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "app/app.h"
#include "audio/audio.h"
#include "input/input.h"
#include "platform/joystick/joystick.h"
#include "platform/joystick/joystick_testing.h"
#include "platform/window/window.h"
#include "screens/background_menu.h"
#include "screens/joystick_menu.h"
#include "screens/keyboard_menu.h"
#include "screens/splash_menu.h"
#include "tests/app/driver/driver.h"
#include "tests/support/support.h"
#include "ui/ui.h"

namespace fs = std::filesystem;

namespace {

// The tests drive the running program through a ProgramDriver and read its live menus and globals
// to see where it is. Each one goes from the title to game select with PastTheSplash, then sends a
// tap, click or pad button and waits with Reach for the next screen to settle before the next
// input. Most results are read as widget numbers, selector indices and footer text. The
// environment is made before the program starts and dropped after it stops.
bool OnTitle() {
    auto* splash = static_cast<SplashMenu*>(GetMenu(kSplashMenu));
    return CurrentMenuId() == kSplashMenu && splash->State() == SplashMenu::kWaiting;
}

// The footer's text in a slot as drawn now.
std::string FooterText(uint32_t slot) {
    return MenuFooter().current[slot].text.text;
}

// The cast is unchecked: the id must name an Arrows widget, such as 39, 44 or 47 in these tests.
int32_t SelectorIndex(MenuId menu, uint32_t id) {
    return static_cast<Arrows*>(GetMenu(menu)->GetWidget(id))->index;
}

// Lays the widget out anew on each call, so the point follows the current layout. Take it only
// once the screen has settled. A rectangle at x 100 with width 40 gives x 120.
Vec2 Centre(MenuId menu, uint32_t id) {
    WidgetLayout layout(menu);
    LayoutMenuWidget(menu, id, layout);
    return {layout.rect.x + layout.rect.width / 2, layout.rect.y + layout.rect.height / 2};
}

class OptionsProgram : public testing::Test {
protected:
    void SetUp() override {
        // A skip here leaves out the test body, but TearDown still runs, so Stop has to cope with
        // a program that was never started.
        if (getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
        // Must come before Start, so that the program finds the fresh folder and the English
        // language that the first footer check expects.
        m_env = std::make_unique<ProgramEnvironment>("options_program", Env{{"LANGUAGE", "en"}});
        ASSERT_TRUE(m_program.Start({"harrowmoor", "-windowed"}));
    }
    // The reverse of SetUp: the program ends while its environment is still there.
    void TearDown() override {
        m_program.Stop();
        m_env.reset();
    }

    bool Reach(MenuId id) {
        return m_program.Until([id] { return Settled(id); });
    }
    bool TapTo(uint32_t key, MenuId id) {
        m_program.Tap(key);
        return Reach(id);
    }
    void Shot(const char* name) {
        // EXPECT and not ASSERT: a picture that can't be saved fails the test but doesn't cut the
        // walk short.
        EXPECT_TRUE(
            m_program.Shot().Save(std::string(HD_TEST_OUTPUT_DIR) + "/options_" + name + ".png"))
            << name;
    }
    // From the title to game select.
    bool PastTheSplash() {
        // Space is sent only once the splash is waiting. A false return means that the title or
        // game select was not reached.
        if (!m_program.Until(OnTitle)) return false;
        m_program.Tap(kKeySpace);
        return Reach(kGameSelectMenu);
    }
    // Clicks a widget twice: the first press focuses it, the second opens it.
    void OpenByMouse(MenuId menu, uint32_t id) {
        // The widget must not have the focus yet. If it had, the first click would open it and the
        // second would land on the next screen.
        m_program.Click(Centre(menu, id));
        m_program.Frames(2);
        m_program.Click(Centre(menu, id));
    }

    std::unique_ptr<ProgramEnvironment> m_env;
    ProgramDriver m_program;
};

// Walks down the options column from Settings (25) to Credits (29). Each screen gives the focus
// back to the row that opened it, so a single Down reaches the next one.
TEST_F(OptionsProgram, ByKeyboardThroughEveryScreenInGermanAndARestartKeepsIt) {
    ASSERT_TRUE(PastTheSplash());
    ASSERT_TRUE(g_audioAvailable);
    m_program.Tap(kKeyDown);
    m_program.Tap(kKeyDown);
    ASSERT_EQ(GetMenu(kGameSelectMenu)->GetFocus(), 17u) << "Options";
    ASSERT_TRUE(TapTo(kKeyEnter, kOptionsMenu));
    EXPECT_EQ(FooterText(0), "Select");
    Shot("1_options");

    ASSERT_TRUE(TapTo(kKeyEnter, kSettingsMenu));
    Shot("2_settings");
    // The screen updates from start-up, before the sound output runs: the focus has left the
    // volume row then, and up brings it back.
    m_program.Tap(kKeyUp);
    ASSERT_EQ(GetMenu(kSettingsMenu)->GetFocus(), 36u);
    m_program.Tap(kKeyLeft);
    EXPECT_FLOAT_EQ(g_masterVolume, 15.0f / 32.0f);
    m_program.Tap(kKeyDown);
    m_program.Tap(kKeyDown);
    // The language index starts at 0 here, so three steps give 3, German; the pause test below
    // takes one step and gets 1, French.
    for (int i = 0; i < 3; ++i)
        m_program.Tap(kKeyRight);
    ASSERT_TRUE(m_program.Frames(20));
    EXPECT_EQ(GetLanguage(), 3);
    EXPECT_EQ(FooterText(1), "Zurück") << "the footer switches with the titles";
    Shot("3_settings_german");
    ASSERT_TRUE(TapTo(kKeyEscape, kOptionsMenu));
    EXPECT_EQ(GetMenu(kOptionsMenu)->GetFocus(), 25u);
    EXPECT_EQ(FooterText(0), "Bestätigen");
    Shot("4_options_german");

    m_program.Tap(kKeyDown);
    ASSERT_TRUE(TapTo(kKeyEnter, kJoystickMenu));
    m_program.Tap(kKeyRight);
    ASSERT_TRUE(m_program.Frames(30));
    EXPECT_EQ(SelectorIndex(kJoystickMenu, 44), 1);
    Shot("5_how_to_play");
    ASSERT_TRUE(TapTo(kKeyEscape, kOptionsMenu));

    m_program.Tap(kKeyDown);
    ASSERT_TRUE(TapTo(kKeyEnter, kKeyboardMenu));
    m_program.Tap(kKeyRight);
    // Index 1 is the second player's page, as one step right from the first page at 0.
    EXPECT_EQ(SelectorIndex(kKeyboardMenu, 47), 1);
    Shot("6_keyboard_player2_german");
    ASSERT_TRUE(TapTo(kKeyEscape, kOptionsMenu));

    m_program.Tap(kKeyDown);
    ASSERT_TRUE(TapTo(kKeyEnter, kAchievementsMenu));
    m_program.Tap(kKeyDown);
    ASSERT_TRUE(m_program.Frames(10));
    Shot("7_achievements");
    ASSERT_TRUE(TapTo(kKeyEscape, kOptionsMenu));

    m_program.Tap(kKeyDown);
    ASSERT_TRUE(TapTo(kKeyEnter, kCreditsMenu));
    m_program.Tap(kKeyEnter);
    m_program.Tap(kKeyEnter); // the fastest step
    // The frame counts here and below fit the fastest scrolling only. At another speed the two
    // shots would show other parts of the credits.
    ASSERT_TRUE(m_program.Frames(140));
    Shot("8_credits_publisher");
    ASSERT_TRUE(m_program.Frames(100));
    Shot("8_credits_heading");
    ASSERT_TRUE(TapTo(kKeyEscape, kOptionsMenu));
    EXPECT_EQ(GetMenu(kOptionsMenu)->GetFocus(), 29u);
    ASSERT_TRUE(TapTo(kKeyEscape, kGameSelectMenu));
    // Only the program stops. The environment stays, so the second start finds the same user
    // folder.
    m_program.Stop();

    // The next start comes up in German.
    g_chosenLanguage = -1;
    // The chosen language is a global that outlives Stop within this process. It is cleared first,
    // so that German has to come from what the first run stored.
    ASSERT_TRUE(m_program.Start({"harrowmoor", "-windowed"}));
    EXPECT_EQ(GetLanguage(), 3);
    EXPECT_FLOAT_EQ(g_masterVolume, 15.0f / 32.0f);
    ASSERT_TRUE(PastTheSplash());
    m_program.Tap(kKeyDown);
    m_program.Tap(kKeyDown);
    ASSERT_TRUE(TapTo(kKeyEnter, kOptionsMenu));
    Shot("9_options_after_restart");
}

TEST_F(OptionsProgram, TheSecondGameByAPadPluggedInOnTheWayAndByMouse) {
    ASSERT_TRUE(PastTheSplash());
    m_program.Tap(kKeyRight);
    // Lets the carousel come to rest, so that the two Downs move in the second game's column,
    // where Options is widget 22 and not 17.
    ASSERT_TRUE(m_program.Frames(30));
    ASSERT_EQ(g_settings.currentGame, 1u);
    m_program.Tap(kKeyDown);
    m_program.Tap(kKeyDown);
    ASSERT_EQ(GetMenu(kGameSelectMenu)->GetFocus(), 22u) << "the second game's Options";
    ASSERT_TRUE(TapTo(kKeyEnter, kOptionsMenu));
    Shot("10_second_game_options");
    m_program.Tap(kKeyDown);
    ASSERT_TRUE(TapTo(kKeyEnter, kJoystickMenu));
    EXPECT_EQ(static_cast<Arrows*>(GetMenu(kJoystickMenu)->GetWidget(44))->maxIndex, 8);

    // A pad plugged in here takes player 1 and turns the pages.
    const int32_t pad = AttachVirtualJoystickForTest(0x054c, 0x05c4, "Test Pad");
    // The pad's handle is used in all the button calls below, so the test can't go on without it.
    ASSERT_GE(pad, 0);
    ASSERT_TRUE(m_program.Frames(2));
    EXPECT_EQ(FindDeviceNumber(g_playerDevice[0]), 200u);
    // Holds the button for one frame so that the program sees it, then waits 20 frames after the
    // release so that the screen has come to rest before the next press.
    auto button = [&](uint32_t b) {
        SetVirtualJoystickButtonForTest(pad, b, true);
        m_program.Frames(1);
        SetVirtualJoystickButtonForTest(pad, b, false);
        m_program.Frames(20);
    };
    button(kVirtualDpadRight);
    EXPECT_EQ(SelectorIndex(kJoystickMenu, 44), 1);
    Shot("11_second_game_how_to_play_page2");
    // From index 1 the first press gives 0 and the second wraps to 8, the maxIndex checked above.
    button(kVirtualDpadLeft);
    button(kVirtualDpadLeft);
    EXPECT_EQ(SelectorIndex(kJoystickMenu, 44), 8) << "wrapped to the last page";
    button(kVirtualB);
    ASSERT_TRUE(Reach(kOptionsMenu));
    // The focus is back on the how to play row, so one step down reaches the keyboard row.
    button(kVirtualDpadDown);
    button(kVirtualA);
    ASSERT_TRUE(Reach(kKeyboardMenu));
    Shot("12_second_game_keyboard");
    button(kVirtualB);
    ASSERT_TRUE(Reach(kOptionsMenu));
    DetachVirtualJoystickForTest(pad);
    // Gives the program time to notice that the pad is gone before the mouse takes over.
    ASSERT_TRUE(m_program.Frames(2));

    // By mouse: the settings screen switches to full screen; Alt+Enter back to a window, and
    // the selector follows.
    OpenByMouse(kOptionsMenu, 25);
    ASSERT_TRUE(Reach(kSettingsMenu));
    const Vec2 row = Centre(kSettingsMenu, 39);
    // Centre gives only the middle of the row; the click on its left end needs the left edge as
    // well.
    WidgetLayout screenRow(kSettingsMenu);
    LayoutMenuWidget(kSettingsMenu, 39, screenRow);
    m_program.Click(row); // focuses the row
    // Near the left end a click steps the selector back, from 1 (window) to 0 (full screen).
    m_program.Click({screenRow.rect.x + 20.0f, row.y});
    ASSERT_TRUE(m_program.Frames(10));
    EXPECT_TRUE(g_mainWindow->IsFullScreen());
    EXPECT_EQ(SelectorIndex(kSettingsMenu, 39), 0);
    Shot("13_second_game_settings_full_screen");
    m_program.AltTap(kKeyEnter);
    ASSERT_TRUE(m_program.Frames(10));
    EXPECT_FALSE(g_mainWindow->IsFullScreen());
    EXPECT_EQ(SelectorIndex(kSettingsMenu, 39), 1) << "the selector follows Alt+Enter";
    // The stored setting has to follow too, not only the window and the selector.
    EXPECT_EQ(g_settings.fullScreen, 0u);
    // A click in this corner leads back to the options, as Escape does in the keyboard test.
    m_program.Click({10.0f, 10.0f});
    ASSERT_TRUE(Reach(kOptionsMenu));

    OpenByMouse(kOptionsMenu, 28);
    ASSERT_TRUE(Reach(kAchievementsMenu));
    Shot("14_second_game_achievements");
    m_program.Click({10.0f, 10.0f});
    ASSERT_TRUE(Reach(kOptionsMenu));
    OpenByMouse(kOptionsMenu, 29);
    ASSERT_TRUE(Reach(kCreditsMenu));
    m_program.Click(Centre(kCreditsMenu, 61));
    // Both clicks count as speed steps, like the two Enters in the keyboard test; no click is
    // spent on the focus.
    m_program.Click(Centre(kCreditsMenu, 61)); // the fastest step
    ASSERT_TRUE(m_program.Frames(300));
    Shot("15_second_game_credits");
    m_program.Click({10.0f, 10.0f});
    ASSERT_TRUE(Reach(kOptionsMenu));
    m_program.Click({10.0f, 10.0f});
    ASSERT_TRUE(Reach(kGameSelectMenu));
}

// The settings screen has two ways in, and its way back depends on which was used: here it must
// return to the pause screen and not to the options.
TEST_F(OptionsProgram, TheSettingsFromThePauseScreenGoBackToIt) {
    ASSERT_TRUE(PastTheSplash());
    m_program.Tap(kKeyEnter); // Play
    ASSERT_TRUE(Reach(kGameOptionsMenu));
    m_program.Tap(kKeyEnter); // Play
    // Escape opens the pause screen only from a running game, so the test waits for the game
    // first.
    ASSERT_TRUE(m_program.Until([] { return IsInGame(); }));
    ASSERT_TRUE(TapTo(kKeyEscape, kPauseMenu));
    m_program.Tap(kKeyDown);
    ASSERT_TRUE(TapTo(kKeyEnter, kSettingsMenu)) << "the pause screen's Settings";
    // French, then back to the pause screen, whose longest label is French.
    m_program.Tap(kKeyDown);
    // Two Downs reach the language row without the Up that the first test needs, so the focus
    // starts on the volume row here.
    m_program.Tap(kKeyDown);
    m_program.Tap(kKeyRight);
    EXPECT_EQ(GetLanguage(), 1);
    Shot("16_settings_from_pause_french");
    ASSERT_TRUE(TapTo(kKeyEscape, kPauseMenu));
    m_program.Tap(kKeyDown);
    m_program.Tap(kKeyDown);
    // The focus came back to Settings (76), so two Downs pass 77 and stop on 78.
    ASSERT_EQ(GetMenu(kPauseMenu)->GetFocus(), 78u) << "QUIT (NO SAVE)";
    ASSERT_TRUE(m_program.Frames(20));
    Shot("17_pause_french");
    ASSERT_TRUE(TapTo(kKeyEnter, kGameSelectMenu));
}

} // namespace
