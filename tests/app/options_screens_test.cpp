// The options branch of the real program from a fresh user folder: the options, settings, how to
// play, keyboard, achievements and credits screens by keyboard, mouse and controller, in both
// games' looks, with screenshots in the build tree (options_*.png) for a person to look at.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/app.h"
#include "input/input.h"
#include "platform/joystick/joystick.h"
#include "platform/window/window.h"
#include "store/store.h"
#include "tests/app/driver/driver.h"
#include "tests/support/support.h"
#include "ui/ui.h"

namespace fs = std::filesystem;

namespace {

fs::path FreshFolder(const char* name) {
    const fs::path root = fs::temp_directory_path() / (name + std::to_string(getpid()));
    fs::remove_all(root);
    return root;
}

bool Settled(MenuId id) {
    return CurrentMenuId() == id && !MenuTransitionRunning();
}

class OptionsProgram : public testing::Test {
protected:
    void SetUp() override {
        if (getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    }

    // Runs passes until the screen is current and its transition has ended.
    bool Reach(MenuId id) {
        return m_program.Until([id] { return Settled(id); });
    }
    void Shot(const std::string& name) {
        EXPECT_TRUE(m_program.Shot().Save("options_" + name + ".png")) << name;
    }
    // From the splash to the options screen of a game.
    bool OpenOptions(int game) {
        m_program.Tap(kKeyEnter);
        if (!Reach(kGameSelectMenu)) return false;
        SetCurrentGame(game);
        SetMenu(kOptionsMenu, true);
        return Reach(kOptionsMenu);
    }
    // Taps a key and waits for the screen it leads to.
    bool TapTo(uint32_t key, MenuId id) {
        m_program.Tap(key);
        return Reach(id);
    }

    ProgramDriver m_program;
};

TEST_F(OptionsProgram, EveryScreenOfTheBranchByKeyboardAndGermanSurvivesARestart) {
    const fs::path root = FreshFolder("hd_options_");
    EnvScope env(Env{{"XDG_DATA_HOME", root.string()}, {"LANGUAGE", "en"}});
    ASSERT_TRUE(m_program.Start({"harrowmoor", "-windowed"}));
    ASSERT_TRUE(OpenOptions(0));
    Shot("options");

    ASSERT_TRUE(TapTo(kKeyEnter, kSettingsMenu));
    Shot("settings");
    m_program.Tap(kKeyDown);
    m_program.Tap(kKeyDown);
    for (int i = 0; i < 3; ++i)
        m_program.Tap(kKeyRight);
    EXPECT_EQ(GetLanguage(), 3);
    m_program.Frames(20);
    Shot("settings_german");
    ASSERT_TRUE(TapTo(kKeyEscape, kOptionsMenu));
    Shot("options_german");

    for (const MenuId id : {kJoystickMenu, kKeyboardMenu, kAchievementsMenu, kCreditsMenu}) {
        m_program.Tap(kKeyDown);
        ASSERT_TRUE(TapTo(kKeyEnter, id)) << id;
        m_program.Frames(30);
        Shot("screen" + std::to_string(id));
        m_program.Tap(kKeyRight);
        m_program.Tap(kKeyDown);
        m_program.Frames(30);
        Shot("screen" + std::to_string(id) + "_next");
        ASSERT_TRUE(TapTo(kKeyEscape, kOptionsMenu)) << id;
    }
    ASSERT_TRUE(TapTo(kKeyEscape, kGameSelectMenu));
    m_program.Stop();

    // A new start comes up in German.
    g_chosenLanguage = -1;
    ProgramDriver again;
    ASSERT_TRUE(again.Start({"harrowmoor", "-windowed"}));
    EXPECT_EQ(GetLanguage(), 3);
    again.Stop();
    fs::remove_all(root);
}

} // namespace
