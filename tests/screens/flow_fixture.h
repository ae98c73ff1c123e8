#pragma once
// The screens of a game start over the demo archive, with the game layer and the devices in
// their start-up state: script in, state out.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/cpu/cpu.h"
#include "game/game.h"
#include "input/input_testing.h"
#include "screens/screens.h"
#include "tests/screens/screens_fixture.h"

class FlowTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        level_start_params = LevelStartParams{};
        resume_allowed = 1;
        level_entered = 0;
        epic_fail_candidate = 1;
        emulation_destroy();
        g_resumeBlobs[0].clear();
        g_resumeBlobs[1].clear();
        ResetInputDevices();
        RegisterKeyboards();
        ResetKeyboardConfig(0);
        ResetKeyboardConfig(1);
        // The effects, so that the screens' sounds show in the voice list.
        (void)AudioInit();
    }

    void TearDown() override {
        emulation_destroy();
        g_resumeBlobs[0].clear();
        g_resumeBlobs[1].clear();
        ResetInputDevices();
        ScreensTest::TearDown();
    }

    // Makes a screen current at once, as if it had been reached from `from`.
    static void Reach(MenuId screen, MenuId from) {
        SetMenu(from, false);
        SetMenu(screen, false);
    }

    // Play on the start options of a game, from game select, until the game runs.
    static void StartNewGame(int game = 0) {
        SetCurrentGame(game);
        Reach(kGameOptionsMenu, kGameSelectMenu);
        Press(kActionConfirm);
        Settle();
    }

    // The texture every emulated frame updates.
    static CpuTexture* Picture() { return static_cast<CpuTexture*>(FindTexture("game")); }
    static uint32_t FramesShown() { return Picture() ? Picture()->updates : 0; }

    // Names of the effects started since the last call.
    static std::vector<std::string> TakeSounds() {
        std::vector<std::string> names;
        for (const SoundVoice& v : g_soundVoices)
            names.push_back(v.entry->name);
        g_soundVoices.clear();
        return names;
    }
};
