#pragma once

// Test support of the controllers and the keyboard services: virtual pads, fixed repeat timing and
// the keyboard layout without a window. Included only by tests (and the controller and keyboard
// code, which defines these and uses the fixed timing and layout while they are set).

#include <cstdint>

// ---- virtual controllers ----

// A virtual pad has SDL's standard controller layout: these buttons, axes 0-3 the sticks (y
// growing downward), 4 and 5 the triggers, and one hat (bits 1 up, 2 right, 4 down, 8 left).
enum VirtualPadButton : uint32_t {
    kVirtualA = 0,
    kVirtualB = 1,
    kVirtualX = 2,
    kVirtualY = 3,
    kVirtualBack = 4,
    kVirtualStart = 6,
    kVirtualLeftShoulder = 9,
    kVirtualRightShoulder = 10,
    kVirtualDpadUp = 11,
    kVirtualDpadDown = 12,
    kVirtualDpadLeft = 13,
    kVirtualDpadRight = 14,
};
constexpr uint32_t kVirtualPadButtons = 15;
constexpr uint32_t kVirtualPadAxes = 6;

// Plugs in a virtual pad with this USB vendor, product and name (its arrival is queued as a real
// pad's is); its instance id, -1 when SDL cannot make one.
int32_t AttachVirtualJoystickForTest(uint16_t vendor, uint16_t product, const char* name);
// Unplugs it; false when it is not attached.
bool DetachVirtualJoystickForTest(int32_t instanceId);
// Sets its controls; read at the next UpdateJoysticks.
bool SetVirtualJoystickButtonForTest(int32_t instanceId, uint32_t button, bool down);
bool SetVirtualJoystickAxisForTest(int32_t instanceId, uint32_t axis, int16_t value);
bool SetVirtualJoystickHatForTest(int32_t instanceId, uint8_t hat);

// ---- keyboard services ----

// Fixed repeat values; a negative delay restores the defaults.
void SetKeyboardRepeatSettingsForTest(int delay, int speed);
// Makes the keyboard layout readable without a window (the tests run the dummy video driver).
bool KeyboardLayoutInit();
