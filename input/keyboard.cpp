#include <algorithm>
#include <vector>

#include "input/input.h"
#include "platform/joystick/joystick.h"
#include "platform/platform.h"
#include "platform/window/window.h"

// Ascending by scan code with at most one entry per code; codes without a name are absent, so a
// position here is not a scan code.
std::vector<KeyName> g_keyNames;

namespace {

struct FixedName {
    uint32_t virtualKey;
    const char* name;
};

// Sorted by virtual-key code; an empty name is asked from the layout.
// clang-format off
constexpr FixedName kFixedNames[] = {
    {kVkBackspace, ""}, {kVkTab, "Tab"}, {kVkClear, "Clr"}, {kVkReturn, "Ret"},
    {kVkKeypadEnter, "Ent"}, {kVkEscape, "Esc"}, {kVkSpace, "\u00A0"}, {kVkLeft, "\u2190"},
    {kVkUp, "\u2191"}, {kVkRight, "\u2192"}, {kVkDown, "\u2193"},
    {96, "0"}, {97, "1"}, {98, "2"}, {99, "3"}, {100, "4"}, {101, "5"}, {102, "6"}, {103, "7"},
    {104, "8"}, {105, "9"}, {106, "*"}, {107, "+"}, {109, "-"}, {110, "."}, {111, "/"},
    {112, "F1"}, {113, "F2"}, {114, "F3"}, {115, "F4"}, {116, "F5"}, {117, "F6"}, {118, "F7"},
    {119, "F8"}, {120, "F9"}, {121, "F10"}, {122, "F11"}, {123, "F12"}, {124, "F13"},
    {125, "F14"}, {126, "F15"}, {127, "F16"}, {128, "F17"}, {129, "F18"}, {130, "F19"},
    {131, "F20"}, {132, "F21"}, {133, "F22"}, {134, "F23"}, {135, "F24"},
};
// clang-format on

struct ScanRow {
    // Extended keys have 256 added: 72 is keypad 8, while 328 (256 + 72) is the up arrow.
    uint32_t scanCode;
    uint32_t virtualKey;
};

// The US layout's code of the keys whose system mapping cannot tell them from their
// duplicates: the keypad (NumLock on), the arrows, and keypad Enter (code 14, "Ent").
// clang-format off
constexpr ScanRow kScanCodeTable[] = {
    {55, 106}, {71, 103}, {72, 104}, {73, 105}, {74, 109}, {75, 100}, {76, 101}, {77, 102},
    {78, 107}, {79, 97}, {80, 98}, {81, 99}, {82, 96}, {83, 110}, {284, 14}, {309, 111},
    {328, 38}, {331, 37}, {333, 39}, {336, 40},
};
// clang-format on

bool FromTable(uint32_t vk) {
    return (vk >= kVkLeft && vk <= kVkDown) || (vk >= kVkNumpad0 && vk <= 107) ||
           (vk >= 109 && vk <= 111) || vk == kVkKeypadEnter;
}

struct KeyAction {
    uint32_t virtualKey;
    MenuAction action;
};

// The menu action of each key outside the game, sorted by key code; built once.
const std::vector<KeyAction>& MenuKeyTable() {
    static const std::vector<KeyAction> table = [] {
        std::vector<KeyAction> t = {{kVkBackspace, kActionBackspace},
                                    {kVkReturn, kActionConfirm},
                                    {kVkEscape, kActionBack},
                                    {kVkLeft, kActionLeft},
                                    {kVkUp, kActionUp},
                                    {kVkRight, kActionRight},
                                    {kVkDown, kActionDown}};
        for (uint32_t i = 0; i < 10; ++i)
            t.push_back({kVkDigit0 + i, kActionDigit0 + i});
        for (uint32_t i = 0; i < 26; ++i)
            t.push_back({kVkLetterA + i, kActionLetterA + i});
        for (uint32_t i = 0; i < 10; ++i)
            t.push_back({kVkNumpad0 + i, kActionDigit0 + i});
        return t;
    }();
    return table;
}

const char* FixedNameOf(uint32_t vk) {
    for (const FixedName& f : kFixedNames) {
        if (f.virtualKey == vk) return f.name;
    }
    return nullptr;
}

// Appends one code point in one to four bytes: 0xE9 becomes 0xC3 0xA9. Values from 0x110000 up
// append nothing, which leaves the caller's name empty.
void AppendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x110000) {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

void BuildKeyNames() {
    g_keyNames.clear();
    for (uint32_t c = 0; c < 512; ++c) {
        uint32_t vk = 0;
        for (const ScanRow& row : kScanCodeTable) {
            if (row.scanCode == c && FromTable(row.virtualKey)) vk = row.virtualKey;
        }
        const uint32_t usage = UsageFromScanCode(c);
        const uint32_t layoutKey = usage != 0 ? LayoutKeyForUsage(usage) : 0;
        // Reached only without a table hit, so the translation can't override a keypad or arrow
        // row.
        if (vk == 0 && usage != 0) {
            uint32_t scan = 0;
            TranslateKey(usage, layoutKey, vk, scan);
        }
        std::string name;
        const char* fixed = vk != 0 ? FixedNameOf(vk) : nullptr;
        if (fixed != nullptr && fixed[0] != '\0') {
            name = fixed;
        } else if (vk != 0 && layoutKey >= 0x20 && layoutKey != 0x7F && layoutKey < (1u << 30)) {
            // The character of the key alone; control characters and keys without one get none.
            AppendUtf8(name, layoutKey);
        }
        if (!name.empty()) g_keyNames.push_back({c, std::move(name)});
    }
    DebugLog("Reset keyboard language.");
}

// Steps 0 to 3 become 0.25 to 1 second.
float GetKeyRepeatDelay() {
    int delay = 0, speed = 0;
    GetKeyboardRepeatSettings(delay, speed);
    delay = std::clamp(delay, 0, 3);
    return static_cast<float>(delay + 1) * 0.25f;
}

// Speed 0 gives 1 / 2.5 = 0.4 seconds and 31 gives about 1 / 30; the clamp also keeps the divisor
// positive.
float GetKeyRepeatPeriod() {
    int delay = 0, speed = 0;
    GetKeyboardRepeatSettings(delay, speed);
    speed = std::clamp(speed, 0, 31);
    return 1.0f / (static_cast<float>(speed) * 0.88709676f + 2.5f);
}

MenuAction MenuActionForKey(uint32_t virtualKey, uint32_t scanCode) {
    // Keypad Enter has no menu meaning.
    if (virtualKey == kVkReturn && (scanCode & kExtendedKey) != 0) virtualKey = kVkKeypadEnter;
    const auto& table = MenuKeyTable();
    auto it = std::lower_bound(table.begin(), table.end(), virtualKey,
                               [](const KeyAction& a, uint32_t vk) { return a.virtualKey < vk; });
    return it != table.end() && it->virtualKey == virtualKey ? it->action : kActionNone;
}

bool KeyInput(uint32_t virtualKey, uint32_t scanCode, bool pressed, bool inGame,
              MenuAction& menuAction) {
    menuAction = kActionNone;
    if (virtualKey == 0) return false;
    if (!inGame) {
        menuAction = MenuActionForKey(virtualKey, scanCode);
        return true;
    }
    if (virtualKey == kVkEscape) {
        menuAction = kActionBack;
        return true;
    }
    const GameIndex game = static_cast<GameIndex>(CurrentGame());
    const uint32_t(&record)[kKeyboardSlots] = g_settings.keyboard[game];
    // The arrow keys are player 1's directions whatever the record binds.
    uint32_t code = scanCode;
    switch (virtualKey) {
    case kVkUp: code = record[0]; break;
    case kVkDown: code = record[2]; break;
    case kVkLeft: code = record[6]; break;
    case kVkRight: code = record[8]; break;
    default: break;
    }
    const uint32_t slot = FindKeyboardSlot(record, code);
    if (slot == kKeyboardSlots) return true; // a key that means nothing in game
    const KeyActionButton button = DecodeKeyAction(KeyActionForSlot(slot));
    if (!press_start_for_face_button(game, button.action, pressed))
        set_joypad_button(button.pad, button.action, pressed);
    return false;
}
