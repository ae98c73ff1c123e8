/*
 * Finds the connected controllers, ties each to a pad slot and a button layout, and feeds their
 * state to ProcessPadInput. JoystickInit fills the mapping table and runs the first scan; later
 * scans compare the new device list with g_joysticks to find arrivals and departures. JoystickPoll
 * then reads each usable record, through the fixed XInput layout or through its row in
 * g_controllerMappings, into a new PadState. Records refer to table rows by index, so rows may be
 * appended but not moved or removed while records exist.
 */
#include <cstdio>

#include "input/input.h"
#include "platform/joystick/joystick.h"
#include "platform/platform.h"

std::vector<JoystickRecord> g_joysticks;

namespace {

// An axis bound to a d-pad or button element presses it past half-way in the marked direction.
constexpr float kAxisPress = 0.5f;
// Xbox-style pads are read with the fixed layout; their records carry this valid index.
constexpr uint32_t kFixedLayout = 0x7FFFFFFFu;

// Stays false when the joystick system fails to start; JoystickScan and JoystickPoll then do
// nothing.
bool s_joysticksReady = false;

std::string GuidText(const uint8_t (&guid)[16]) {
    // Each snprintf writes two digits and a terminator that the next one overwrites; the last
    // terminator needs the 33rd byte.
    char text[33];
    for (int i = 0; i < 16; ++i)
        std::snprintf(text + i * 2, 3, "%02x", guid[i]);
    return std::string(text, 32);
}

const char* Kind(const JoystickRecord& r) {
    return r.userIndex >= 0 ? "XInput" : "DirectInput";
}

// Counts players from 1 for the log, with 0 for none, unlike PlayerOfDevice, which counts from 0.
int PlayerOf(uint64_t id) {
    if (id == g_playerDevice[0]) return 1;
    if (id == g_playerDevice[1]) return 2;
    return 0;
}

float AxisValue(int16_t value) {
    // The half step makes the range symmetric: -32768 becomes exactly -1 and 32767 exactly 1. A
    // raw 0 becomes a tiny positive value, far below the thresholds.
    return (static_cast<float>(value) + 0.5f) / 32767.5f;
}

// A pad that SDL maps by itself (its drivers make rows for the pads they know) joins the table
// with SDL's row when that row parses and names the pad; the row's index, or -1.
int32_t AddDeviceMapping(const std::string& row, const uint8_t (&guid)[16]) {
    std::vector<ControllerMapping> one;
    // The row is parsed into a table of its own first, so a row that is dropped or belongs to
    // another pad never reaches the shared table. Index 0 is the only possible match there.
    if (row.empty() || AddDatabaseMappings({row}, kMappingPlatform, one) != 1 ||
        FindControllerMapping(one, guid) != 0) {
        return -1;
    }
    // Appending keeps the indices held by other records valid, and a later scan finds the pad in
    // the table without adding it again.
    g_controllerMappings.push_back(std::move(one[0]));
    return static_cast<int32_t>(g_controllerMappings.size() - 1);
}

} // namespace

// Buttons are only ever switched on here, so the caller must pass a state whose buttons start at
// zero. Several inputs bound to one button then act as alternatives.
void PadStateFromRaw(const ControllerMapping& mapping, const JoystickRawState& raw,
                     PadState& state) {
    for (uint32_t n = 0; n < raw.axisCount && n < kJoystickMaxAxes; ++n) {
        for (const MappingBinding& b : mapping.bindings) {
            // Only the first binding of an axis counts; the break below ends the search even when
            // its element is out of range.
            if (b.kind != kBindAxis || b.index != n) continue;
            const float v = AxisValue(raw.axes[n]);
            if (b.stick) {
                if (b.element < 4) state.axes[b.element] = v;
            } else if (b.element < kPadButtons) {
                // Sign 1 asks for the negative half, anything else for the positive: a raw value
                // of -20000 is about -0.61 and presses a binding with sign 1 but no other.
                const bool pressed = b.sign == 1 ? v < -kAxisPress : v > kAxisPress;
                state.buttons[b.element] |= pressed ? 1 : 0;
            }
            break;
        }
    }
    for (uint32_t n = 0; n < raw.buttonCount && n < kJoystickMaxButtons; ++n) {
        for (const MappingBinding& b : mapping.bindings) {
            if (b.kind != kBindButton || b.index != n) continue;
            // A button bound to a stick axis has no effect.
            if (!b.stick && b.element < kPadButtons) state.buttons[b.element] |= raw.buttons[n] & 1;
            break;
        }
    }
    // Every hat drives the d-pad, whatever the table says.
    for (uint32_t h = 0; h < raw.hatCount && h < kJoystickMaxHats; ++h) {
        // A diagonal hat position sets two d-pad buttons, and a centred hat clears none that a
        // binding has pressed.
        const uint8_t dirs = PovDirections(HatToPov(raw.hats[h]));
        if (dirs & kDirUp) state.buttons[PadUp] = 1;
        if (dirs & kDirRight) state.buttons[PadRight] = 1;
        if (dirs & kDirDown) state.buttons[PadDown] = 1;
        if (dirs & kDirLeft) state.buttons[PadLeft] = 1;
    }
    // Must come after the axis and button loops, since either kind of input can press a shoulder.
    // It replaces whatever a binding wrote to this element.
    state.buttons[PadEitherShoulder] =
        state.buttons[PadLeftShoulder] | state.buttons[PadRightShoulder];
}

void PadStateFromXInput(const XInputState& x, PadState& state) {
    // Dividing by 32768 keeps values within -1 and 1. At the default threshold of 0.75, a stick
    // gives a direction from 24576 on.
    state.axes[LeftX] = static_cast<float>(x.thumbLX) / 32768.0f;
    // XInput counts up as positive while PadState's y grows downward, hence the minus sign here
    // and for the right stick.
    state.axes[LeftY] = -static_cast<float>(x.thumbLY) / 32768.0f;
    state.axes[RightX] = static_cast<float>(x.thumbRX) / 32768.0f;
    state.axes[RightY] = -static_cast<float>(x.thumbRY) / 32768.0f;
    const uint16_t b = x.buttons;
    state.buttons[PadUp] = (b & kXInputDpadUp) ? 1 : 0;
    state.buttons[PadRight] = (b & kXInputDpadRight) ? 1 : 0;
    state.buttons[PadDown] = (b & kXInputDpadDown) ? 1 : 0;
    state.buttons[PadLeft] = (b & kXInputDpadLeft) ? 1 : 0;
    state.buttons[PadA] = (b & kXInputA) ? 1 : 0;
    state.buttons[PadB] = (b & kXInputB) ? 1 : 0;
    state.buttons[PadX] = (b & kXInputX) ? 1 : 0;
    state.buttons[PadY] = (b & kXInputY) ? 1 : 0;
    state.buttons[PadLeftShoulder] = (b & kXInputLeftShoulder) ? 1 : 0;
    state.buttons[PadRightShoulder] = (b & kXInputRightShoulder) ? 1 : 0;
    state.buttons[PadEitherShoulder] =
        state.buttons[PadLeftShoulder] | state.buttons[PadRightShoulder];
    state.buttons[PadBack] = (b & kXInputBack) ? 1 : 0;
    state.buttons[PadStart] = (b & kXInputStart) ? 1 : 0;
}

void JoystickInit() {
    MappingElements();
    s_joysticksReady = JoystickSystemInit();
    // The built-in rows first, then every pad of SDL's maintained database.
    ParseMappingTable(ControllerMappingTable, kControllerMappingRows, kMappingPlatform,
                      g_controllerMappings);
    // Added after the built-in rows, which therefore win when both match a GUID equally well, as
    // the lookup takes the first match.
    const std::vector<std::string> database = ControllerDatabaseRows();
    const size_t added = AddDatabaseMappings(database, kMappingPlatform, g_controllerMappings);
    DebugLog("Controller mappings: %zu built in, %zu of %zu from SDL.",
             g_controllerMappings.size() - added, added, database.size());
    // The scan comes last because it ignores pads that have no mapping, so the table must be
    // complete by then.
    JoystickScan();
}

void JoystickScan() {
    if (!s_joysticksReady) return;
    JoystickScanDevices(ListJoystickDevices());
}

// Does not look at s_joysticksReady, so a given list is handled even when the joystick system did
// not start.
void JoystickScanDevices(const std::vector<JoystickDeviceInfo>& devices) {
    std::vector<JoystickRecord> old = std::move(g_joysticks);
    std::vector<JoystickRecord> fresh;
    for (const JoystickDeviceInfo& d : devices) {
        JoystickRecord r;
        r.instanceId = d.instanceId;
        r.guidText = GuidText(d.guid);
        r.name = d.name;
        if (d.xboxStyle) {
            r.userIndex = 0;
            // No table row belongs to this value; it only has to differ from kNoMapping so that
            // the pad is registered and polled.
            r.mapping = kFixedLayout;
        } else {
            // Matched as the table's rows are read: the GUID text as four words.
            uint8_t guid[16];
            // The words are stored little-endian, so the bytes differ from d.guid: 03 00 00 00
            // becomes the text 03000000 and then the bytes 00 00 00 03. Comparing d.guid itself
            // with the table would miss.
            const bool hex = ParseGuidText(r.guidText, guid) == 32;
            int32_t m = hex ? FindControllerMapping(g_controllerMappings, guid) : -1;
            if (m < 0 && hex) m = AddDeviceMapping(d.mappingRow, guid);
            if (m >= 0) {
                r.mapping = static_cast<uint32_t>(m);
                r.name = g_controllerMappings[static_cast<size_t>(m)].name;
            }
        }
        fresh.push_back(std::move(r));
    }
    for (JoystickRecord& r : fresh) {
        // The same connection keeps its device id (and player).
        bool matched = false;
        for (size_t i = 0; i < old.size(); ++i) {
            // Both must agree, so an instance id that returns with a different GUID counts as a
            // new pad.
            if (old[i].instanceId == r.instanceId && old[i].guidText == r.guidText) {
                // An id of 0 carries over too, so an ignored pad is logged once and not on each
                // scan.
                r.deviceId = old[i].deviceId;
                // Taking the record out lets it match only once and leaves in old just the pads
                // that are gone.
                old.erase(old.begin() + static_cast<std::ptrdiff_t>(i));
                matched = true;
                break;
            }
        }
        if (matched) continue;
        if (r.mapping == kNoMapping) {
            DebugLog("Unknown DirectInput joystick ('%s') connected & ignored.", r.name.c_str());
            continue;
        }
        r.deviceId = AddPad();
        const int number = static_cast<int>(FindDeviceNumber(r.deviceId));
        // An empty player slot also holds kNoDevice, so without this check a pad that got no slot
        // could be logged as a player's.
        const int player = r.deviceId == kNoDevice ? 0 : PlayerOf(r.deviceId);
        if (player != 0) {
            DebugLog("%s joystick %d ('%s') connected & assigned to player %d.", Kind(r),
                     number - 199, r.name.c_str(), player);
        } else {
            DebugLog("%s joystick %d ('%s') connected & left unassigned.", Kind(r), number - 199,
                     r.name.c_str());
        }
    }
    for (const JoystickRecord& r : old) {
        // Only pads that were really registered are undone; ignored pads and those that found no
        // free slot just get the log line below.
        if (r.deviceId != 0 && r.deviceId != kNoDevice && FindPadSlot(r.deviceId) != nullptr) {
            DebugLog("%s joystick %d ('%s') disconnected.", Kind(r),
                     static_cast<int>(FindDeviceNumber(r.deviceId)) - 199, r.name.c_str());
            // An unplugged pad leaves no button of its player held down.
            ReleasePadButtons(r.deviceId);
            // This drops the player assignment that the release above relies on, so it must follow
            // it. The slot goes last, because the release also reads the last sent buttons from
            // it.
            RemoveInputDevice(r.deviceId);
            ErasePadSlot(r.deviceId);
        } else {
            DebugLog("Unknown %s joystick disconnected.", Kind(r));
        }
    }
    g_joysticks = std::move(fresh);
}

bool JoystickPoll(bool inGame, float dt) {
    if (!s_joysticksReady) return false;
    UpdateJoysticks();
    bool failed = false;
    for (const JoystickRecord& r : g_joysticks) {
        if (r.mapping == kNoMapping) continue;
        // Declared inside the loop so that each pad starts with nothing pressed and the default
        // thresholds.
        PadState state;
        state.deviceId = r.deviceId;
        if (r.userIndex >= 0) {
            XInputState x;
            // A failed XInput read skips the pad for this frame without setting the result, unlike
            // a failed raw read.
            if (!ReadXInputState(r.instanceId, x)) continue;
            PadStateFromXInput(x, state);
        } else {
            JoystickRawState raw;
            if (!ReadJoystickRaw(r.instanceId, raw) || r.mapping >= g_controllerMappings.size()) {
                failed = true;
                // The other pads are still processed. The skipped pad's last sent buttons stay as
                // they are until a read succeeds or the pad is removed.
                continue;
            }
            PadStateFromRaw(g_controllerMappings[r.mapping], raw, state);
        }
        // A pad that got no slot carries kNoDevice and is dropped inside this call.
        ProcessPadInput(state, inGame, dt);
    }
    return failed;
}
