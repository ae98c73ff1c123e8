/*
 * Turns controller mapping text into binding lists and finds the one that fits a device's GUID.
 * ParseMappingRow does the main work: it reads GUID and name, then walks the "key:value" items,
 * looking each key up in the sorted element table and decoding its value into an axis, button or
 * hat. Built-in rows go straight to it, while database rows are first rewritten by
 * MappingRowFromDatabase so that both share one form. Table order matters, because
 * FindControllerMapping returns the first match of each pass. The last two functions convert
 * between hat bits, POV angles and direction flags.
 */
#include <algorithm>
#include <cstring>

#include "input/input.h"

std::vector<ControllerMapping> g_controllerMappings;

namespace {

// The highest indexes a binding may name: the axes, buttons and hats a controller reports.
constexpr uint32_t kMaxAxisIndex = 7;
constexpr uint32_t kMaxButtonIndex = 31;
constexpr uint32_t kMaxHatIndex = 3;
// Stored as the index when an axis or button letter has no digits after it; for hats it makes the
// row malformed.
constexpr uint32_t kNoDigits = 255;

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The name is needed as well as the index, because axes and buttons are numbered separately:
// "leftx" and "dpup" both have padIndex 0.
bool IsStick(int32_t padIndex, std::string_view name) {
    return padIndex >= 0 &&
           (name == "leftx" || name == "lefty" || name == "rightx" || name == "righty");
}

// Decimal digits at `pos`; kNoDigits when there are none, false when the value overflows.
bool ReadNumber(std::string_view v, size_t& pos, uint32_t& value) {
    if (pos >= v.size() || v[pos] < '0' || v[pos] > '9') {
        value = kNoDigits;
        return true;
    }
    value = 0;
    while (pos < v.size() && v[pos] >= '0' && v[pos] <= '9') {
        // Checking after each digit keeps the sum from wrapping: the largest value before the
        // check is 65535 * 10 + 9.
        value = value * 10 + static_cast<uint32_t>(v[pos] - '0');
        if (value > 0xFFFF) return false;
        ++pos;
    }
    return true;
}

enum class ValueResult {
    Binding,
    Skip,
    BadRow
};

// Reads an optional sign, a letter and its numbers: "-a1" gives axis 1 with sign 1, and "+a1" the
// same axis with sign -1. An empty value or unknown letter skips just this item, while a bad
// number rejects the whole row. Text after the number is ignored.
ValueResult ParseValue(std::string_view v, MappingBinding& b) {
    size_t pos = 0;
    b.sign = 0;
    if (pos < v.size() && v[pos] == '+') {
        b.sign = -1;
        ++pos;
    }
    if (pos < v.size() && v[pos] == '-') {
        b.sign = 1;
        ++pos;
    }
    if (pos >= v.size()) return ValueResult::Skip;
    const char letter = v[pos++];
    uint32_t n = 0;
    if (letter == 'a' || letter == 'b') {
        if (!ReadNumber(v, pos, n)) return ValueResult::BadRow;
        const uint32_t max = letter == 'a' ? kMaxAxisIndex : kMaxButtonIndex;
        if (n != kNoDigits && n > max) return ValueResult::BadRow;
        b.kind = letter == 'a' ? kBindAxis : kBindButton;
        b.index = static_cast<uint8_t>(n);
        return ValueResult::Binding;
    }
    if (letter == 'h') {
        uint32_t hat = 0, mask = 0;
        if (!ReadNumber(v, pos, hat) || hat == kNoDigits || hat > kMaxHatIndex) {
            return ValueResult::BadRow;
        }
        if (pos >= v.size()) return ValueResult::BadRow;
        ++pos; // the separator
        if (!ReadNumber(v, pos, mask) || mask == kNoDigits || mask > 15) return ValueResult::BadRow;
        b.kind = kBindHat;
        // Hat in the high four bits, direction mask in the low four: "h0.4" gives 4 and "h1.8"
        // gives 24. The limits above keep the result at 63 or less.
        b.index = static_cast<uint8_t>(hat * 16 + mask);
        return ValueResult::Binding;
    }
    return ValueResult::Skip;
}

} // namespace

// Built on first use and then constant, so pointers from FindMappingElement stay valid. A padIndex
// of -1 marks a name that is recognised but produces no binding.
const std::vector<MappingElement>& MappingElements() {
    static const std::vector<MappingElement> table = [] {
        std::vector<MappingElement> t = {
            {"a", 4},
            {"b", 5},
            {"back", 11},
            {"dpdown", 2},
            {"dpleft", 3},
            {"dpright", 1},
            {"dpup", 0},
            {"guide", -1},
            {"leftshoulder", 9},
            {"leftstick", -1},
            {"lefttrigger", -1},
            {"leftx", 0},
            {"lefty", 1},
            {"platform", -1},
            {"rightshoulder", 10},
            {"rightstick", -1},
            {"righttrigger", -1},
            {"rightx", 2},
            {"righty", 3},
            {"start", 12},
            {"x", 6},
            {"y", 7},
        };
        // FindMappingElement's binary search depends on this order; sorting here means new entries
        // can be added anywhere in the list.
        std::sort(t.begin(), t.end(), [](const MappingElement& a, const MappingElement& b) {
            return std::strcmp(a.name, b.name) < 0;
        });
        return t;
    }();
    return table;
}

const MappingElement* FindMappingElement(std::string_view name) {
    const auto& t = MappingElements();
    auto it =
        std::lower_bound(t.begin(), t.end(), name, [](const MappingElement& e, std::string_view n) {
            return std::string_view(e.name) < n;
        });
    return it != t.end() && it->name == name ? &*it : nullptr;
}

// Reads up to 32 hex digits as four words and stores each word low byte first, so the text
// "03000000" becomes the bytes 0, 0, 0, 3. Stops at the first other character, leaves the
// remaining digits zero and returns how many were read.
uint32_t ParseGuidText(std::string_view text, uint8_t (&guid)[16]) {
    uint32_t words[4] = {};
    uint32_t i = 0;
    for (; i < 32 && i < text.size(); ++i) {
        const int v = HexValue(text[i]);
        if (v < 0) break;
        words[i / 8] += static_cast<uint32_t>(v) << (4 * (7 - i % 8));
    }
    for (uint32_t w = 0; w < 4; ++w) {
        for (uint32_t b = 0; b < 4; ++b)
            guid[w * 4 + b] = static_cast<uint8_t>(words[w] >> (8 * b));
    }
    return i;
}

namespace {

// One "key:value" item of a row's list after its name; items without a colon are passed over.
struct MappingItem {
    // Views into the row being scanned, so the row's text must outlive the item.
    std::string_view text, key, value;
};

bool NextMappingItem(std::string_view row, size_t& pos, MappingItem& item) {
    while (pos < row.size()) {
        size_t end = row.find(',', pos);
        if (end == std::string_view::npos) end = row.size();
        item.text = row.substr(pos, end - pos);
        // May end up one past the row's end after the last item; the loop condition then stops the
        // scan.
        pos = end + 1;
        const size_t colon = item.text.find(':');
        if (colon == std::string_view::npos) continue;
        item.key = item.text.substr(0, colon);
        item.value = item.text.substr(colon + 1);
        return true;
    }
    return false;
}

} // namespace

// False means the row is malformed or for another platform, and out may then be half filled, so
// callers drop it. A row with a name but no items is accepted with no bindings, and one without a
// platform item fits any platform.
bool ParseMappingRow(std::string_view row, std::string_view platform, ControllerMapping& out) {
    out = ControllerMapping();
    const size_t first = row.find(',');
    if (first == std::string_view::npos) return false;
    ParseGuidText(row.substr(0, std::min<size_t>(first, 32)), out.guid);
    const size_t second = row.find(',', first + 1);
    if (second == std::string_view::npos) {
        out.name = std::string(row.substr(first + 1));
        return true;
    }
    out.name = std::string(row.substr(first + 1, second - first - 1));
    size_t pos = second + 1;
    MappingItem it;
    while (NextMappingItem(row, pos, it)) {
        const std::string_view key = it.key;
        const std::string_view value = it.value;
        const MappingElement* e = FindMappingElement(key);
        if (e == nullptr) continue;
        // Must come before the padIndex test, since "platform" has -1 there and would be skipped
        // unchecked.
        if (key == "platform") {
            if (value != platform) return false;
            continue;
        }
        if (e->padIndex < 0) continue;
        MappingBinding b{};
        switch (ParseValue(value, b)) {
        case ValueResult::Skip: continue;
        case ValueResult::BadRow: return false;
        case ValueResult::Binding: break;
        }
        // A stick takes an axis; a button or hat there is a malformed row.
        if (IsStick(e->padIndex, key) && b.kind != kBindAxis) return false;
        b.element = static_cast<uint32_t>(e->padIndex);
        b.stick = IsStick(e->padIndex, key);
        out.bindings.push_back(b);
    }
    return true;
}

// Keeps the rows' order but not their positions, since rejected rows leave no gap.
void ParseMappingTable(const char* const* rows, size_t count, std::string_view platform,
                       std::vector<ControllerMapping>& out) {
    out.clear();
    for (size_t i = 0; i < count; ++i) {
        ControllerMapping m;
        if (ParseMappingRow(rows[i], platform, m)) out.push_back(std::move(m));
    }
}

// Rewrites a database row as "guid,name,items,", or returns an empty string when the GUID isn't
// exactly 32 hex digits or the name is empty. Keys outside the element table are dropped.
std::string MappingRowFromDatabase(std::string_view row) {
    const size_t first = row.find(',');
    if (first != 32) return std::string();
    std::string guid(row.substr(0, 32));
    for (char c : guid) {
        if (HexValue(c) < 0) return std::string();
    }
    const size_t second = row.find(',', first + 1);
    if (second == std::string_view::npos || second == first + 1) return std::string();
    std::string items;
    size_t pos = second + 1;
    MappingItem it;
    while (NextMappingItem(row, pos, it)) {
        const std::string_view key = it.key;
        const std::string_view value = it.value;
        if (key == "crc") {
            // The checksum of the device name, a 16-bit little-endian field after the bus.
            if (value.size() != 4) return std::string();
            for (char c : value) {
                if (HexValue(c) < 0) return std::string();
            }
            // Swaps the two bytes into little-endian order: "crc:1234" puts "3412" at digits 4 to
            // 7. The item itself isn't copied, and since it may stand anywhere in the row, the
            // GUID is written out only after the loop.
            guid.replace(4, 2, value.substr(2, 2));
            guid.replace(6, 2, value.substr(0, 2));
            continue;
        }
        if (FindMappingElement(key) == nullptr) continue;
        items.append(it.text);
        items.push_back(',');
    }
    std::string out = guid;
    out.push_back(',');
    out.append(row.substr(first + 1, second - first - 1));
    out.push_back(',');
    out.append(items);
    return out;
}

// Appends behind the rows already in the table, so an earlier row with the same GUID keeps
// winning. Returns the number of rows added.
size_t AddDatabaseMappings(const std::vector<std::string>& rows, std::string_view platform,
                           std::vector<ControllerMapping>& table) {
    size_t added = 0;
    for (const std::string& text : rows) {
        const std::string row = MappingRowFromDatabase(text);
        ControllerMapping m;
        if (row.empty() || !ParseMappingRow(row, platform, m)) continue;
        table.push_back(std::move(m));
        ++added;
    }
    return added;
}

int32_t FindControllerMapping(const std::vector<ControllerMapping>& table,
                              const uint8_t (&guid)[16]) {
    // The device's GUID as it is, then with its name checksum zeroed (text digits 4-7), then
    // with its version zeroed too (digits 24-27); as little-endian words these are bytes 0-1
    // and 14-15.
    uint8_t key[16];
    std::memcpy(key, guid, sizeof key);
    // Each step searches the whole table before the key is loosened, so an exact match far down
    // beats a loose one near the top. Only the key is zeroed, not the rows: a row that carries a
    // checksum matches just devices with that checksum.
    for (int step = 0; step < 3; ++step) {
        if (step == 1) key[0] = key[1] = 0;
        if (step == 2) key[14] = key[15] = 0;
        for (size_t r = 0; r < table.size(); ++r) {
            if (std::memcmp(table[r].guid, key, sizeof key) == 0) return static_cast<int32_t>(r);
        }
    }
    return -1;
}

// Takes hundredths of a degree clockwise from up and rounds down to a 45-degree sector: 9000 /
// 4500 = 2 is right. Values from 36000 up, including HatToPov's centred value, give no direction.
uint8_t PovDirections(uint32_t pov) {
    // clang-format off
    static constexpr uint8_t kPovSectors[8] = {
        kDirUp, kDirUp | kDirRight, kDirRight, kDirRight | kDirDown,
        kDirDown, kDirDown | kDirLeft, kDirLeft, kDirLeft | kDirUp,
    };
    // clang-format on
    return pov < 36000 ? kPovSectors[pov / 4500] : 0;
}

// Bits 1, 2, 4 and 8 are up, right, down and left, so 3 (up and right) gives 4500. No bits, or
// opposite ones together, count as centred.
uint32_t HatToPov(uint8_t hat) {
    switch (hat & 15) {
    case 1: return 0;
    case 3: return 4500;
    case 2: return 9000;
    case 6: return 13500;
    case 4: return 18000;
    case 12: return 22500;
    case 8: return 27000;
    case 9: return 31500;
    default: return 0xFFFFFFFFu;
    }
}
