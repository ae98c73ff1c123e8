#include <cstdio>
#include <random>

#include "tests/console/ppu/ppu_fixture.h"

namespace {

using MemoryPortsTest = PpuTest;

void set_vram_address(uint16_t word) {
    ppu_write_register(uint8_t(word), 0x2116);
    ppu_write_register(uint8_t(word >> 8), 0x2117);
}

TEST_F(MemoryPortsTest, IncrementModes) {
    struct Case {
        uint8_t control;
        uint16_t after_low, after_high; // address after a low write, then after a high write
    };
    const Case cases[] = {
        {0x00, 0x1001, 0x1001}, {0x01, 0x1020, 0x1020}, {0x02, 0x1080, 0x1080},
        {0x03, 0x1080, 0x1080}, {0x80, 0x1000, 0x1001}, {0x83, 0x1000, 0x1080},
        {0x05, 0x1001, 0x1001}, // remapping forces increment 1
    };
    for (const Case& c : cases) {
        write(0x2115, c.control);
        set_vram_address(0x1000);
        write(0x2118, 1);
        EXPECT_EQ(ppu_state.vram_address, c.after_low) << std::hex << int(c.control);
        set_vram_address(0x1000);
        write(0x2119, 1);
        EXPECT_EQ(ppu_state.vram_address, uint16_t(0x1000 + (c.after_high - c.after_low)))
            << std::hex << int(c.control);
    }
    // 16-bit wrap of the address
    write(0x2115, 0x00);
    set_vram_address(0xFFFF);
    write(0x2118, 0xAA);
    EXPECT_EQ(ppu_state.vram_address, 0);
    EXPECT_EQ(m_vram[0xFFFE], 0xAA);
}

TEST_F(MemoryPortsTest, AddressRemapping) {
    struct Case {
        uint8_t control;
        uint16_t word, mapped;
    };
    const Case cases[] = {
        {0x00, 0x1234, 0x1234},
        {0x04, 0x0021, 0x0009}, // 32 words: aaaaaaaaYYYxxxxx ->
                                // aaaaaaaaxxxxxYYY
        {0x04, 0x00FF, 0x00FF},
        {0x04, 0x1220, 0x1201},
        {0x08, 0x0041, 0x0009}, // 64 words
        {0x0C, 0x0081, 0x0009}, // 128 words
        {0x0C, 0xFF80, 0xFC07},
    };
    for (const Case& c : cases) {
        write(0x2115, c.control | 0x80); // step after the high byte
        set_vram_address(c.word);
        write(0x2118, 0x5C);
        write(0x2119, 0xC5);
        uint32_t byte = (c.mapped * 2u) & 0xFFFF;
        EXPECT_EQ(m_vram[byte], 0x5C) << std::hex << c.word;
        EXPECT_EQ(m_vram[byte + 1], 0xC5) << std::hex << c.word;
        m_vram[byte] = m_vram[byte + 1] = 0;
    }
}

TEST_F(MemoryPortsTest, DmaEntryPoints) {
    // plain low-byte form: bit 15 of the word address is dropped
    write(0x2115, 0x00);
    set_vram_address(0x8010);
    ppu_write_vram_low(0x11);
    EXPECT_EQ(m_vram[0x0020], 0x11);
    EXPECT_EQ(ppu_state.vram_address, 0x8011);
    // remapped forms, stepping after the high byte
    write(0x2115, 0x84);
    set_vram_address(0x0021);
    ppu_write_vram_low_remapped(0x22);
    ppu_write_vram_high_remapped(0x33);
    EXPECT_EQ(m_vram[0x0012], 0x22);
    EXPECT_EQ(m_vram[0x0013], 0x33);
    EXPECT_EQ(ppu_state.vram_address, 0x0022);
    // the DMA's direct high-byte path marks the covering slots stale through this call
    m_state2[0x7FF0 >> 4] = m_state4[0x7FF0 >> 5] = m_state8[0x7FF0 >> 6] = TILE_CONVERTED;
    ppu_invalidate_vram_byte(0x17FF0);
    EXPECT_EQ(m_state2[0x7FF0 >> 4], TILE_STALE);
    EXPECT_EQ(m_state4[0x7FF0 >> 5], TILE_STALE);
    EXPECT_EQ(m_state8[0x7FF0 >> 6], TILE_STALE);
}

TEST_F(MemoryPortsTest, ReadPrefetch) {
    for (uint32_t w = 0x1000; w < 0x1004; ++w) {
        m_vram[w * 2] = uint8_t(w);
        m_vram[w * 2 + 1] = uint8_t(0x80 | (w & 0xF));
    }
    write(0x2115, 0x00);
    set_vram_address(0x1000);
    EXPECT_EQ(read(0x2139), 0x00); // word $1000
    EXPECT_EQ(read(0x2139), 0x00); // word $1000 again: the read is one word behind
    EXPECT_EQ(read(0x213A), 0x81); // high byte of word $1001
    EXPECT_EQ(read(0x2139), 0x01);
    EXPECT_EQ(ppu_state.vram_address, 0x1003);

    // increment on high: the low byte does not step
    write(0x2115, 0x80);
    set_vram_address(0x1002);
    EXPECT_EQ(read(0x2139), 0x02);
    EXPECT_EQ(read(0x213A), 0x82);
    EXPECT_EQ(read(0x213A), 0x82);
    EXPECT_EQ(ppu_state.vram_address, 0x1004);

    // the word before address 0 is $FFFF; a first low read at $8000 or above yields 0
    m_vram[0xFFFF] = 0x99;
    write(0x2115, 0x80);
    set_vram_address(0x0000);
    read(0x213A);
    set_vram_address(0x0000);
    ppu_derived.first_vram_read = 0;
    EXPECT_EQ(read(0x213A), 0x99);
    m_vram[0x0000] = 0x11;
    set_vram_address(0x8000);
    testing::internal::CaptureStdout();
    EXPECT_EQ(read(0x2139), 0);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Holy shit!!! Invalid RAM access!!!\n");
}

TEST_F(MemoryPortsTest, SpriteMemoryWritesDecodeAtOnce) {
    write(0x2102, 0);
    write(0x2103, 0);
    // sprite 0: x low $F0, y $20, tile $34, attributes: v flip, h flip, priority 2, palette 5, tile
    // bit 8
    const uint8_t record[4] = {0xF0, 0x20, 0x34, 0xEB};
    for (uint8_t b : record)
        write(0x2104, b);
    const SpriteEntry& e = ppu_state.sprites[0];
    EXPECT_EQ(e.h_pos, 0xF0);
    EXPECT_EQ(e.v_pos, 0x20);
    EXPECT_EQ(e.tile, 0x134);
    EXPECT_EQ(e.v_flip, 1);
    EXPECT_EQ(e.h_flip, 1);
    EXPECT_EQ(e.priority, 2);
    EXPECT_EQ(e.palette, 5);
    EXPECT_EQ(ppu_state.oam_address, 2);

    // high table: sprite 0 x bit 8 -> negative, sprite 1 large
    write(0x2102, 0x00);
    write(0x2103, 0x01);
    EXPECT_EQ(ppu_state.oam_address, 0x100);
    write(0x2104, 0x09);
    EXPECT_EQ(ppu_state.sprites[0].h_pos, int16_t(0xFFF0));
    EXPECT_NE(ppu_state.sprites[1].large, 0);
    EXPECT_EQ(ppu_state.sprites[0].large, 0);
    EXPECT_EQ(ppu_state.oam_raw[512], 0x09);
}

TEST_F(MemoryPortsTest, SpriteMemoryBoundsAndLatches) {
    write(0x2102, 0);
    write(0x2103, 0);
    for (uint32_t i = 0; i < 545; ++i)
        write(0x2104, uint8_t(i | 1));
    EXPECT_EQ(ppu_state.oam_raw[543], uint8_t(543 | 1)); // the 544th byte is stored
    EXPECT_EQ(ppu_state.oam_address, 272);               // the 545th was dropped
    EXPECT_EQ(shadow(0x2104), uint8_t(543 | 1));

    // $2103 without a $2102 write leaves bit 8 alone
    write(0x2102, 0x10);
    write(0x2103, 0x00);
    write(0x2103, 0x01);
    EXPECT_EQ(ppu_state.oam_address, 0x10);

    // reads step after the second byte; an address past the table reads 0 and wraps to 0
    write(0x2102, 0x05);
    EXPECT_EQ(read(0x2138), ppu_state.oam_raw[10]);
    EXPECT_EQ(read(0x2138), ppu_state.oam_raw[11]);
    EXPECT_EQ(ppu_state.oam_address, 6);
    write(0x2102, 0xFF);
    write(0x2103, 0x01); // word $1FF
    EXPECT_EQ(read(0x2138), 0);
    EXPECT_EQ(read(0x2138), 0);
    EXPECT_EQ(ppu_state.oam_address, 0);

    // priority rotation takes the sprite from the address, and the sprite lists follow it
    ppu_derived.sprites_changed = 0;
    write(0x2102, 0x8A);
    write(0x2103, 0x80);
    EXPECT_EQ(ppu_state.oam_first_sprite, 0x0A);
    EXPECT_EQ(read(0x2103), 0x80);
    EXPECT_EQ(ppu_derived.sprites_changed, 1);
    ppu_derived.sprites_changed = 0;
    write(0x2102, 0x0A);
    EXPECT_EQ(ppu_derived.sprites_changed, 0);
    ppu_vblank(); // back to sprite 0 for the next frame
    EXPECT_EQ(ppu_state.oam_first_sprite, 0);
    EXPECT_EQ(ppu_derived.sprites_changed, 1);
}

TEST_F(MemoryPortsTest, PaletteLatches) {
    write(0x2121, 0x10);
    write(0x2122, 0x34);
    write(0x2122, 0xFF); // bit 7 is dropped
    EXPECT_EQ(ppu_state.cgram[0x10], 0x7F34);
    EXPECT_EQ(ppu_state.cgram_address, 0x11);
    write(0x2121, 0x10);
    EXPECT_EQ(read(0x213B), 0x34);
    EXPECT_EQ(read(0x213B), 0x7F);
    EXPECT_EQ(read(0x2121), 0x11);

    // the frame-buffer colour follows at the current brightness
    write(0x2100, 0x0F);
    write(0x2121, 0x01);
    write(0x2122, 0x1F); // red 31
    write(0x2122, 0x7C); // blue 31
    EXPECT_EQ(ppu_derived.screen_colours[1], 0xF800 | 0x001F);
    write(0x2100, 0x08);
    EXPECT_EQ(ppu_derived.screen_colours[1], (17 << 11) | 17);

    // the address wraps at 256
    write(0x2121, 0xFF);
    write(0x2122, 1);
    write(0x2122, 2);
    EXPECT_EQ(ppu_state.cgram_address, 0);
}

// Pixel x of row r of a tile in planar layout.
uint8_t planar_pixel(const std::vector<uint8_t>& vram, uint32_t base, uint32_t depth, uint32_t x,
                     uint32_t r) {
    static const uint32_t plane_offset[8] = {0, 1, 16, 17, 32, 33, 48, 49};
    uint8_t value = 0;
    for (uint32_t p = 0; p < depth; ++p)
        value |= ((vram[base + plane_offset[p] + 2 * r] >> (7 - x)) & 1) << p;
    return value;
}

TEST_F(MemoryPortsTest, ConvertTileMatchesPlanarLayout) {
    std::mt19937 random(7);
    for (uint8_t& b : m_vram)
        b = uint8_t(random());
    uint8_t slot[64];
    for (uint32_t depth : {2u, 4u, 8u}) {
        render_state.tile_depth = depth;
        for (uint32_t base : {0u, 0x2000u, 0xFFC0u}) {
            ASSERT_EQ(ppu_convert_tile(slot, base), TILE_CONVERTED);
            for (uint32_t r = 0; r < 8; ++r)
                for (uint32_t x = 0; x < 8; ++x)
                    ASSERT_EQ(slot[r * 8 + x], planar_pixel(m_vram, base, depth, x, r))
                        << depth << "bpp at " << base << " (" << x << "," << r << ")";
        }
    }
    // all-zero planes give a blank tile; a bad depth converts nothing
    std::fill(m_vram.begin(), m_vram.begin() + 64, 0);
    render_state.tile_depth = 8;
    EXPECT_EQ(ppu_convert_tile(slot, 0), TILE_BLANK);
    render_state.tile_depth = 3;
    EXPECT_EQ(ppu_convert_tile(slot, 0x100), TILE_BLANK);
}

void use_cache(uint32_t depth) {
    RenderState& rs = render_state;
    rs.tile_depth = depth;
    rs.tile_shift = depth == 2 ? 4 : depth == 4 ? 5 : 6;
    rs.tile_cache = depth == 2   ? ppu_memory.tile_cache_2bpp
                    : depth == 4 ? ppu_memory.tile_cache_4bpp
                                 : ppu_memory.tile_cache_8bpp;
    rs.tile_state = depth == 2   ? ppu_memory.tile_state_2bpp
                    : depth == 4 ? ppu_memory.tile_state_4bpp
                                 : ppu_memory.tile_state_8bpp;
    rs.name_base = 0;
    rs.name_select = 0;
    rs.palette_base = 0;
    rs.palette_shift = depth == 8 ? 0 : depth;
    rs.palette_mask = depth == 8 ? 0 : 7;
    rs.direct_colour = 0;
}

TEST_F(MemoryPortsTest, TileCacheInvalidation) {
    // tile 3 at 4 bpp: bytes $60-$7F
    use_cache(4);
    TileCursor cursor;
    ppu_select_tile(&cursor, 3);
    EXPECT_EQ(m_state4[3], TILE_BLANK);
    EXPECT_EQ(cursor.slot, 3u);

    // one word written through the port at byte $70 (word $38) makes every covering slot stale
    m_state2[7] = m_state4[3] = m_state8[1] = TILE_CONVERTED;
    m_state2[6] = m_state4[2] = m_state8[0] = TILE_CONVERTED;
    write(0x2115, 0x80);
    set_vram_address(0x38);
    write(0x2118, 0x80);
    EXPECT_EQ(m_state2[7], TILE_STALE);
    EXPECT_EQ(m_state4[3], TILE_STALE);
    EXPECT_EQ(m_state8[1], TILE_STALE);
    EXPECT_EQ(m_state2[6], TILE_CONVERTED);
    EXPECT_EQ(m_state4[2], TILE_CONVERTED);
    EXPECT_EQ(m_state8[0], TILE_CONVERTED);

    // the next use converts again and shows the new pixel (plane 2, row 0, pixel 0)
    ppu_select_tile(&cursor, 3 | 2 << 10);
    EXPECT_EQ(m_state4[3], TILE_CONVERTED);
    EXPECT_EQ(cursor.pixels[0], 4);
    EXPECT_EQ(render_state.palette_index, 32u);
    // a converted tile is not converted again until written
    m_vram[0x70] = 0;
    ppu_select_tile(&cursor, 3);
    EXPECT_EQ(cursor.pixels[0], 4);
}

TEST_F(MemoryPortsTest, SelectTileAddressesWrap) {
    use_cache(8);
    render_state.name_base = 0xE000;
    TileCursor cursor;
    ppu_select_tile(&cursor, 0x3FF); // ($3FF << 6) + $E000 wraps inside 64 KiB
    EXPECT_EQ(cursor.address, (0x3FFu * 64 + 0xE000) & 0xFFFF);
    EXPECT_LT(cursor.slot, 1024u);

    // sprites: tiles 256-511 take the name select offset
    use_cache(4);
    render_state.name_base = 0x4000;
    render_state.name_select = 0x2000;
    render_state.palette_base = 128;
    render_state.palette_shift = 4;
    m_vram[(0x4000 + 0x2000 + 0x100 * 32) & 0xFFFF] = 0x80;
    ppu_select_tile(&cursor, 0x100 | 7 << 10);
    EXPECT_EQ(cursor.address, (0x4000u + 0x2000 + 0x100 * 32) & 0xFFFF);
    EXPECT_EQ(render_state.palette_index, 128u + 7 * 16);
}

} // namespace
