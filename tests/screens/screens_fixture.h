#pragma once

// Flow tests of the screens: the real screens built by CreateMenus over the demo archive, on the
// recording renderer with the program's safe-area margins.

#include "audio/audio.h"
#include "input/input.h"
#include "tests/ui/harness/harness.h"

class ScreensTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        m_renderer->marginX = 0.025f;
        m_renderer->marginY = 0.025f;
        m_renderer->Resize(1920, 1080);
        g_musicEnabled = false;
        g_masterVolume = 0.5f;
        ASSERT_TRUE(StartFrontEnd()) << "the demo blobs are not linked in";
    }
    void TearDown() override {
        g_padSlots.clear();
        g_musicEnabled = false;
        UiTest::TearDown();
    }

    // The screen's own answer to an action press (true: handled), without the background
    // layer after it.
    static bool Act(MenuId menu, MenuAction action, bool pressed = true, bool handled = false) {
        return GetMenu(menu)->OnAction(action, 0, pressed, handled);
    }
    // A widget's layout as the menu manager gives it now.
    static WidgetLayout LayoutOf(MenuId menu, uint32_t widgetId) {
        WidgetLayout layout(CurrentMenuId());
        LayoutMenuWidget(menu, widgetId, layout);
        return layout;
    }
    // Game select as the splash leaves it, settled, with these resume words.
    static void EnterGameSelect(uint32_t resume0 = ~0u, uint32_t resume1 = ~0u, int game = 0) {
        Settings().resumeWord[0] = resume0;
        Settings().resumeWord[1] = resume1;
        SetCurrentGame(game);
        SetMenu(kGameSelectMenu, false);
        RunFrames(1);
    }
    // Runs frames until no transition runs.
    static void Settle() {
        for (int i = 0; i < 600 && MenuTransitionRunning(); ++i)
            RunFrames(1);
    }
};
