#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/joystick/joystick.h"
#include "platform/joystick/joystick_testing.h"

// Headless there are no controllers; reading one that is not there fails cleanly.
TEST(Joysticks, NoControllersHeadless) {
    setenv("SDL_JOYSTICK_DISABLE_UDEV", "1", 1);
    ASSERT_TRUE(JoystickSystemInit());
    const auto first = ListJoystickDevices();
    const auto second = ListJoystickDevices();
    EXPECT_EQ(first.size(), second.size()); // never listed twice
    JoystickRawState raw;
    EXPECT_FALSE(ReadJoystickRaw(-1, raw));
    EXPECT_EQ(raw.axisCount, 0u);
    XInputState x;
    EXPECT_FALSE(ReadXInputState(-1, x));
    UpdateJoysticks();
}

TEST(KeyboardServices, RepeatSettingsAndLayout) {
    int d = -1, s = -1;
    GetKeyboardRepeatSettings(d, s);
    EXPECT_EQ(d, 1);
    EXPECT_EQ(s, 31);
    SetKeyboardRepeatSettingsForTest(3, 0);
    GetKeyboardRepeatSettings(d, s);
    EXPECT_EQ(d, 3);
    EXPECT_EQ(s, 0);
    SetKeyboardRepeatSettingsForTest(-1, 0);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_TRUE(KeyboardLayoutInit());
    EXPECT_EQ(LayoutKeyForUsage(4), static_cast<uint32_t>('a')); // the A key, US layout
    EXPECT_EQ(LayoutKeyForUsage(0), 0u);
    EXPECT_EQ(LayoutKeyForUsage(100000), 0u);
}

// Virtual pads come and go like plugged ones: listed with SDL's mapping row, read through the
// raw or the Xbox layout, gone after they are unplugged.
TEST(Joysticks, VirtualPadsAreListedReadAndUnplugged) {
    setenv("SDL_JOYSTICK_DISABLE_UDEV", "1", 1);
    ASSERT_TRUE(JoystickSystemInit());
    EXPECT_GT(ControllerDatabaseRows().size(), 100u);
    const int32_t pad = AttachVirtualJoystickForTest(0x054c, 0x05c4, "Test Pad");
    const int32_t xbox = AttachVirtualJoystickForTest(0x045e, 0x028e, "Test Xbox Pad");
    ASSERT_GE(pad, 0);
    ASSERT_GE(xbox, 0);
    auto find = [](int32_t id) {
        for (const JoystickDeviceInfo& d : ListJoystickDevices()) {
            if (d.instanceId == id) return d;
        }
        return JoystickDeviceInfo();
    };
    const JoystickDeviceInfo p = find(pad);
    EXPECT_EQ(p.name, "Test Pad");
    EXPECT_FALSE(p.xboxStyle);
    EXPECT_EQ(p.guid[4], 0x4c); // vendor and product, little-endian after bus and checksum
    EXPECT_EQ(p.guid[8], 0xc4);
    EXPECT_NE(p.mappingRow.find(",Test Pad,a:b0,"), std::string::npos) << p.mappingRow;
    const JoystickDeviceInfo x = find(xbox);
    EXPECT_TRUE(x.xboxStyle);
    EXPECT_TRUE(x.mappingRow.empty()); // read with the fixed layout, not a row

    EXPECT_TRUE(SetVirtualJoystickButtonForTest(pad, kVirtualStart, true));
    EXPECT_TRUE(SetVirtualJoystickAxisForTest(pad, 1, -32768));
    EXPECT_TRUE(SetVirtualJoystickHatForTest(pad, 1 | 2));
    EXPECT_FALSE(SetVirtualJoystickButtonForTest(pad, kVirtualPadButtons, true));
    EXPECT_TRUE(SetVirtualJoystickButtonForTest(xbox, kVirtualA, true));
    EXPECT_TRUE(SetVirtualJoystickAxisForTest(xbox, 1, -32768)); // left stick fully up
    UpdateJoysticks();
    JoystickRawState raw;
    ASSERT_TRUE(ReadJoystickRaw(pad, raw));
    EXPECT_EQ(raw.buttonCount, kVirtualPadButtons);
    EXPECT_EQ(raw.axisCount, kVirtualPadAxes);
    EXPECT_EQ(raw.buttons[kVirtualStart], 1);
    EXPECT_EQ(raw.buttons[kVirtualA], 0);
    EXPECT_EQ(raw.axes[1], -32768);
    EXPECT_EQ(raw.hats[0], 1 | 2);
    XInputState xs;
    ASSERT_TRUE(ReadXInputState(xbox, xs));
    EXPECT_EQ(xs.buttons, kXInputA);
    EXPECT_EQ(xs.thumbLY, 32767); // XInput's y grows upward

    EXPECT_TRUE(DetachVirtualJoystickForTest(pad));
    EXPECT_FALSE(DetachVirtualJoystickForTest(pad));
    EXPECT_EQ(find(pad).instanceId, -1);
    EXPECT_FALSE(ReadJoystickRaw(pad, raw));
    EXPECT_TRUE(DetachVirtualJoystickForTest(xbox));
    EXPECT_EQ(find(xbox).instanceId, -1);
}

// A control pressed and let go between two reads (the events of both arrive meanwhile) reads as
// pressed once, on either layout; one pressed and held reads as held.
TEST(Joysticks, APressLetGoBetweenTwoReadsReadsAsPressedOnce) {
    setenv("SDL_JOYSTICK_DISABLE_UDEV", "1", 1);
    ASSERT_TRUE(JoystickSystemInit());
    const int32_t pad = AttachVirtualJoystickForTest(0x054c, 0x05c4, "Test Pad");
    const int32_t xbox = AttachVirtualJoystickForTest(0x045e, 0x028e, "Test Xbox Pad");
    ASSERT_GE(pad, 0);
    ASSERT_GE(xbox, 0);
    ListJoystickDevices(); // opens both
    // Pressed at one update of SDL's joysticks, let go at the next.
    auto tap = [](int32_t id, uint32_t button) {
        SetVirtualJoystickButtonForTest(id, button, true);
        UpdateJoysticks();
        SetVirtualJoystickButtonForTest(id, button, false);
        UpdateJoysticks();
    };
    auto tapHat = [](int32_t id, uint8_t direction) {
        SetVirtualJoystickHatForTest(id, direction);
        UpdateJoysticks();
        SetVirtualJoystickHatForTest(id, 0);
        UpdateJoysticks();
    };
    JoystickRawState raw;
    XInputState xs;
    ASSERT_TRUE(ReadJoystickRaw(pad, raw));
    ASSERT_TRUE(ReadXInputState(xbox, xs));

    tap(pad, kVirtualB);
    tapHat(pad, 4);
    tap(xbox, kVirtualA);
    tapHat(xbox, 8);
    ASSERT_TRUE(ReadJoystickRaw(pad, raw));
    EXPECT_EQ(raw.buttons[kVirtualB], 1);
    EXPECT_EQ(raw.buttons[kVirtualA], 0);
    EXPECT_EQ(raw.hats[0], 4);
    ASSERT_TRUE(ReadXInputState(xbox, xs));
    EXPECT_EQ(xs.buttons, kXInputA | kXInputDpadLeft);
    // The next read sees them let go.
    ASSERT_TRUE(ReadJoystickRaw(pad, raw));
    EXPECT_EQ(raw.buttons[kVirtualB], 0);
    EXPECT_EQ(raw.hats[0], 0);
    ASSERT_TRUE(ReadXInputState(xbox, xs));
    EXPECT_EQ(xs.buttons, 0);

    // Held, and a hat that moves on from one direction to another, read as they are now.
    SetVirtualJoystickButtonForTest(pad, kVirtualX, true);
    SetVirtualJoystickHatForTest(pad, 1);
    UpdateJoysticks();
    SetVirtualJoystickHatForTest(pad, 2);
    UpdateJoysticks();
    for (int read = 0; read < 2; ++read) {
        ASSERT_TRUE(ReadJoystickRaw(pad, raw));
        EXPECT_EQ(raw.buttons[kVirtualX], 1) << read;
        EXPECT_EQ(raw.hats[0], 2) << read;
    }
    EXPECT_TRUE(DetachVirtualJoystickForTest(pad));
    EXPECT_TRUE(DetachVirtualJoystickForTest(xbox));
    ListJoystickDevices(); // closes them
}
