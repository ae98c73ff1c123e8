#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "console/cpu/cpu.h"
#include "input/input.h"
#include "input/input_testing.h"
#include "platform/joystick/joystick.h"
#include "platform/joystick/joystick_testing.h"
#include "tests/input/input_fixture.h"

namespace {

class InputTest : public testing::Test {
protected:
    void SetUp() override {
        ResetInputDevices();
        SetInputListener(&g_listener);
        g_menuActions.clear();
        g_playerChanges = 0;
        level_entered = 1;
        emulation_clear_joypads();
        SetKeyboardRepeatSettingsForTest(1, 31); // 0.5 s, then 1/30 s
        g_settings.currentGame = 0;
    }
    void TearDown() override {
        SetInputListener(nullptr);
        SetKeyboardRepeatSettingsForTest(-1, 0);
        ResetInputDevices();
        level_entered = 0;
        emulation_clear_joypads();
    }
    static uint64_t Keyboard(uint32_t number) {
        for (const InputDevice& d : g_inputDevices) {
            if (d.number == number) return d.deviceId;
        }
        return kNoDevice;
    }
};

} // namespace

TEST_F(InputTest, PadsTakePlayersFromKeySets) {
    RegisterKeyboards();
    const uint64_t k100 = Keyboard(100), k101 = Keyboard(101);
    EXPECT_EQ(g_playerDevice[0], k100);
    EXPECT_EQ(g_playerDevice[1], k101);
    // The first pad replaces key set 100 and the second replaces 101. The third finds both players
    // on pads and stays unassigned.
    const uint64_t pad1 = AddPad();
    const uint64_t pad2 = AddPad();
    const uint64_t pad3 = AddPad();
    EXPECT_EQ(FindDeviceNumber(pad1), 200u);
    EXPECT_EQ(FindDeviceNumber(pad2), 201u);
    EXPECT_EQ(FindDeviceNumber(pad3), 202u);
    EXPECT_EQ(g_playerDevice[0], pad1);
    EXPECT_EQ(g_playerDevice[1], pad2);
    EXPECT_EQ(AddPad(), 6u);
    EXPECT_EQ(AddPad(), kNoDevice); // a fifth pad gets nothing
    EXPECT_EQ(g_padSlots.size(), 4u);
    EXPECT_EQ(FindDeviceNumber(12345), 0u);
}

TEST_F(InputTest, LowestFreeNumberFrom200) {
    RegisterKeyboards();
    const uint64_t a = AddPad();
    const uint64_t b = AddPad();
    const uint64_t c = AddPad();
    // The device entry and the pad slot are given up by separate calls. That leaves 201 free
    // between 200 and 202, so the next pad gets it and not 203.
    RemoveInputDevice(b);
    ErasePadSlot(b);
    EXPECT_EQ(FindDeviceNumber(a), 200u);
    EXPECT_EQ(FindDeviceNumber(c), 202u);
    EXPECT_EQ(FindDeviceNumber(AddPad()), 201u);
}

TEST_F(InputTest, RemovedPlayerOneGoesToTheLastOtherDevice) {
    RegisterKeyboards();
    const uint64_t k101 = Keyboard(101);
    const uint64_t pad1 = AddPad(); // player 1 (200)
    const uint64_t pad2 = AddPad(); // player 2 (201)
    ASSERT_EQ(g_playerDevice[0], pad1);
    // The list is now 100, 101, 201. Seen from its end, 201 is passed over because player 2 holds
    // it, so 101 is chosen, although 100 was player 1's first device.
    RemoveInputDevice(pad1);
    EXPECT_EQ(g_playerDevice[0], k101); // the last listed other than player 2's
    EXPECT_EQ(g_playerDevice[1], pad2);
    RemoveInputDevice(pad2);
    EXPECT_EQ(g_playerDevice[1], Keyboard(100));
    // Removing an unlisted id changes nothing.
    RemoveInputDevice(999);
    EXPECT_EQ(g_playerDevice[0], k101);
}

TEST_F(InputTest, OnlyPlayerLeftMovesToPlayerOne) {
    const uint64_t pad1 = AddPad();
    const uint64_t pad2 = AddPad();
    // Without key sets the only other device is player 1's pad, which is not shared, so player 2
    // is left empty.
    RemoveInputDevice(pad2);
    EXPECT_EQ(g_playerDevice[1], kNoDevice);
    const uint64_t pad3 = AddPad();
    EXPECT_EQ(g_playerDevice[1], pad3);
    // pad3 is now the only device and belongs to player 2; it moves over, so that player 1 is not
    // the empty one.
    RemoveInputDevice(pad1);
    EXPECT_EQ(g_playerDevice[0], pad3);
    EXPECT_EQ(g_playerDevice[1], kNoDevice);
}

TEST_F(InputTest, PadChangesOfAPlayerAreReportedAndKeySetsNever) {
    RegisterKeyboards();
    g_playerChanges = 0;
    const uint64_t pad = AddPad(); // takes player 1 from key set 100
    EXPECT_EQ(g_playerChanges, 1);
    // A key set takes over here, yet the change counts, because it is a pad that leaves the
    // player.
    RemoveInputDevice(pad);
    EXPECT_EQ(g_playerChanges, 2);
    // A third pad that takes no player is not reported.
    AddPad();
    AddPad();
    EXPECT_EQ(g_playerChanges, 4);
    AddPad();
    EXPECT_EQ(g_playerChanges, 4);
}

TEST(StickDirection, SectorsAndThreshold) {
    struct Case {
        float x, y;
        uint8_t bits;
    };
    const double d = 3.14159265358979323846 / 180.0;
    // A fully deflected stick, with degrees counted counter-clockwise from the right. The sine is
    // negated because y grows downwards: 90 degrees gives y = -1, which is up.
    auto at = [d](double degrees) {
        return Case{static_cast<float>(std::cos(degrees * d)),
                    static_cast<float>(-std::sin(degrees * d)), 0};
    };
    // The pair 0.6, 0.6 has a length of about 0.85 and still gives nothing, so the threshold of
    // 0.75 does not apply to the length.
    const Case cases[] = {
        {0.8f, 0.0f, kDirRight},
        {0.0f, -0.8f, kDirUp},
        {0.0f, 0.8f, kDirDown},
        {-0.8f, 0.0f, kDirLeft},
        {0.6f, 0.6f, 0}, // below the threshold
        {0.76f, -0.76f, kDirUp | kDirRight},
        {0.76f, 0.76f, kDirDown | kDirRight},
        {-0.76f, -0.76f, kDirUp | kDirLeft},
        {-0.76f, 0.76f, kDirDown | kDirLeft},
        {0.75f, 0.0f, kDirRight}, // the threshold itself counts
    };
    for (const Case& c : cases)
        EXPECT_EQ(StickDirection(c.x, c.y, 0.75f), c.bits) << c.x << "," << c.y;
    // Either side of the sector borders.
    const struct {
        double degrees;
        uint8_t bits;
    } borders[] = {
        {37.4, kDirRight},
        {37.6, kDirUp | kDirRight},
        {72.4, kDirUp | kDirRight},
        {72.6, kDirUp},
        {142.4, kDirUp | kDirLeft},
        {142.6, kDirLeft},
        {217.4, kDirLeft},
        {217.6, kDirDown | kDirLeft},
        {287.6, kDirDown | kDirRight},
        {322.4, kDirDown | kDirRight},
        {322.6, kDirRight},
        {359.9, kDirRight},
    };
    // The sectors are unequal: right runs from about 322.5 through 0 to 37.5 degrees, 75 in all,
    // while the diagonal above it ends near 72.5 and spans 35. At 37.6 degrees y is only 0.61 in
    // size, so one axis over the threshold is enough for both bits.
    for (const auto& b : borders) {
        const Case c = at(b.degrees);
        EXPECT_EQ(StickDirection(c.x, c.y, 0.75f), b.bits) << b.degrees;
    }
}

TEST_F(InputTest, HeldDpadRepeatsAfterTheDelayAtTheRate) {
    RegisterKeyboards();
    const uint64_t pad = AddPad();
    PadState s;
    s.deviceId = pad;
    s.buttons[PadDown] = 1;
    const float dt = 1.0f / 60.0f;
    std::vector<int> fired;
    for (int frame = 0; frame < 60; ++frame) {
        // Emptied before each frame, so what the list holds afterwards was sent in this frame.
        g_menuActions.clear();
        ProcessPadInput(s, false, dt);
        for (uint32_t a : g_menuActions) {
            EXPECT_EQ(a, kActionDown);
            fired.push_back(frame);
        }
    }
    // At the press, after 0.5 s (30 frames), then every 1/30 s (2 frames).
    ASSERT_GE(fired.size(), 4u);
    EXPECT_EQ(fired[0], 0);
    EXPECT_EQ(fired[1], 30);
    EXPECT_EQ(fired[2], 32);
    EXPECT_EQ(fired[3], 34);
    // Released: the next press fires at once.
    s.buttons[PadDown] = 0;
    // Without this frame the button would still count as held, and the second press would wait for
    // the repeat.
    ProcessPadInput(s, false, dt);
    s.buttons[PadDown] = 1;
    g_menuActions.clear();
    ProcessPadInput(s, false, dt);
    ASSERT_EQ(g_menuActions.size(), 1u);
}

// A held control is fresh once, whatever the display's frame period, even when a frame lasts
// longer than the fastest repeat period.
TEST_F(InputTest, AHeldButtonIsFreshOnlyAtItsPress) {
    RegisterKeyboards();
    const uint64_t pad = AddPad();
    PadState s;
    s.deviceId = pad;
    s.buttons[PadB] = 1;
    for (const int rate : {60, 50, 30, 25, 24}) {
        const float dt = 1.0f / float(rate);
        g_menuActions.clear();
        g_menuRepeats.clear();
        for (int frame = 0; frame < 3 * rate; ++frame)
            ProcessPadInput(s, false, dt);
        EXPECT_EQ(1, std::count(g_menuRepeats.begin(), g_menuRepeats.end(), false)) << rate;
        EXPECT_GT(g_menuActions.size(), 10u) << rate; // it repeats
        EXPECT_EQ(g_menuActions.size(),
                  size_t(std::count(g_menuActions.begin(), g_menuActions.end(), kActionBack)))
            << rate;
        s.buttons[PadB] = 0;
        ProcessPadInput(s, false, dt);
        s.buttons[PadB] = 1;
    }
}

TEST_F(InputTest, OtherPadsSend25InMenus) {
    RegisterKeyboards();
    const uint64_t p1 = AddPad();
    const uint64_t p2 = AddPad();
    const uint64_t p3 = AddPad(); // unassigned
    for (uint64_t id : {p1, p2, p3}) {
        PadState s;
        s.deviceId = id;
        s.buttons[PadA] = 1;
        g_menuActions.clear();
        ProcessPadInput(s, false, 1.0f / 60.0f);
        ASSERT_EQ(g_menuActions.size(), 1u);
        EXPECT_EQ(g_menuActions[0], id == p1 ? kActionConfirm : kActionOtherPad);
    }
    // A state of a device without a pad slot is ignored.
    PadState stray;
    // A key set is a listed device, so it is the lack of a pad slot that makes the state ignored.
    stray.deviceId = Keyboard(100);
    stray.buttons[PadA] = 1;
    g_menuActions.clear();
    ProcessPadInput(stray, false, 1.0f / 60.0f);
    EXPECT_TRUE(g_menuActions.empty());
}

TEST_F(InputTest, MenuButtonsAndStickMapToActions) {
    const uint64_t pad = AddPad();
    struct Case {
        uint32_t button;
        float lx, ly;
        MenuAction action;
    };
    // kPadButtons marks the cases without a button, where the stick alone has to give the action.
    const Case cases[] = {
        {PadA, 0, 0, kActionConfirm},         {PadB, 0, 0, kActionBack},
        {PadX, 0, 0, kActionSecondary},       {PadY, 0, 0, kActionTertiary},
        {kPadButtons, 0.9f, 0, kActionRight}, {kPadButtons, 0, -0.9f, kActionUp},
        {PadLeft, 0, 0, kActionLeft},
    };
    for (const Case& c : cases) {
        PadState s;
        s.deviceId = pad;
        if (c.button < kPadButtons) s.buttons[c.button] = 1;
        s.axes[LeftX] = c.lx;
        s.axes[LeftY] = c.ly;
        PadState released;
        released.deviceId = pad;
        ProcessPadInput(released, false, 0.016f);
        g_menuActions.clear();
        ProcessPadInput(s, false, 0.016f);
        ASSERT_EQ(g_menuActions.size(), 1u) << c.action;
        EXPECT_EQ(g_menuActions[0], c.action);
    }
}

TEST_F(InputTest, GameButtonsSendChangesOnly) {
    const uint64_t pad = AddPad();
    PadState s;
    s.deviceId = pad;
    s.buttons[PadB] = 1;
    ProcessPadInput(s, true, 0.016f);
    EXPECT_EQ(joypad_words[0], Bit(JOYPAD_B)); // b is B in the first game
    emulation_run_frame();                     // the game has seen the press
    // Held: not sent again (a cleared word stays clear).
    joypad_words[0] = 0;
    ProcessPadInput(s, true, 0.016f);
    EXPECT_EQ(joypad_words[0], 0u);
    // Released: only B's release is sent.
    joypad_words[0] = 0xFFFF;
    s.buttons[PadB] = 0;
    ProcessPadInput(s, true, 0.016f);
    EXPECT_EQ(joypad_words[0], 0xFFFFu & ~Bit(JOYPAD_B));
    EXPECT_EQ(joypad_words[1], 0u);
}

TEST_F(InputTest, ButtonTablesPerGame) {
    struct Case {
        uint32_t game;
        uint32_t button;
        JoypadAction action;
    };
    const Case cases[] = {
        {0, PadA, JOYPAD_Y},
        {0, PadB, JOYPAD_B},
        {0, PadX, JOYPAD_X},
        {0, PadY, JOYPAD_A},
        {0, PadLeftShoulder, JOYPAD_L_FIRST_GAME},
        {1, PadA, JOYPAD_Y},
        {1, PadB, JOYPAD_A},
        {1, PadX, JOYPAD_SELECT},
        {1, PadY, JOYPAD_R},
        {1, PadLeftShoulder, JOYPAD_X},
        {1, PadRightShoulder, JOYPAD_B},
    };
    for (const Case& c : cases) {
        // Makes the new pad player 1's in each case. Otherwise pads would pile up: the second
        // would go to player 2 and the fifth would be refused.
        ResetInputDevices();
        // Bit presses its action in the current game, so this must be set before the expected
        // value is worked out.
        g_settings.currentGame = c.game;
        const uint64_t pad = AddPad();
        PadState idle;
        idle.deviceId = pad;
        ProcessPadInput(idle, true, 0.016f);
        joypad_words[0] = 0;
        PadState s = idle;
        s.buttons[c.button] = 1;
        // Set by hand, as a pad state has this entry on with either shoulder. The check for
        // equality shows that it adds no second bit.
        s.buttons[PadEitherShoulder] = s.buttons[PadLeftShoulder] | s.buttons[PadRightShoulder];
        ProcessPadInput(s, true, 0.016f);
        EXPECT_EQ(joypad_words[0], Bit(c.action)) << c.game << " " << c.button;
    }
}

TEST_F(InputTest, SecondGameFaceButtonsPressStartBeforeTheLevel) {
    g_settings.currentGame = 1;
    level_entered = 0;
    AddPad();
    const uint64_t p2 = AddPad();
    PadState idle;
    idle.deviceId = p2;
    ProcessPadInput(idle, true, 0.016f);
    PadState s = idle;
    s.buttons[PadA] = 1; // Y: a face button, pressed on player 2's pad
    ProcessPadInput(s, true, 0.016f);
    EXPECT_EQ(joypad_words[0], Bit(JOYPAD_START));
    EXPECT_EQ(joypad_words[1], 0u);
    // Once the level runs, the button is itself.
    level_entered = 1;
    joypad_words[0] = 0;
    // PadA is still held from the call before, yet Y is sent now: the press that became Start did
    // not count as already sent.
    ProcessPadInput(s, true, 0.016f);
    EXPECT_EQ(joypad_words[0], 0u);
    EXPECT_EQ(joypad_words[1], Bit(JOYPAD_Y));
}

TEST_F(InputTest, StartSendsBackEveryFrameInGame) {
    AddPad();
    AddPad();
    const uint64_t unassigned = AddPad();
    PadState s;
    s.deviceId = unassigned;
    s.buttons[PadStart] = 1;
    // Start is not handled as a change: three frames with it held give three Back actions, without
    // a repeat delay, even from a pad that has no player.
    for (int i = 0; i < 3; ++i)
        ProcessPadInput(s, true, 0.016f);
    EXPECT_EQ(g_menuActions, std::vector<uint32_t>(3, kActionBack));
    EXPECT_EQ(joypad_words[0] | joypad_words[1], 0u); // no player: no joypad
}
