#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/window/window.h"
#include "platform/window/window_testing.h"

namespace {

// Sets just the size and leaves the other options at their defaults. The callers assert the result
// before using it.
std::unique_ptr<Window> MakeWindow(uint32_t w, uint32_t h) {
    WindowOptions o;
    o.width = w;
    o.height = h;
    return Window::Create(o);
}

SDL_Window* s_lastParent = nullptr;
int s_messages = 0;

void RecordParent(const char*, const char*, SDL_Window* parent) {
    s_lastParent = parent;
    ++s_messages;
}

} // namespace

// A message box stays in front of the window while one is shown (full screen, say); before it
// and after it the box has no parent.
TEST(Window, AMessageBoxHasTheShownWindowAsItsParent) {
    if (getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    SetMessageSinkForTest(RecordParent);
    s_messages = 0;
    s_lastParent = reinterpret_cast<SDL_Window*>(&s_messages);
    Window::ShowMessage("caption", "before any window");
    EXPECT_EQ(nullptr, s_lastParent);
    {
        std::unique_ptr<Window> w = MakeWindow(320, 180);
        ASSERT_TRUE(w);
        Window::ShowMessage("caption", "hidden");
        EXPECT_EQ(nullptr, s_lastParent);
        w->Show();
        Window::ShowMessage("caption", "shown");
        EXPECT_EQ(w->Handle(), s_lastParent);
        w->SetFullScreen(true);
        Window::ShowMessage("caption", "full screen");
        EXPECT_EQ(w->Handle(), s_lastParent);
    }
    Window::ShowMessage("caption", "after the window");
    EXPECT_EQ(nullptr, s_lastParent);
    EXPECT_EQ(5, s_messages);
    SetMessageSinkForTest(nullptr);
}

TEST(Window, HiddenWindowWithAGl33Context) {
    if (getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    std::unique_ptr<Window> w = MakeWindow(320, 180);
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->MakeCurrent());
    uint32_t width = 0, height = 0;
    w->GetDrawableSize(width, height);
    EXPECT_EQ(width, 320u);
    EXPECT_EQ(height, 180u);
    EXPECT_FALSE(w->IsFullScreen());
    EXPECT_FALSE(w->IsMinimised());
    // glCreateProgram has been core since OpenGL 2.0, so a 3.3 context has to offer it.
    EXPECT_NE(Window::GetProcAddress("glCreateProgram"), nullptr);
    double rate = w->RefreshRate();
    EXPECT_GT(rate, 1.0);
    EXPECT_NE(rate, 59.0); // a truncated 59.94 is read as 60000/1001
    // Without a usable vertical sync the frames are paced by a timer.
    if (!w->SwapIntervalSet()) {
        EXPECT_TRUE(w->FrameLimiterActive());
    }
    w->SwapBuffers();
}

TEST(Window, FullScreenRoundTripKeepsTheRestoredSize) {
    if (getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    std::unique_ptr<Window> w = MakeWindow(400, 300);
    ASSERT_TRUE(w);
    w->Show();
    // A display that refuses the mode skips the test instead of failing it.
    if (!w->SetFullScreen(true)) GTEST_SKIP() << "no full-screen mode on this display";
    EXPECT_TRUE(w->IsFullScreen());
    uint32_t rw = 0, rh = 0;
    w->GetRestoredSize(rw, rh); // full screen does not overwrite the windowed size
    EXPECT_EQ(rw, 400u);
    EXPECT_EQ(rh, 300u);
    EXPECT_TRUE(w->SetFullScreen(false));
    EXPECT_FALSE(w->IsFullScreen());
}

TEST(Window, AltEnterSwitchesFullScreenAndNeverArrivesAsEnter) {
    if (getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    constexpr uint32_t kReturn = 40, kKeypadEnter = 88, kA = 4;
    std::unique_ptr<Window> w = MakeWindow(400, 300);
    ASSERT_TRUE(w);
    w->Show();
    // What reaches the window procedure; size and focus changes are not counted.
    auto keyEvents = [&w] {
        std::vector<WindowEvent> keys;
        WindowEvent e;
        // Polls until the queue is empty, as an event left behind would be counted in the next
        // step.
        while (PollWindowEvent(*w, e)) {
            if (e.type == WindowEventType::KeyDown || e.type == WindowEventType::KeyUp) {
                keys.push_back(e);
            }
        }
        return keys;
    };
    // Discards what creating and showing the window queued, so the first step counts its own
    // events alone.
    keyEvents();
    struct Step {
        uint32_t usage;
        bool repeat;
        bool alt;
        bool fullScreenAfter;
        bool delivered; // the key-down reaches the window procedure
    };
    // The steps share one window, so order matters: Return switches to full screen, its repeat
    // changes nothing, and keypad Enter switches back. The last two run windowed.
    const Step steps[] = {
        {kReturn, false, true, true, false},
        {kReturn, true, true, true, false}, // held: no second switch
        {kKeypadEnter, false, true, false, false},
        {kA, false, true, false, false},      // other Alt keys stay system keys
        {kReturn, false, false, false, true}, // Enter alone is Enter
    };
    for (const Step& s : steps) {
        PushKeyEventForTest(s.usage, true, s.repeat, s.alt);
        const std::vector<WindowEvent> keys = keyEvents();
        EXPECT_EQ(w->IsFullScreen(), s.fullScreenAfter) << s.usage << " alt " << s.alt;
        // Stops the test on a wrong count, because keys[0] is read below.
        ASSERT_EQ(keys.size(), s.delivered ? 1u : 0u) << s.usage << " alt " << s.alt;
        if (s.delivered) {
            EXPECT_EQ(keys[0].virtualKey, 13u);
        }
        // Releases the key and drains that event too, so a delivered key-up cannot be taken for
        // the next step's key-down.
        PushKeyEventForTest(s.usage, false, false, s.alt);
        keyEvents();
    }
    // The steps end windowed; this matters when a failed expectation left the window full screen.
    w->SetFullScreen(false);
}
