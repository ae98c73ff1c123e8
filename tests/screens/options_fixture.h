#pragma once

// Flow tests of the options branch: the screens' fixture with audio output available, the master
// volume at its top and the settings file in a scratch user folder.

#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/screens/screens_fixture.h"

class OptionsTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        m_renderer->SetFullScreen(false);
        g_audioAvailable = true;
        g_masterVolume = 1.0f;
        m_folder = std::filesystem::temp_directory_path() /
                   ("hd_options_screens_" + std::to_string(getpid()));
        std::filesystem::remove_all(m_folder);
        g_rwPath = m_folder.string() + "/";
        g_settingsFile = std::make_unique<DataFile>("quovels.cfg", "", UserFile | InUserFolder);
    }
    void TearDown() override {
        g_audioAvailable = false;
        g_settingsFile.reset();
        std::filesystem::remove_all(m_folder);
        ScreensTest::TearDown();
    }

    // Makes a screen current at once, as if it had been reached from `from`.
    static void Reach(MenuId screen, MenuId from = kOptionsMenu) {
        SetMenu(from, false);
        SetMenu(screen, false);
        RunFrames(1);
    }
    static Rect RectOf(MenuId menu, uint32_t widgetId) { return LayoutOf(menu, widgetId).rect; }
    // Whether a save has written the settings file since the last ForgetSave.
    bool SettingsSaved() const { return std::filesystem::exists(m_folder / "quovels.cfg"); }
    void ForgetSave() const { std::filesystem::remove(m_folder / "quovels.cfg"); }

    std::filesystem::path m_folder;
};
