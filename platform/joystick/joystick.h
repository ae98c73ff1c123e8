#pragma once

// Game controllers on SDL's joystick API (raw axes, buttons and hats, the device GUID and name,
// arrivals and removals), Xbox-style pads read with the fixed XInput layout; and the keyboard
// services the input layer asks of the desktop (repeat timing, the layout's key for a key).

#include <cstdint>
#include <string>
#include <vector>

struct JoystickDeviceInfo {
    int32_t instanceId = -1; // unique for one connection
    uint8_t guid[16] = {};
    std::string name;
    bool xboxStyle = false; // read through ReadXInputState
    // SDL's own mapping row for the controller (GUID, name, bindings), empty when it has none.
    std::string mappingRow;
};

constexpr uint32_t kJoystickMaxAxes = 8;
constexpr uint32_t kJoystickMaxButtons = 32;
constexpr uint32_t kJoystickMaxHats = 4;

struct JoystickRawState {
    int16_t axes[kJoystickMaxAxes] = {};
    uint32_t axisCount = 0;
    uint8_t buttons[kJoystickMaxButtons] = {}; // 1 pressed
    uint32_t buttonCount = 0;
    uint8_t hats[kJoystickMaxHats] = {}; // bits 1 up, 2 right, 4 down, 8 left
    uint32_t hatCount = 0;
};

// The XInput gamepad bits and thumbs (y positive up).
constexpr uint16_t kXInputDpadUp = 0x0001;
constexpr uint16_t kXInputDpadDown = 0x0002;
constexpr uint16_t kXInputDpadLeft = 0x0004;
constexpr uint16_t kXInputDpadRight = 0x0008;
constexpr uint16_t kXInputStart = 0x0010;
constexpr uint16_t kXInputBack = 0x0020;
constexpr uint16_t kXInputLeftShoulder = 0x0100;
constexpr uint16_t kXInputRightShoulder = 0x0200;
constexpr uint16_t kXInputA = 0x1000;
constexpr uint16_t kXInputB = 0x2000;
constexpr uint16_t kXInputX = 0x4000;
constexpr uint16_t kXInputY = 0x8000;

struct XInputState {
    uint16_t buttons = 0;
    int16_t thumbLX = 0;
    int16_t thumbLY = 0;
    int16_t thumbRX = 0;
    int16_t thumbRY = 0;
};

// Starts SDL's joystick and controller support (events also while in the background).
bool JoystickSystemInit();
// SDL's database of controller mappings for this platform, one text row each (GUID, name,
// bindings, in the community mapping format with SDL's element names); empty before
// JoystickSystemInit.
std::vector<std::string> ControllerDatabaseRows();
// Every attached controller, opened; controllers that went away are closed.
std::vector<JoystickDeviceInfo> ListJoystickDevices();
// Brings the joystick states up to date (the window's event pump does too).
void UpdateJoysticks();
// False when the controller is no longer attached. A button or hat direction pressed and let
// go again since the last read reads as pressed, once.
bool ReadJoystickRaw(int32_t instanceId, JoystickRawState& state);
bool ReadXInputState(int32_t instanceId, XInputState& state);

// ---- keyboard services ----

// The desktop's keyboard delay (0-3) and speed (0-31); 1 and 31 unless overridden.
void GetKeyboardRepeatSettings(int& delay, int& speed);
// The layout's key code (an SDL key code) for a key position (USB usage); 0 when none.
uint32_t LayoutKeyForUsage(uint32_t usage);
