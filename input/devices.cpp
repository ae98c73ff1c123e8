#include <algorithm>
#include <cmath>

#include "input/input.h"
#include "input/input_testing.h"

std::vector<InputDevice> g_inputDevices;
// The functions here fill entry 1 only while entry 0 is filled, and never put one device in both.
uint64_t g_playerDevice[2] = {kNoDevice, kNoDevice};
std::vector<PadSlot> g_padSlots;

namespace {

uint64_t s_deviceIds = 0;
InputListener* s_listener = nullptr;

void SendMenu(MenuAction action, bool repeat = false) {
    if (s_listener) s_listener->OnMenuAction(action, repeat);
}

const InputDevice* FindDevice(uint64_t id) {
    for (const InputDevice& d : g_inputDevices) {
        if (d.deviceId == id) return &d;
    }
    return nullptr;
}

// 0 for player 1's device, 1 for player 2's, -1 for any other.
int PlayerOfDevice(uint64_t id) {
    // An empty player slot holds kNoDevice and would match that id, so the callers here also
    // require a pad slot, which kNoDevice does not have.
    return id == g_playerDevice[0] ? 0 : id == g_playerDevice[1] ? 1 : -1;
}

bool IsPadDevice(uint64_t id) {
    const InputDevice* d = FindDevice(id);
    return d != nullptr && d->number >= kFirstPadNumber;
}

void PauseRunningGame() {
    if (s_listener) s_listener->OnPlayerDeviceChanged();
}

// The id of the last listed device other than `other`, or none.
uint64_t LastDeviceExcept(uint64_t other) {
    for (auto it = g_inputDevices.rbegin(); it != g_inputDevices.rend(); ++it) {
        if (it->deviceId != other) return it->deviceId;
    }
    return kNoDevice;
}

// A half-open range of degrees, counted counterclockwise from right. Right wraps across zero
// (322.5 to 37.5), so left and right get 75 degrees each, while up, down and the diagonals get 35.
struct SectorRow {
    double from;
    double to;
    uint8_t bits;
};

// clang-format off
constexpr SectorRow kSectors[] = {
    {0.0, 37.5, kDirRight},
    {37.5, 72.5, kDirUp | kDirRight},
    {72.5, 107.5, kDirUp},
    {107.5, 142.5, kDirUp | kDirLeft},
    {142.5, 217.5, kDirLeft},
    {217.5, 252.5, kDirDown | kDirLeft},
    {252.5, 287.5, kDirDown},
    {287.5, 322.5, kDirDown | kDirRight},
    {322.5, 360.0, kDirRight},
};
// clang-format on

struct DirectionRow {
    uint32_t padButton;
    uint8_t bit;
    MenuAction action;
};
constexpr DirectionRow kMenuDirections[] = {
    {PadUp, kDirUp, kActionUp},
    {PadDown, kDirDown, kActionDown},
    {PadLeft, kDirLeft, kActionLeft},
    {PadRight, kDirRight, kActionRight},
};

struct ButtonRow {
    uint32_t padButton;
    MenuAction action;
};
constexpr ButtonRow kMenuButtons[] = {
    {PadA, kActionConfirm},
    {PadB, kActionBack},
    {PadX, kActionSecondary},
    {PadY, kActionTertiary},
};

// Marks a pad button without a function in that game. It must be skipped before the action is used
// as an index into lastSent.
constexpr uint32_t kNoAction = ~0u;
// JoypadAction of each pad button from 4 (a) to 10 (right shoulder), per game.
// clang-format off
constexpr uint32_t kGameButtons[2][7] = {
    {JOYPAD_Y, JOYPAD_B, JOYPAD_X,      JOYPAD_A, JOYPAD_L_FIRST_GAME, kNoAction, kNoAction},
    {JOYPAD_Y, JOYPAD_A, JOYPAD_SELECT, JOYPAD_R, kNoAction,           JOYPAD_X,  JOYPAD_B},
};
// clang-format on

uint8_t DpadBits(const PadState& s) {
    return static_cast<uint8_t>(
        (s.buttons[PadRight] ? kDirRight : 0) | (s.buttons[PadLeft] ? kDirLeft : 0) |
        (s.buttons[PadDown] ? kDirDown : 0) | (s.buttons[PadUp] ? kDirUp : 0));
}

constexpr float kTimerEpsilon = 1.1920929e-7f;

// Fires at the press, again after the delay, then once per period (at most once a frame);
// `repeat` tells the later ones. The timer stays above 0 while the control is held, also when a
// frame lasts longer than the period.
bool Repeat(float& t, bool held, float delay, float period, float dt, bool& repeat) {
    repeat = t > 0.0f;
    if (!held) {
        t = 0.0f;
        return false;
    }
    if (t <= 0.0f) {
        t = delay;
        return true;
    }
    t -= dt;
    if (t < kTimerEpsilon) {
        t = std::max(t + period, kTimerEpsilon);
        return true;
    }
    return false;
}

} // namespace

// Counting starts at 1, which leaves 0 free to mark a joystick that is not registered.
uint64_t NextDeviceId() {
    return ++s_deviceIds;
}

// The listener stays installed. Ids start over, so an id kept from before can name another device
// afterwards.
void ResetInputDevices() {
    g_inputDevices.clear();
    g_padSlots.clear();
    g_playerDevice[0] = g_playerDevice[1] = kNoDevice;
    s_deviceIds = 0;
}

// Empty player slots are filled first. After that only a pad can displace a device, and only one
// that is not a pad: with key sets 100 and 101 as players 1 and 2, the first pad takes player 1,
// the second takes player 2, and a third is only listed.
void RegisterInputDevice(uint64_t id, uint32_t number) {
    g_inputDevices.push_back({number, id});
    uint64_t& p1 = g_playerDevice[0];
    uint64_t& p2 = g_playerDevice[1];
    if (p1 == kNoDevice) {
        p1 = id;
    } else if (p2 == kNoDevice) {
        p2 = id;
    } else if (number < kFirstPadNumber) {
        return;
    } else if (IsPadDevice(p1)) {
        if (IsPadDevice(p2)) return;
        p2 = id;
    } else {
        p1 = id;
    }
    PauseRunningGame();
}

uint64_t AddPad() {
    if (g_padSlots.size() >= kMaxPads) return kNoDevice;
    const uint64_t id = NextDeviceId();
    PadSlot slot;
    slot.deviceId = id;
    // 0xFF equals neither pressed nor released, so the first frame in game sends the state of each
    // mapped action.
    std::fill(std::begin(slot.lastSent), std::end(slot.lastSent), uint8_t{0xFF});
    g_padSlots.push_back(slot);
    std::vector<uint32_t> numbers;
    for (const InputDevice& d : g_inputDevices)
        numbers.push_back(d.number);
    std::sort(numbers.begin(), numbers.end());
    // Finds the lowest free pad number. The sorted key set numbers lie below 200 and change
    // nothing; with 200 and 202 taken, the search stops at 202 and gives 201.
    uint32_t n = kFirstPadNumber;
    for (uint32_t number : numbers) {
        if (number > n) break;
        if (number == n) ++n;
    }
    RegisterInputDevice(id, n);
    return id;
}

void RemoveInputDevice(uint64_t id) {
    auto it = std::find_if(g_inputDevices.begin(), g_inputDevices.end(),
                           [id](const InputDevice& d) { return d.deviceId == id; });
    if (it == g_inputDevices.end()) return;
    // The entry must be gone before the search for a replacement, or the removed device could be
    // chosen again.
    g_inputDevices.erase(it);
    uint64_t& p1 = g_playerDevice[0];
    uint64_t& p2 = g_playerDevice[1];
    if (id == p1) {
        // The newest device that is not player 2's steps in. If there is none, player 2's device
        // moves up, so a sole remaining device belongs to player 1.
        p1 = LastDeviceExcept(p2);
        if (p1 == kNoDevice) {
            p1 = p2;
            p2 = kNoDevice;
        }
    } else if (id == p2) {
        p2 = LastDeviceExcept(p1);
    } else {
        return;
    }
    PauseRunningGame();
}

uint32_t FindDeviceNumber(uint64_t id) {
    const InputDevice* d = FindDevice(id);
    return d != nullptr ? d->number : 0;
}

PadSlot* FindPadSlot(uint64_t id) {
    for (PadSlot& s : g_padSlots) {
        if (s.deviceId == id) return &s;
    }
    return nullptr;
}

// Needs the pad slot for what was sent and the player assignment for whom it was sent to. Actions
// still at 0xFF were never pressed and are left alone.
void ReleasePadButtons(uint64_t id) {
    PadSlot* slot = FindPadSlot(id);
    const int player = PlayerOfDevice(id);
    if (slot == nullptr || player < 0) return;
    for (uint32_t action = 0; action < JOYPAD_ACTION_COUNT; ++action) {
        if (slot->lastSent[action] == 1) {
            set_joypad_button(static_cast<uint32_t>(player), action, false);
            slot->lastSent[action] = 0;
        }
    }
}

void ErasePadSlot(uint64_t id) {
    g_padSlots.erase(std::remove_if(g_padSlots.begin(), g_padSlots.end(),
                                    [id](const PadSlot& s) { return s.deviceId == id; }),
                     g_padSlots.end());
}

uint8_t StickDirection(float x, float y, float threshold) {
    // The larger axis decides, so the dead zone is a square; a value equal to the threshold
    // already counts.
    if (std::max(std::fabs(x), std::fabs(y)) < threshold) return 0;
    const double pi = 3.14159265358979323846;
    // Turns the angle counterclockwise although y grows downward: for x 0 and y -1, atan2 gives
    // -90 degrees, the sum is 270, and 360 - 270 = 90 lies in the up sector. Exactly right comes
    // out as 360 and is wrapped to 0 below, since the last sector excludes 360.
    double theta =
        360.0 -
        std::fmod((std::atan2(double(y), double(x)) + pi) * 57.29577951308232 + 180.0, 360.0);
    if (theta >= 360.0) theta = 0.0;
    for (const SectorRow& s : kSectors) {
        if (s.from <= theta && theta < s.to) return s.bits;
    }
    return 0;
}

void ProcessPadInput(const PadState& state, bool inGame, float dt) {
    PadSlot* slot = FindPadSlot(state.deviceId);
    if (slot == nullptr) return;
    const int player = PlayerOfDevice(state.deviceId);
    if (!inGame) {
        const float delay = GetKeyRepeatDelay();
        const float period = GetKeyRepeatPeriod();
        uint8_t dirs = StickDirection(state.axes[LeftX], state.axes[LeftY], state.leftThreshold);
        if (dirs == 0) dirs = DpadBits(state);
        bool repeat = false;
        for (const DirectionRow& row : kMenuDirections) {
            if (Repeat(slot->repeatTimers[row.padButton], (dirs & row.bit) != 0, delay, period, dt,
                       repeat)) {
                SendMenu(player == 0 ? row.action : kActionOtherPad, repeat);
            }
        }
        for (const ButtonRow& row : kMenuButtons) {
            if (Repeat(slot->repeatTimers[row.padButton], state.buttons[row.padButton] != 0, delay,
                       period, dt, repeat)) {
                SendMenu(player == 0 ? row.action : kActionOtherPad, repeat);
            }
        }
        return;
    }

    if (player >= 0) {
        uint8_t dirs = StickDirection(state.axes[LeftX], state.axes[LeftY], state.leftThreshold);
        if (dirs == 0) {
            dirs = StickDirection(state.axes[RightX], state.axes[RightY], state.rightThreshold);
        }
        if (dirs == 0) dirs = DpadBits(state);
        const uint32_t game = static_cast<uint32_t>(CurrentGame());
        struct Pair {
            uint32_t action;
            uint8_t pressed;
        };
        Pair pairs[4 + 7];
        size_t count = 0;
        pairs[count++] = {0, uint8_t((dirs & kDirUp) ? 1 : 0)};
        pairs[count++] = {1, uint8_t((dirs & kDirDown) ? 1 : 0)};
        pairs[count++] = {2, uint8_t((dirs & kDirLeft) ? 1 : 0)};
        pairs[count++] = {3, uint8_t((dirs & kDirRight) ? 1 : 0)};
        for (uint32_t b = 0; b < 7; ++b) {
            const uint32_t action = kGameButtons[game][b];
            if (action != kNoAction) {
                pairs[count++] = {action, uint8_t(state.buttons[PadA + b] ? 1 : 0)};
            }
        }
        for (size_t i = 0; i < count; ++i) {
            const Pair& p = pairs[i];
            // The Start rule leaves the last sent state as it was.
            if (press_start_for_face_button(game, p.action, p.pressed != 0)) continue;
            if (p.pressed != slot->lastSent[p.action]) {
                set_joypad_button(static_cast<uint32_t>(player), p.action, p.pressed != 0);
                slot->lastSent[p.action] = p.pressed;
            }
        }
    }
    if (state.buttons[PadStart]) SendMenu(kActionBack);
    std::fill(std::begin(slot->repeatTimers), std::end(slot->repeatTimers), 0.0f);
}

// On an empty device list, key set 100 becomes player 1 and key set 101 player 2, so the order of
// the calls matters.
void RegisterKeyboards() {
    RegisterInputDevice(NextDeviceId(), kKeySetNumber1);
    RegisterInputDevice(NextDeviceId(), kKeySetNumber2);
}

// The pointer is kept, not owned: the listener must outlive its use here or be replaced by null
// first.
void SetInputListener(InputListener* listener) {
    s_listener = listener;
}
