#include <algorithm>

#include "app/app.h"
#include "platform/window/window.h"
#include "ui/ui.h"

namespace {

constexpr uint32_t kVkBackspace = 8;
constexpr uint32_t kVkEnter = 13;
constexpr uint32_t kVkKeypadEnter = 14; // keypad Enter has no menu meaning
constexpr uint32_t kVkEscape = 27;
constexpr uint32_t kVkLeft = 37;
constexpr uint32_t kVkUp = 38;
constexpr uint32_t kVkRight = 39;
constexpr uint32_t kVkDown = 40;

struct KeyAction {
    uint32_t virtualKey;
    uint32_t action;
};

// Sorted by key code; built once.
const std::vector<KeyAction>& MenuKeyTable() {
    static const std::vector<KeyAction> table = [] {
        std::vector<KeyAction> t = {{kVkBackspace, kActionBackspace},
                                    {kVkEnter, kActionConfirm},
                                    {kVkEscape, kActionBack},
                                    {kVkLeft, kActionLeft},
                                    {kVkUp, kActionUp},
                                    {kVkRight, kActionRight},
                                    {kVkDown, kActionDown}};
        for (uint32_t i = 0; i < 10; ++i)
            t.push_back({48 + i, kActionDigit0 + i});
        for (uint32_t i = 0; i < 26; ++i)
            t.push_back({65 + i, kActionLetterA + i});
        for (uint32_t i = 0; i < 10; ++i)
            t.push_back({96 + i, kActionDigit0 + i});
        return t;
    }();
    return table;
}

// Key action of each pair of slots for key set 100; key set 101 adds 12.
constexpr uint32_t kPairKeyAction[13] = {1, 2, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

} // namespace

uint32_t KeyActionForSlot(uint32_t slot) {
    if (slot >= kKeyboardSlots) return 0;
    return kPairKeyAction[slot / 2] + (slot % 2 == 1 ? 12 : 0);
}

uint32_t MenuActionForKey(uint32_t virtualKey, uint32_t scanCode) {
    if (virtualKey == kVkEnter && (scanCode & kExtendedKey) != 0) virtualKey = kVkKeypadEnter;
    const auto& table = MenuKeyTable();
    auto it = std::lower_bound(table.begin(), table.end(), virtualKey,
                               [](const KeyAction& a, uint32_t vk) { return a.virtualKey < vk; });
    return it != table.end() && it->virtualKey == virtualKey ? it->action : kActionNone;
}

void HandleKey(uint32_t virtualKey, uint32_t scanCode, bool pressed) {
    if (virtualKey == 0) return;
    if (!IsInGame()) {
        SendMenuAction(MenuActionForKey(virtualKey, scanCode), pressed, scanCode);
        return;
    }
    if (virtualKey == kVkEscape) {
        SendMenuAction(kActionBack, pressed, scanCode);
        return;
    }
    const uint32_t game = g_settings.currentGame == 1 ? 1 : 0;
    const uint32_t* record = g_settings.keyboard[game];
    // The arrow keys are player 1's directions whatever the record binds.
    uint32_t code = scanCode;
    switch (virtualKey) {
    case kVkUp: code = record[0]; break;
    case kVkDown: code = record[2]; break;
    case kVkLeft: code = record[6]; break;
    case kVkRight: code = record[8]; break;
    default: break;
    }
    // Free slots hold 0 and unbound ones all ones: neither may match a key.
    uint32_t slot = kKeyboardSlots;
    if (code != 0 && code != 0xFFFFFFFFu) {
        for (uint32_t s = 0; s < kKeyboardSlots; ++s) {
            if (record[s] == code) {
                slot = s;
                break;
            }
        }
    }
    if (slot == kKeyboardSlots) {
        SendMenuAction(kActionNone, pressed, scanCode);
        return;
    }
    const uint32_t keyAction = KeyActionForSlot(slot);
    const uint32_t pad = keyAction <= 12 ? 0 : 1;
    const uint32_t joypadAction = keyAction <= 12 ? keyAction - 1 : keyAction - 13;
    if (!g_frameLoopHooks.setJoypadButton) return;
    // Before the second game's level has begun, its face buttons stand for Start (the level-entry
    // hook releases it).
    const bool levelEntered = g_frameLoopHooks.levelEntered && g_frameLoopHooks.levelEntered();
    if (pressed && game == 1 && joypadAction >= 4 && joypadAction <= 7 && !levelEntered) {
        g_frameLoopHooks.setJoypadButton(0, 12, true);
    } else {
        g_frameLoopHooks.setJoypadButton(pad, joypadAction, pressed);
    }
}
