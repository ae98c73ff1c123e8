#pragma once
// The real screens over the demo archive, with the game layer and the devices in their start-up
// state, for flow tests: script in, state out.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/audio.h"
#include "console/cpu/cpu.h"
#include "game/game.h"
#include "input/input.h"
#include "screens/screens.h"
#include "tests/ui/harness/harness.h"
#include "ui/ui.h"

class FlowTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // The program's safe-area margins.
        m_renderer->marginX = 0.025f;
        m_renderer->marginY = 0.025f;
        m_renderer->Resize(1920, 1080);
        level_start_params = LevelStartParams{};
        resume_allowed = 1;
        level_entered = 0;
        epic_fail_candidate = 1;
        emulation_destroy();
        g_resumeBlobs[0].clear();
        g_resumeBlobs[1].clear();
        ResetInputDevices();
        RegisterKeyboards();
        ASSERT_TRUE(StartFrontEnd());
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
        UiTest::TearDown();
    }

    // Runs display frames until no transition runs.
    void Settle() {
        for (int i = 0; i < 600 && MenuTransitionRunning(); ++i)
            RunFrames(1);
    }

    // Makes a screen current at once, as if it had been reached from `from`.
    void Reach(MenuId screen, MenuId from) {
        SetMenu(from, false);
        SetMenu(screen, false);
    }

    // Play on the start options of the current game, from game select, until the game runs.
    void StartNewGame(int game = 0) {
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
