// Memory map and bus: mirrors, save RAM, open bus, access times and the idle-loop candidate.

#include <gtest/gtest.h>

#include "console/cpu/cpu.h"
#include "console/ppu/ppu.h"
#include "tests/console/cpu/cartridge_image.h"

namespace {

// Image whose every 32 KiB (LoROM) or 64 KiB (HiROM) bank starts with its bank number.
std::vector<uint8_t> banked_image(size_t size, bool hirom, uint8_t sram_code = 0) {
    ImageOptions options;
    options.size = size;
    options.hirom = hirom;
    options.sram_size_code = sram_code;
    std::vector<uint8_t> image = make_image(options);
    const size_t bank_size = hirom ? 0x10000 : 0x8000;
    for (size_t offset = 0; offset < size; offset += bank_size) {
        image[offset] = static_cast<uint8_t>(offset / bank_size);
        image[offset + 1] = 0xA5;
    }
    fix_checksum(image, hirom);
    return image;
}

struct Access {
    uint32_t address;
    int expected; // byte read, or -1 for "not checked"
    int32_t cycles;
};

int32_t timed_read(uint32_t address, uint8_t* value) {
    const int32_t before = cpu_state.cycles;
    *value = bus_get_byte(address);
    return cpu_state.cycles - before;
}

void check_reads(const std::vector<Access>& cases) {
    for (const Access& a : cases) {
        uint8_t value = 0;
        const int32_t cycles = timed_read(a.address, &value);
        if (a.expected >= 0) {
            EXPECT_EQ(value, a.expected) << std::hex << a.address;
        }
        EXPECT_EQ(cycles, a.cycles) << std::hex << a.address;
    }
}

TEST(MemoryMap, LoromAddressTable) {
    ASSERT_EQ(boot_image(banked_image(0x100000, false)), 0);
    ASSERT_EQ(console_memory.hirom, 0);
    check_reads({
        {0x008000, 0x00, 8}, // bank 0 upper half: image offset 0
        {0x018000, 0x01, 8},
        {0x1F8000, 0x1F, 8},
        {0x208000, 0x00, 8}, // 32 x 32 KiB mod 1 MiB wraps to offset 0
        {0x408000, 0x00, 8}, // $40-$7F upper half: offset $200000 + ..., mod size
        {0x400000, 0x00, 8}, // $40:0000 shows the same byte as $00:8000
        {0x410000, 0x01, 8},
        {0x808000, 0x00, 8}, // $80-$FF mirror $00-$7F
        {0x818001, 0xA5, 8},
        {0x006000, 0x00, 8}, // extra RAM
        {0x005FFF, -1, 6},   // CPU I/O area
        {0x002100, -1, 6},   // picture-processor area
        {0x700000, 0x00, 8}, // save RAM bank, even with no save RAM
        {0x7E0000, 0x55, 8}, // work RAM after reset
        {0xFE0000, 0x1E, 8}, // $FE is ROM ($3E x 32 KiB mod 1 MiB), not work RAM
    });
    EXPECT_EQ(console_memory.block_is_rom[0x700], 0);
    EXPECT_EQ(console_memory.block_is_ram[0x700], 1);
    EXPECT_EQ(console_memory.block_is_rom[0xF00], 1);
}

TEST(MemoryMap, HiromAddressTable) {
    ASSERT_EQ(boot_image(banked_image(0x400000, true, 3)), 0);
    ASSERT_EQ(console_memory.hirom, 1);
    check_reads({
        {0x000000, 0x55, 8},
        {0x006000, 0x60, 8}, // open bus: high byte of the address
        {0x2F7123, 0x71, 8},
        {0x008000, -1, 8},
        {0x010000 + 1, -1, 8},
        {0x400000, 0x00, 8},
        {0x410001, 0xA5, 8},
        {0x7F0000, -1, 8},
        {0xC30000, 0x03, 8},
        {0x030000, 0x55, 8}, // system area of bank 3 is work RAM
    });
    // HiROM save RAM at $30-$3F:$6000-$7FFF, 8 KiB per bank, masked to the size code (8 KiB).
    bus_set_byte(0x11, 0x306000);
    bus_set_byte(0x22, 0x317FFF);
    EXPECT_EQ(console_memory.sram[0x0000], 0x11);
    EXPECT_EQ(console_memory.sram[0x1FFF], 0x22); // bank $31 is offset $2000, masked to $1FFF
    EXPECT_EQ(bus_get_byte(0xB06000), 0x11);
    EXPECT_EQ(cpu_state.sram_modified, 1);
}

TEST(MemoryMap, WorkRamMirrorsBothWays) {
    ASSERT_EQ(boot_image(banked_image(0x8000, false)), 0);
    bus_set_byte(0x12, 0x7E0010);
    EXPECT_EQ(bus_get_byte(0x000010), 0x12);
    EXPECT_EQ(bus_get_byte(0x800010), 0x12);
    bus_set_byte(0x34, 0x3F1FFF);
    EXPECT_EQ(bus_get_byte(0x7E1FFF), 0x34);
    bus_set_byte(0x56, 0x7F0000);
    EXPECT_EQ(console_memory.ram[0x10000], 0x56);
    bus_set_byte(0x78, 0x7FFFFF);
    EXPECT_EQ(console_memory.ram[0x1FFFF], 0x78);
}

TEST(MemoryMap, RomWritesAreIgnoredButCostAndClearIdle) {
    ASSERT_EQ(boot_image(banked_image(0x8000, false)), 0);
    const uint8_t before = console_memory.rom[0];
    uint8_t marker = 0;
    cpu_state.idle_loop_address = &marker;
    const int32_t cycles = cpu_state.cycles;
    bus_set_byte(static_cast<uint8_t>(before + 1), 0x808000);
    EXPECT_EQ(console_memory.rom[0], before);
    EXPECT_EQ(cpu_state.cycles - cycles, 8);
    EXPECT_EQ(cpu_state.idle_loop_address, nullptr);
}

TEST(MemoryMap, IdleCandidateOnlyFromRamReads) {
    ASSERT_EQ(boot_image(banked_image(0x8000, false)), 0);
    uint8_t opcode = 0;
    cpu_state.opcode_ptr = &opcode;
    cpu_state.idle_loop_address = nullptr;
    (void)bus_get_byte(0x008000);
    EXPECT_EQ(cpu_state.idle_loop_address, nullptr);
    (void)bus_get_byte(0x7E0100);
    EXPECT_EQ(cpu_state.idle_loop_address, &opcode);
}

TEST(MemoryMap, SaveRamMasks) {
    struct Case {
        uint8_t code;
        uint16_t mask;
        uint32_t write;
        uint32_t mirror; // reads the written byte back
    };
    const Case cases[] = {
        {3, 0x1FFF, 0x700000, 0x702000},
        {5, 0x7FFF, 0x700000, 0x708000},
        {6, 0xFFFF, 0x701234, 0x711234},
        {40, 0xFFFF, 0x700001, 0x770001},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(boot_image(banked_image(0x8000, false, c.code)), 0);
        EXPECT_EQ(console_memory.sram_mask, c.mask);
        bus_set_byte(0x9C, c.write);
        EXPECT_EQ(bus_get_byte(c.mirror), 0x9C) << int(c.code);
    }
    // No save RAM: writes are dropped and every read gives sram[0].
    ASSERT_EQ(boot_image(banked_image(0x8000, false, 0)), 0);
    console_memory.sram[0] = 0x42;
    bus_set_byte(0x13, 0x700005);
    EXPECT_EQ(console_memory.sram[5], 0);
    EXPECT_EQ(cpu_state.sram_modified, 0);
    EXPECT_EQ(bus_get_byte(0x701234), 0x42);
}

TEST(MemoryMap, FastRomSpeedAppliesToUpperRomOnly) {
    ASSERT_EQ(boot_image(banked_image(0x10000, false)), 0);
    bus_set_byte(1, 0x00420D);
    EXPECT_EQ(cpu_state.fast_rom_speed, 6u);
    uint8_t value;
    EXPECT_EQ(timed_read(0x808000, &value), 6);
    EXPECT_EQ(timed_read(0x008000, &value), 8);
    EXPECT_EQ(timed_read(0xC00000, &value), 6);
    EXPECT_EQ(timed_read(0xFE0000, &value), 6);
    EXPECT_EQ(timed_read(0x800000, &value), 8); // work RAM mirror stays 8

    // An instruction fetched from $80:8000 pays 6 per byte; from $00:8000 still 8.
    bus_set_pc_base(0x808000);
    EXPECT_EQ(cpu_state.fetch_speed, 6u);
    EXPECT_EQ(cpu_state.fetch_speed2, 12u);
    bus_set_pc_base(0x008000);
    EXPECT_EQ(cpu_state.fetch_speed, 8u);
    bus_set_byte(0, 0x00420D);
    EXPECT_EQ(timed_read(0x808000, &value), 8);

    // A speed from a thawed state other than 6 means 8: never a free fetch.
    bus_apply_fast_rom_speed(256);
    EXPECT_EQ(cpu_state.fast_rom_speed, 8u);
    EXPECT_EQ(timed_read(0x808000, &value), 8);
}

TEST(MemoryMap, PeekAndPokeKeepCyclesAndIdleAddress) {
    ASSERT_EQ(boot_image(banked_image(0x8000, false)), 0);
    uint8_t marker = 0;
    cpu_state.idle_loop_address = &marker;
    cpu_state.cycles = 123;
    bus_poke_word(0x7E0200, 0xBEEF);
    EXPECT_EQ(bus_peek_byte(0x000200), 0xEF);
    EXPECT_EQ(bus_peek_byte(0x000201), 0xBE);
    EXPECT_EQ(cpu_state.cycles, 123);
    EXPECT_EQ(cpu_state.idle_loop_address, &marker);
}

TEST(MemoryMap, MemoryPointersAndProgramCounterPlacement) {
    ASSERT_EQ(boot_image(banked_image(0x8000, false, 3)), 0);
    EXPECT_EQ(bus_get_memory_pointer(0x7E1234), console_memory.ram + 0x1234);
    EXPECT_EQ(bus_get_memory_pointer(0x708000), console_memory.sram + 0x8000);
    EXPECT_EQ(bus_get_memory_pointer(0x008000), console_memory.rom);
    EXPECT_EQ(bus_get_memory_pointer(0x002100), console_memory.reg_shadow + 0x0100);

    // Unmapped and save-RAM placements run from save RAM at speed 8.
    ASSERT_EQ(boot_image(banked_image(0x10000, true)), 0);
    EXPECT_EQ(bus_get_memory_pointer(0x006000), nullptr);
    bus_set_pc_base(0x006000);
    EXPECT_EQ(cpu_state.pc_base_ptr, console_memory.sram);
    EXPECT_EQ(cpu_state.fetch_speed, 8u);
    bus_set_pc_base(0x002000);
    EXPECT_EQ(cpu_state.fetch_speed, 6u);
    EXPECT_EQ(cpu_state.fetch_speed2, 12u);
}

TEST(MemoryMap, InitAndFreeTwice) {
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(boot_image(banked_image(0x8000, false)), 0);
        EXPECT_NE(ppu_memory.tile_cache_2bpp, nullptr);
        EXPECT_EQ(ppu_memory.tile_state_8bpp[1023], 0);
        EXPECT_EQ(ppu_memory.reg_shadow, console_memory.reg_shadow);
    }
    memory_free();
    EXPECT_EQ(console_memory.rom, nullptr);
    EXPECT_EQ(ppu_memory.vram, nullptr);
    EXPECT_EQ(ppu_memory.reg_shadow, nullptr);
    EXPECT_EQ(console_memory.read_map[0], BLOCK_UNMAPPED);
    EXPECT_EQ(cpu_state.pc_ptr, nullptr);
}

} // namespace
