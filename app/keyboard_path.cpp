/*
 * Routes a key event either to the menus or to a joypad button. Outside a game, MenuActionForKey
 * looks the virtual key up in a sorted table. In a game, HandleKey searches the current game's
 * keyboard record for the scan code, and the slot found decides pad and button; Escape and unbound
 * keys still go to the menus.
 */
#include <algorithm>

#include "app/app.h"
#include "game/game.h"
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
        // Rows must stay in ascending key order, across the loops below too (8 to 40, 48 to 57, 65
        // to 90, 96 to 105), because the lookup is a binary search.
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

} // namespace

uint32_t MenuActionForKey(uint32_t virtualKey, uint32_t scanCode) {
    // Both Enter keys share code 13 and differ in the extended bit. The keypad one becomes 14,
    // which the table lacks, so it yields kActionNone.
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
    // Any value other than 1 uses the record of game 0.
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
        // The first match wins: in game 0's defaults, code 41 is in slots 18 and 21, and slot 18
        // is used.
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
    // Actions 1 to 12 become 0 to 11 on pad 0, and 13 onwards restart at 0 on pad 1, so 14 is
    // action 1 there.
    const uint32_t pad = keyAction <= 12 ? 0 : 1;
    const uint32_t joypadAction = keyAction <= 12 ? keyAction - 1 : keyAction - 13;
    if (!press_start_for_face_button(game, joypadAction, pressed))
        set_joypad_button(pad, joypadAction, pressed);
}
