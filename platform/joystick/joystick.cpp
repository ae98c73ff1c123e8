#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/joystick/joystick.h"
#include "platform/platform.h"

namespace {

struct OpenPad {
    int32_t instanceId;
    SDL_Joystick* joystick;
    SDL_GameController* controller; // Xbox-style pads only
};

std::vector<OpenPad> s_open;

OpenPad* FindOpen(int32_t instanceId) {
    for (OpenPad& p : s_open) {
        if (p.instanceId == instanceId) return &p;
    }
    return nullptr;
}

bool IsXboxType(SDL_GameControllerType type) {
    return type == SDL_CONTROLLER_TYPE_XBOX360 || type == SDL_CONTROLLER_TYPE_XBOXONE;
}

int16_t Axis(SDL_GameController* c, SDL_GameControllerAxis axis) {
    return SDL_GameControllerGetAxis(c, axis);
}

} // namespace

bool JoystickSystemInit() {
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0 &&
        SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) {
        DebugLog("Joysticks: %s", SDL_GetError());
        return false;
    }
    return true;
}

std::vector<JoystickDeviceInfo> ListJoystickDevices() {
    std::vector<JoystickDeviceInfo> list;
    if (SDL_WasInit(SDL_INIT_JOYSTICK) == 0) return list;
    SDL_JoystickUpdate();
    std::vector<int32_t> seen;
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        const int32_t instance = SDL_JoystickGetDeviceInstanceID(i);
        if (instance < 0 || std::find(seen.begin(), seen.end(), instance) != seen.end()) continue;
        OpenPad* pad = FindOpen(instance);
        if (pad == nullptr) {
            OpenPad opened{instance, nullptr, nullptr};
            if (SDL_IsGameController(i) && IsXboxType(SDL_GameControllerTypeForIndex(i))) {
                opened.controller = SDL_GameControllerOpen(i);
                if (opened.controller) {
                    opened.joystick = SDL_GameControllerGetJoystick(opened.controller);
                }
            }
            if (opened.joystick == nullptr) opened.joystick = SDL_JoystickOpen(i);
            if (opened.joystick == nullptr) continue;
            s_open.push_back(opened);
            pad = &s_open.back();
        }
        seen.push_back(instance);
        JoystickDeviceInfo info;
        info.instanceId = instance;
        const SDL_JoystickGUID guid = SDL_JoystickGetGUID(pad->joystick);
        std::memcpy(info.guid, guid.data, sizeof info.guid);
        const char* name = SDL_JoystickName(pad->joystick);
        info.name = name != nullptr ? name : "";
        info.xboxStyle = pad->controller != nullptr;
        list.push_back(info);
    }
    // Close what is no longer attached.
    for (size_t i = 0; i < s_open.size();) {
        if (std::find(seen.begin(), seen.end(), s_open[i].instanceId) == seen.end()) {
            if (s_open[i].controller) {
                SDL_GameControllerClose(s_open[i].controller);
            } else {
                SDL_JoystickClose(s_open[i].joystick);
            }
            s_open.erase(s_open.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    return list;
}

void UpdateJoysticks() {
    if (SDL_WasInit(SDL_INIT_JOYSTICK) != 0) SDL_JoystickUpdate();
}

bool ReadJoystickRaw(int32_t instanceId, JoystickRawState& state) {
    state = JoystickRawState();
    OpenPad* pad = FindOpen(instanceId);
    if (pad == nullptr || !SDL_JoystickGetAttached(pad->joystick)) return false;
    SDL_Joystick* j = pad->joystick;
    state.axisCount = static_cast<uint32_t>(std::clamp(SDL_JoystickNumAxes(j), 0, 8));
    for (uint32_t a = 0; a < state.axisCount; ++a)
        state.axes[a] = SDL_JoystickGetAxis(j, static_cast<int>(a));
    state.buttonCount = static_cast<uint32_t>(std::clamp(SDL_JoystickNumButtons(j), 0, 32));
    for (uint32_t b = 0; b < state.buttonCount; ++b)
        state.buttons[b] = SDL_JoystickGetButton(j, static_cast<int>(b)) ? 1 : 0;
    state.hatCount = static_cast<uint32_t>(std::clamp(SDL_JoystickNumHats(j), 0, 4));
    for (uint32_t h = 0; h < state.hatCount; ++h)
        state.hats[h] = SDL_JoystickGetHat(j, static_cast<int>(h));
    return true;
}

bool ReadXInputState(int32_t instanceId, XInputState& state) {
    state = XInputState();
    OpenPad* pad = FindOpen(instanceId);
    if (pad == nullptr || pad->controller == nullptr ||
        !SDL_GameControllerGetAttached(pad->controller)) {
        return false;
    }
    SDL_GameController* c = pad->controller;
    struct Bit {
        SDL_GameControllerButton button;
        uint16_t bit;
    };
    static const Bit kBits[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, kXInputDpadUp},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, kXInputDpadDown},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, kXInputDpadLeft},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, kXInputDpadRight},
        {SDL_CONTROLLER_BUTTON_START, kXInputStart},
        {SDL_CONTROLLER_BUTTON_BACK, kXInputBack},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, kXInputLeftShoulder},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, kXInputRightShoulder},
        {SDL_CONTROLLER_BUTTON_A, kXInputA},
        {SDL_CONTROLLER_BUTTON_B, kXInputB},
        {SDL_CONTROLLER_BUTTON_X, kXInputX},
        {SDL_CONTROLLER_BUTTON_Y, kXInputY},
    };
    for (const Bit& b : kBits) {
        if (SDL_GameControllerGetButton(c, b.button)) state.buttons |= b.bit;
    }
    // SDL's y axes grow downward; XInput's thumbs grow upward (~ maps -32768 to 32767).
    state.thumbLX = Axis(c, SDL_CONTROLLER_AXIS_LEFTX);
    state.thumbLY = static_cast<int16_t>(~Axis(c, SDL_CONTROLLER_AXIS_LEFTY));
    state.thumbRX = Axis(c, SDL_CONTROLLER_AXIS_RIGHTX);
    state.thumbRY = static_cast<int16_t>(~Axis(c, SDL_CONTROLLER_AXIS_RIGHTY));
    return true;
}
