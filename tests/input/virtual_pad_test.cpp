// Controllers plugged in while the program runs, as SDL's virtual pads: found by the scan that
// the arrival message starts, given a player, read every frame, and handing the player back when
// they are unplugged.

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "console/cpu/cpu.h"
#include "input/input.h"
#include "input/input_testing.h"
#include "platform/joystick/joystick.h"
#include "platform/joystick/joystick_testing.h"
#include "tests/input/input_fixture.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

const JoystickRecord* Record(int32_t instanceId) {
    for (const JoystickRecord& r : g_joysticks) {
        if (r.instanceId == instanceId) return &r;
    }
    return nullptr;
}

class VirtualPadTest : public testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_JOYSTICK_DISABLE_UDEV", "1", 1);
        ResetInputDevices();
        g_joysticks.clear();
        SetInputListener(&g_listener);
        SetKeyboardRepeatSettingsForTest(1, 31);
        g_settings.currentGame = 0;
        level_entered = 1;
        emulation_clear_joypads();
        RegisterKeyboards();
        m_keys100 = g_playerDevice[0];
        m_keys101 = g_playerDevice[1];
        JoystickInit();
        ASSERT_TRUE(g_joysticks.empty()) << "a real controller is plugged in";
        g_menuActions.clear();
        g_playerChanges = 0;
    }
    void TearDown() override {
        for (int32_t pad : m_pads)
            DetachVirtualJoystickForTest(pad);
        JoystickScan();
        SetInputListener(nullptr);
        SetKeyboardRepeatSettingsForTest(-1, 0);
        ResetInputDevices();
        level_entered = 0;
        emulation_clear_joypads();
    }
    int32_t Plug(uint16_t vendor, uint16_t product, const char* name) {
        const int32_t pad = AttachVirtualJoystickForTest(vendor, product, name);
        if (pad >= 0) m_pads.push_back(pad);
        JoystickScan(); // what the arrival message does
        return pad;
    }
    void Unplug(int32_t pad) {
        DetachVirtualJoystickForTest(pad);
        std::erase(m_pads, pad);
        JoystickScan();
    }
    // The menu actions of one frame.
    static std::vector<uint32_t> MenuFrame() {
        g_menuActions.clear();
        JoystickPoll(false, kFrame);
        return g_menuActions;
    }

    uint64_t m_keys100 = kNoDevice;
    uint64_t m_keys101 = kNoDevice;
    std::vector<int32_t> m_pads;
};

} // namespace

TEST_F(VirtualPadTest, APlugInTakesPlayerOneDrivesMenusAndGameAndUnpluggingHandsItBack) {
    // Not in the built-in table: SDL's own row for it is taken in.
    const int32_t pad = Plug(0x054c, 0x05c4, "Test Pad");
    ASSERT_GE(pad, 0);
    const JoystickRecord* r = Record(pad);
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r->mapping, kNoMapping);
    EXPECT_EQ(r->userIndex, -1);
    EXPECT_EQ(r->name, "Test Pad");
    const uint64_t id = r->deviceId;
    EXPECT_EQ(FindDeviceNumber(id), 200u);
    EXPECT_EQ(g_playerDevice[0], id);
    EXPECT_EQ(g_playerDevice[1], m_keys101);
    EXPECT_EQ(g_playerChanges, 1);

    struct Control {
        const char* what;
        uint32_t button; // kVirtualPadButtons: the hat or the stick below
        uint8_t hat;
        int16_t leftX;
        uint32_t action;
    };
    const Control controls[] = {
        {"a", kVirtualA, 0, 0, kActionConfirm},
        {"b", kVirtualB, 0, 0, kActionBack},
        {"x", kVirtualX, 0, 0, kActionSecondary},
        {"y", kVirtualY, 0, 0, kActionTertiary},
        {"d-pad up", kVirtualDpadUp, 0, 0, kActionUp},
        {"d-pad right", kVirtualDpadRight, 0, 0, kActionRight},
        {"hat down", kVirtualPadButtons, 4, 0, kActionDown},
        {"stick left", kVirtualPadButtons, 0, -32768, kActionLeft},
    };
    for (const Control& c : controls) {
        if (c.button < kVirtualPadButtons) SetVirtualJoystickButtonForTest(pad, c.button, true);
        SetVirtualJoystickHatForTest(pad, c.hat);
        SetVirtualJoystickAxisForTest(pad, 0, c.leftX);
        EXPECT_EQ(MenuFrame(), std::vector<uint32_t>{c.action}) << c.what;
        EXPECT_TRUE(MenuFrame().empty()) << c.what << ": held, no repeat before the delay";
        if (c.button < kVirtualPadButtons) SetVirtualJoystickButtonForTest(pad, c.button, false);
        SetVirtualJoystickHatForTest(pad, 0);
        SetVirtualJoystickAxisForTest(pad, 0, 0);
        EXPECT_TRUE(MenuFrame().empty()) << c.what;
    }

    // In game its b is the first game's B on pad 0, and it stays held until released (each
    // poll followed by an emulated frame, as in the frame loop).
    SetVirtualJoystickButtonForTest(pad, kVirtualB, true);
    JoystickPoll(true, kFrame);
    EXPECT_EQ(joypad_words[0], Bit(JOYPAD_B));
    emulation_run_frame();
    SetVirtualJoystickButtonForTest(pad, kVirtualLeftShoulder, true);
    JoystickPoll(true, kFrame);
    EXPECT_EQ(joypad_words[0], Bit(JOYPAD_B) | Bit(JOYPAD_L_FIRST_GAME));
    emulation_run_frame();
    SetVirtualJoystickButtonForTest(pad, kVirtualLeftShoulder, false);
    g_menuActions.clear();
    SetVirtualJoystickButtonForTest(pad, kVirtualStart, true);
    JoystickPoll(true, kFrame);
    EXPECT_EQ(joypad_words[0], Bit(JOYPAD_B));
    EXPECT_EQ(g_menuActions, std::vector<uint32_t>{kActionBack}); // Start pauses

    // Unplugged with b held: the next read fails (the frame loop then rescans) and the scan
    // hands player 1 back to the first key set, releasing what the pad held.
    DetachVirtualJoystickForTest(pad);
    std::erase(m_pads, pad);
    EXPECT_TRUE(JoystickPoll(true, kFrame));
    JoystickScan();
    EXPECT_EQ(Record(pad), nullptr);
    EXPECT_EQ(FindDeviceNumber(id), 0u);
    EXPECT_EQ(FindPadSlot(id), nullptr);
    EXPECT_EQ(g_playerDevice[0], m_keys100);
    EXPECT_EQ(g_playerDevice[1], m_keys101);
    EXPECT_EQ(g_playerChanges, 2);
    EXPECT_EQ(joypad_words[0], 0u);
    EXPECT_FALSE(JoystickPoll(true, kFrame));
}

TEST_F(VirtualPadTest, XboxStylePadsUseTheFixedLayoutAndASecondPadIsPlayerTwo) {
    const int32_t first = Plug(0x054c, 0x05c4, "Test Pad");
    const int32_t xbox = Plug(0x045e, 0x028e, "Test Xbox Pad");
    ASSERT_GE(first, 0);
    ASSERT_GE(xbox, 0);
    const JoystickRecord* r = Record(xbox);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->userIndex, 0);
    EXPECT_EQ(FindDeviceNumber(r->deviceId), 201u);
    EXPECT_EQ(g_playerDevice[1], r->deviceId);
    const uint64_t xboxId = r->deviceId;

    // Player 2's pad reaches the menus as the other-pad action.
    SetVirtualJoystickButtonForTest(xbox, kVirtualA, true);
    EXPECT_EQ(MenuFrame(), std::vector<uint32_t>{kActionOtherPad});
    SetVirtualJoystickButtonForTest(xbox, kVirtualA, false);
    MenuFrame();
    // In game it drives pad 1: its left stick pushed up is Up.
    SetVirtualJoystickAxisForTest(xbox, 1, -32768);
    JoystickPoll(true, kFrame);
    EXPECT_EQ(joypad_words[0], 0u);
    EXPECT_EQ(joypad_words[1], Bit(JOYPAD_UP));

    // Unplugging player 1's pad gives player 1 to the last other device, a key set.
    Unplug(first);
    EXPECT_EQ(g_playerDevice[0], m_keys101);
    EXPECT_EQ(g_playerDevice[1], xboxId);
    Unplug(xbox);
    EXPECT_EQ(g_playerDevice[0], m_keys101);
    EXPECT_EQ(g_playerDevice[1], m_keys100);
    EXPECT_EQ(joypad_words[1], 0u);
    EXPECT_TRUE(g_padSlots.empty());
}
