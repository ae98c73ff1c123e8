#include <SDL.h>

#include "platform/joystick/joystick.h"
#include "platform/platform.h"

namespace {

int g_testDelay = -1;
int g_testSpeed = 31;

} // namespace

void GetKeyboardRepeatSettings(int& delay, int& speed) {
    if (g_testDelay >= 0) {
        delay = g_testDelay;
        speed = g_testSpeed;
        return;
    }
    // The desktop's own timing is not readable through SDL: 0.5 s and 30 per second.
    delay = 1;
    speed = 31;
}

void SetKeyboardRepeatSettingsForTest(int delay, int speed) {
    g_testDelay = delay;
    g_testSpeed = speed;
}

uint32_t LayoutKeyForUsage(uint32_t usage) {
    if (usage == 0 || usage >= SDL_NUM_SCANCODES) return 0;
    return static_cast<uint32_t>(SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(usage)));
}

bool KeyboardLayoutInit() {
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        DebugLog("Keyboard layout: %s", SDL_GetError());
        return false;
    }
    return true;
}
