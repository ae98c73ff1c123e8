#pragma once

// Input devices: the device list with the player-1 and player-2 slots, controller input turned
// into menu actions or emulated joypad buttons, the game controllers with the built-in mapping
// table, and the keyboard key names and repeat timing.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/game.h"
#include "store/store.h"

// ---- device list and pad input ----

constexpr uint64_t kNoDevice = ~0ull;
constexpr uint32_t kKeySetNumber1 = 100;
constexpr uint32_t kKeySetNumber2 = 101;
constexpr uint32_t kFirstPadNumber = 200;
constexpr uint32_t kMaxPads = 4;
constexpr uint32_t kPadButtons = 13;

struct InputDevice {
    uint32_t number;
    uint64_t deviceId;
};

enum PadAxis : uint32_t {
    LeftX = 0,
    LeftY = 1,
    RightX = 2,
    RightY = 3
};

enum PadButton : uint32_t {
    PadUp = 0,
    PadRight = 1,
    PadDown = 2,
    PadLeft = 3,
    PadA = 4,
    PadB = 5,
    PadX = 6,
    PadY = 7,
    PadEitherShoulder = 8,
    PadLeftShoulder = 9,
    PadRightShoulder = 10,
    PadBack = 11,
    PadStart = 12,
};

struct PadSlot {
    uint64_t deviceId = kNoDevice;
    float repeatTimers[kPadButtons] = {};
    uint8_t lastSent[JOYPAD_ACTION_COUNT]; // per JoypadAction; 0xFF nothing sent yet
};

struct PadState {
    uint64_t deviceId = kNoDevice;
    float leftThreshold = 0.75f;
    float rightThreshold = 0.75f;
    float axes[4] = {}; // y grows downward
    uint8_t buttons[kPadButtons] = {};
};

// Direction bits.
constexpr uint8_t kDirUp = 1;
constexpr uint8_t kDirDown = 2;
constexpr uint8_t kDirLeft = 4;
constexpr uint8_t kDirRight = 8;

extern std::vector<InputDevice> g_inputDevices; // registration order
extern uint64_t g_playerDevice[2];
extern std::vector<PadSlot> g_padSlots;

uint64_t NextDeviceId();
void RegisterInputDevice(uint64_t deviceId, uint32_t number);
// A pad slot and device number for a new controller; kNoDevice when four pads exist.
uint64_t AddPad();
void RemoveInputDevice(uint64_t deviceId);
// The device's number, 0 when it is not listed.
uint32_t FindDeviceNumber(uint64_t deviceId);
// The pad slot of a device, or null.
PadSlot* FindPadSlot(uint64_t deviceId);
// Releases the emulated joypad buttons that a pad holds pressed for its player.
void ReleasePadButtons(uint64_t deviceId);
// Erases a device's pad slot.
void ErasePadSlot(uint64_t deviceId);
uint8_t StickDirection(float x, float y, float threshold);
void ProcessPadInput(const PadState& state, bool inGame, float dt);

// What the devices report to the screens above them; the shell installs the menu manager's.
class InputListener {
public:
    virtual ~InputListener() = default;
    /** A controller's menu action (pressed, scan code 0), or a held control's repeat of it. */
    virtual void OnMenuAction(MenuAction action, bool repeat) = 0;
    /** A player slot changed devices: a running game pauses. */
    virtual void OnPlayerDeviceChanged() = 0;
};
// Null: the reports go nowhere (tests of the device list alone).
void SetInputListener(InputListener* listener);
// Key sets 100 and 101.
void RegisterKeyboards();

// ---- controllers and the mapping table ----

struct MappingElement {
    const char* name;
    int32_t padIndex; // PadAxis for the sticks, PadButton otherwise; -1 binds nothing
};

constexpr uint8_t kBindAxis = 1;
constexpr uint8_t kBindButton = 2;
constexpr uint8_t kBindHat = 3;

struct MappingBinding {
    uint8_t kind;
    uint8_t index;    // hat: number * 16 + mask
    int8_t sign;      // -1 after '+', 1 after '-', else 0
    uint32_t element; // pad index
    bool stick;       // element is a stick axis (element = PadAxis)
};

struct ControllerMapping {
    uint8_t guid[16] = {};
    std::string name;
    std::vector<MappingBinding> bindings;
};

// The 22 elements, sorted by name.
const std::vector<MappingElement>& MappingElements();
// The element with exactly this name, or null.
const MappingElement* FindMappingElement(std::string_view name);
// Reads up to 32 hex digits into four little-endian words, most significant digit first; the
// number of digits read.
uint32_t ParseGuidText(std::string_view text, uint8_t (&guid)[16]);
// One text row; false when the row is not kept (another platform, a malformed binding).
[[nodiscard]] bool ParseMappingRow(std::string_view row, std::string_view platform,
                                   ControllerMapping& out);
void ParseMappingTable(const char* const* rows, size_t count, std::string_view platform,
                       std::vector<ControllerMapping>& out);
// A row of SDL's mapping database in the table's form: its "crc" item goes into the GUID's name
// checksum, items that name no mapping element are dropped; empty when the row has no GUID of
// 32 hex digits or no name.
std::string MappingRowFromDatabase(std::string_view row);
// Appends the rows of SDL's database that parse (as MappingRowFromDatabase gives them); the
// number appended.
size_t AddDatabaseMappings(const std::vector<std::string>& rows, std::string_view platform,
                           std::vector<ControllerMapping>& table);
// The first mapping whose GUID (as ParseGuidText reads it) matches, exactly, then without the
// name checksum, then without the version too; -1 when none.
int32_t FindControllerMapping(const std::vector<ControllerMapping>& table,
                              const uint8_t (&guid)[16]);

extern const char* const ControllerMappingTable[];
extern const size_t kControllerMappingRows;
extern const char* const kMappingPlatform; // the rows kept: "Linux"
extern std::vector<ControllerMapping> g_controllerMappings;

constexpr uint32_t kNoMapping = ~0u;
// The d-pad bits of a POV value in hundredths of a degree (centred: none).
uint8_t PovDirections(uint32_t pov);
// A hat's direction mask (1 up, 2 right, 4 down, 8 left) as a POV value.
uint32_t HatToPov(uint8_t hat);

struct JoystickRecord {
    uint64_t deviceId = 0;  // 0 until registered, kNoDevice when no pad slot was free
    int32_t userIndex = -1; // 0 for Xbox-style pads read with the XInput layout
    std::string guidText;
    std::string name;
    int32_t instanceId = -1;
    uint32_t mapping = kNoMapping;
};
extern std::vector<JoystickRecord> g_joysticks;

struct JoystickDeviceInfo;
struct JoystickRawState;
struct XInputState;

void JoystickInit();
void JoystickScan();
// Scans a given device list (the platform's, or a test's).
void JoystickScanDevices(const std::vector<JoystickDeviceInfo>& devices);
// Reads every controller and processes its input (in game or in the menus, dt the frame time);
// true when a controller could not be read.
bool JoystickPoll(bool inGame, float dt);
// The PadState of a mapped controller's raw state.
void PadStateFromRaw(const ControllerMapping& mapping, const JoystickRawState& raw,
                     PadState& state);
void PadStateFromXInput(const XInputState& xinput, PadState& state);

// ---- keyboards ----

struct KeyName {
    uint32_t scanCode; // set 1, 256 added for E0 keys
    std::string name;
};
extern std::vector<KeyName> g_keyNames; // ascending scan codes

void BuildKeyNames();
float GetKeyRepeatDelay();
float GetKeyRepeatPeriod();

// The menu action of a key outside the game (keypad Enter has none).
MenuAction MenuActionForKey(uint32_t virtualKey, uint32_t scanCode);
// The keyboard's way, beside the pads': outside the game a key is its menu action; in game Escape
// is back, a key of the current game's keyboard record presses or releases its emulated joypad
// button (nothing for the menus) and any other key is kActionNone. True with `menuAction` when
// the key goes to the menus.
bool KeyInput(uint32_t virtualKey, uint32_t scanCode, bool pressed, bool inGame,
              MenuAction& menuAction);
