#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/window/window.h"

namespace {

std::unique_ptr<Window> MakeWindow(uint32_t w, uint32_t h) {
    WindowOptions o;
    o.width = w;
    o.height = h;
    return Window::Create(o);
}

} // namespace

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
    if (!w->SetFullScreen(true)) GTEST_SKIP() << "no full-screen mode on this display";
    EXPECT_TRUE(w->IsFullScreen());
    uint32_t rw = 0, rh = 0;
    w->GetRestoredSize(rw, rh); // full screen does not overwrite the windowed size
    EXPECT_EQ(rw, 400u);
    EXPECT_EQ(rh, 300u);
    EXPECT_TRUE(w->SetFullScreen(false));
    EXPECT_FALSE(w->IsFullScreen());
}
