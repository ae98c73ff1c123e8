#include "app/app.h"
#include "platform/platform.h"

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
