// Mode 7: the per-line walk against a direct per-pixel transform, the repeat modes, flips,
// EXTBG priorities and direct colour.

#include "tests/console/ppu/layers_fixture.h"

namespace {

// Tests set registers and per-line tables directly, call the draw routine on a range of lines and
// compare frame-buffer pixels with values read back from the plane. The helpers work on the
// interleaved layout of video memory, where even bytes hold the 128 x 128 tile map and odd bytes
// hold the pixels.
class Mode7Test : public LayersTest {
protected:
    void SetUp() override {
        LayersTest::SetUp();
        ppu_state.bg_mode = 7;
        for (uint32_t l = 0; l < 240; ++l) {
            // Identity transform in 8.8 fixed point, 0x100 being 1.0, so with the centre at 0
            // plane coordinates equal screen coordinates plus scroll.
            line_matrix[l] = LineMatrix{0x100, 0, 0, 0x100, 0, 0};
            // The first member is the vertical scroll. Its value of 1 is why the tests below
            // expect screen line l to show plane row l + 1.
            line_scroll[l].bg[0] = {1, 0}; // as latched from offsets 0
        }
    }

    // Looks up a plane pixel in two steps: the map cell gives a tile number, then the tile gives
    // the pixel. A tile takes 128 bytes because its 64 pixels sit in odd bytes. For (9, 1) the
    // cell is 1, so the tile number is at byte 2 and the pixel at tile * 128 + 16 + 2 + 1. Both
    // coordinates must be below 1024.
    uint8_t plane(uint32_t tx, uint32_t ty) const {
        const uint32_t tile = m_vram[((ty >> 3) * 128 + (tx >> 3)) * 2];
        return m_vram[tile * 128 + (ty & 7) * 16 + (tx & 7) * 2 + 1];
    }
    // Changes the tile's data, not the map, so every cell that uses the same tile shows the new
    // pixel. After fill_plane, cell 0 shares tile 1 with cells 255, 510 and so on.
    void set_plane(uint32_t tx, uint32_t ty, uint8_t p) {
        const uint32_t tile = m_vram[((ty >> 3) * 128 + (tx >> 3)) * 2];
        m_vram[tile * 128 + (ty & 7) * 16 + (tx & 7) * 2 + 1] = p;
    }
    // Map cells point at tiles 1-255; every pixel of tile t is t (tile 0 holds 0xF0 + column).
    void fill_plane() {
        // The modulus of 255 keeps tile 0 out of the map, so tile 0 can appear only through the
        // repeat mode that fills the outside with it.
        for (uint32_t cell = 0; cell < 128 * 128; ++cell)
            m_vram[cell * 2] = uint8_t(1 + cell % 255);
        for (uint32_t t = 1; t < 256; ++t)
            for (uint32_t i = 0; i < 64; ++i)
                m_vram[t * 128 + i * 2 + 1] = uint8_t(t);
        for (uint32_t i = 0; i < 64; ++i)
            m_vram[i * 2 + 1] = uint8_t(0xF0 + (i & 7));
    }
    // Reads the low 13 bits as a signed number, with bit 12 as the sign. 0x1FF6 becomes 0x1FF6 -
    // 0x2000 = -10.
    static int32_t sext13(uint32_t v) {
        v &= 0x1FFF;
        return v & 0x1000 ? int32_t(v) - 0x2000 : int32_t(v);
    }
};

// Compares the renderer with a transform evaluated afresh for each pixel, over random matrices,
// scrolls, flips, repeat modes and clip bands. All products are 64-bit, so the reference cannot
// overflow on extreme matrix values.
TEST_F(Mode7Test, WalkMatchesDirectTransform) {
    std::mt19937 rng(9);
    for (int round = 0; round < 40; ++round) {
        randomize_vram(rng);
        ppu_state.m7_repeat = uint8_t(rng() & 3);
        ppu_state.m7_h_flip = uint8_t(rng() & 1);
        ppu_state.m7_v_flip = uint8_t(rng() & 1);
        for (uint32_t l = 0; l < 240; ++l) {
            line_matrix[l] = LineMatrix{int16_t(rng()), int16_t(rng()), int16_t(rng()),
                                        int16_t(rng()), int16_t(rng()), int16_t(rng())};
            line_scroll[l].bg[0] = {uint16_t(rng()), uint16_t(rng())};
        }
        m_clip = ClipBands{};
        // The first band ends at 199 at the latest and the second starts at 210, so the bands are
        // never empty and never overlap.
        if (rng() & 1)
            set_bands(CLIP_BG1, {{uint32_t(rng() % 100), uint32_t(100 + rng() % 100)},
                                 {uint32_t(210), uint32_t(256)}});
        const uint32_t start = rng() % 200, end = start + rng() % 20;
        set_range(start, end);
        // Refilled each round, because the comparison also checks that transparent and clipped
        // pixels were left alone.
        std::fill(frame_buffer, frame_buffer + 240 * 512, UNTOUCHED);
        ppu_draw_bg_mode7(frame_buffer);

        const uint32_t repeat = ppu_state.m7_repeat;
        const LayerBands bands = layer_bands(&m_clip, CLIP_BG1);
        for (uint32_t l = start; l <= end; ++l) {
            const LineMatrix& m = line_matrix[l];
            const int64_t cx = sext13(uint16_t(m.cx)), cy = sext13(uint16_t(m.cy));
            const int64_t h = sext13(line_scroll[l].bg[0].h), v = sext13(line_scroll[l].bg[0].v);
            int64_t dy = v - cy, dx = h - cx;
            // Repeat modes 0 and 2 reduce the distance from the centre modulo 1023, not 1024. The
            // C++ remainder keeps the sign, so -1030 becomes -7. Modes 1 and 3 use the full
            // distance.
            if (repeat == 0 || repeat == 2) {
                dy %= 1023;
                dx %= 1023;
            }
            const int64_t y0 = (ppu_state.m7_v_flip ? 261 - int64_t(l) : int64_t(l)) + dy;
            std::vector<ScreenPixel> want(256, UNTOUCHED);
            for (uint32_t b = 0; b < bands.count; ++b) {
                for (uint32_t x = bands.left[b]; x < bands.right[b]; ++x) {
                    // Horizontal flip mirrors inside the current band, not across the screen. In a
                    // band from 100 to 150, x = 100 samples 149 and x = 149 samples 100.
                    const int64_t xs = ppu_state.m7_h_flip
                                           ? int64_t(bands.right[b]) - 1 - (x - bands.left[b])
                                           : int64_t(x);
                    const int64_t X = m.a * (xs + dx) + m.b * y0 + cx * 256;
                    const int64_t Y = m.c * (xs + dx) + m.d * y0 + cy * 256;
                    // The shift rounds towards minus infinity, so X = -1 gives column -1, which is
                    // outside the plane. A division would give 0 and wrongly count it as inside.
                    int64_t tx = X >> 8, ty = Y >> 8;
                    int p;
                    if (repeat == 0)
                        p = plane(uint32_t(tx) & 1023, uint32_t(ty) & 1023);
                    else if (tx >= 0 && tx < 1024 && ty >= 0 && ty < 1024)
                        p = plane(uint32_t(tx), uint32_t(ty));
                    else if (repeat == 3)
                        p = m_vram[((cy + y0) & 7) * 16 + ((h + xs) & 7) * 2 + 1];
                    else
                        p = 0;
                    // Pixel value 0 is transparent, so the expected pixel stays UNTOUCHED.
                    if (p) want[x] = colour(uint32_t(p));
                }
            }
            for (uint32_t x = 0; x < 256; ++x)
                ASSERT_EQ(at(x, l), want[x]) << "round " << round << " x " << x << " line " << l;
        }
    }
}

TEST_F(Mode7Test, IdentityShowsTheNextPlaneRow) {
    fill_plane();
    set_range(0, 3);
    ppu_draw_bg_mode7(frame_buffer);
    // Columns 7 and 8 lie on either side of a tile border, so they show tiles 1 and 2.
    for (uint32_t l = 0; l < 4; ++l)
        for (uint32_t x : {0u, 7u, 8u, 200u})
            EXPECT_EQ(at(x, l), colour(plane(x, l + 1))) << x << "," << l;
}

TEST_F(Mode7Test, RepeatModesOutsideThePlane) {
    // scrolled 10 pixels left of the plane: columns 0-9 fall outside
    fill_plane();
    // 0x2000 - 10 is -10 in 13 bits. Screen x 0 therefore falls on column -10 and x 10 on column
    // 0, the first one inside the plane.
    for (uint32_t l = 0; l < 240; ++l)
        line_scroll[l].bg[0].h = uint16_t(0x2000 - 10);
    set_range(0, 0);
    struct Case {
        uint8_t repeat;
        int outside; // expected pixel value at screen x 0; -1 = untouched
    };
    const Case cases[] = {
        {0, -2}, // wraps: plane column 1014
        {1, -1}, // transparent like 2
        {2, -1},
        {3, 0xF6}, // tile 0 at column (H + x) & 7 = 6
    };
    for (const Case& c : cases) {
        ppu_state.m7_repeat = c.repeat;
        // Cleared for each case, otherwise the pixel drawn by the wrapping case would still be
        // there when the transparent cases expect UNTOUCHED.
        std::fill(frame_buffer, frame_buffer + 512, UNTOUCHED);
        ppu_draw_bg_mode7(frame_buffer);
        const ScreenPixel want = c.outside == -1   ? UNTOUCHED
                                 : c.outside == -2 ? colour(plane(1014, 1))
                                                   : colour(uint32_t(c.outside));
        EXPECT_EQ(at(0, 0), want) << int(c.repeat);
        EXPECT_EQ(at(10, 0), colour(plane(0, 1))) << int(c.repeat);
    }
}

TEST_F(Mode7Test, FlipsMirrorWithinBandAndLine261) {
    fill_plane();
    ppu_state.m7_h_flip = 1;
    set_bands(CLIP_BG1, {{100, 150}});
    set_range(0, 0);
    ppu_draw_bg_mode7(frame_buffer);
    EXPECT_EQ(at(100, 0), colour(plane(149, 1)));
    EXPECT_EQ(at(149, 0), colour(plane(100, 1)));
    EXPECT_EQ(at(99, 0), UNTOUCHED);

    ppu_state.m7_h_flip = 0;
    ppu_state.m7_v_flip = 1;
    // Drops the band from 100 to 150, which would hide the column 3 checked below.
    m_clip = ClipBands{};
    set_range(5, 5);
    ppu_draw_bg_mode7(frame_buffer);
    EXPECT_EQ(at(3, 5), colour(plane(3, 261 - 5 + 1)));
}

// Bit 7 of a pixel selects the pass and the low seven bits are the colour: 0x85 shows colour 5 in
// pass 1, 0x05 shows colour 5 in pass 0. 0x80 has colour 0 and stays transparent in both.
TEST_F(Mode7Test, ExtbgPassesByPixelBitSeven) {
    fill_plane();
    set_plane(0, 1, 0x85);
    set_plane(1, 1, 0x05);
    set_plane(2, 1, 0x80);
    set_range(0, 0);
    ppu_draw_bg_mode7_extbg(frame_buffer, 0);
    EXPECT_EQ(at(0, 0), UNTOUCHED);
    EXPECT_EQ(at(1, 0), colour(5));
    EXPECT_EQ(at(2, 0), UNTOUCHED);
    std::fill(frame_buffer, frame_buffer + 512, UNTOUCHED);
    ppu_draw_bg_mode7_extbg(frame_buffer, 1);
    EXPECT_EQ(at(0, 0), colour(5));
    EXPECT_EQ(at(1, 0), UNTOUCHED);
    EXPECT_EQ(at(2, 0), UNTOUCHED);
    // the high pass is clipped by BG2's bands
    set_bands(CLIP_BG2, {{1, 0}});
    std::fill(frame_buffer, frame_buffer + 512, UNTOUCHED);
    ppu_draw_bg_mode7_extbg(frame_buffer, 1);
    EXPECT_EQ(at(0, 0), UNTOUCHED);
}

TEST_F(Mode7Test, DirectColour) {
    fill_plane();
    set_plane(0, 1, 0xFF);
    render_state.math_control = 1;
    render_state.math_flag = 32;
    set_range(0, 0);
    ppu_draw_bg_mode7(frame_buffer);
    // value $FF of map 0: red 7 << 2 = 28, green 28, blue 3 << 3 = 24
    EXPECT_EQ(at(0, 0), ScreenPixel(28 << 11 | 28 << 6 | 24 | 32));

    // palette bits of a tiled background: q = 5 adds red bit 1 and blue bit 2; brightness 8
    ppu_state.brightness = 8;
    ppu_apply_brightness();
    // The maps depend on the brightness, so they are marked stale after it changes and before the
    // build, which clears the mark.
    ppu_derived.direct_colour_stale = 1;
    ppu_build_direct_colour_maps();
    const uint8_t* row = ppu_brightness_row(8);
    EXPECT_EQ(render_state.direct_colour_maps[5][0xFF],
              ScreenPixel(row[30] << 11 | row[28] << 6 | row[28]));
    // Palette bits count even for pixel value 0: q = 2 adds green bit 1 alone, leaving green 2.
    EXPECT_EQ(render_state.direct_colour_maps[2][0x00], ScreenPixel(row[2] << 6));
    EXPECT_EQ(ppu_derived.direct_colour_stale, 0);
}

TEST_F(Mode7Test, DirectColourOnTiledBackground) {
    // BG1 of mode 3 with direct colour takes the map of the entry's palette bits
    ppu_state.bg_mode = 3;
    ppu_state.bg[0].char_base = 0x1000;
    // Character base 0x1000 counts words, so the tiles start at byte 0x2000 and tile 1 at 8 bits
    // per pixel is 64 bytes further on.
    put_solid_tile(8, 0x2000 + 64, 0x01);
    poke_word(0, 0x0001 | 3 << 10);
    render_state.math_control = 1;
    set_range(0, 0);
    ppu_draw_background(3, 0, 0);
    // Pixel 1 gives red 1 << 2 = 4. Palette bits 3 add 2 to red and 2 to green, so the result is
    // red 6, green 2, blue 0.
    EXPECT_EQ(at(0, 0), ScreenPixel(((1 << 2) | 2) << 11 | 2 << 6));
}

} // namespace
