// Sprites: list building and depth order, drawing against a per-pixel model, line wrap, colour
// math eligibility and the doubled plotters of the 512-pixel modes.

#include "tests/console/ppu/layers_fixture.h"

namespace {

// Tests fill the decoded sprite entries directly, call ppu_setup_obj to rebuild the lists, sizes
// and depth numbers, then draw one priority per ppu_draw_obj call. The depth buffer is shared by
// those calls and decides which sprite wins a pixel.
class SpriteTest : public LayersTest {
protected:
    void SetUp() override {
        LayersTest::SetUp();
        // Both values are byte addresses. Tile 0 starts at 0x4000 and tile 256 at 0x4000 + 0x2000
        // + 256 * 32 = 0x8000.
        ppu_state.obj_name_base = 0x4000;
        ppu_state.obj_name_select = 0x2000;
        ppu_state.obj_size_select = 0;
        for (SpriteEntry& s : ppu_state.sprites)
            s = SpriteEntry{0, 240, 0, 0, 0, 0, 0, 0}; // parked below the picture
    }

    // Overwrites the entry, including both flips, without going through the sprite memory port. A
    // ppu_setup_obj call has to follow before drawing, or the lists and depth numbers still
    // describe the old position.
    static void place(uint32_t n, int16_t x, uint16_t y, uint16_t tile, uint8_t priority = 0,
                      uint8_t palette = 0, uint8_t large = 0) {
        SpriteEntry& s = ppu_state.sprites[n];
        s.h_pos = x;
        s.v_pos = y;
        s.tile = tile;
        s.priority = priority;
        s.palette = palette;
        s.large = large;
        s.h_flip = s.v_flip = 0;
    }

    // The select offset applies by the low nine bits of the tile number, so 0x1FF takes it and
    // 0x200 does not. The sum wraps inside 64 KiB.
    uint32_t sprite_tile_address(uint32_t tile) const {
        uint32_t address = ppu_state.obj_name_base + (tile & 0x3FF) * 32;
        if ((tile & 0x1FF) >= 256) address += ppu_state.obj_name_select;
        return address & 0xFFFF;
    }

    // Sprite pixel (sx, sy) inside the sprite, by tile-map arithmetic on the whole sprite.
    uint8_t reference_pixel(const SpriteEntry& s, uint32_t size, uint32_t sx, uint32_t sy) const {
        if (s.h_flip) sx = size - 1 - sx;
        if (s.v_flip) sy = size - 1 - sy;
        const uint32_t tile = s.tile + (sy / 8) * 16 + sx / 8;
        return tile_pixel(4, sprite_tile_address(tile), sx & 7, sy & 7);
    }
};

// Draws 128 random sprites and compares each line with a model that paints whole sprites in depth
// order, ignoring priority. Priority may choose the pass that draws a sprite, but not which of two
// overlapping sprites wins.
TEST_F(SpriteTest, DrawingMatchesPerPixelModelWithDepth) {
    std::mt19937 rng(11);
    for (int round = 0; round < 24; ++round) {
        randomize_vram(rng);
        for (uint32_t a = 0; a < 0x10000; ++a) // sparse pixels so sprites show through each other
            if (rng() % 3) m_vram[a] = 0;
        ppu_state.obj_size_select = uint8_t(rng() % 8);
        ppu_state.obj_name_base = uint16_t((rng() & 3) << 14);
        ppu_state.obj_name_select = uint16_t((rng() & 3) << 13);
        ppu_state.oam_first_sprite = uint8_t(rng() & 127);
        for (uint32_t n = 0; n < 128; ++n) {
            SpriteEntry& s = ppu_state.sprites[n];
            // Positions from -256 to 255 include sprites cut by the left or right edge and sprites
            // wholly off the screen.
            s.h_pos = int16_t(int(rng() % 512) - 256);
            s.v_pos = uint16_t(rng() & 255);
            s.tile = uint16_t(rng() & 0x1FF);
            s.priority = uint8_t(rng() & 3);
            s.palette = uint8_t(rng() & 7);
            s.large = uint8_t(rng() & 1);
            s.h_flip = uint8_t(rng() & 1);
            s.v_flip = uint8_t(rng() & 1);
        }
        m_clip = ClipBands{};
        if (rng() & 1)
            set_bands(CLIP_OBJ, {{uint32_t(rng() % 40), uint32_t(60 + rng() % 60)},
                                 {uint32_t(130 + rng() % 20), uint32_t(150 + rng() % 106)}});
        const uint32_t start = rng() % 180, end = start + rng() % 40;
        set_range(start, end);
        ppu_setup_obj();
        // Depth numbers start again at 1 each round, so leftovers from the previous round would
        // block new sprites.
        std::memset(depth_buffer, 0, 240 * 512);
        std::fill(frame_buffer, frame_buffer + 240 * 512, UNTOUCHED);
        // All four passes run on one depth buffer without a clear in between, so a pixel of a
        // higher number survives a later pass.
        for (uint32_t p = 0; p < 4; ++p)
            ppu_draw_obj(p, 0);

        // model: every covered pixel shows the sprite with the highest depth number
        static const uint32_t sizes[8][2] = {{8, 16},  {8, 32},  {8, 64},  {16, 32},
                                             {16, 64}, {32, 64}, {32, 64}, {32, 64}};
        std::vector<ScreenPixel> want(240 * 512, UNTOUCHED);
        std::vector<uint8_t> depth(240 * 512, 0);
        uint32_t number = 1;
        for (uint32_t visit = 0; visit < 128; ++visit) {
            // Walks backwards from the sprite before the first one and reaches the first one last,
            // giving it the highest number. With oam_first_sprite 10 the order is 9, 8, ... 0,
            // 127, ... 11, 10.
            const uint32_t n = (ppu_state.oam_first_sprite + 127u - visit) & 127;
            const SpriteEntry& s = ppu_state.sprites[n];
            const int size = int(sizes[ppu_state.obj_size_select][s.large ? 1 : 0]);
            // Positions from 224 up wrap to above the picture: 240 becomes -16.
            int y = s.v_pos >= 224 ? s.v_pos - 256 : s.v_pos;
            if (!(s.h_pos < 256 && s.h_pos > -size && y < 224 && y > -size)) continue;
            // Sprites off the screen were skipped above and use up no number. At most 128 numbers
            // are given out, which fits the depth byte.
            const uint32_t z = number++;
            for (int sy = 0; sy < size; ++sy) {
                const int l = y + sy;
                if (l < int(start) || l > int(end)) continue;
                for (int sx = 0; sx < size; ++sx) {
                    const int x = s.h_pos + sx;
                    if (x < 0 || x > 255) continue;
                    // No bands means the whole line is visible.
                    bool visible = m_clip.count[CLIP_OBJ] == 0;
                    for (uint32_t b = 0; b < m_clip.count[CLIP_OBJ]; ++b)
                        visible |= uint32_t(x) >= m_clip.left[b][CLIP_OBJ] &&
                                   uint32_t(x) < m_clip.right[b][CLIP_OBJ];
                    const uint8_t p =
                        reference_pixel(s, uint32_t(size), uint32_t(sx), uint32_t(sy));
                    const uint32_t at_pos = uint32_t(l) * 512 + uint32_t(x);
                    // Numbers rise with each visit, so an opaque visible pixel replaces what an
                    // earlier sprite left there. Clipped and transparent pixels leave the depth
                    // unchanged.
                    if (!visible || !p || depth[at_pos] >= z) continue;
                    depth[at_pos] = uint8_t(z);
                    want[at_pos] = colour(128 + s.palette * 16 + p);
                }
            }
        }
        for (uint32_t l = start; l <= end; ++l)
            for (uint32_t x = 0; x < 256; ++x)
                ASSERT_EQ(at(x, l), want[l * 512 + x])
                    << "round " << round << " x " << x << " line " << l;
    }
}

TEST_F(SpriteTest, NoPerLineSpriteOrTileLimit) {
    // 64 sprites of 16x16 on one line (128 tiles): every one of them is drawn
    ppu_state.obj_size_select = 3;
    // Tiles 0, 1, 16 and 17 make up one 16 x 16 sprite, as the second tile row starts 16 numbers
    // later.
    put_solid_tile(4, sprite_tile_address(0), 1);
    put_solid_tile(4, sprite_tile_address(1), 1);
    put_solid_tile(4, sprite_tile_address(16), 1);
    put_solid_tile(4, sprite_tile_address(17), 1);
    for (uint32_t n = 0; n < 64; ++n)
        place(n, int16_t(n * 4), 0, 0, uint8_t(n & 3), uint8_t(n & 7));
    ppu_setup_obj();
    set_range(0, 0);
    for (uint32_t p = 0; p < 4; ++p)
        ppu_draw_obj(p, 0);
    // sprite 0 has the highest number, so each column shows the lowest sprite covering it
    // (sprite n covers columns 4n to 4n + 15)
    for (uint32_t x = 0; x < 256; x += 4)
        EXPECT_EQ(at(x, 0), colour(128 + 16 * (x > 12 ? ((x / 4 - 3) & 7) : 0) + 1)) << x;
    EXPECT_EQ(at(255, 0), colour(128 + 16 * (60 & 7) + 1));
}

// The parked sprites get no number, so the three placed here take 1 for sprite 9, 2 for sprite 11
// and 3 for sprite 10, despite sprite 9 having the highest priority.
TEST_F(SpriteTest, ListsAndDepthOrder) {
    // oam_first_sprite 10: sprite 10 on top, then 11, and 9 below every other sprite
    ppu_state.oam_first_sprite = 10;
    place(9, 0, 0, 0, 3);
    place(10, 0, 0, 0, 0);
    place(11, 0, 0, 0, 1);
    ppu_setup_obj();
    const RenderState& rs = render_state;
    EXPECT_GT(rs.sprite_depth_of[10], rs.sprite_depth_of[11]);
    EXPECT_GT(rs.sprite_depth_of[11], rs.sprite_depth_of[9]);
    EXPECT_EQ(rs.sprite_depth_of[9], 1);
    EXPECT_EQ(rs.sprite_lists[0][0], 10);
    // A list ends with -1.
    EXPECT_EQ(rs.sprite_lists[0][1], -1);
    EXPECT_EQ(rs.sprite_lists[3][0], 9);
    EXPECT_EQ(ppu_derived.sprites_changed, 0);
}

TEST_F(SpriteTest, SizeSelectsSixAndSevenActAsFive) {
    for (uint8_t select : {5, 6, 7}) {
        ppu_state.obj_size_select = select;
        place(0, 0, 0, 0, 0, 0, 0);
        place(1, 100, 0, 0, 0, 0, 1);
        ppu_setup_obj();
        EXPECT_EQ(render_state.sprite_size_of[0], 32u) << int(select);
        EXPECT_EQ(render_state.sprite_size_of[1], 64u) << int(select);
    }
}

TEST_F(SpriteTest, WrapsAboveTheTopAndClipsAtNegativeX) {
    // v_pos 240 with a 32-pixel sprite at height 224 starts at line -16; x = -5 cuts 5 columns
    ppu_state.obj_size_select = 3; // 16 / 32
    uint8_t rows[64];
    for (uint32_t i = 0; i < 64; ++i)
        rows[i] = uint8_t(1 + (i & 7));
    // A 32 x 32 sprite from tile 0 reaches tile 51, so filling 64 tiles gives all its columns a
    // known value: 1 plus the column inside the tile.
    for (uint32_t t = 0; t < 64; ++t)
        put_tile(4, sprite_tile_address(t), rows);
    place(0, -5, 240, 0, 0, 0, 1);
    ppu_setup_obj();
    EXPECT_EQ(render_state.sprite_y_of[0], -16);
    set_range(0, 20);
    ppu_draw_obj(0, 0);
    EXPECT_EQ(at(0, 0), colour(128 + 1 + 5)); // sprite column 5
    EXPECT_EQ(at(26, 15), colour(128 + 1 + 7));
    EXPECT_EQ(at(27, 15), UNTOUCHED);
    EXPECT_EQ(at(0, 16), UNTOUCHED);
}

TEST_F(SpriteTest, LaterPassCannotCoverDeeperSprite) {
    // sprite 0 at priority 0 and sprite 5 at priority 3 overlap: sprite 0 has the higher number,
    // so sprite 5 stays hidden there; a background drawn between the passes covers sprite 0
    put_solid_tile(4, sprite_tile_address(0), 1);
    put_solid_tile(4, sprite_tile_address(1), 2);
    place(0, 0, 0, 0, 0);
    place(5, 4, 0, 1, 3);
    ppu_setup_obj();
    set_range(0, 7);
    // The order of the three draws matters. The first puts sprite 0 and its depth at columns 0 to
    // 7, the background then covers its colour, and the last pass finds the depth still there at
    // columns 4 to 7, where sprite 5 overlaps.
    ppu_draw_obj(0, 0);
    ppu_state.bg[0].char_base = 0x1000;
    put_solid_tile(4, 0x2000 + 32, 9);
    poke_word(0, 0x0001); // BG1 tile at column 0 only
    ppu_state.bg_mode = 1;
    ppu_draw_background(1, 0, 0);
    ppu_draw_obj(3, 0);
    EXPECT_EQ(at(2, 0), colour(9));
    EXPECT_EQ(at(6, 0), colour(9)); // sprite 5 kept out by sprite 0's depth
    EXPECT_EQ(at(8, 0), colour(128 + 2));
    EXPECT_EQ(at(11, 7), colour(128 + 2));
}

// The math flag, bit 5 of the pixel, needs three things together: bit 0x10 of math_select, a
// nonzero second argument to ppu_draw_obj, and either palette 4 to 7 or pseudo-hires.
TEST_F(SpriteTest, ColourMathOnlyForHighPalettesOrPseudoHires) {
    put_solid_tile(4, sprite_tile_address(0), 1);
    struct Case {
        uint8_t palette, pseudo_hires, math_select, allowed;
        ScreenPixel flag;
    };
    const Case cases[] = {
        {4, 0, 0x10, 1, 32}, {2, 0, 0x10, 1, 0}, {2, 1, 0x10, 1, 32},
        {7, 0, 0x0F, 1, 0},  {7, 0, 0x10, 0, 0},
    };
    for (const Case& c : cases) {
        place(0, 0, 0, 0, 0, c.palette);
        ppu_setup_obj();
        // The sprite has depth number 1 in every case, so the depth left by the previous case is
        // cleared before drawing it again.
        std::memset(depth_buffer, 0, 8 * 512);
        render_state.pseudo_hires = c.pseudo_hires;
        render_state.math_select = c.math_select;
        ppu_draw_obj(0, c.allowed);
        EXPECT_EQ(at(0, 0), colour(128 + c.palette * 16 + 1) | c.flag)
            << int(c.palette) << " " << int(c.pseudo_hires);
    }
}

TEST_F(SpriteTest, WidePlottersDoubleColumnsAndTestFirstDepthByte) {
    ppu_state.bg_mode = 5;
    uint8_t ramp[64];
    for (uint32_t i = 0; i < 64; ++i)
        ramp[i] = uint8_t(1 + (i & 7));
    put_tile(4, sprite_tile_address(0), ramp);
    place(0, 10, 0, 0);
    ppu_setup_obj();
    depth_buffer[2 * 13 + 1] = 200; // odd position: not tested
    depth_buffer[2 * 14] = 200;     // even position of sprite column 4: blocks it
    set_range(0, 0);
    ppu_draw_obj(0, 0);
    EXPECT_EQ(at(20, 0), colour(128 + 1));
    EXPECT_EQ(at(21, 0), colour(128 + 1));
    EXPECT_EQ(at(26, 0), colour(128 + 4));
    EXPECT_EQ(at(27, 0), colour(128 + 4));
    EXPECT_EQ(at(28, 0), UNTOUCHED);
    EXPECT_EQ(at(34, 0), colour(128 + 8));
    EXPECT_EQ(render_state.tile_plotter, &ppu_draw_tile_bg);
    // the drawn columns take the sprite's depth on their even byte; odd bytes are left alone
    EXPECT_EQ(depth_buffer[2 * 10], render_state.sprite_depth_of[0]);
    EXPECT_EQ(depth_buffer[2 * 10 + 1], 0);
    EXPECT_EQ(depth_buffer[2 * 13 + 1], 200);
    EXPECT_EQ(depth_buffer[2 * 14], 200);

    // flipped: the ramp runs right to left
    std::memset(depth_buffer, 0, 512);
    ppu_state.sprites[0].h_flip = 1;
    ppu_draw_obj(0, 0);
    EXPECT_EQ(at(20, 0), colour(128 + 8));
    EXPECT_EQ(at(35, 0), colour(128 + 1));
    ppu_state.sprites[0].h_flip = 0;

    // interlaced: rows 2l and 2l + 1
    ppu_derived.interlace = 1;
    render_state.pixel_pitch = 1024;
    std::memset(depth_buffer, 0, 4 * 512);
    set_range(1, 1);
    place(0, 0, 1, 0);
    ppu_setup_obj();
    ppu_draw_obj(0, 0);
    EXPECT_EQ(at(0, 2), colour(128 + 1));
    EXPECT_EQ(at(1, 3), colour(128 + 1));
    EXPECT_EQ(at(15, 3), colour(128 + 8));
}

} // namespace
