#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "gfx/gfx.h"
#include "gfx/gl/gl.h"
#include "input/input.h"
#include "platform/window/window.h"
#include "platform/window/window_testing.h"
#include "screens/screens.h"
#include "ui/ui.h"
#include "ui/ui_testing.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kUsageEscape = 41, kUsageF10 = 67, kUsageLeftAlt = 226;

struct DrawProbe {
    int draws = 0;
    // Draws that found the whole picture black; equal to draws when each one started on a cleared
    // frame.
    int blackFrames = 0;
    uint32_t lastWidth = 0;
    std::vector<uint32_t> actions;
};
DrawProbe g_probe;

// Reads the picture back while the background is drawn: right after the frame was cleared.
class ProbeWidget final : public Widget {
public:
    explicit ProbeWidget(uint32_t id) : Widget(id, kWidgetOther) {}
    void Draw(const WidgetLayout&, bool) override {
        // The footer uses this class too, with id 2. Leaving it out keeps the count at one per
        // background draw.
        if (id != 1) return;
        ++g_probe.draws;
        g_probe.lastWidth = g_renderer->windowWidth;
        auto* gl = static_cast<GlRenderer*>(g_renderer);
        std::vector<uint8_t> pixels = gl->ReadPixels();
        // An empty read-back counts as not black, so a failed read cannot pass for a cleared
        // frame. The loop steps over 4 bytes per pixel and ignores the fourth, alpha.
        bool black = !pixels.empty();
        for (size_t i = 0; i < pixels.size() && black; i += 4) {
            black = pixels[i] == 0 && pixels[i + 1] == 0 && pixels[i + 2] == 0;
        }
        if (black) ++g_probe.blackFrames;
    }
};

class ProbeBackground final : public Menu {
public:
    ProbeBackground() : Menu(kBackgroundMenu), m_background(1), m_footer(2) {}
    bool OnAction(MenuAction action, uint32_t, bool pressed, bool) override {
        // Releases are not recorded, so pressing and releasing Escape leaves one entry.
        if (pressed) g_probe.actions.push_back(action);
        return true;
    }
    void Layout(uint32_t, WidgetLayout&) override {}
    Widget* GetWidget(uint32_t id) override {
        return id == 1 ? &m_background : id == 2 ? &m_footer : nullptr;
    }
    void SetFooterHints(bool) override {}

private:
    ProbeWidget m_background;
    ProbeWidget m_footer;
};

// Runs passes until the condition holds; false when it never does.
template <typename F>
bool PassUntil(F condition, int passes = 200) {
    // The condition is tested after a pass, so at least one pass runs even if it already holds.
    for (int i = 0; i < passes; ++i) {
        if (!RunFramePass()) return false;
        if (condition()) return true;
    }
    return false;
}

TEST(MainWindow, OpensDrawsReactsResizesSwitchesAndSavesOnClose) {
    // The process id keeps test runs that go on at the same time out of each other's folders.
    const fs::path root = fs::temp_directory_path() / ("hd_display_" + std::to_string(getpid()));
    fs::remove_all(root);
    g_rwPath = (root / "HarrowmoorAndDuskvigil").string() + "/";
    g_settings = DefaultSettings();
    g_settings.fullScreen = 0;
    g_settings.clientWidth = 640;
    g_settings.clientHeight = 360;
    g_settingsFile = std::make_unique<DataFile>("quovels.cfg", "", UserFile | InUserFolder);

    if (CreateMainWindow(false) != 0) GTEST_SKIP() << "no display for a GL 3.3 window";
    uint32_t w = 0, h = 0;
    g_mainWindow->GetDrawableSize(w, h);
    EXPECT_EQ(w, 640u);
    EXPECT_EQ(h, 360u);
    g_renderer->Resize(w, h);
    ASSERT_EQ(CreateMenus(), 0);
    InstallMenu(kBackgroundMenu, std::make_unique<ProbeBackground>());

    // A cleared canvas through the frame loop.
    ASSERT_TRUE(PassUntil([] { return g_probe.draws >= 3; }));
    // Compared with the draw count, not with 3, because more draws than that may have happened.
    EXPECT_EQ(g_probe.blackFrames, g_probe.draws);
    // Read this as an implication: if the front end has started, a first frame must have been
    // presented.
    EXPECT_TRUE(g_firstFramePresented || !g_frontendStarted);

    // Escape reaches the screens as back; Alt and F10 are system keys and reach nothing.
    PushKeyEventForTest(kUsageLeftAlt, true);
    PushKeyEventForTest(kUsageF10, true);
    PushKeyEventForTest(kUsageEscape, true);
    PushKeyEventForTest(kUsageEscape, false);
    ASSERT_TRUE(PassUntil([] { return !g_probe.actions.empty(); }));
    // One more pass gives a stray action from Alt or F10 the chance to show up before the exact
    // comparison.
    RunFramePass();
    EXPECT_EQ(g_probe.actions, std::vector<uint32_t>{kActionBack});

    // Full screen and back; the settings follow through each present.
    ASSERT_TRUE(g_mainWindow->SetFullScreen(true));
    EXPECT_TRUE(PassUntil([] { return g_settings.fullScreen == 1; }));
    EXPECT_TRUE(
        PassUntil([] { return g_renderer->windowWidth * g_renderer->windowHeight > 640 * 360; }));
    ASSERT_TRUE(g_mainWindow->SetFullScreen(false));
    EXPECT_TRUE(PassUntil([] { return g_settings.fullScreen == 0; }));

    // A resize redraws inside the size message: the pass's last draw already has the new size.
    PushResizeForTest(*g_mainWindow, 800, 600);
    ASSERT_TRUE(PassUntil([] { return g_renderer->windowWidth == 800; }));
    EXPECT_EQ(g_renderer->windowHeight, 600u);
    // The probe noted this width while drawing. Had the new size been taken over without a redraw,
    // it would still hold the old width.
    EXPECT_EQ(g_probe.lastWidth, 800u);

    // Closing ends the loop; the settings are saved with the window's size.
    PushCloseForTest();
    int passes = 0;
    // A loop that never ends stops with passes at 100 and fails the check below; a close that
    // works leaves a smaller number.
    while (RunFramePass() && ++passes < 100) {
    }
    EXPECT_LT(passes, 100);
    ASSERT_EQ(SaveSettings(), 0);
    // Back to the default 1280x720, so the 800x600 expected below can only come from the saved
    // file.
    g_settings = DefaultSettings();
    DataFile saved("quovels.cfg", "", UserFile | InUserFolder);
    ASSERT_FALSE(saved.fromArchive);
    ASSERT_TRUE(LoadSettings(saved.data, saved.size));
    EXPECT_EQ(g_settings.clientWidth, 800u);
    EXPECT_EQ(g_settings.clientHeight, 600u);
    EXPECT_EQ(g_settings.fullScreen, 0u);

    ResetMenusForTest();
    g_settingsFile.reset();
    fs::remove_all(root);
}

} // namespace

// The stored setting is windowed in all three cases, so full screen in the first one comes from
// the first start alone, and the window option overrules it.
TEST(MainWindow, AFirstStartIsFullScreenUnlessTheWindowOptionIsGiven) {
    struct Case {
        bool firstStart;
        bool windowed;
        bool fullScreen;
    };
    const Case cases[] = {{true, false, true}, {true, true, false}, {false, false, false}};
    for (const Case& c : cases) {
        g_settings = DefaultSettings();
        g_settings.fullScreen = 0; // as start-up leaves it with the window option
        g_windowedOption = c.windowed;
        if (CreateMainWindow(c.firstStart) != 0) GTEST_SKIP() << "no display for a GL 3.3 window";
        EXPECT_EQ(g_mainWindow->IsFullScreen(), c.fullScreen)
            << "first start " << c.firstStart << ", windowed " << c.windowed;
    }
    // The option is global and would otherwise carry over into later tests.
    g_windowedOption = false;
    g_mainWindow->SetFullScreen(false);
}

namespace {

std::vector<Vec2> g_clicks;

class ClickProbe final : public Menu {
public:
    explicit ClickProbe(MenuId id) : Menu(id) {}
    bool OnPointer(Vec2 p, bool isButtonEvent, bool down, bool handled) override {
        // A probe is installed for the background as well as for the game selection. Ignoring the
        // background's keeps a click that reaches both from being counted twice.
        if (m_id != kBackgroundMenu && isButtonEvent && down) g_clicks.push_back(p);
        return handled;
    }
    void Layout(uint32_t, WidgetLayout&) override {}
    Widget* GetWidget(uint32_t) override { return nullptr; }
    void SetFooterHints(bool) override {}
};

// A window of the canvas's 16:9 shape at 1280x720 shows the canvas at 2/3.
class MouseTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_settings = DefaultSettings();
        g_settings.clientWidth = 1280;
        g_settings.clientHeight = 720;
        g_windowedOption = true;
        if (CreateMainWindow(false) != 0) GTEST_SKIP() << "no display for a GL 3.3 window";
        uint32_t w = 0, h = 0;
        g_mainWindow->GetDrawableSize(w, h);
        g_renderer->Resize(w, h);
        // The expected canvas positions depend on the 2/3 scale, so a window of another size
        // cannot be used.
        if (w != 1280 || h != 720) GTEST_SKIP() << "window of " << w << "x" << h;
        ResetMenusForTest();
        for (MenuId id : {kBackgroundMenu, kGameSelectMenu})
            InstallMenu(id, std::make_unique<ClickProbe>(id));
        SetMenu(kGameSelectMenu, false);
        g_clicks.clear();
    }
    void TearDown() override {
        g_windowedOption = false;
        ResetMenusForTest();
    }
};

TEST_F(MouseTest, HeldButtonRepeatsAfterTheDelayAtTheRepeatRate) {
    // The pointer reaches the window once the display server has told SDL of the move.
    WarpCursorForTest(*g_mainWindow, 640, 360);
    int32_t cx = 0, cy = 0;
    for (int i = 0; i < 200 && !(GetCursorClientPosition(*g_mainWindow, cx, cy) && cx == 640);
         ++i) {
        WindowEvent ignored;
        while (PollWindowEvent(*g_mainWindow, ignored)) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(cx, 640) << "the pointer never reached the window";
    WindowEvent down;
    down.type = WindowEventType::ButtonDown;
    down.x = 320;
    down.y = 180;
    MainWndProc(down);
    ASSERT_EQ(g_clicks.size(), 1u);
    EXPECT_FLOAT_EQ(g_clicks[0].x, 480.0f);
    EXPECT_FLOAT_EQ(g_clicks[0].y, 810.0f);

    const float delay = GetKeyRepeatDelay(), period = GetKeyRepeatPeriod();
    const float dt = period / 2;
    std::vector<int> pressFrames;
    for (int frame = 1; frame * dt <= delay + 2 * period + dt / 2; ++frame) {
        const size_t before = g_clicks.size();
        UpdateMouse(0, 0, kNoButton, dt);
        if (g_clicks.size() > before) pressFrames.push_back(frame);
    }
    // The delay, then one press per period, at the cursor's position now.
    ASSERT_EQ(pressFrames.size(), 3u);
    EXPECT_NEAR(pressFrames[0] * dt, delay, dt);
    EXPECT_EQ(pressFrames[1] - pressFrames[0], 2);
    EXPECT_EQ(pressFrames[2] - pressFrames[1], 2);
    EXPECT_NEAR(g_clicks.back().x, 960.0f, 2.0f);
    EXPECT_NEAR(g_clicks.back().y, 540.0f, 2.0f);

    WindowEvent up = down;
    up.type = WindowEventType::ButtonUp;
    MainWndProc(up);
    const size_t released = g_clicks.size();
    for (int frame = 0; frame < 16; ++frame)
        UpdateMouse(0, 0, kNoButton, dt);
    EXPECT_EQ(g_clicks.size(), released);
}

TEST_F(MouseTest, CursorHidesThreeSecondsAfterItWasShownEvenWhileMoving) {
    const float dt = 0.125f;
    for (int i = 0; i < 40; ++i)
        UpdateMouse(0, 0, kNoButton, dt); // whatever came before: hidden now
    EXPECT_FALSE(CursorShownForTest());

    WindowEvent move;
    move.type = WindowEventType::MouseMove;
    move.x = 10;
    move.y = 10;
    MainWndProc(move);
    EXPECT_TRUE(CursorShownForTest());
    int hiddenAt = 0;
    for (int frame = 1; frame <= 30 && hiddenAt == 0; ++frame) {
        MainWndProc(move); // moves do not restart the timer while the cursor shows
        UpdateMouse(0, 0, kNoButton, dt);
        if (!CursorShownForTest()) hiddenAt = frame;
    }
    EXPECT_EQ(hiddenAt, 24); // 3.0 s
    MainWndProc(move);
    EXPECT_TRUE(CursorShownForTest());
}

} // namespace
