/*
 * Checks the translation from a key's position and layout character to a virtual key and scan
 * code. A table fixes the results for chosen keys, a second test covers refused usages, and a
 * sweep over 512 usages checks that scan codes are unique and lead back through UsageFromScanCode.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/window/window.h"

namespace {

// Positions are USB usage ids (what SDL's scan codes are).
constexpr uint32_t kUsageA = 4, kUsageQ = 20, kUsageW = 26, kUsage1 = 30, kUsage0 = 39;
constexpr uint32_t kUsageReturn = 40, kUsageEscape = 41, kUsageBackspace = 42;
constexpr uint32_t kUsagePause = 72, kUsageHome = 74, kUsageDelete = 76, kUsageUp = 82;
constexpr uint32_t kUsageNumLock = 83, kUsageKpDivide = 84, kUsageKpEnter = 88, kUsageKp8 = 96;
constexpr uint32_t kUsageKp0 = 98, kUsageF1 = 58, kUsageF24 = 115, kUsageRCtrl = 228;
constexpr uint32_t kUsageRAlt = 230, kUsageMute = 127;

TEST(TranslateKey, TableOfKeys) {
    struct Case {
        uint32_t usage;
        uint32_t layoutKey;
        uint32_t virtualKey;
        uint32_t scanCode;
    };
    // Bit 0x100 separates keys whose low byte is the same: Return is 0x1C and keypad Enter 0x11C,
    // keypad 8 is 0x48 and Up 0x148.
    const Case cases[] = {
        {kUsageA, 'a', 'A', 0x1E},
        {kUsageW, 'w', 'W', 0x11},
        {kUsageQ, 'a', 'A', 0x10}, // AZERTY: letters follow the layout, the code the position
        {kUsageW, 'z', 'Z', 0x11},
        {kUsageA, 0xE9, 'A', 0x1E}, // no letter on the layout: by position
        {kUsage1, '&', '1', 0x02},  // digits by position
        {kUsage0, 0xE0, '0', 0x0B},
        {kUsageReturn, '\r', 13, 0x1C},
        {kUsageKpEnter, '\r', 13, 0x11C},
        {kUsageEscape, 27, 27, 0x01},
        {kUsageBackspace, 8, 8, 0x0E},
        {kUsageUp, 0, 38, 0x148},
        {kUsageHome, 0, 36, 0x147},
        {kUsageDelete, 127, 46, 0x153},
        {kUsageKp8, 'a', 104, 0x48}, // keypad as with NumLock on, never a letter
        {kUsageKp0, 0, 96, 0x52},
        {kUsageKpDivide, '/', 111, 0x135},
        {kUsageNumLock, 0, 144, 0x145},
        {kUsagePause, 0, 19, 0x45},
        {kUsageRCtrl, 0, 17, 0x11D},
        {kUsageRAlt, 0, 18, 0x138},
        {kUsageF1, 0, 112, 0x3B},
        {kUsageF24, 0, 135, 0x76},
    };
    for (const Case& c : cases) {
        uint32_t vk = 1, scan = 1;
        EXPECT_TRUE(TranslateKey(c.usage, c.layoutKey, vk, scan)) << c.usage;
        EXPECT_EQ(vk, c.virtualKey) << c.usage;
        EXPECT_EQ(scan, c.scanCode) << c.usage;
    }
}

TEST(TranslateKey, KeysWithoutASetOneCodeHaveNoVirtualKey) {
    for (uint32_t usage : {0u, kUsageMute, 300u}) {
        // Starting from 1 shows that a refused key clears both outputs rather than leaving them
        // alone.
        uint32_t vk = 1, scan = 1;
        EXPECT_FALSE(TranslateKey(usage, 'a', vk, scan));
        EXPECT_EQ(vk, 0u);
        EXPECT_EQ(scan, 0u);
    }
}

TEST(TranslateKey, NeverAZeroScanCodeAndEachCodeBelongsToOneKey) {
    std::set<uint32_t> scans;
    int keys = 0;
    for (uint32_t usage = 0; usage < 512; ++usage) {
        uint32_t vk = 0, scan = 0;
        // Refused usages are skipped, so gaps in the numbering are allowed.
        if (!TranslateKey(usage, 0, vk, scan)) continue;
        ++keys;
        EXPECT_NE(vk, 0u) << usage;
        EXPECT_NE(scan, 0u) << usage;
        // The insert reports false for a code already seen, which would make the way back
        // ambiguous.
        EXPECT_TRUE(scans.insert(scan).second) << "scan code twice: " << scan;
        EXPECT_EQ(UsageFromScanCode(scan), usage);
    }
    // Without this floor, a translation that refused every usage would pass, since the loop would
    // check nothing.
    EXPECT_GE(keys, 105);
    EXPECT_EQ(UsageFromScanCode(0), 0u);
}

} // namespace
