// Cartridge loader: copier headers, layout scoring, checksum weights, header fields, bad images.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "console/cpu/cpu.h"
#include "console/ppu/ppu.h"
#include "tests/console/cpu/cartridge_image.h"

namespace {

// Stores a matching complement with whatever checksum is passed, so a wrong value fails on the sum
// and not on the pair disagreeing.
void set_checksum(std::vector<uint8_t>& image, bool hirom, uint16_t checksum) {
    const size_t h = hirom ? 0xFFB0 : 0x7FB0;
    const uint16_t complement = static_cast<uint16_t>(~checksum);
    image[h + 0x2C] = static_cast<uint8_t>(complement);
    image[h + 0x2D] = static_cast<uint8_t>(complement >> 8);
    image[h + 0x2E] = static_cast<uint8_t>(checksum);
    image[h + 0x2F] = static_cast<uint8_t>(checksum >> 8);
}

uint16_t header_checksum(const std::vector<uint8_t>& image, bool hirom) {
    const size_t h = hirom ? 0xFFB0 : 0x7FB0;
    return static_cast<uint16_t>(image[h + 0x2E] | (image[h + 0x2F] << 8));
}

// 0x100200 leaves 512 bytes over a multiple of 8 KiB, which is how the loader recognises a copier
// header from the size alone; 0x100000 leaves nothing and is taken as it is.
TEST(Cartridge, CopierHeaderOnlyWhenSizeLeavesFiveHundredTwelve) {
    ImageOptions options;
    options.size = 0x100000;
    std::vector<uint8_t> image = make_image(options);
    // Marks the first ROM byte, so that finding $EA at rom[0] later proves the 512 bytes of $CC
    // were dropped. The checksum is rewritten because the marker changes the sum.
    image[0] = 0xEA;
    fix_checksum(image, false);
    ASSERT_EQ(boot_image(image), 0);
    EXPECT_EQ(console_memory.rom_size, 0x100000u);
    EXPECT_EQ(console_memory.copier_header_count, 0u);

    std::vector<uint8_t> with_header(512, 0xCC);
    with_header.insert(with_header.end(), image.begin(), image.end());
    ASSERT_EQ(with_header.size(), 0x100200u);
    ASSERT_EQ(boot_image(with_header), 0);
    EXPECT_EQ(console_memory.rom_size, 0x100000u);
    EXPECT_EQ(console_memory.copier_header_count, 1u);
    EXPECT_EQ(console_memory.rom[0], 0xEA);
}

TEST(Cartridge, LayoutChoiceByScore) {
    struct Case {
        const char* what;
        size_t size;
        bool lorom_header;
        bool hirom_header;
        bool spoil_hirom_extended_byte;
        uint8_t expected_hirom;
    };
    const Case cases[] = {
        {"LoROM header only", 0x10000, true, false, false, 0},
        {"HiROM header only", 0x10000, false, true, false, 1},
        {"both, 4 MiB favours HiROM", 0x400000, true, true, false, 1},
        {"tie chooses LoROM", 0x400000, true, true, true, 0},
    };
    // Each header is built in an image of its own and only its 0x50 bytes are copied over. With
    // both present neither checksum accounts for the other header, so the load result is ignored
    // and only the chosen layout is checked.
    for (const Case& c : cases) {
        std::vector<uint8_t> image(c.size, 0);
        ImageOptions options;
        options.size = c.size;
        if (c.lorom_header) {
            std::vector<uint8_t> lo = make_image(options);
            std::copy(lo.begin() + 0x7FB0, lo.begin() + 0x8000, image.begin() + 0x7FB0);
        }
        if (c.hirom_header) {
            options.hirom = true;
            std::vector<uint8_t> hi = make_image(options);
            std::copy(hi.begin() + 0xFFB0, hi.begin() + 0x10000, image.begin() + 0xFFB0);
            // Offset 0x2A is the byte make_image sets to $33. Without it the HiROM header loses
            // its lead at 4 MiB and LoROM is expected instead.
            if (c.spoil_hirom_extended_byte) image[0xFFB0 + 0x2A] = 0;
        }
        (void)boot_image(image);
        EXPECT_EQ(console_memory.hirom, c.expected_hirom) << c.what;
    }
}

TEST(Cartridge, UnannouncedCopierHeaderIsRemovedWithMessage) {
    ImageOptions options;
    std::vector<uint8_t> plain = make_image(options);
    // Set after make_image wrote the checksum, so the sum is off by $18 and the boot result is not
    // examined.
    plain[0] = 0x18;
    std::vector<uint8_t> image(512, 0);
    image.insert(image.end(), plain.begin(), plain.end());
    image.resize(0x10000, 0); // size & $1FFF is 0: not announced by the size
    testing::internal::CaptureStdout();
    (void)boot_image(image);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Try specifying the -nhd command line option if the game doesn't work\n\n");
    EXPECT_EQ(console_memory.rom[0], 0x18);
    // This header was found by content and not by size, and such a removal is not counted.
    EXPECT_EQ(console_memory.copier_header_count, 0u);
    EXPECT_EQ(console_memory.rom_size, 0xE000u); // 64 KiB - 512, rounded down to 8 KiB
    EXPECT_STREQ(console_memory.game_code, "TEST");
}

// A byte in the part above the largest power of two counts p / rest times.
TEST(Cartridge, ChecksumWeightsTheRest) {
    struct Case {
        size_t size;
        uint32_t weight;
    };
    // For 0x140000 bytes p is 0x100000 and the rest 0x40000, giving weight 4. A weight of 0 stands
    // for a size with no rest, where the changed last byte counts once in the main sum.
    const Case cases[] = {{0x300000, 2}, {0x140000, 4}, {0x100000, 0}};
    for (const Case& c : cases) {
        ImageOptions options;
        options.size = c.size;
        std::vector<uint8_t> image = make_image(options);
        const uint16_t base = header_checksum(image, false);
        image[c.size - 1] = 1;
        const uint16_t right = static_cast<uint16_t>(base + (c.weight ? c.weight : 1));
        set_checksum(image, false, right);
        EXPECT_EQ(boot_image(image), 0) << std::hex << c.size;
        // One more than the right sum, still with a matching complement, must be reported as -2.
        set_checksum(image, false, static_cast<uint16_t>(right + 1));
        EXPECT_EQ(boot_image(image), -2) << std::hex << c.size;
    }
}

// The renderer's one per-game rule follows the game code of the last image loaded.
TEST(Cartridge, GameCodeBeginningWithAqtReachesThePictureProcessor) {
    // The match needs the three letters at the very start of the code, and the fourth byte is
    // free: "AQ T" and "XAQT" hold the same letters in the wrong places and must not match.
    const struct {
        const char* code;
        uint8_t aqt;
    } cases[] = {{"AQTE", 1}, {"AQT\x01", 1}, {"TEST", 0}, {"AQ T", 0}, {"XAQT", 0}};
    for (const auto& c : cases) {
        std::vector<uint8_t> image = make_image(ImageOptions{});
        std::memcpy(&image[0x7FB0 + 2], c.code, 4);
        fix_checksum(image, false);
        ASSERT_EQ(boot_image(image), 0) << c.code;
        EXPECT_EQ(ppu_settings.game_code_aqt, c.aqt) << c.code;
    }
}

TEST(Cartridge, ChecksumMismatchStillMapsAndResets) {
    ImageOptions options;
    options.fix_checksum = false;
    options.reset_vector = 0x8123;
    // A result of -2 is a warning more than a refusal: the name is read, the ROM is mapped and the
    // program counter comes from the reset vector, unlike -1, where no image is loaded.
    ASSERT_EQ(boot_image(make_image(options)), -2);
    EXPECT_STREQ(console_memory.rom_name, "TEST CARTRIDGE");
    EXPECT_EQ(cpu_current_pc(), 0x008123u);
    EXPECT_NE(console_memory.read_map[0x008], uintptr_t{BLOCK_UNMAPPED});
}

TEST(Cartridge, HeaderFields) {
    ImageOptions options;
    options.country = 2;
    options.sram_size_code = 3;
    // The unprintable byte becomes a question mark and trailing spaces are trimmed, both the three
    // given here and those make_image pads with.
    options.name = "ODD\x01NAME   ";
    ASSERT_EQ(boot_image(make_image(options)), 0);
    EXPECT_STREQ(console_memory.rom_name, "ODD?NAME");
    EXPECT_STREQ(console_memory.maker_code, "01");
    EXPECT_EQ(console_memory.frames_per_second, 50u);
    EXPECT_EQ(ppu_settings.pal, 1);
    // Size code 3 means 1 KiB shifted left by 3, so 8 KiB and a mask of 0x1FFF; code 0 below means
    // no save RAM and a mask of 0.
    EXPECT_EQ(console_memory.sram_mask, 0x1FFF);
    EXPECT_EQ(console_memory.map_mode, 0x20);
    EXPECT_EQ(cpu_state.nmi_delay, 4u);

    // Booting again with other values shows that the PAL setting and the save RAM mask do not
    // survive from the image before.
    options.country = 1;
    options.sram_size_code = 0;
    ASSERT_EQ(boot_image(make_image(options)), 0);
    EXPECT_EQ(console_memory.frames_per_second, 60u);
    EXPECT_EQ(ppu_settings.pal, 0);
    EXPECT_EQ(console_memory.sram_mask, 0);
}

TEST(Cartridge, PrintableHeaderString) {
    // The tab, $7F and $C3 are replaced byte for byte, so the length stays the same.
    EXPECT_STREQ(printable_header_string("A\tB\x7F\xC3Z"), "A?B??Z");
    EXPECT_STREQ(printable_header_string(""), "");
    EXPECT_EQ(printable_header_string(nullptr), nullptr);
    EXPECT_STREQ(printable_header_string("again"), "again");
}

TEST(Cartridge, TinyAndHugeImagesAreRefusedOrCut) {
    // These sizes run from nothing, through exactly one copier header, to one byte short of 8 KiB.
    for (size_t size : {size_t{0}, size_t{100}, size_t{511}, size_t{512}, size_t{0x1FFF}}) {
        std::vector<uint8_t> image(size, 0xFF);
        EXPECT_EQ(boot_image(image), -1) << size;
    }
    // 8 KiB is the smallest image that maps; it runs from a zero-filled tail.
    EXPECT_EQ(boot_image(std::vector<uint8_t>(0x2000, 0)), -2);
    EXPECT_EQ(console_memory.rom_size, 0x2000u);

    // 8 MiB is cut to the 6 MiB limit and not refused.
    std::vector<uint8_t> huge(8 * 1024 * 1024, 0x11);
    (void)boot_image(huge);
    EXPECT_EQ(console_memory.rom_size, 6u * 1024 * 1024);
}

TEST(Cartridge, LoadsFromFileOrReportsUnreadable) {
    // load_rom is called directly below, without the memory_init that boot_image does, so this
    // boot also supplies the memory it needs.
    ASSERT_EQ(boot_image(make_image(ImageOptions{})), 0);
    EXPECT_EQ(load_rom("/nonexistent/cartridge.sfc", nullptr, 0), -1);

    const std::vector<uint8_t> image = make_image(ImageOptions{});
    // mkstemp replaces the X characters in place, so the path has to be a writable array.
    char path[] = "/tmp/cpu_cartridge_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    FILE* file = fdopen(fd, "wb");
    ASSERT_NE(file, nullptr);
    fwrite(image.data(), 1, image.size(), file);
    // Closing flushes the buffered bytes and releases the descriptor, so load_rom sees the whole
    // file.
    fclose(file);
    EXPECT_EQ(load_rom(path, nullptr, 0), 0);
    EXPECT_EQ(console_memory.rom_size, image.size());
    std::remove(path);
}

TEST(Cartridge, FrameAfterAFailedFirstLoadIsHarmless) {
    cpu_internals.opcode_table = nullptr; // as at program start
    ASSERT_EQ(boot_image(std::vector<uint8_t>(100, 0)), -1);
    EXPECT_TRUE(run_frame());
}

TEST(Cartridge, LoadWithoutMemoryFails) {
    // Later tests are not affected, because boot_image runs memory_init again.
    memory_free();
    EXPECT_EQ(load_rom(nullptr, nullptr, 0), -1);
    std::vector<uint8_t> image = make_image(ImageOptions{});
    EXPECT_EQ(load_rom(nullptr, image.data(), image.size()), -1);
    EXPECT_TRUE(run_frame());
}

} // namespace

namespace {

// Random images of awkward sizes and random bytes: loading never fails unsafely, and a frame of
// whatever code they hold stays inside the console's memory (checked under the sanitizers).
TEST(Cartridge, RandomImagesLoadAndRunSafely) {
    uint32_t state = 12345;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        // The low bits of this kind of generator repeat after short periods, so the lowest eight
        // are dropped. The fixed seed makes a failing round repeatable.
        return state >> 8;
    };
    const size_t sizes[] = {0x2000, 0x2200, 0x8000, 0x8200, 0x10000, 0x10200, 0x12345, 0x40000};
    for (int round = 0; round < 100; ++round) {
        std::vector<uint8_t> image(sizes[round % 8]);
        for (uint8_t& byte : image)
            byte = static_cast<uint8_t>(next());
        const int result = boot_image(image);
        // Random bytes seldom hold a matching checksum, so -2 is the usual result and 0 a lucky
        // one; -1 would mean that an image of at least 8 KiB was refused.
        EXPECT_TRUE(result == 0 || result == -2) << round;
        EXPECT_EQ(console_memory.rom_size % 0x2000, 0u);
        EXPECT_TRUE(run_frame());
    }
}

} // namespace
