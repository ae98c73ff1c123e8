#include <cstring>
#include <random>
#include <vector>

#include "tests/console/ppu/ppu_fixture.h"

namespace {

using RegistersTest = PpuTest;

TEST_F(RegistersTest, Mode7MultiplyIsSignedAndComputedOnRead) {
    // m7_a = -2 ($FFFE), high byte of m7_b = $03 -> -6 as 24 bits
    write(0x211B, 0xFE);
    write(0x211B, 0xFF);
    write(0x211C, 0x00);
    write(0x211C, 0x03);
    EXPECT_EQ(ppu_state.m7_a, -2);
    // The product is read from low to high byte: -6 is $FFFFFA, so the sign fills the upper two
    // bytes.
    EXPECT_EQ(read(0x2134), 0xFA);
    EXPECT_EQ(read(0x2135), 0xFF);
    EXPECT_EQ(read(0x2136), 0xFF);
    EXPECT_EQ(ppu_state.multiply_pending, 0);
}

TEST_F(RegistersTest, TwoWritesRuleForScrollAndMatrix) {
    write(0x210D, 0x34);
    write(0x210D, 0x12);
    EXPECT_EQ(ppu_state.bg[0].h_offset, 0x1234);
    write(0x2114, 0xCD);
    write(0x2114, 0xAB);
    EXPECT_EQ(ppu_state.bg[3].v_offset, 0xABCD);
    write(0x2120, 0x01);
    write(0x2120, 0x80);
    // The cast compares the bit pattern; as a signed 16-bit number $8001 would be -32767.
    EXPECT_EQ(uint16_t(ppu_state.m7_cy), 0x8001);
}

TEST_F(RegistersTest, CounterLatchAndToggles) {
    cpu_state.v_counter = 0x105;
    cpu_state.cycles = 684; // half a line -> dot 171
    // The value read is only 0; the read matters for its side effect, which captures both
    // counters. 684 cycles at 4 per dot give 171.
    EXPECT_EQ(read(0x2137), 0);
    EXPECT_EQ(ppu_state.counters_latched, 1);
    EXPECT_EQ(read(0x213C), 171);
    EXPECT_EQ(read(0x213C), 0);
    EXPECT_EQ(read(0x213D), 0x05);
    read(0x213F); // resets both toggles
    // Both counters start again at their low byte. Without the reset, $213C would happen to be at
    // its low byte anyway after two reads, but $213D, read once, would give its high byte $01.
    EXPECT_EQ(read(0x213C), 171);
    EXPECT_EQ(read(0x213D), 0x05);
    EXPECT_EQ(read(0x213D), 0x01);
    ppu_frame_wrap();
    EXPECT_EQ(ppu_state.counters_latched, 0);
}

TEST_F(RegistersTest, StatusRegisterReads) {
    // $213F: only the region bit besides the two shadow bits
    shadow(0x213F) = 0xFF;
    // Of the $FF in the shadow only bits 6 and 7 come through; the PAL setting then adds $10,
    // which makes $D0.
    EXPECT_EQ(read(0x213F), 0xC0);
    ppu_settings.pal = 1;
    EXPECT_EQ(read(0x213F), 0xD0);
}

TEST_F(RegistersTest, FlushBeforeChange) {
    struct Case {
        uint16_t address;
        uint8_t value;
        bool flushes;
    };
    // Each case starts with lines 0-9 latched and the register holding its reset value (0, or 1
    // for the window left edges).
    const Case cases[] = {
        {0x2105, 0x00, false}, {0x2105, 0x01, true},  {0x2100, 0x00, false}, {0x2100, 0x0F, true},
        {0x2107, 0x04, true},  {0x212C, 0x11, true},  {0x2126, 0x01, false}, {0x2132, 0xE0, true},
        {0x210D, 0x10, false}, {0x211B, 0x10, false}, {0x2118, 0x55, false}, {0x2133, 0x04, false},
        {0x2116, 0x20, false}, {0x2121, 0x05, false}, {0x2131, 0x01, true},
    };
    for (const Case& c : cases) {
        ppu_reset();
        ppu_start_frame();
        latch_to(10);
        write(c.address, c.value);
        bool flushed = ppu_derived.pending_start_line == 10;
        EXPECT_EQ(flushed, c.flushes) << std::hex << c.address << " = " << int(c.value);
        EXPECT_EQ(shadow(c.address), c.value);
    }
    // A palette byte never flushes: when it changes, the pending lines keep a copy of the colours
    // they were latched with. A sprite byte flushes only when it changes.
    ppu_reset();
    ppu_start_frame();
    latch_to(5);
    write(0x2121, 0);
    write(0x2122, uint8_t(ppu_state.cgram[0]));
    EXPECT_EQ(line_palette[4], ppu_derived.screen_colours);
    const uint16_t backdrop = ppu_derived.screen_colours[0];
    write(0x2122, 0x7F);
    EXPECT_EQ(ppu_derived.pending_start_line, 0u);
    EXPECT_NE(line_palette[4], ppu_derived.screen_colours);
    EXPECT_EQ(line_palette[0], line_palette[4]);
    EXPECT_EQ(line_palette[4][0], backdrop);
    latch_to(8);
    EXPECT_EQ(line_palette[7], ppu_derived.screen_colours);
    write(0x2104, 0);
    EXPECT_EQ(ppu_derived.pending_start_line, 0u);
    write(0x2104, 9);
    EXPECT_EQ(ppu_derived.pending_start_line, 8u);
}

TEST_F(RegistersTest, WorkRamPortWrapsAt128K) {
    // The three address bytes form $1FFFF, the last byte of work RAM, so the step after the write
    // must wrap to 0. Reads step the address too.
    write(0x2181, 0xFF);
    write(0x2182, 0xFF);
    write(0x2183, 0x01);
    write(0x2180, 0xAB);
    EXPECT_EQ(m_ram[0x1FFFF], 0xAB);
    EXPECT_EQ(ppu_state.wram_address, 0u);
    m_ram[0] = 0x42;
    EXPECT_EQ(read(0x2180), 0x42);
    EXPECT_EQ(ppu_state.wram_address, 1u);
}

TEST_F(RegistersTest, ResetShadowAndUnwrittenReads) {
    EXPECT_EQ(shadow(0x0500), 0x05);
    EXPECT_EQ(shadow(0x1500), 0x00);
    EXPECT_EQ(shadow(0x2150), 0x00);
    EXPECT_EQ(read(0x2190), 1);
    EXPECT_EQ(read(0x21C2), 0x20);
    EXPECT_EQ(read(0x3100), 0x30);
    EXPECT_EQ(ppu_state.screen_height, 224);
    EXPECT_EQ(ppu_state.forced_blank, 1);
    // The components combine to $4000 + $0380 + $001C = $439C, which the 15-bit mask leaves as it
    // is.
    EXPECT_EQ(ppu_state.cgram[0xFF], 0x7FFF & (0x10 << 10 | 0x1C << 5 | 0x1C));
    // writes to read-only and ignored areas leave no trace
    write(0x2134, 0x77);
    write(0x3005, 0x77);
    EXPECT_EQ(shadow(0x2134), 0);
    EXPECT_EQ(shadow(0x3005), 0x30);
}

TEST_F(RegistersTest, SoundPortsReachTheSoundCpu) {
    write(0x2141, 0x5A);
    // Port number is the address modulo 4: $2141 is port 1, seen by the sound CPU at $F4 + 1. The
    // opposite direction uses the separate out_ports array.
    EXPECT_EQ(apu_internal.sound_ram[0xF5], 0x5A);
    EXPECT_EQ(shadow(0x2141), 0x5A);
    apu_state.out_ports[2] = 0x33;
    EXPECT_EQ(read(0x2142), 0x33);
    EXPECT_EQ(read(0x2146), 0x33); // mirrored every four bytes
}

} // namespace

namespace {

TEST_F(RegistersTest, ThawedStateIsBroughtIntoRange) {
    // Setting each byte to $FF puts fields far out of range. Some are then expected at their
    // largest legal value, such as mode 7 or brightness 15, others at a default, such as an
    // increment of 1.
    std::memset(&ppu_state, 0xFF, sizeof ppu_state);
    ppu_fix_after_thaw();
    EXPECT_EQ(ppu_state.screen_height, 224);
    EXPECT_EQ(ppu_state.bg_mode, 7);
    EXPECT_EQ(ppu_state.brightness, 15);
    EXPECT_EQ(ppu_state.vram_increment, 1);
    EXPECT_EQ(ppu_state.vram_remap_count, 0);
    EXPECT_EQ(ppu_state.oam_address, 0x1FF);
    EXPECT_EQ(ppu_state.wram_address, 0x1FFFFu);
    EXPECT_EQ(ppu_state.mosaic_size, 1);
    EXPECT_EQ(ppu_state.cgram[7], 0x7FFF);
    EXPECT_EQ(ppu_state.sprites[3].palette, 7);
    EXPECT_EQ(ppu_derived.sprites_changed, 1);

    // a whole frame from such a state stays inside the buffers
    shadow(0x212C) = shadow(0x212D) = 0x1F;
    shadow(0x2130) = 0x02;
    shadow(0x2131) = 0x7F;
    for (uint8_t& b : m_vram)
        b = uint8_t(&b - m_vram.data());
    for (uint8_t mode : {0, 1, 2, 3, 4, 5, 6, 7}) {
        ppu_state.bg_mode = mode;
        // Combines interlace ($01), 239 lines ($04) and pseudo-hires ($08), which gives the
        // tallest picture: 2 * 239 = 478 rows.
        write(0x2133, 0x0D);
        ppu_state.forced_blank = 0;
        ppu_start_frame();
        EXPECT_LE(ppu_derived.rendered_height, 478u);
        latch_to(ppu_state.screen_height);
        ppu_vblank();
    }
    // remapping values that are consistent survive
    ppu_state.vram_remap_count = 64;
    ppu_state.vram_remap_shift = 0;
    ppu_fix_after_thaw();
    // Shift and mask are worked out again from the count: 64 is 2 to the power 6, and 64 * 8 - 1 =
    // 511. The 0 stored in the shift above is replaced.
    EXPECT_EQ(ppu_state.vram_remap_shift, 6);
    EXPECT_EQ(ppu_state.vram_remap_mask, 511);
}

} // namespace

namespace {

// Whatever a program writes, reading and drawing stay inside the buffers (run under ASan/UBSan).
TEST_F(RegistersTest, RandomRegisterTrafficStaysInBounds) {
    // A fixed seed makes the same traffic come back on each run, so a failure can be repeated.
    std::mt19937 random(2024);
    for (uint8_t& b : m_vram)
        b = uint8_t(random());
    for (int frame = 0; frame < 6; ++frame) {
        // Random writes to $2100 may have left the screen blanked in the frame before.
        ppu_state.forced_blank = 0;
        ppu_start_frame();
        for (uint32_t line = 1; line <= 239; ++line) {
            for (int k = 0; k < 40; ++k) {
                uint16_t address = random() % 3 == 0 ? uint16_t(0x4200 + random() % 0x200)
                                                     : uint16_t(0x2100 + random() % 0x100);
                if (address == 0x420B) continue; // DMA needs a mapped cartridge
                if (random() % 4 == 0)
                    (void)read(address);
                else
                    write(address, uint8_t(random()));
            }
            // The height is read again for each line because a random write to $2133 can switch
            // between 224 and 239 lines in the middle of a frame.
            if (line <= ppu_state.screen_height) ppu_latch_line(line);
        }
        ppu_vblank();
        EXPECT_LE(ppu_derived.rendered_height, 478u);
        EXPECT_LE(ppu_derived.rendered_width, 512u);
    }
}

} // namespace
