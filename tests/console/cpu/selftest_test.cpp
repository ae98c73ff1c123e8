// Runs the assembled CPU self-test program and reports the first case that failed.

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "console/cpu/cpu.h"
#include "tests/console/cpu/cartridge_image.h"

namespace {

uint16_t ram_word(uint32_t address) {
    return static_cast<uint16_t>(console_memory.ram[address] |
                                 (console_memory.ram[address + 1] << 8));
}

TEST(CpuSelftest, AssembledProgramPasses) {
    std::FILE* file = std::fopen(CPU_SELFTEST_IMAGE, "rb");
    ASSERT_NE(file, nullptr) << CPU_SELFTEST_IMAGE;
    std::vector<uint8_t> image(0x20000);
    image.resize(std::fread(image.data(), 1, image.size(), file));
    std::fclose(file);
    ASSERT_EQ(image.size(), 0x20000u);
    // Native BRK and COP vectors onto the handler entries at $8000 and $8003.
    image[lorom_offset(0xFFE6)] = 0x00;
    image[lorom_offset(0xFFE7)] = 0x80;
    image[lorom_offset(0xFFE4)] = 0x03;
    image[lorom_offset(0xFFE5)] = 0x80;
    fix_checksum(image, false);
    ASSERT_EQ(boot_image(image), 0);
    // Work RAM starts filled with $55; the program writes its status when it is done.
    for (int frame = 0; frame < 10; ++frame) {
        run_frame();
        if (ram_word(0x1F00) == 0x600D || ram_word(0x1F00) == 0xBAD0) break;
    }
    EXPECT_EQ(ram_word(0x1F00), 0x600D) << std::hex << "case " << ram_word(0x1F02) << " got "
                                        << ram_word(0x1F04) << " want " << ram_word(0x1F06);
}

} // namespace
