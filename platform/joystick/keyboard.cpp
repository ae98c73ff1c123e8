#include <SDL.h>

#include "platform/joystick/joystick.h"
#include "platform/joystick/joystick_testing.h"
#include "platform/platform.h"

namespace {

// Negative means no override.
int s_testDelay = -1;
int s_testSpeed = 31;

} // namespace

void GetKeyboardRepeatSettings(int& delay, int& speed) {
    if (s_testDelay >= 0) {
        delay = s_testDelay;
        speed = s_testSpeed;
        return;
    }
    // The desktop's own timing is not readable through SDL: 0.5 s and 30 per second.
    delay = 1;
    speed = 31;
}

void SetKeyboardRepeatSettingsForTest(int delay, int speed) {
    s_testDelay = delay;
    s_testSpeed = speed;
}

uint32_t LayoutKeyForUsage(uint32_t usage) {
    // Keeps the cast within SDL's scan codes, which follow the USB usages: usage 4 gives 'q' on a
    // French layout.
    if (usage == 0 || usage >= SDL_NUM_SCANCODES) return 0;
    return static_cast<uint32_t>(SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(usage)));
}

bool KeyboardLayoutInit() {
    // SDL's keyboard layout belongs to its video subsystem.
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        DebugLog("Keyboard layout: %s", SDL_GetError());
        return false;
    }
    return true;
}
