// Tiled backgrounds: plain drawing against a per-pixel model, priorities, 16x16 halves, mosaic,
// offset-per-tile, the 512-pixel modes and map reads at the top of video memory.

#include "tests/console/ppu/layers_fixture.h"

namespace {

const uint32_t depth_of[8][4] = {
    {2, 2, 2, 2}, {4, 4, 2, 0}, {4, 4, 0, 0}, {8, 4, 0, 0},
    {8, 2, 0, 0}, {4, 2, 0, 0}, {4, 0, 0, 0}, {8, 0, 0, 0},
};

class BackgroundTest : public LayersTest {
protected:
    // The background pixel of (screen x, line) straight from the hardware description: the map
    // cell under (X, Y), the tile within a 16x16 cell by position, flips on the whole cell.
    // Returns -1 for a transparent pixel or one of the other priority.
    int reference_pixel(uint32_t mode, uint32_t layer, uint32_t x, uint32_t l, uint32_t priority,
                        bool* other) const {
        const PpuBgRecord& bg = ppu_state.bg[layer];
        const uint32_t depth = depth_of[mode][layer];
        const uint32_t size = bg.big_tiles ? 16 : 8;
        const uint32_t X = (x + line_scroll[l].bg[layer].h) & (size * 64 - 1);
        const uint32_t Y = (l + line_scroll[l].bg[layer].v) & (size * 64 - 1);
        const uint32_t tx = X / size, ty = Y / size;
        const uint32_t wide = (bg.map_size & 1) ? 2 : 1, tall = (bg.map_size & 2) ? 2 : 1;
        const uint32_t screen = ((ty / 32) % tall) * wide + (tx / 32) % wide;
        const uint32_t address = bg.map_base * 2 + screen * 0x800 + (ty % 32) * 64 + (tx % 32) * 2;
        const uint32_t entry = m_vram[address & 0xFFFF] | m_vram[(address + 1) & 0xFFFF] << 8;
        if (((entry >> 13) & 1) != priority) {
            *other = true;
            return -1;
        }
        uint32_t px = X % size, py = Y % size;
        if (entry & 0x4000) px = size - 1 - px;
        if (entry & 0x8000) py = size - 1 - py;
        const uint32_t tile = ((entry & 0x3FF) + (py / 8) * 16 + px / 8) & 0x3FF;
        const uint32_t tile_address = bg.char_base * 2 + tile * 8 * depth;
        const uint8_t p = tile_pixel(depth, tile_address, px & 7, py & 7);
        if (p == 0) return -1;
        if (depth == 8) return p;
        const uint32_t base = mode == 0 ? 32 * layer : 0;
        return int(base + (((entry >> 10) & 7) << depth) + p);
    }
};

TEST_F(BackgroundTest, PlainDrawingMatchesPerPixelModel) {
    std::mt19937 rng(7);
    const uint32_t modes[][2] = {{0, 0}, {0, 3}, {1, 0}, {1, 2}, {3, 0}, {3, 1}};
    for (int round = 0; round < 48; ++round) {
        randomize_vram(rng);
        const uint32_t mode = modes[round % 6][0];
        const uint32_t layer = modes[round % 6][1];
        ppu_state.bg_mode = uint8_t(mode);
        PpuBgRecord& bg = ppu_state.bg[layer];
        bg.big_tiles = uint8_t(rng() & 1);
        bg.map_size = uint16_t(rng() & 3);
        bg.map_base = uint16_t((rng() & 0x3F) << 10);
        bg.char_base = uint16_t((rng() & 7) << 12);
        // runs of equal scroll values so lines are grouped, with changes inside tile rows
        uint16_t v = uint16_t(rng()), h = uint16_t(rng());
        for (uint32_t l = 0; l < 240; ++l) {
            if (rng() % 5 == 0) {
                v = uint16_t(rng() & 0x3FF);
                h = uint16_t(rng() & 0x3FF);
            }
            line_scroll[l].bg[layer] = {v, h};
        }
        m_clip = ClipBands{};
        const uint32_t bands = rng() % 3;
        uint32_t edge = 0;
        for (uint32_t b = 0; b < bands; ++b) {
            uint32_t l = edge + rng() % 60;
            uint32_t r = std::min<uint32_t>(256, l + 1 + uint32_t(rng() % 100));
            m_clip.left[b][layer] = l;
            m_clip.right[b][layer] = r;
            edge = r;
        }
        m_clip.count[layer] = bands;
        const uint32_t start = rng() % 200, end = start + rng() % 30;
        set_range(start, end);

        for (uint32_t priority = 0; priority < 2; ++priority) {
            std::fill(frame_buffer, frame_buffer + 240 * 512, UNTOUCHED);
            const uint8_t met = ppu_draw_background(mode, layer, priority);
            bool other = false;
            for (uint32_t l = start; l <= end; ++l) {
                for (uint32_t x = 0; x < 256; ++x) {
                    bool visible = bands == 0;
                    for (uint32_t b = 0; b < bands; ++b)
                        visible |= x >= m_clip.left[b][layer] && x < m_clip.right[b][layer];
                    int expected = -1;
                    if (visible) expected = reference_pixel(mode, layer, x, l, priority, &other);
                    ScreenPixel want = expected < 0 ? UNTOUCHED : colour(uint32_t(expected));
                    ASSERT_EQ(at(x, l), want) << "round " << round << " x " << x << " line " << l
                                              << " priority " << priority;
                }
            }
            EXPECT_EQ(met, other ? 1 : 0) << "round " << round;
            EXPECT_EQ(at(0, end + 1), UNTOUCHED);
        }
    }
}

TEST_F(BackgroundTest, LowPassReportsHighPriorityTiles) {
    ppu_state.bg_mode = 1;
    ppu_state.bg[0].char_base = 0x1000;
    put_solid_tile(4, 0x2000 + 32, 3);
    set_range(0, 7);
    poke_word(5 * 2, 0x2001); // column 5: tile 1, priority 1
    EXPECT_EQ(ppu_draw_background(1, 0, 0), 1);
    EXPECT_EQ(at(40, 0), UNTOUCHED);
    ppu_draw_background(1, 0, 1);
    EXPECT_EQ(at(40, 0), colour(3));
    poke_word(5 * 2, 0x0001);
    std::fill(frame_buffer, frame_buffer + 8 * 512, UNTOUCHED);
    EXPECT_EQ(ppu_draw_background(1, 0, 0), 0);
    EXPECT_EQ(at(40, 7), colour(3));
}

TEST_F(BackgroundTest, BigTileHalvesWithFlips) {
    // 16x16 cell of tile 0: the four 8x8 tiles 0, 1, 16, 17 carry colours 1, 2, 3, 4
    ppu_state.bg_mode = 1;
    ppu_state.bg[0].big_tiles = 1;
    ppu_state.bg[0].char_base = 0x1000;
    const uint32_t tiles[4] = {0, 1, 16, 17};
    for (uint32_t i = 0; i < 4; ++i)
        put_solid_tile(4, 0x2000 + tiles[i] * 32, uint8_t(i + 1));
    struct Case {
        uint16_t flips;
        uint32_t top_left, top_right, bottom_left, bottom_right;
    };
    const Case cases[] = {
        {0x0000, 1, 2, 3, 4},
        {0x4000, 2, 1, 4, 3},
        {0x8000, 3, 4, 1, 2},
        {0xC000, 4, 3, 2, 1}, // right half of the top row is tile + 16, left half tile + 17
    };
    set_range(0, 15);
    for (const Case& c : cases) {
        poke_word(0, c.flips);
        std::fill(frame_buffer, frame_buffer + 16 * 512, UNTOUCHED);
        ppu_draw_background(1, 0, 0);
        EXPECT_EQ(at(0, 0), colour(c.top_left)) << c.flips;
        EXPECT_EQ(at(8, 0), colour(c.top_right)) << c.flips;
        EXPECT_EQ(at(0, 8), colour(c.bottom_left)) << c.flips;
        EXPECT_EQ(at(15, 15), colour(c.bottom_right)) << c.flips;
    }
}

TEST_F(BackgroundTest, BigTileNumberStaysInItsField) {
    // tile $3FF: its neighbours wrap to $000, $00F, $010 instead of carrying into the palette
    ppu_state.bg_mode = 1;
    ppu_state.bg[0].big_tiles = 1;
    ppu_state.bg[0].char_base = 0x1000;
    put_solid_tile(4, (0x2000 + 0x3FF * 32) & 0xFFFF, 1);
    put_solid_tile(4, 0x2000 + 0x000 * 32, 2);
    put_solid_tile(4, 0x2000 + 0x00F * 32, 3);
    put_solid_tile(4, 0x2000 + 0x010 * 32, 4);
    poke_word(0, 0x03FF); // palette 0, priority 0
    set_range(0, 15);
    EXPECT_EQ(ppu_draw_background(1, 0, 0), 0);
    EXPECT_EQ(at(0, 0), colour(1));
    EXPECT_EQ(at(8, 0), colour(2));
    EXPECT_EQ(at(0, 8), colour(3));
    EXPECT_EQ(at(8, 8), colour(4));
}

TEST_F(BackgroundTest, PartialTilesAtBandEdges) {
    // band [10, 30) with H = 3: background columns 13-32 on screen columns 10-29
    ppu_state.bg_mode = 1;
    ppu_state.bg[0].char_base = 0x1000;
    uint8_t ramp[64];
    for (uint32_t i = 0; i < 64; ++i)
        ramp[i] = uint8_t(1 + (i & 7));
    put_tile(4, 0x2000 + 32, ramp);
    for (uint32_t c = 0; c < 32; ++c)
        poke_word(c * 2, uint16_t(0x0001 | (c & 3) << 10));
    line_scroll[0].bg[0] = {0, 3};
    set_bands(0, {{10, 30}});
    ppu_draw_background(1, 0, 0);
    EXPECT_EQ(at(9, 0), UNTOUCHED);
    EXPECT_EQ(at(30, 0), UNTOUCHED);
    for (uint32_t x = 10; x < 30; ++x) {
        const uint32_t X = x + 3;
        EXPECT_EQ(at(x, 0), colour(((X >> 3) & 3) * 16 + 1 + (X & 7))) << x;
    }
}

TEST_F(BackgroundTest, MosaicRepeatsBlocksFromLineZero) {
    ppu_state.bg_mode = 1;
    ppu_state.bg[0].char_base = 0x1000;
    ppu_state.bg_mosaic[0] = 1;
    ppu_state.mosaic_size = 4;
    // only rows 0 and 4 of the tile are opaque, and every column differs
    uint8_t pattern[64] = {};
    for (uint32_t x = 0; x < 8; ++x) {
        pattern[x] = uint8_t(1 + x);
        pattern[32 + x] = uint8_t(8 + x);
    }
    put_tile(4, 0x2000 + 32, pattern);
    for (uint32_t c = 0; c < 32; ++c)
        poke_word(c * 2, 0x0001);
    set_range(2, 5);
    ppu_draw_background(1, 0, 0);
    // lines 2-3 repeat row 0, lines 4-5 row 4; blocks start at x = 0, 4, 8
    for (uint32_t l = 2; l <= 5; ++l)
        for (uint32_t x = 0; x < 16; ++x)
            EXPECT_EQ(at(x, l), colour((x & 4) + (l < 4 ? 1 : 8))) << x << "," << l;
    EXPECT_EQ(at(0, 1), UNTOUCHED);
}

TEST_F(BackgroundTest, MosaicBlocksFollowTheBandStart) {
    // a band starting inside a block: the first block is cut at the next multiple of the size
    ppu_state.bg_mode = 1;
    ppu_state.bg[0].char_base = 0x1000;
    ppu_state.bg_mosaic[0] = 1;
    ppu_state.mosaic_size = 4;
    uint8_t ramp[64];
    for (uint32_t i = 0; i < 64; ++i)
        ramp[i] = uint8_t(1 + (i & 7));
    put_tile(4, 0x2000 + 32, ramp);
    for (uint32_t c = 0; c < 32; ++c)
        poke_word(c * 2, 0x0001);
    set_bands(0, {{6, 13}});
    ppu_draw_background(1, 0, 0);
    const uint32_t want[] = {7, 7, 1, 1, 1, 1, 5}; // columns 6-7, 8-11, 12
    for (uint32_t x = 6; x < 13; ++x)
        EXPECT_EQ(at(x, 0), colour(want[x - 6])) << x;
    EXPECT_EQ(at(5, 0), UNTOUCHED);
    EXPECT_EQ(at(13, 0), UNTOUCHED);
}

TEST_F(BackgroundTest, OffsetPerTileColumns) {
    // mode 2, BG1 8x8; BG3's map holds the H entries in row 0 and the V entries in row 1
    ppu_state.bg_mode = 2;
    ppu_state.bg[0].char_base = 0x1000;
    ppu_state.bg[2].map_base = 0x2000; // byte $4000
    for (uint32_t t = 1; t <= 4; ++t)
        put_solid_tile(4, 0x2000 + t * 32, uint8_t(t));
    // BG1 map: row 0 tile 1 except column 4 (tile 2); row 1 tile 3 except column 5 (tile 2)
    for (uint32_t c = 0; c < 32; ++c) {
        poke_word(c * 2, 1);
        poke_word(64 + c * 2, 3);
    }
    poke_word(4 * 2, 2);
    poke_word(64 + 5 * 2, 2);
    poke_word(0x4000 + 1 * 2, 0x2010);      // column 1: H = 16 for BG1 (flag bits masked off)
    poke_word(0x4000 + 2 * 2, 0x0010);      // column 2: H entry without BG1's bit ...
    poke_word(0x4000 + 64 + 2 * 2, 0x2007); // ... and a V entry of 7 (+1: row 1)
    poke_word(0x4000 + 3 * 2, 0x4020);      // column 3: an entry for BG2 only
    ppu_draw_background(2, 0, 0);
    EXPECT_EQ(at(3, 0), colour(1));  // first step of a band at x 0: the line's own values
    EXPECT_EQ(at(8, 0), colour(1));  // x 8 reads offset column (H3 + x - 1) >> 3 = 0: empty
    EXPECT_EQ(at(16, 0), colour(2)); // x 16: column 1, background x 32 = map column 4
    EXPECT_EQ(at(24, 0), colour(3)); // x 24: V from the entry, H falls back to the line's
    EXPECT_EQ(at(32, 0), colour(2)); // x 32: the BG2 entry leaves BG1 at the line's values
}

TEST_F(BackgroundTest, OffsetPerTileModeFourSingleEntry) {
    ppu_state.bg_mode = 4;
    ppu_state.bg[1].char_base = 0x1000; // BG2 is 2 bits per pixel in mode 4
    ppu_state.bg[2].map_base = 0x2000;
    put_solid_tile(2, 0x2000 + 1 * 16, 1);
    put_solid_tile(2, 0x2000 + 2 * 16, 2);
    put_solid_tile(2, 0x2000 + 3 * 16, 3);
    for (uint32_t c = 0; c < 32; ++c) {
        poke_word(c * 2, 1);
        poke_word(64 + c * 2, 3);
    }
    poke_word(3 * 2, 2);
    poke_word(0x4000 + 1 * 2, 0x4008); // H = 8 for BG2: x 16 shows map column 3
    poke_word(0x4000 + 2 * 2, 0xC007); // bit 15: a vertical value, V = 8 (row 1)
    ppu_draw_background(4, 1, 0);
    EXPECT_EQ(at(16, 0), colour(2));
    EXPECT_EQ(at(24, 0), colour(3));
    EXPECT_EQ(at(40, 0), colour(1));
}

TEST_F(BackgroundTest, HiresModeDrawsSixteenPixelTiles) {
    // mode 5 BG1: each map entry covers 16 screen pixels, tile then tile + 1
    ppu_state.bg_mode = 5;
    ppu_state.bg[0].char_base = 0x1000;
    put_solid_tile(4, 0x2000 + 2 * 32, 5);
    put_solid_tile(4, 0x2000 + 3 * 32, 6);
    poke_word(0, 0x0002);
    poke_word(2, 0x4002); // flipped: tile 3 first
    line_scroll[0].bg[0] = {0, 0};
    line_scroll[1].bg[0] = {0, 4}; // H = 4 moves 8 screen pixels
    set_range(0, 1);
    ppu_draw_background(5, 0, 0);
    EXPECT_EQ(at(0, 0), colour(5));
    EXPECT_EQ(at(8, 0), colour(6));
    EXPECT_EQ(at(16, 0), colour(6));
    EXPECT_EQ(at(24, 0), colour(5));
    EXPECT_EQ(at(0, 1), colour(6));
    EXPECT_EQ(at(8, 1), colour(6));
    EXPECT_EQ(render_state.pixel_pitch, 512u);
    EXPECT_EQ(render_state.line_pitch, 1024u);
}

TEST_F(BackgroundTest, InterlacedHiresRowsAndPitches) {
    ppu_state.bg_mode = 5;
    ppu_derived.interlace = 1;
    render_state.pixel_pitch = 1024;
    render_state.line_pitch = 2048;
    ppu_state.bg[0].char_base = 0x1000;
    uint8_t rows[64];
    for (uint32_t i = 0; i < 64; ++i)
        rows[i] = uint8_t(1 + (i >> 3));
    put_tile(4, 0x2000 + 32, rows);
    poke_word(0, 0x0001);
    set_range(0, 1); // rows 0-3 show background rows 0-3
    ppu_draw_background(5, 0, 0);
    for (uint32_t r = 0; r < 4; ++r)
        EXPECT_EQ(at(0, r), colour(1 + r)) << r;
    EXPECT_EQ(at(0, 4), UNTOUCHED);
    EXPECT_EQ(render_state.pixel_pitch, 1024u);
    EXPECT_EQ(render_state.line_pitch, 2048u);

    // Row r shows background row r + V: the vertical scroll is not doubled.
    line_scroll[0].bg[0].v = 2;
    line_scroll[1].bg[0].v = 2;
    ppu_draw_background(5, 0, 0);
    for (uint32_t r = 0; r < 4; ++r)
        EXPECT_EQ(at(0, r), colour(1 + r + 2)) << r;
}

TEST_F(BackgroundTest, MapsAtTheTopOfVideoMemoryStayInside) {
    std::mt19937 rng(3);
    randomize_vram(rng);
    const uint32_t modes[] = {1, 2, 5};
    for (uint32_t mode : modes) {
        ppu_state.bg_mode = uint8_t(mode);
        for (uint32_t layer = 0; layer < 3; ++layer) {
            ppu_state.bg[layer].map_base = 0x7C00;
            ppu_state.bg[layer].map_size = 3;
            ppu_state.bg[layer].big_tiles = 1;
            ppu_state.bg[layer].char_base = 0x7000;
        }
        for (uint32_t l = 0; l < 240; ++l)
            for (uint32_t layer = 0; layer < 3; ++layer)
                line_scroll[l].bg[layer] = {uint16_t(0xFFFF - l), uint16_t(0xFFF0 + l)};
        set_range(0, 223);
        ppu_draw_background(mode, 0, 0);
        ppu_draw_background(mode, 0, 1);
        ppu_state.bg_mosaic[1] = 1;
        ppu_state.mosaic_size = 16;
        ppu_draw_background(mode, 1, 0);
        ppu_state.bg_mosaic[1] = 0;
    }
    SUCCEED();
}

} // namespace
