#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "input/input.h"
#include "input/input_testing.h"
#include "platform/joystick/joystick.h"

namespace {

// Only axes, and out of order (0, 1, 5, 2), so an index that was counted instead of read from the
// row would show.
const char* const kRudder =
    "03000000fa2d00000100000000000000,3DRUDDER,leftx:a0,lefty:a1,rightx:a5,righty:a2,"
    "platform:Windows,";
const char* const kAcme =
    "030000008f0e00001200000000000000,Acme,a:b0,b:b1,back:b8,dpdown:h0.4,dpleft:h0.8,"
    "dpright:h0.2,dpup:h0.1,leftshoulder:b4,leftstick:b10,lefttrigger:b5,leftx:a0,lefty:a1,"
    "rightshoulder:b6,rightstick:b11,righttrigger:b7,rightx:a3,righty:a2,start:b9,x:b2,y:b3,"
    "platform:Windows,";

// The bytes of a GUID as the device reports them (the text in byte order).
void RawGuid(const char* text, uint8_t (&guid)[16]) {
    // Two hex digits make one byte, so the text needs all 32; std::stoul throws on a pair without
    // a digit.
    for (int i = 0; i < 16; ++i)
        guid[i] = static_cast<uint8_t>(std::stoul(std::string(text + 2 * i, 2), nullptr, 16));
}

// Vectors compare by content and gtest prints them on failure, while plain arrays would be
// compared by address.
std::vector<uint8_t> Bytes(const uint8_t (&g)[16]) {
    return std::vector<uint8_t>(g, g + 16);
}

} // namespace

TEST(MappingElements, SortedAndLookedUpExactly) {
    const auto& t = MappingElements();
    ASSERT_EQ(t.size(), 22u);
    // Strict order also rules out two entries with the same name.
    for (size_t i = 1; i < t.size(); ++i)
        EXPECT_LT(std::strcmp(t[i - 1].name, t[i].name), 0);
    ASSERT_NE(FindMappingElement("dpright"), nullptr);
    EXPECT_EQ(FindMappingElement("dpright")->padIndex, 1);
    EXPECT_EQ(FindMappingElement("righty")->padIndex, 3);
    // -1 marks a name that is known but has no place in a pad state; a row may use it and gets no
    // binding for it.
    EXPECT_EQ(FindMappingElement("guide")->padIndex, -1);
    EXPECT_EQ(FindMappingElement("dp"), nullptr);
    EXPECT_EQ(FindMappingElement("startx"), nullptr);
}

TEST(MappingGuid, FourWordsStoredLittleEndian) {
    uint8_t g[16];
    // Eight digits form one word, stored low byte first: 03000000 puts 03 in g[3], and 8f0e0000
    // puts 8f in g[7]. The result is the number of digits read.
    EXPECT_EQ(ParseGuidText("030000008f0e00001200000000000000", g), 32u);
    EXPECT_EQ(Bytes(g), (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x0e, 0x8f, 0x00,
                                              0x00, 0x00, 0x12, 0, 0, 0, 0}));
    EXPECT_EQ(ParseGuidText("78696E707574010000000000000000FF", g), 32u); // either case
    EXPECT_EQ(g[0], 0x70);
    EXPECT_EQ(g[3], 0x78);
    EXPECT_EQ(g[12], 0xFF);
    // Digits stop at the first other character, the rest stays 0.
    EXPECT_EQ(ParseGuidText("0300g0", g), 4u);
    EXPECT_EQ(g[3], 0x03);
    EXPECT_EQ(g[2], 0x00);
    EXPECT_EQ(ParseGuidText("", g), 0u);
}

// The parameter is the platform name handed to the parser, so the filter is tested for both
// platforms wherever the test runs.
class QuotedRows : public testing::TestWithParam<const char*> {};

// The platform filter keeps only the platform's own rows, whichever that is.
TEST_P(QuotedRows, KeptOnlyForTheirPlatform) {
    const std::string platform = GetParam();
    ControllerMapping m;
    EXPECT_EQ(ParseMappingRow(kAcme, platform, m), platform == "Windows");
    EXPECT_EQ(ParseMappingRow(kRudder, platform, m), platform == "Windows");
    std::vector<ControllerMapping> table;
    const char* rows[] = {kRudder, kAcme};
    ParseMappingTable(rows, 2, platform, table);
    EXPECT_EQ(table.size(), platform == "Windows" ? 2u : 0u);
}
INSTANTIATE_TEST_SUITE_P(Platforms, QuotedRows, testing::Values("Windows", "Linux"));

TEST(MappingRow, AcmeBindingsInRowOrder) {
    ControllerMapping m;
    ASSERT_TRUE(ParseMappingRow(kAcme, "Windows", m));
    EXPECT_EQ(m.name, "Acme");
    EXPECT_EQ(m.guid[7], 0x8f);
    // leftstick, lefttrigger, rightstick and righttrigger bind nothing; platform neither.
    ASSERT_EQ(m.bindings.size(), 16u);
    const MappingBinding& a = m.bindings[0];
    EXPECT_EQ(a.kind, kBindButton);
    EXPECT_EQ(a.index, 0);
    EXPECT_EQ(a.element, 4u);
    // Bindings keep the order of the row: a, b and back come before dpdown, so it has index 3. Of
    // the twenty items before platform four bind nothing, which leaves sixteen.
    const MappingBinding& dpdown = m.bindings[3];
    EXPECT_EQ(dpdown.kind, kBindHat);
    // One byte holds both numbers of a hat binding, the hat times 16 plus the direction mask: h0.4
    // gives 4, and h1.8 gives 24.
    EXPECT_EQ(dpdown.index, 0 * 16 + 4);
    EXPECT_EQ(dpdown.element, 2u);
    const MappingBinding& righty = m.bindings[12];
    EXPECT_EQ(righty.kind, kBindAxis);
    EXPECT_EQ(righty.index, 2);
    EXPECT_EQ(righty.element, 3u);
    // Sticks and buttons number their elements separately: 2 is dpdown above but rightx in the row
    // below. This flag tells them apart.
    EXPECT_TRUE(righty.stick);
    ControllerMapping r;
    ASSERT_TRUE(ParseMappingRow(kRudder, "Windows", r));
    ASSERT_EQ(r.bindings.size(), 4u);
    EXPECT_EQ(r.bindings[2].index, 5);
    EXPECT_EQ(r.bindings[2].element, 2u);
}

TEST(MappingRow, ValueForms) {
    struct Case {
        const char* item;
        uint8_t kind;
        uint8_t index;
        int8_t sign;
    };
    const Case cases[] = {
        {"a:b12", kBindButton, 12, 0},    {"leftx:a", kBindAxis, 255, 0},
        {"leftx:+a1", kBindAxis, 1, -1},  {"leftx:-a1", kBindAxis, 1, 1},
        {"lefty:a2~", kBindAxis, 2, 0},   {"dpup:h1.8", kBindHat, 1 * 16 + 8, 0},
        {"dpdown:+a1", kBindAxis, 1, -1},
    };
    // The sign is the opposite of the prefix: +a1 gives -1, -a1 gives 1, and no prefix gives 0. A
    // trailing ~ changes nothing, and an axis without digits gets index 255 and does not drop the
    // row.
    for (const Case& c : cases) {
        // The two-digit GUID is enough here: ParseMappingRow does not insist on 32 digits.
        const std::string row = std::string("00,Pad,") + c.item + ",";
        ControllerMapping m;
        ASSERT_TRUE(ParseMappingRow(row, "Linux", m)) << c.item; // no platform item: kept
        ASSERT_EQ(m.bindings.size(), 1u) << c.item;
        EXPECT_EQ(m.bindings[0].kind, c.kind) << c.item;
        EXPECT_EQ(m.bindings[0].index, c.index) << c.item;
        EXPECT_EQ(m.bindings[0].sign, c.sign) << c.item;
    }
    ControllerMapping m;
    // Such items are skipped and the row stays valid, even with no binding left; a number out of
    // range refuses the whole row.
    ASSERT_TRUE(ParseMappingRow("00,Pad,a:x3,unknown:b1,guide:b5,", "Linux", m));
    EXPECT_TRUE(m.bindings.empty()); // another letter, an unknown key, a -1 element
}

TEST(MappingRow, MalformedBindingsDropTheRow) {
    const char* rows[] = {
        "00,Pad,a:b32,",          // no controller has button 32
        "00,Pad,a:b99999999999,", // would wrap
        "00,Pad,leftx:a8,",       // axis beyond the eight
        "00,Pad,dpup:h4.1,",      // hat beyond the four
        "00,Pad,dpup:h0.16,",     // mask beyond four bits
        "00,Pad,dpup:h0,",        // no mask
        "00,Pad,leftx:b3,",       // a stick bound to a button
        "00,Pad,righty:h0.1,",    // or to a hat
        "no comma at all",
    };
    // What passes is buttons 0 to 31, axes 0 to 7, hats 0 to 3 and masks up to 15.
    for (const char* row : rows) {
        ControllerMapping m;
        EXPECT_FALSE(ParseMappingRow(row, "Linux", m)) << row;
    }
}

TEST(MappingTable, BuiltInRowsOfThisPlatformParse) {
    std::vector<ControllerMapping> table;
    ParseMappingTable(ControllerMappingTable, kControllerMappingRows, kMappingPlatform, table);
    // Counted by searching the text, without the parser, so a row of this platform that the parser
    // refuses makes the two sizes differ.
    size_t own = 0;
    for (size_t i = 0; i < kControllerMappingRows; ++i)
        own += std::strstr(ControllerMappingTable[i], "platform:Linux,") != nullptr;
    EXPECT_GE(own, 8u);
    EXPECT_EQ(table.size(), own);
    for (const ControllerMapping& m : table) {
        EXPECT_FALSE(m.name.empty());
        EXPECT_FALSE(m.bindings.empty()) << m.name;
    }
}

TEST(MappingLadder, ExactThenChecksumThenVersion) {
    // Digits 5 to 8 of the text are the name checksum and digits 25 to 28 the version. Zeros there
    // let a row match more devices.
    std::vector<ControllerMapping> table(3);
    ParseGuidText("030000004c050000c405000000000000", table[0].guid); // loose row
    ParseGuidText("03001234aaaa0000bbbb000011110000", table[1].guid); // exact for one device
    ParseGuidText("030000004c050000cc09000011810000", table[2].guid); // version kept
    uint8_t device[16];
    struct Case {
        const char* guid;
        int32_t row;
    };
    const Case cases[] = {
        {"03001234aaaa0000bbbb000011110000", 1},  // exact
        {"03000000aaaa0000bbbb000011110000", -1}, // a row's own checksum must match
        {"0300abcd4c050000c405000011810000", 0},  // checksum and version differ
        {"0300abcd4c050000cc09000011810000", 2},  // checksum only
        {"0300abcd4c050000cc09000022220000", -1}, // a row's own version must match
        {"030000004c050000c405000000000000", 0},  // a device without either
        {"05000000aaaa0000bbbb000011110000", -1}, // another bus
    };
    // The lookup acts as if each step zeroed one more part of the device's GUID.
    // 0300abcd4c050000c405000011810000 has no row as it stands, nor without its checksum; without
    // its version too, it equals row 0. Row 2 keeps version 1181, so the device with 2222 finds
    // nothing.
    for (const Case& c : cases) {
        ParseGuidText(c.guid, device);
        EXPECT_EQ(FindControllerMapping(table, device), c.row) << c.guid;
    }
}

TEST(DatabaseRows, InTheTablesForm) {
    struct Case {
        const char* sdl;
        const char* table; // "" refused
    };
    // The checksum 8283 is written low byte first, so digits 5 to 8 become 8382. The result ends
    // in a comma even where the database row does not.
    const Case cases[] = {
        // The name checksum goes into the GUID; SDL's own items and elements are dropped.
        {"0500000049190000020400001b010000,GameSir T4 Pro,crc:8283,a:b0,misc1:b2,paddle1:b3,"
         "hint:SDL_GAMECONTROLLER_USE_BUTTON_LABELS:=1,lefty:a1~,platform:Linux",
         "0500838249190000020400001b010000,GameSir T4 Pro,a:b0,lefty:a1~,platform:Linux,"},
        {"03000000c82d00000160000011010000,8BitDo SN30 Pro,dpup:h0.1,dpdown:+a1,touchpad:b15,",
         "03000000c82d00000160000011010000,8BitDo SN30 Pro,dpup:h0.1,dpdown:+a1,"},
        {"030000000000000000000000000000000,Long,a:b0", ""}, // 33 digits
        {"03000000c82d0000016000001101000g,Hex,a:b0", ""},   // not hex
        {"03000000c82d00000160000011010000,,a:b0", ""},      // no name
        {"03000000c82d00000160000011010000,Crc,crc:12,a:b0", ""},
        {"03000000c82d00000160000011010000,Crc,crc:12zz,a:b0", ""},
        {"03000000c82d00000160000011010000", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MappingRowFromDatabase(c.sdl), c.table) << c.sdl;

    // Rows that do not parse, or are for another platform, are skipped.
    std::vector<ControllerMapping> table(1);
    const std::vector<std::string> rows = {
        "03000000c82d00000160000011010000,Kept,a:b0,platform:Linux,",
        "05000000202800000900000000010000,Far Button,a:b0,dpup:b117,platform:Linux,",
        "03000000c82d00000260000011010000,Other,a:b0,platform:Windows,",
        "bad",
    };
    // One row of four is added: b117 is beyond button 31, the third is for Windows, and the last
    // has no comma. The table began with one entry, so the new row is appended at index 1.
    EXPECT_EQ(AddDatabaseMappings(rows, "Linux", table), 1u);
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[1].name, "Kept");
}

// Every pad of SDL's database maps to its row, as a device reports it (with its name checksum).
TEST(DatabaseRows, EveryPadSdlKnowsFindsItsRow) {
    // SDL looks at this when its joystick part starts, so it has to be set before
    // JoystickSystemInit; device detection then does without udev.
    setenv("SDL_JOYSTICK_DISABLE_UDEV", "1", 1);
    ASSERT_TRUE(JoystickSystemInit());
    const std::vector<std::string> rows = ControllerDatabaseRows();
    ASSERT_GT(rows.size(), 100u);
    std::vector<ControllerMapping> table;
    ParseMappingTable(ControllerMappingTable, kControllerMappingRows, kMappingPlatform, table);
    const size_t builtIn = table.size();
    const size_t added = AddDatabaseMappings(rows, kMappingPlatform, table);
    // At least nine rows in ten must be added, in whole numbers: of 200 rows, 180.
    EXPECT_GE(added * 10, rows.size() * 9) << "most rows are read";
    EXPECT_EQ(table.size(), builtIn + added);
    size_t checked = 0;
    for (const std::string& row : rows) {
        ControllerMapping m;
        // Rows skipped here should be the ones AddDatabaseMappings skipped; the last check of the
        // test compares the counts.
        if (!ParseMappingRow(MappingRowFromDatabase(row), kMappingPlatform, m)) continue;
        uint8_t device[16];
        std::memcpy(device, m.guid, sizeof device);
        // The first word is stored reversed, so the checksum is in bytes 0 and 1: the text
        // 05008382 is held as 82 83 00 05.
        const bool hasChecksum = m.guid[0] != 0 || m.guid[1] != 0;
        if (!hasChecksum) {
            device[0] = 0x5a; // the device's own name checksum
            device[1] = 0xa5;
        }
        const int32_t found = FindControllerMapping(table, device);
        ASSERT_GE(found, 0) << row;
        // Compares GUIDs and not indexes, because a built-in row earlier in the table may have the
        // same GUID and be found first.
        EXPECT_EQ(Bytes(table[size_t(found)].guid), Bytes(m.guid)) << row;
        ++checked;
        if (hasChecksum) {
            // A row with a checksum is for pads of that name only.
            device[0] ^= 1;
            // The changed pad may still reach a row without a checksum, so a hit is allowed as
            // long as it is not this row.
            const int32_t other = FindControllerMapping(table, device);
            if (other >= 0) {
                EXPECT_NE(Bytes(table[size_t(other)].guid), Bytes(m.guid)) << row;
            }
        }
    }
    EXPECT_EQ(checked, added);
}

TEST(Pov, SectorsAndHats) {
    struct Case {
        uint32_t pov;
        uint8_t bits;
    };
    // Angles are hundredths of a degree, clockwise from up. Each direction begins at its own angle
    // and is not centred on it: 4499 is still plain up, and 4500 is the first to add right.
    const Case cases[] = {
        {0, kDirUp},
        {4499, kDirUp},
        {4500, kDirUp | kDirRight},
        {9000, kDirRight},
        {13500, kDirRight | kDirDown},
        {18000, kDirDown},
        {22500, kDirDown | kDirLeft},
        {27000, kDirLeft},
        {31500, kDirLeft | kDirUp},
        {35999, kDirLeft | kDirUp},
        {36000, 0},
        {0xFFFFFFFFu, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PovDirections(c.pov), c.bits) << c.pov;
    // Hat masks: 1 up, 2 right, 4 down, 8 left.
    const uint8_t hats[] = {0, 1, 3, 2, 6, 4, 12, 8, 9};
    const uint8_t bits[] = {0,
                            kDirUp,
                            kDirUp | kDirRight,
                            kDirRight,
                            kDirRight | kDirDown,
                            kDirDown,
                            kDirDown | kDirLeft,
                            kDirLeft,
                            kDirLeft | kDirUp};
    // Goes there and back: mask 3 becomes an angle and must return as up and right, and mask 0
    // must return as no direction.
    for (size_t i = 0; i < std::size(hats); ++i)
        EXPECT_EQ(PovDirections(HatToPov(hats[i])), bits[i]) << int(hats[i]);
}

TEST(PadRead, MappedRawState) {
    ControllerMapping m;
    ASSERT_TRUE(ParseMappingRow("00,Pad,a:b0,b:b1,leftshoulder:b4,leftx:a0,lefty:a1,rightx:a3,"
                                "dpleft:-a2,dpright:+a2,start:b31,",
                                "Linux", m));
    struct Case {
        int16_t axis0;
        int16_t axis2;
        float leftX;
        uint8_t left;
        uint8_t right;
    };
    // An axis value v becomes (v + 0.5) / 32767.5, so both ends reach exactly -1 and 1, while 0
    // gives a tiny positive value. dpleft is bound to the negative half of axis 2, so of these
    // values only -32768 presses it.
    const Case cases[] = {
        {-32768, 0, -1.0f, 0, 0},
        {32767, -32768, 1.0f, 1, 0},
        {0, 32767, 0.5f / 32767.5f, 0, 1},
    };
    for (const Case& c : cases) {
        JoystickRawState raw;
        raw.axisCount = 4;
        raw.axes[0] = c.axis0;
        raw.axes[2] = c.axis2;
        raw.buttonCount = 32;
        raw.buttons[4] = 1;
        raw.buttons[31] = 1;
        raw.hatCount = 1;
        // No item of the row names a hat, yet its directions are pressed: hats act on the
        // direction buttons besides the bindings.
        raw.hats[0] = 4 | 2; // down and right
        PadState s;
        PadStateFromRaw(m, raw, s);
        EXPECT_FLOAT_EQ(s.axes[LeftX], c.leftX);
        EXPECT_EQ(s.buttons[PadLeft], c.left);
        EXPECT_EQ(s.buttons[PadRight], 1); // the hat presses right in every case
        EXPECT_EQ(s.buttons[PadDown], 1);
        EXPECT_EQ(s.buttons[PadLeftShoulder], 1);
        // The left shoulder alone sets this; the row has no rightshoulder item.
        EXPECT_EQ(s.buttons[PadEitherShoulder], 1);
        EXPECT_EQ(s.buttons[PadStart], 1);
        EXPECT_EQ(s.buttons[PadA], 0);
        (void)c.right;
    }
}

TEST(PadRead, XInputConventions) {
    XInputState x;
    x.thumbLY = 32767;
    x.thumbLX = -32768;
    x.thumbRY = -32768;
    x.buttons = kXInputA | kXInputRightShoulder | kXInputStart | kXInputDpadLeft;
    PadState s;
    PadStateFromXInput(x, s);
    // XInput counts y upwards, so the sign is turned to make up negative, as StickDirection
    // expects. The divisor is 32768, unlike for raw joystick axes, so 32767 stops just short of
    // -1.
    EXPECT_FLOAT_EQ(s.axes[LeftY], -0.99996948f); // up
    EXPECT_FLOAT_EQ(s.axes[LeftX], -1.0f);
    EXPECT_FLOAT_EQ(s.axes[RightY], 1.0f);
    EXPECT_EQ(s.buttons[PadA], 1);
    EXPECT_EQ(s.buttons[PadRightShoulder], 1);
    EXPECT_EQ(s.buttons[PadEitherShoulder], 1);
    EXPECT_EQ(s.buttons[PadStart], 1);
    EXPECT_EQ(s.buttons[PadLeft], 1);
    EXPECT_EQ(s.buttons[PadB], 0);
}

TEST(JoystickScan, RegistersKeepsAndRemovesControllers) {
    ResetInputDevices();
    // Must be filled before the scan, which looks each controller up in it.
    ParseMappingTable(ControllerMappingTable, kControllerMappingRows, kMappingPlatform,
                      g_controllerMappings);
    g_joysticks.clear();
    JoystickDeviceInfo ds4;
    ds4.instanceId = 3;
    RawGuid("03008b2c4c050000c405000011810000", ds4.guid);
    ds4.name = "Sony Interactive Entertainment Wireless Controller";
    JoystickDeviceInfo unknown;
    unknown.instanceId = 4;
    RawGuid("03000000ffff0000eeee000000000000", unknown.guid);
    unknown.name = "Mystery";
    JoystickDeviceInfo xbox;
    xbox.instanceId = 5;
    RawGuid("030000005e0400008e02000014010000", xbox.guid);
    xbox.name = "Xbox 360 Controller";
    xbox.xboxStyle = true;

    JoystickScanDevices({ds4, unknown, xbox});
    ASSERT_EQ(g_joysticks.size(), 3u);
    EXPECT_EQ(g_joysticks[0].name, "PS4 Controller"); // the table's name
    EXPECT_EQ(g_joysticks[0].guidText, "03008b2c4c050000c405000011810000");
    EXPECT_EQ(FindDeviceNumber(g_joysticks[0].deviceId), 200u);
    EXPECT_EQ(g_joysticks[1].deviceId, 0u); // listed, never registered
    EXPECT_EQ(g_joysticks[1].mapping, kNoMapping);
    EXPECT_EQ(g_joysticks[2].userIndex, 0);
    // The unknown controller stays in the list but uses up no number, so this one follows 200
    // directly.
    EXPECT_EQ(FindDeviceNumber(g_joysticks[2].deviceId), 201u);
    EXPECT_EQ(g_padSlots.size(), 2u);
    const uint64_t ds4Id = g_joysticks[0].deviceId;
    const uint64_t xboxId = g_joysticks[2].deviceId;

    // A rescan keeps ids; a vanished controller gives up its device and slot.
    JoystickScanDevices({unknown, xbox});
    ASSERT_EQ(g_joysticks.size(), 2u);
    // It moved from index 2 to 1 and kept its id, so entries are not matched by position.
    EXPECT_EQ(g_joysticks[1].deviceId, xboxId);
    EXPECT_EQ(FindDeviceNumber(ds4Id), 0u);
    EXPECT_EQ(FindPadSlot(ds4Id), nullptr);
    // This controller was player 2's; as the only device left, it moves to player 1.
    EXPECT_EQ(g_playerDevice[0], xboxId);
    EXPECT_EQ(g_padSlots.size(), 1u);

    // Reconnected, it is a new device with the lowest free number.
    JoystickScanDevices({unknown, xbox, ds4});
    // The instance id is 3 as before, but the old entry went with the scan that missed it, so a
    // new device id is given.
    EXPECT_NE(g_joysticks[2].deviceId, ds4Id);
    EXPECT_EQ(FindDeviceNumber(g_joysticks[2].deviceId), 200u);
    JoystickScanDevices({});
    EXPECT_TRUE(g_joysticks.empty());
    EXPECT_TRUE(g_padSlots.empty());
    // The mappings and the device list are globals that outlive the test, so both are emptied
    // here.
    g_controllerMappings.clear();
    ResetInputDevices();
}
