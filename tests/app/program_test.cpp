// The real program from a fresh user folder: it starts, draws, ends when its window is closed and
// saves its settings.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "app/app.h"
#include "console/cpu/cpu.h"
#include "game/game.h"
#include "input/input.h"
#include "platform/joystick/joystick.h"
#include "platform/joystick/joystick_testing.h"
#include "platform/window/window.h"
#include "platform/window/window_testing.h"
#include "store/store.h"
#include "tests/app/driver/driver.h"
#include "tests/support/support.h"
#include "ui/ui.h"

namespace fs = std::filesystem;

namespace {

TEST(Program, StartsDrawsAndSavesItsSettingsWhenClosed) {
    if (getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    ProgramEnvironment env("program");
    ProgramDriver program;
    ASSERT_TRUE(program.Start({"harrowmoor", "-windowed"}));
    ASSERT_TRUE(program.Frames(10));
    const Picture shot = program.Shot();
    EXPECT_EQ(shot.width, 1280u);
    EXPECT_EQ(shot.height, 720u);
    PushCloseForTest();
    EXPECT_FALSE(program.Frames(10));
    EXPECT_TRUE(program.Ended());
    program.Stop();
    EXPECT_EQ(fs::file_size(env.SettingsFile()), 448u);
}

TEST(Program, AltEnterSwitchesFullScreenAndTheNextStartKeepsIt) {
    if (getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    ProgramEnvironment env("alt_enter");
    {
        ProgramDriver program;
        ASSERT_TRUE(program.Start({"harrowmoor", "-windowed"}));
        ASSERT_TRUE(program.Frames(5));
        ASSERT_FALSE(g_mainWindow->IsFullScreen());
        program.AltTap(kKeyEnter);
        ASSERT_TRUE(program.Frames(3));
        EXPECT_TRUE(g_mainWindow->IsFullScreen());
        EXPECT_EQ(g_settings.fullScreen, 1u);
        EXPECT_EQ(CurrentMenuId(), kSplashMenu); // the splash takes Enter as a press: none came
        program.Stop();
    }
    g_windowedOption = false; // the next start has no options
    {
        ProgramDriver program;
        ASSERT_TRUE(program.Start({"harrowmoor"}));
        ASSERT_TRUE(program.Frames(3));
        EXPECT_TRUE(g_mainWindow->IsFullScreen());
        program.AltTap(kKeyEnter);
        ASSERT_TRUE(program.Frames(3));
        EXPECT_FALSE(g_mainWindow->IsFullScreen());
        EXPECT_EQ(g_settings.fullScreen, 0u);
        program.Stop();
    }
    {
        ProgramDriver program;
        ASSERT_TRUE(program.Start({"harrowmoor"}));
        ASSERT_TRUE(program.Frames(3));
        EXPECT_FALSE(g_mainWindow->IsFullScreen());
        program.Stop();
    }
}

TEST(Program, APadPluggedInWhileRunningDrivesTheMenusAndTheGame) {
    if (getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    ProgramEnvironment env("pad");
    ProgramDriver program;
    ASSERT_TRUE(program.Start({"harrowmoor", "-windowed"}));
    ASSERT_TRUE(program.Frames(5));
    ASSERT_EQ(CurrentMenuId(), kSplashMenu);
    const uint64_t keys100 = g_playerDevice[0];

    const int32_t pad = AttachVirtualJoystickForTest(0x054c, 0x05c4, "Test Pad");
    ASSERT_GE(pad, 0);
    ASSERT_TRUE(program.Frames(2));
    const uint64_t padId = g_playerDevice[0];
    EXPECT_EQ(FindDeviceNumber(padId), 200u) << "registered as player 1";

    // Its a is a press on the splash screen, which goes on to game select once the title
    // waits for one (presses during the logos are ignored).
    auto tapA = [&] {
        SetVirtualJoystickButtonForTest(pad, kVirtualA, true);
        program.Frames(1);
        SetVirtualJoystickButtonForTest(pad, kVirtualA, false);
        return program.Frames(1) && CurrentMenuId() == kGameSelectMenu;
    };
    EXPECT_TRUE(program.Until(tapA, 600));
    EXPECT_TRUE(program.Until([] { return Settled(kGameSelectMenu); }));

    // In game its b is the first game's B on the emulated pad 0.
    g_settings.currentGame = 0;
    joypad_words[0] = 0;
    set_joypad_button(0, JOYPAD_B, true);
    const uint32_t b = joypad_words[0];
    joypad_words[0] = 0;
    SetMenu(kGameMenu, false);
    ASSERT_TRUE(program.Until([] { return IsInGame(); }));
    SetVirtualJoystickButtonForTest(pad, kVirtualB, true);
    ASSERT_TRUE(program.Frames(1));
    EXPECT_EQ(joypad_words[0], b);

    // Unplugged during the game: the game pauses, player 1 goes back to the keyboard and the
    // button it held is let go.
    DetachVirtualJoystickForTest(pad);
    EXPECT_TRUE(program.Until([] { return CurrentMenuId() == kPauseMenu; }, 10));
    EXPECT_EQ(g_playerDevice[0], keys100);
    EXPECT_EQ(FindDeviceNumber(padId), 0u);
    EXPECT_EQ(joypad_words[0], 0u);
    program.Stop();
}

// Holds Escape for a number of frames as the desktop repeats it: a key-down, then an auto-repeated
// one every other frame (30 a second) after half a second. The screens made current meanwhile:
// each transition, a reversed one included, makes another screen current.
std::vector<MenuId> HoldEscape(ProgramDriver& program, int frames) {
    std::vector<MenuId> screens;
    PushKeyEventForTest(kKeyEscape, true);
    for (int frame = 1; frame <= frames; ++frame) {
        if (frame >= 30 && frame % 2 == 0) PushKeyEventForTest(kKeyEscape, true, true);
        if (!program.Frames(1)) break;
        if (screens.empty() || screens.back() != CurrentMenuId())
            screens.push_back(CurrentMenuId());
    }
    PushKeyEventForTest(kKeyEscape, false);
    program.Frames(1);
    return screens;
}

TEST(Program, HeldEscapePausesOnceAndAHeldResumeResumesOnce) {
    if (getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    ProgramEnvironment env("held_escape");
    ProgramDriver program;
    ASSERT_TRUE(program.Start({"harrowmoor", "-windowed"}));
    ASSERT_TRUE(program.Frames(3));
    SetMenu(kGameMenu, false);
    ASSERT_TRUE(program.Until([] { return IsInGame(); }));

    // Three seconds held: paused by the first key-down, and no transition after that one.
    EXPECT_EQ(HoldEscape(program, 180), std::vector<MenuId>{kPauseMenu});
    EXPECT_TRUE(Settled(kPauseMenu));

    // A fresh press resumes, and holding it on does not pause again.
    EXPECT_EQ(HoldEscape(program, 120), std::vector<MenuId>{kGameMenu});
    EXPECT_TRUE(IsInGame());

    // The other screens still take the repeat of Back: on settings it goes back to the pause
    // screen.
    SetMenu(kPauseMenu, false);
    SetMenu(kSettingsMenu, false);
    PushKeyEventForTest(kKeyEscape, true, true);
    ASSERT_TRUE(program.Frames(1));
    EXPECT_EQ(CurrentMenuId(), kPauseMenu);

    // A pad's b held on settings goes back to the pause screen, and its repeats do not resume.
    const int32_t pad = AttachVirtualJoystickForTest(0x054c, 0x05c4, "Test Pad");
    ASSERT_GE(pad, 0);
    SetMenu(kSettingsMenu, false);
    ASSERT_TRUE(program.Frames(2));
    std::vector<MenuId> screens;
    SetVirtualJoystickButtonForTest(pad, kVirtualB, true);
    for (int frame = 0; frame < 120 && program.Frames(1); ++frame) {
        if (screens.empty() || screens.back() != CurrentMenuId())
            screens.push_back(CurrentMenuId());
    }
    EXPECT_EQ(screens, std::vector<MenuId>{kPauseMenu});
    SetVirtualJoystickButtonForTest(pad, kVirtualB, false);
    DetachVirtualJoystickForTest(pad);
    ASSERT_TRUE(program.Frames(2));
    program.Stop();
}

// A press let go before the next frame, on the keyboard (both key messages in one frame's
// events) and on a pad (pressed at one update of the pads, let go at the next, both between two
// polls): one press in the menus, and in game one emulated frame with the button held.
TEST(Program, ATapWithinOneFrameIsOneMenuPressAndOneEmulatedFrame) {
    if (getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    ProgramEnvironment env("taps");
    ProgramDriver program;
    ASSERT_TRUE(program.Start({"harrowmoor", "-windowed"}));
    ASSERT_TRUE(program.Frames(3));
    g_settings.currentGame = 0;
    struct Device {
        const char* name;
        uint16_t vendor, product; // 0: the keyboard
        // Presses or lets go of the menus' Down and of the first game's B.
        void (*menuDown)(int32_t pad, bool down);
        void (*gameB)(int32_t pad, bool down);
    };
    const Device devices[] = {
        {"keyboard", 0, 0, [](int32_t, bool d) { PushKeyEventForTest(kKeyDown, d); },
         [](int32_t, bool d) { PushKeyEventForTest(kKeyA + 2, d); }}, // C
        {"Test Pad", 0x054c, 0x05c4,
         [](int32_t p, bool d) { SetVirtualJoystickButtonForTest(p, kVirtualDpadDown, d); },
         [](int32_t p, bool d) { SetVirtualJoystickButtonForTest(p, kVirtualB, d); }},
        {"Test Xbox Pad", 0x045e, 0x028e,
         [](int32_t p, bool d) { SetVirtualJoystickHatForTest(p, d ? 4 : 0); },
         [](int32_t p, bool d) { SetVirtualJoystickButtonForTest(p, kVirtualB, d); }},
    };
    for (const Device& device : devices) {
        int32_t pad = -1;
        if (device.vendor != 0) {
            pad = AttachVirtualJoystickForTest(device.vendor, device.product, device.name);
            ASSERT_GE(pad, 0) << device.name;
            ASSERT_TRUE(program.Frames(2)); // its arrival: player 1
        }
        auto tap = [&](void (*control)(int32_t, bool)) {
            control(pad, true);
            if (pad >= 0) UpdateJoysticks(); // the pads' update of an event pump
            control(pad, false);
        };

        // Game select: one Down moves the focus as one pressed Down does.
        SetMenu(kGameSelectMenu, false);
        ASSERT_TRUE(program.Frames(2));
        Menu* select = GetMenu(kGameSelectMenu);
        const uint32_t first = select->GetFocus();
        SendMenuAction(kActionDown, true, 0);
        const uint32_t once = select->GetFocus();
        ASSERT_NE(once, first);
        select->SetFocus(first);
        tap(device.menuDown);
        ASSERT_TRUE(program.Frames(3));
        EXPECT_EQ(select->GetFocus(), once) << device.name;

        // In game: the console reads B in exactly one of the next frames.
        prepare_new_game();
        SetMenu(kGameOptionsMenu, false);
        SetMenu(kGameMenu, false);
        ASSERT_TRUE(program.Until([] { return IsInGame(); }));
        ASSERT_TRUE(program.Frames(2));
        tap(device.gameB);
        int framesWithB = 0;
        for (int frame = 0; frame < 6; ++frame) {
            ASSERT_TRUE(program.Frames(1));
            if (joypad_ports[0].latched_buttons & 0x8000) ++framesWithB;
        }
        EXPECT_EQ(framesWithB, 1) << device.name;
        EXPECT_EQ(joypad_words[0] & 0x8000, 0u) << device.name;

        emulation_destroy();
        if (pad >= 0) {
            DetachVirtualJoystickForTest(pad);
            ASSERT_TRUE(program.Frames(2));
        }
    }
    program.Stop();
}

} // namespace
