#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "gfx/gfx.h"
#include "platform/window/window.h"
#include "ui/ui.h"

namespace {

struct ActionRecord {
    MenuId screen;
    uint32_t action;
    uint32_t scanCode;
    bool pressed;
};
struct PointerRecord {
    float x, y;
    bool click, down;
};
std::vector<ActionRecord> g_actions;
std::vector<PointerRecord> g_pointers;
int g_updates = 0;

class ProbeMenu final : public Menu {
public:
    explicit ProbeMenu(MenuId id) : Menu(id) {}
    bool OnAction(MenuAction action, uint32_t scanCode, bool pressed, bool handled) override {
        g_actions.push_back({m_id, action, scanCode, pressed});
        return handled || m_id == kBackgroundMenu;
    }
    bool OnPointer(Vec2 p, bool click, bool down, bool handled) override {
        if (m_id != kBackgroundMenu) g_pointers.push_back({p.x, p.y, click, down});
        return handled;
    }
    void Update(float) override { ++g_updates; }
    void Layout(uint32_t, WidgetLayout&) override {}
    Widget* GetWidget(uint32_t) override { return nullptr; }
    void SetFooterHints(bool) override {}
};

struct Press {
    uint32_t pad, action;
    bool pressed;
    bool operator==(const Press&) const = default;
};
std::vector<Press> g_presses;
bool g_levelEntered = false;

void RecordPress(uint32_t pad, uint32_t action, bool pressed) {
    g_presses.push_back({pad, action, pressed});
}
bool LevelEntered() {
    return g_levelEntered;
}

class FrameLoop : public ::testing::Test {
protected:
    void SetUp() override {
        ResetMenusForTest();
        for (MenuId id : {kBackgroundMenu, kGameSelectMenu, kGameMenu}) {
            InstallMenuForTest(id, std::make_unique<ProbeMenu>(id));
        }
        SetMenu(kGameSelectMenu, false);
        g_settings = DefaultSettings();
        g_frameLoopHooks = FrameLoopHooks{};
        g_frameLoopHooks.setJoypadButton = RecordPress;
        g_frameLoopHooks.levelEntered = LevelEntered;
        g_levelEntered = false;
        m_saved = g_renderer;
        m_renderer.Resize(1280, 720);
        g_renderer = &m_renderer;
        g_actions.clear();
        g_pointers.clear();
        g_presses.clear();
        g_updates = 0;
    }
    void TearDown() override {
        g_renderer = m_saved;
        g_frameLoopHooks = FrameLoopHooks{};
        g_cursorHooks = CursorHooks{};
        ResetMenusForTest();
    }
    static void Key(uint32_t vk, uint32_t scan, bool down) {
        WindowEvent e;
        e.type = down ? WindowEventType::KeyDown : WindowEventType::KeyUp;
        e.virtualKey = vk;
        e.scanCode = scan;
        MainWndProc(e);
    }
    NullRenderer m_renderer;
    Renderer* m_saved = nullptr;
};

TEST_F(FrameLoop, MenuKeyTable) {
    struct Case {
        uint32_t vk, scan, action;
    };
    const Case cases[] = {
        {13, 0x1C, kActionConfirm},
        {13, 0x11C, kActionNone}, // keypad Enter does not confirm
        {14, 0, kActionNone},
        {8, 0x0E, kActionBackspace},
        {27, 0x01, kActionBack},
        {37, 0x14B, kActionLeft},
        {38, 0x148, kActionUp},
        {39, 0x14D, kActionRight},
        {40, 0x150, kActionDown},
        {48, 0x0B, 63},
        {57, 0x0A, 72},
        {65, 0x1E, 37},
        {90, 0x2C, 62},
        {96, 0x52, 63},
        {101, 0x4C, 68},
        {105, 0x49, 72},
        {32, 0x39, kActionNone},
        {112, 0x3B, kActionNone},
        {106, 0x37, kActionNone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MenuActionForKey(c.vk, c.scan), c.action) << c.vk;

    Key(13, 0x1C, true);
    Key(13, 0x11C, false);
    Key(0, 0x1C, true); // no virtual key: ignored
    ASSERT_EQ(g_actions.size(), 4u);
    EXPECT_EQ(g_actions[0].screen, kGameSelectMenu);
    EXPECT_EQ(g_actions[0].action, kActionConfirm);
    EXPECT_TRUE(g_actions[0].pressed);
    EXPECT_EQ(g_actions[1].screen, kBackgroundMenu);
    EXPECT_EQ(g_actions[2].action, kActionNone);
    EXPECT_EQ(g_actions[2].scanCode, 0x11Cu);
    EXPECT_FALSE(g_actions[2].pressed);
}

TEST(KeySlots, PairsMapToKeyActions) {
    const uint32_t expected[kKeyboardSlots] = {1,  13, 2,  14, 2,  14, 3,  15, 4,  16, 5,  17, 6,
                                               18, 7,  19, 8,  20, 9,  21, 10, 22, 11, 23, 12, 24};
    for (uint32_t s = 0; s < kKeyboardSlots; ++s)
        EXPECT_EQ(KeyActionForSlot(s), expected[s]);
}

TEST_F(FrameLoop, InGameKeysReachThePads) {
    for (uint32_t g = 0; g < 2; ++g) {
        uint32_t* r = g_settings.keyboard[g];
        std::memset(r, 0, sizeof(g_settings.keyboard[g])); // free slots hold 0
        r[0] = 0x11;                                       // W: player 1 up
        r[1] = 0x48;                                       // keypad 8: player 2 up
        r[6] = 0x1E;                                       // A: player 1 left
        r[10] = 0x24;                                      // J: player 1 B
        r[11] = 0xFFFFFFFFu;
    }
    SetMenu(kGameMenu, false);
    ASSERT_TRUE(IsInGame());
    g_actions.clear();

    struct Case {
        uint32_t vk, scan;
        bool down;
        std::vector<Press> presses;
        uint32_t menuAction; // what reaches the screen, 0 for nothing
    };
    const Case cases[] = {
        {'W', 0x11, true, {{0, 0, true}}, 0},
        {'W', 0x11, false, {{0, 0, false}}, 0},
        {104, 0x48, true, {{1, 0, true}}, 0},
        {38, 0x148, true, {{0, 0, true}}, 0}, // arrows are player 1's whatever is bound
        {37, 0x14B, true, {{0, 2, true}}, 0},
        {'J', 0x24, true, {{0, 4, true}}, 0}, // first game: no Start rule
        {27, 0x01, true, {}, kActionBack},
        {'Q', 0x10, true, {}, kActionNone},
        {'X', 0, true, {}, kActionNone},    // a zero scan code never matches a free slot
        {40, 0x150, true, {}, kActionNone}, // player 1's down slot is free
    };
    for (const Case& c : cases) {
        g_presses.clear();
        g_actions.clear();
        Key(c.vk, c.scan, c.down);
        EXPECT_EQ(g_presses, c.presses) << c.vk;
        if (c.menuAction) {
            ASSERT_EQ(g_actions.size(), 2u) << c.vk;
            EXPECT_EQ(g_actions[0].screen, kGameMenu);
            EXPECT_EQ(g_actions[0].action, c.menuAction);
            EXPECT_EQ(g_actions[0].scanCode, c.scan);
        } else {
            EXPECT_TRUE(g_actions.empty()) << c.vk;
        }
    }
}

TEST_F(FrameLoop, SecondGameFaceButtonsStartTheLevel) {
    g_settings.currentGame = 1;
    uint32_t* r = g_settings.keyboard[1];
    std::memset(r, 0, sizeof(g_settings.keyboard[1]));
    r[10] = 0x24; // J: player 1 B
    r[13] = 0x25; // K: player 2 A
    r[0] = 0x11;
    SetMenu(kGameMenu, false);

    Key('J', 0x24, true);
    Key('J', 0x24, false); // the release lets go of B, the level-entry hook releases Start
    Key('K', 0x25, true);
    Key('W', 0x11, true); // directions are not face buttons
    EXPECT_EQ(g_presses,
              (std::vector<Press>{{0, 12, true}, {0, 4, false}, {0, 12, true}, {0, 0, true}}));
    g_presses.clear();
    g_levelEntered = true;
    Key('J', 0x24, true);
    Key('K', 0x25, true);
    EXPECT_EQ(g_presses, (std::vector<Press>{{0, 4, true}, {1, 5, true}}));
}

bool g_cursorVisible = true;
int g_cursorChanges = 0;
void FakeSetVisible(bool visible) {
    g_cursorVisible = visible;
    ++g_cursorChanges;
}
bool FakePosition(int32_t* x, int32_t* y) {
    *x = 640;
    *y = 360;
    return true;
}
float Delay() {
    return 0.5f;
}
float Period() {
    return 0.25f;
}

TEST_F(FrameLoop, HeldButtonRepeatsAfterTheDelayAtTheRepeatRate) {
    g_cursorHooks.setVisible = FakeSetVisible;
    g_cursorHooks.position = FakePosition;
    g_frameLoopHooks.keyRepeatDelay = Delay;
    g_frameLoopHooks.keyRepeatPeriod = Period;
    const float dt = 0.125f;

    WindowEvent down;
    down.type = WindowEventType::ButtonDown;
    down.x = 320;
    down.y = 180;
    MainWndProc(down);
    ASSERT_EQ(g_pointers.size(), 1u);
    EXPECT_FLOAT_EQ(g_pointers[0].x, 480.0f); // a 1280x720 window shows the canvas at 2/3
    EXPECT_FLOAT_EQ(g_pointers[0].y, 810.0f);
    EXPECT_TRUE(g_pointers[0].click && g_pointers[0].down);

    std::vector<int> pressFrames;
    for (int frame = 1; frame <= 8; ++frame) {
        size_t before = g_pointers.size();
        UpdateMouse(0, 0, ~0u, dt);
        if (g_pointers.size() > before) pressFrames.push_back(frame);
    }
    EXPECT_EQ(pressFrames, (std::vector<int>{4, 6, 8})); // 0.5 s, then every 0.25 s
    EXPECT_FLOAT_EQ(g_pointers.back().x, 960.0f);        // at the cursor's position now
    EXPECT_FLOAT_EQ(g_pointers.back().y, 540.0f);

    WindowEvent up = down;
    up.type = WindowEventType::ButtonUp;
    MainWndProc(up);
    size_t released = g_pointers.size();
    for (int frame = 0; frame < 16; ++frame)
        UpdateMouse(0, 0, ~0u, dt);
    EXPECT_EQ(g_pointers.size(), released);
}

TEST_F(FrameLoop, CursorHidesThreeSecondsAfterItWasShownEvenWhileMoving) {
    g_cursorHooks.setVisible = FakeSetVisible;
    g_cursorHooks.position = FakePosition;
    const float dt = 0.125f;
    for (int i = 0; i < 40; ++i)
        UpdateMouse(0, 0, ~0u, dt); // whatever came before: hidden now
    EXPECT_FALSE(g_cursorVisible);

    WindowEvent move;
    move.type = WindowEventType::MouseMove;
    move.x = 10;
    move.y = 10;
    MainWndProc(move);
    EXPECT_TRUE(g_cursorVisible);
    int hiddenAt = 0;
    for (int frame = 1; frame <= 30 && hiddenAt == 0; ++frame) {
        MainWndProc(move); // moves do not restart the timer while the cursor shows
        UpdateMouse(0, 0, ~0u, dt);
        if (!g_cursorVisible) hiddenAt = frame;
    }
    EXPECT_EQ(hiddenAt, 24); // 3.0 s
    MainWndProc(move);
    EXPECT_TRUE(g_cursorVisible);
}

int g_audioStarts = 0, g_audioStops = 0;
bool g_audioRunning = false, g_audioFailed = false, g_audioStartWorks = false;

TEST_F(FrameLoop, PassesDrawOnlyWithAClientAreaAndRestartFailedAudio) {
    g_frameLoopHooks.audioMixerReady = [] { return true; };
    g_frameLoopHooks.audioOutputRunning = [] { return g_audioRunning; };
    g_frameLoopHooks.audioStartOutput = [] {
        ++g_audioStarts;
        g_audioRunning = g_audioStartWorks;
        return g_audioStartWorks;
    };
    g_frameLoopHooks.audioOutputFailed = [] { return g_audioFailed; };
    g_frameLoopHooks.audioStopOutput = [] {
        ++g_audioStops;
        g_audioRunning = false;
        g_audioFailed = false;
    };

    WindowEvent size;
    size.type = WindowEventType::SizeChanged;
    size.width = 0;
    size.height = 0;
    MainWndProc(size); // minimised
    EXPECT_EQ(m_renderer.windowWidth, 0u);
    EXPECT_TRUE(RunFramePass());
    EXPECT_EQ(m_renderer.frames, 0u);
    EXPECT_EQ(g_updates, 0);
    EXPECT_EQ(g_audioStarts, 0);

    size.width = 800;
    size.height = 600;
    MainWndProc(size); // restored: drawn inside the message
    EXPECT_EQ(m_renderer.windowWidth, 800u);
    EXPECT_EQ(m_renderer.frames, 1u);
    MainWndProc(size); // same size: nothing
    EXPECT_EQ(m_renderer.frames, 1u);

    EXPECT_TRUE(RunFramePass()); // start fails: tried again next pass
    EXPECT_TRUE(RunFramePass());
    EXPECT_EQ(g_audioStarts, 2);
    EXPECT_EQ(m_renderer.frames, 3u);
    EXPECT_GT(g_updates, 0);
    g_audioStartWorks = true;
    RunFramePass();
    RunFramePass();
    EXPECT_EQ(g_audioStarts, 3);
    g_audioFailed = true; // a failed submission stops the output; the next pass restarts it
    RunFramePass();
    EXPECT_EQ(g_audioStops, 1);
    RunFramePass();
    EXPECT_EQ(g_audioStarts, 4);

    WindowEvent close;
    close.type = WindowEventType::Close;
    MainWndProc(close);
    EXPECT_FALSE(RunFramePass());
    EXPECT_TRUE(RunFramePass());

    SetMenu(kNoMenu, false); // the quit screen's end
    EXPECT_FALSE(RunFramePass());
}

} // namespace
