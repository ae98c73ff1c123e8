#pragma once

// What the device layer reports, recorded; and the joypad bits it sets.

#include <cstdint>
#include <vector>

#include "console/cpu/cpu.h"
#include "input/input.h"

inline std::vector<uint32_t> g_menuActions;
inline std::vector<bool> g_menuRepeats; // beside g_menuActions while a test clears it
inline int g_playerChanges = 0;

class RecordingListener final : public InputListener {
public:
    void OnMenuAction(MenuAction action, bool repeat) override {
        g_menuActions.push_back(action);
        g_menuRepeats.push_back(repeat);
    }
    void OnPlayerDeviceChanged() override { ++g_playerChanges; }
};
inline RecordingListener g_listener;

// The joypad bit of an action in the current game (taps not yet seen by a frame are dropped).
inline uint32_t Bit(JoypadAction action) {
    const uint32_t saved[2] = {joypad_words[0], joypad_words[1]};
    emulation_clear_joypads();
    set_joypad_button(0, action, true);
    const uint32_t bit = joypad_words[0];
    emulation_clear_joypads();
    joypad_words[0] = saved[0];
    joypad_words[1] = saved[1];
    return bit;
}
