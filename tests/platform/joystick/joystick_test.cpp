#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/joystick/joystick.h"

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
