#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/joystick/joystick.h"
#include "platform/joystick/joystick_testing.h"
#include "platform/platform.h"

namespace {

struct OpenPad {
    int32_t instanceId;
    SDL_Joystick* joystick;
    SDL_GameController* controller; // Xbox-style pads only
    // What was pressed since the last read, from SDL's events: a control pressed and let go
    // between two reads still reads as pressed once.
    uint32_t pressedButtons = 0;
    uint32_t pressedControllerButtons = 0;
    uint8_t pressedHats[kJoystickMaxHats] = {};
    uint8_t hats[kJoystickMaxHats] = {}; // the last value of each hat, for its presses
};

std::vector<OpenPad> s_open;

// Virtual pads of the tests, each held open so that its controls can be set.
struct VirtualPad {
    int32_t instanceId;
    SDL_Joystick* joystick;
};
std::vector<VirtualPad> s_virtual;

// The result points into the vector, so it is valid only until s_open next grows or shrinks.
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

// A text SDL allocated, copied and freed; empty for null.
std::string TakeSdlText(char* text) {
    if (text == nullptr) return std::string();
    std::string copy(text);
    SDL_free(text);
    return copy;
}

VirtualPad* FindVirtual(int32_t instanceId) {
    for (VirtualPad& p : s_virtual) {
        if (p.instanceId == instanceId) return &p;
    }
    return nullptr;
}

// Sees every event as SDL queues it. The joystick events come from SDL_JoystickUpdate, on the
// main thread (the frame loop's poll and the window's event pump).
int RecordPress(void*, SDL_Event* event) {
    switch (event->type) {
    case SDL_JOYBUTTONDOWN: {
        OpenPad* pad = FindOpen(event->jbutton.which);
        if (pad != nullptr && event->jbutton.button < kJoystickMaxButtons)
            pad->pressedButtons |= 1u << event->jbutton.button;
        break;
    }
    case SDL_CONTROLLERBUTTONDOWN: {
        OpenPad* pad = FindOpen(event->cbutton.which);
        if (pad != nullptr && event->cbutton.button < 32)
            pad->pressedControllerButtons |= 1u << event->cbutton.button;
        break;
    }
    case SDL_JOYHATMOTION: {
        OpenPad* pad = FindOpen(event->jhat.which);
        if (pad == nullptr || event->jhat.hat >= kJoystickMaxHats) break;
        uint8_t& last = pad->hats[event->jhat.hat];
        pad->pressedHats[event->jhat.hat] |= event->jhat.value & ~last & 0x0F;
        last = event->jhat.value;
        break;
    }
    default: break;
    }
    return 0;
}

// SDL's device indices shift as devices come and go, so the index is looked up when needed and
// never stored.
int DeviceIndexOf(int32_t instanceId) {
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) == instanceId) return i;
    }
    return -1;
}

} // namespace

bool JoystickSystemInit() {
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0 &&
        SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) {
        DebugLog("Joysticks: %s", SDL_GetError());
        return false;
    }
    SDL_DelEventWatch(RecordPress, nullptr); // once, however often this runs
    SDL_AddEventWatch(RecordPress, nullptr);
    return true;
}

std::vector<std::string> ControllerDatabaseRows() {
    std::vector<std::string> rows;
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) return rows;
    const int count = SDL_GameControllerNumMappings();
    for (int i = 0; i < count; ++i) {
        std::string row = TakeSdlText(SDL_GameControllerMappingForIndex(i));
        if (!row.empty()) rows.push_back(std::move(row));
    }
    return rows;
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
            for (uint32_t h = 0; h < kJoystickMaxHats; ++h)
                opened.hats[h] = SDL_JoystickGetHat(opened.joystick, static_cast<int>(h));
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
        if (!info.xboxStyle)
            info.mappingRow = TakeSdlText(SDL_GameControllerMappingForDeviceIndex(i));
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
    for (uint32_t b = 0; b < state.buttonCount; ++b) {
        const bool tapped = (pad->pressedButtons >> b) & 1;
        state.buttons[b] = SDL_JoystickGetButton(j, static_cast<int>(b)) || tapped ? 1 : 0;
    }
    state.hatCount = static_cast<uint32_t>(std::clamp(SDL_JoystickNumHats(j), 0, 4));
    for (uint32_t h = 0; h < state.hatCount; ++h) {
        // A hat held reads as it is; one let go reads as the directions pressed meanwhile.
        const uint8_t now = SDL_JoystickGetHat(j, static_cast<int>(h));
        state.hats[h] = now != 0 ? now : pad->pressedHats[h];
    }
    pad->pressedButtons = 0;
    std::fill(std::begin(pad->pressedHats), std::end(pad->pressedHats), uint8_t{0});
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
        const bool tapped = (pad->pressedControllerButtons >> b.button) & 1;
        if (SDL_GameControllerGetButton(c, b.button) || tapped) state.buttons |= b.bit;
    }
    pad->pressedControllerButtons = 0;
    // SDL's y axes grow downward; XInput's thumbs grow upward (~ maps -32768 to 32767).
    state.thumbLX = Axis(c, SDL_CONTROLLER_AXIS_LEFTX);
    state.thumbLY = static_cast<int16_t>(~Axis(c, SDL_CONTROLLER_AXIS_LEFTY));
    state.thumbRX = Axis(c, SDL_CONTROLLER_AXIS_RIGHTX);
    state.thumbRY = static_cast<int16_t>(~Axis(c, SDL_CONTROLLER_AXIS_RIGHTY));
    return true;
}

int32_t AttachVirtualJoystickForTest(uint16_t vendor, uint16_t product, const char* name) {
    if (SDL_WasInit(SDL_INIT_JOYSTICK) == 0) return -1;
    SDL_VirtualJoystickDesc desc;
    // Leaves every field not set below at zero or null.
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = kVirtualPadAxes;
    desc.nbuttons = kVirtualPadButtons;
    desc.nhats = 1;
    desc.vendor_id = vendor;
    desc.product_id = product;
    desc.name = name;
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0) return -1;
    // Held open because the setters need a joystick handle, not an index.
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    if (joystick == nullptr) {
        // Without a handle the pad could not be controlled or found again, so it is unplugged.
        SDL_JoystickDetachVirtual(index);
        return -1;
    }
    const int32_t instance = SDL_JoystickInstanceID(joystick);
    s_virtual.push_back({instance, joystick});
    return instance;
}

bool DetachVirtualJoystickForTest(int32_t instanceId) {
    VirtualPad* pad = FindVirtual(instanceId);
    if (pad == nullptr) return false;
    // Only this handle is released; SDL counts opens, so one held in s_open lasts until the next
    // ListJoystickDevices.
    SDL_JoystickClose(pad->joystick);
    // The pointer gives the entry's position and dangles after the erase; from here on only the id
    // is used.
    s_virtual.erase(s_virtual.begin() + (pad - s_virtual.data()));
    const int index = DeviceIndexOf(instanceId);
    return index >= 0 && SDL_JoystickDetachVirtual(index) == 0;
}

bool SetVirtualJoystickButtonForTest(int32_t instanceId, uint32_t button, bool down) {
    VirtualPad* pad = FindVirtual(instanceId);
    // The range test comes before the cast and the SDL call, and SDL's 0 means success.
    return pad != nullptr && button < kVirtualPadButtons &&
           SDL_JoystickSetVirtualButton(pad->joystick, int(button), down ? 1 : 0) == 0;
}

bool SetVirtualJoystickAxisForTest(int32_t instanceId, uint32_t axis, int16_t value) {
    VirtualPad* pad = FindVirtual(instanceId);
    return pad != nullptr && axis < kVirtualPadAxes &&
           SDL_JoystickSetVirtualAxis(pad->joystick, int(axis), value) == 0;
}

bool SetVirtualJoystickHatForTest(int32_t instanceId, uint8_t hat) {
    VirtualPad* pad = FindVirtual(instanceId);
    // Hat 0 is the only one, as the pad is attached with a single hat.
    return pad != nullptr && SDL_JoystickSetVirtualHat(pad->joystick, 0, hat) == 0;
}
