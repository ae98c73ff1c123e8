#include <gtest/gtest.h>

#include <cstdlib>

#include "input/input.h"
#include "platform/joystick/joystick.h"
#include "platform/joystick/joystick_testing.h"
#include "store/store.h"

TEST(KeyRepeat, DelayAndPeriodFromTheDesktopSettings) {
    const struct {
        int delay;
        int speed;
        float seconds;
        float period;
    } cases[] = {
        {0, 0, 0.25f, 0.4f},
        {1, 31, 0.5f, 1.0f / 30.0f},
        {3, 15, 1.0f, 1.0f / (15 * 0.88709676f + 2.5f)},
        {9, 99, 1.0f, 1.0f / 30.0f}, // out-of-range settings are clamped
        {0, -1, 0.25f, 0.4f},
    };
    // Delay steps are 0.25 s and start at 0.25 s, so 3 gives 1.0 s. Speed 15 gives 15 * 0.88709676
    // + 2.5, about 15.8 repeats a second.
    for (const auto& c : cases) {
        SetKeyboardRepeatSettingsForTest(c.delay, c.speed);
        EXPECT_FLOAT_EQ(GetKeyRepeatDelay(), c.seconds) << c.delay;
        EXPECT_NEAR(GetKeyRepeatPeriod(), c.period, 1e-6f) << c.speed;
    }
    // A delay of -1 is not clamped to 0, which would give 0.25 s; the timing equals that of
    // settings 1 and 31.
    SetKeyboardRepeatSettingsForTest(-1, 0);
    EXPECT_FLOAT_EQ(GetKeyRepeatDelay(), 0.5f);
    EXPECT_NEAR(GetKeyRepeatPeriod(), 1.0f / 30.0f, 1e-6f);
}

TEST(KeyboardConfig, ResetWritesOneGamesDefaults) {
    ClearKeyboardConfig(g_settings.keyboard[0]);
    ClearKeyboardConfig(g_settings.keyboard[1]);
    ResetKeyboardConfig(1);
    for (uint32_t s = 0; s < kKeyboardSlots; ++s)
        EXPECT_EQ(g_settings.keyboard[0][s], 0xFFFFFFFFu); // untouched
    const uint32_t second[kKeyboardSlots] = {17, 72, 31,  76, 0,  80, 30, 75, 32, 77, 50, 82, 46,
                                             74, 57, 284, 49, 83, 0,  0,  0,  41, 48, 55, 47, 78};
    // Slots expected to be 0 were written too, as a skipped one would still hold 0xFFFFFFFF.
    for (uint32_t s = 0; s < kKeyboardSlots; ++s)
        EXPECT_EQ(g_settings.keyboard[1][s], second[s]) << s;
    ResetKeyboardConfig(0);
    const uint32_t first[kKeyboardSlots] = {17, 72, 31,  76, 0,  80, 30, 75, 32, 77, 46, 74, 48,
                                            55, 57, 284, 47, 78, 41, 0,  0,  41, 0,  82, 0,  0};
    for (uint32_t s = 0; s < kKeyboardSlots; ++s)
        EXPECT_EQ(g_settings.keyboard[0][s], first[s]) << s;
    ResetKeyboardConfig(2); // no such game: nothing written
    for (uint32_t s = 0; s < kKeyboardSlots; ++s)
        EXPECT_EQ(g_settings.keyboard[1][s], second[s]) << s;
}

// The dummy video driver's built-in US keymap makes the names deterministic.
TEST(KeyNames, UsLayoutNames) {
    // SDL picks its video driver when video starts, so this has to come before KeyboardLayoutInit.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_TRUE(KeyboardLayoutInit());
    BuildKeyNames();
    ASSERT_FALSE(g_keyNames.empty());
    for (size_t i = 0; i < g_keyNames.size(); ++i) {
        EXPECT_FALSE(g_keyNames[i].name.empty());
        if (i > 0) {
            // Strictly rising codes also mean that no code is listed twice.
            EXPECT_LT(g_keyNames[i - 1].scanCode, g_keyNames[i].scanCode);
        }
    }
    auto name = [](uint32_t scan) -> std::string {
        for (const KeyName& k : g_keyNames) {
            if (k.scanCode == scan) return k.name;
        }
        return "<none>";
    };
    // Codes from 256 up are 256 plus the code of a twin key: 284 is 256 + 28, which keeps "Ent"
    // apart from "Ret", and 328 is 256 + 72, the up arrow beside "8".
    const struct {
        uint32_t scan;
        const char* name;
    } cases[] = {
        {30, "a"},   {57, "\u00A0"}, {328, "\u2191"}, {331, "\u2190"}, {72, "8"},       {82, "0"},
        {55, "*"},   {74, "-"},      {83, "."},       {309, "/"},      {1, "Esc"},      {15, "Tab"},
        {28, "Ret"}, {284, "Ent"},   {59, "F1"},      {88, "F12"},     {2, "1"},        {41, "`"},
        {51, ","},   {14, "<none>"}, {29, "<none>"},  {0, "<none>"},   {511, "<none>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(name(c.scan), c.name) << c.scan;
}
