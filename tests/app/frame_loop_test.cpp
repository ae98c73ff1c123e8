#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "audio/audio.h"
#include "console/cpu/cpu.h"
#include "game/game.h"
#include "gfx/gfx.h"
#include "input/input.h"
#include "platform/audio/audio.h"
#include "platform/audio/audio_testing.h"
#include "platform/window/window.h"
#include "ui/ui.h"
#include "ui/ui_testing.h"

namespace {

// One entry per screen that a key event reaches, in call order, so an event that reaches two
// screens leaves two entries.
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
        // Recorded before the return, so the entry does not depend on whether another screen has
        // handled the key. The background probe claims every key; the others hand `handled` on
        // unchanged.
        g_actions.push_back({m_id, action, scanCode, pressed});
        return handled || m_id == kBackgroundMenu;
    }
    bool OnPointer(Vec2 p, bool click, bool down, bool handled) override {
        if (m_id != kBackgroundMenu) g_pointers.push_back({p.x, p.y, click, down});
        return handled;
    }
    // All probes share one counter, so a single pass may add more than one; the tests only tell
    // zero from non-zero.
    void Update(float) override { ++g_updates; }
    void Layout(uint32_t, WidgetLayout&) override {}
    Widget* GetWidget(uint32_t) override { return nullptr; }
    void SetFooterHints(bool) override {}
};

class FrameLoop : public ::testing::Test {
protected:
    void SetUp() override {
        ResetMenusForTest();
        for (MenuId id : {kBackgroundMenu, kGameSelectMenu, kGameMenu}) {
            InstallMenu(id, std::make_unique<ProbeMenu>(id));
        }
        SetMenu(kGameSelectMenu, false);
        g_settings = DefaultSettings();
        level_entered = 0;
        emulation_clear_joypads();
        m_saved = g_renderer;
        m_renderer.Resize(1280, 720);
        g_renderer = &m_renderer;
        g_actions.clear();
        g_pointers.clear();
        g_updates = 0;
    }
    void TearDown() override {
        g_renderer = m_saved;
        emulation_clear_joypads();
        level_entered = 0;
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
    // Letters and digits form one run of actions: A to Z give 37 to 62 (65 - 28 = 37) and 0 to 9
    // give 63 to 72 (48 + 15 = 63). Keypad digits share the top row's actions: 96 and 48 both give
    // 63.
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
    // Two accepted events times two screens make four entries: 0 and 1 for the press, 2 and 3 for
    // the release, with the current screen before the background.
    ASSERT_EQ(g_actions.size(), 4u);
    EXPECT_EQ(g_actions[0].screen, kGameSelectMenu);
    EXPECT_EQ(g_actions[0].action, kActionConfirm);
    EXPECT_TRUE(g_actions[0].pressed);
    EXPECT_EQ(g_actions[1].screen, kBackgroundMenu);
    EXPECT_EQ(g_actions[2].action, kActionNone);
    EXPECT_EQ(g_actions[2].scanCode, 0x11Cu);
    EXPECT_FALSE(g_actions[2].pressed);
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

    // The joypad words after each key (first game: up 0x0800, left 0x0200, B 0x8000).
    struct Case {
        uint32_t vk, scan;
        bool down;
        uint32_t pad0, pad1;
        uint32_t menuAction; // what reaches the screen, 0 for nothing
    };
    const Case cases[] = {
        {'W', 0x11, true, 0x0800, 0, 0},
        {'W', 0x11, false, 0, 0, 0},
        {104, 0x48, true, 0, 0x0800, 0},
        {38, 0x148, true, 0x0800, 0x0800, 0}, // arrows are player 1's whatever is bound
        {37, 0x14B, true, 0x0A00, 0x0800, 0},
        {'J', 0x24, true, 0x8A00, 0x0800, 0}, // first game: no Start rule
        {27, 0x01, true, 0x8A00, 0x0800, kActionBack},
        {'Q', 0x10, true, 0x8A00, 0x0800, kActionNone},
        {'X', 0, true, 0x8A00, 0x0800, kActionNone}, // a zero scan code never matches a free slot
        {40, 0x150, true, 0x8A00, 0x0800, kActionNone}, // player 1's down slot is free
    };
    for (const Case& c : cases) {
        g_actions.clear();
        Key(c.vk, c.scan, c.down);
        EXPECT_EQ(joypad_words[0], c.pad0) << c.vk;
        EXPECT_EQ(joypad_words[1], c.pad1) << c.vk;
        emulation_run_frame(); // keys come one frame apart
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

    // level_entered is still 0 from SetUp, which is what turns the face buttons into Start.
    Key('J', 0x24, true);
    EXPECT_EQ(joypad_words[0], 0x1000u); // Start instead of B
    Key('J', 0x24, false);               // the release lets go of B; the level entry, of Start
    EXPECT_EQ(joypad_words[0], 0x1000u);
    Key('K', 0x25, true); // player 2's A starts player 1 too
    EXPECT_EQ(joypad_words[1], 0u);
    Key('W', 0x11, true); // directions are not face buttons
    // Start is still held, so Up adds to it: 0x1000 | 0x0800 = 0x1800.
    EXPECT_EQ(joypad_words[0], 0x1800u);
    // No key release has cleared Start, so the word is emptied by hand before the same keys are
    // tried with a level entered.
    joypad_words[0] = 0;
    level_entered = 1;
    Key('J', 0x24, true);
    Key('K', 0x25, true);
    EXPECT_EQ(joypad_words[0], 0x8000u);
    EXPECT_EQ(joypad_words[1], 0x0080u);
}

TEST_F(FrameLoop, PassesDrawOnlyWithAClientAreaAndRestartFailedAudio) {
    // The output on the fake engine: every voice format fails until allowed.
    UseFakeAudioEngine(true);
    FakeAudio().failTagMask = ~0u;
    g_audioReady = true;
    // With a wait of 0 passes, a failed start is tried again on the next pass. The old value is
    // put back below; the checks in between are all EXPECT, so a failed one does not skip that.
    const uint32_t retry = g_audioRetryPasses;
    g_audioRetryPasses = 0;

    WindowEvent size;
    size.type = WindowEventType::SizeChanged;
    size.width = 0;
    size.height = 0;
    MainWndProc(size); // minimised
    EXPECT_EQ(m_renderer.windowWidth, 0u);
    // Without a client area the pass skips updating, drawing and starting the audio, but the loop
    // goes on.
    EXPECT_TRUE(RunFramePass());
    EXPECT_EQ(m_renderer.frames, 0u);
    EXPECT_EQ(g_updates, 0);
    EXPECT_EQ(FakeAudio().enginesCreated, 0u);

    size.width = 800;
    size.height = 600;
    MainWndProc(size); // restored: drawn inside the message
    EXPECT_EQ(m_renderer.windowWidth, 800u);
    EXPECT_EQ(m_renderer.frames, 1u);
    MainWndProc(size); // same size: nothing
    EXPECT_EQ(m_renderer.frames, 1u);

    EXPECT_TRUE(RunFramePass()); // start fails (both formats): tried again next pass
    EXPECT_TRUE(RunFramePass());
    // Two passes trying two formats each make 2 x 2 = 4 engines.
    EXPECT_EQ(FakeAudio().enginesCreated, 4u);
    EXPECT_FALSE(g_audioAvailable);
    EXPECT_EQ(m_renderer.frames, 3u);
    EXPECT_GT(g_updates, 0);
    FakeAudio().failTagMask = 0;
    RunFramePass();
    EXPECT_TRUE(g_audioAvailable);
    RunFramePass();
    // The first format worked at once, making the fifth engine; a pass with the output running
    // makes none.
    EXPECT_EQ(FakeAudio().enginesCreated, 5u);
    FakeAudio().deviceLost = true; // a lost device stops the output; the next pass restarts it
    RunFramePass();
    EXPECT_FALSE(g_audioAvailable);
    FakeAudio().deviceLost = false;
    RunFramePass();
    EXPECT_TRUE(g_audioAvailable);
    EXPECT_EQ(FakeAudio().enginesCreated, 6u);
    // The output still runs on the fake engine, so it is shut down before the fake is switched
    // off.
    AudioShutdown();
    g_audioRetryPasses = retry;
    UseFakeAudioEngine(false);

    WindowEvent close;
    close.type = WindowEventType::Close;
    MainWndProc(close);
    // A close request ends one pass only and is then used up, so the next pass returns true again.
    EXPECT_FALSE(RunFramePass());
    EXPECT_TRUE(RunFramePass());

    SetMenu(kNoMenu, false); // the quit screen's end
    EXPECT_FALSE(RunFramePass());
}

} // namespace
