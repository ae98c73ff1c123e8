#pragma once

// Flow tests of the options branch: the real screens built by CreateMenus over the demo archive,
// on the recording renderer with the program's safe-area margins, audio output available and the
// settings file in a scratch user folder.

#include <unistd.h>

#include <filesystem>
#include <string>

#include "audio/audio.h"
#include "tests/ui/harness/harness.h"

class OptionsTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        m_renderer->marginX = 0.025f;
        m_renderer->marginY = 0.025f;
        m_renderer->Resize(1920, 1080);
        m_renderer->SetFullScreen(false);
        g_audioAvailable = true;
        g_masterVolume = 1.0f;
        m_folder = std::filesystem::temp_directory_path() /
                   ("hd_options_screens_" + std::to_string(getpid()));
        std::filesystem::remove_all(m_folder);
        g_rwPath = m_folder.string() + "/";
        g_settingsFile = std::make_unique<DataFile>("quovels.cfg", "", UserFile | InUserFolder);
        ASSERT_TRUE(StartFrontEnd()) << "the demo blobs are not linked in";
    }
    void TearDown() override {
        g_audioAvailable = false;
        g_masterVolume = 1.0f;
        g_settingsFile.reset();
        std::filesystem::remove_all(m_folder);
        UiTest::TearDown();
    }

    // Makes a screen current at once, as if it had been reached from `from`.
    static void Reach(MenuId screen, MenuId from = kOptionsMenu) {
        SetMenu(from, false);
        SetMenu(screen, false);
        RunFrames(1);
    }
    // Runs frames until no transition runs.
    static void Settle() {
        for (int i = 0; i < 600 && MenuTransitionRunning(); ++i)
            RunFrames(1);
    }
    // The screen's own answer to an action press, without the background layer after it.
    static bool Act(MenuId menu, MenuAction action, bool pressed = true, bool handled = false) {
        return GetMenu(menu)->OnAction(action, 0, pressed, handled);
    }
    // A widget's rectangle as laid out now.
    static Rect RectOf(MenuId menu, uint32_t widgetId) {
        WidgetLayout layout(CurrentMenuId());
        LayoutMenuWidget(menu, widgetId, layout);
        return layout.rect;
    }
    // The settings file: whether a save has written it.
    bool SettingsSaved() const { return std::filesystem::exists(m_folder / "quovels.cfg"); }
    void ForgetSave() const { std::filesystem::remove(m_folder / "quovels.cfg"); }

    std::filesystem::path m_folder;
};
