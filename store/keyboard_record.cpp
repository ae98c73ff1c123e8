#include "platform/platform.h"
#include "store/store.h"

// Default keyboard records, slot 2k for key set 100 and 2k + 1 for key set 101; 0 marks a free
// slot. Set-1 scan codes, 256 added for E0-prefixed keys (284 is keypad Enter).
// clang-format off
static const uint32_t kDefaultKeyboard[2][kKeyboardSlots] = {
    {
        17, 72, 31, 76,  0, 80, 30, 75, 32, 77, 46, 74, 48, 55, 57, 284,
        47, 78, 41,  0,  0, 41,  0, 82,  0,  0,
    },
    {
        17, 72, 31, 76,  0, 80, 30, 75, 32, 77, 50, 82, 46, 74, 57, 284,
        49, 83,  0,  0,  0, 41, 48, 55, 47, 78,
    },
};
// clang-format on

void ResetKeyboardConfig(int game) {
    const char* title = game == 0 ? "Harrowmoor" : game == 1 ? "Duskvigil" : "???";
    if (game == 0 || game == 1) {
        for (uint32_t slot = 0; slot < kKeyboardSlots; ++slot) {
            g_settings.keyboard[game][slot] = kDefaultKeyboard[game][slot];
        }
    }
    DebugLog("Reset keyboard configuration for '%s'.", title);
}

namespace {

// Key action of each pair of slots for key set 100; key set 101 adds 12.
constexpr uint32_t kPairKeyAction[13] = {1, 2, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

} // namespace

uint32_t KeyActionForSlot(uint32_t slot) {
    if (slot >= kKeyboardSlots) return 0;
    return kPairKeyAction[slot / 2] + (slot % 2 == 1 ? 12 : 0);
}

uint32_t FindKeyboardSlot(const uint32_t (&record)[kKeyboardSlots], uint32_t code) {
    // Free slots hold 0 and unbound ones all ones: neither may match a key.
    if (code == 0 || code == 0xFFFFFFFFu) return kKeyboardSlots;
    for (uint32_t slot = 0; slot < kKeyboardSlots; ++slot) {
        if (record[slot] == code) return slot;
    }
    return kKeyboardSlots;
}

KeyActionButton DecodeKeyAction(uint32_t keyAction) {
    if (keyAction <= 12) return {0, keyAction - 1};
    return {1, keyAction - 13};
}
