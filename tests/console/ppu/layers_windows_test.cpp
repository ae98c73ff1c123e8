// Clip-window bands, colour math, brightness, and whole lines through update_screen.

#include "tests/console/ppu/layers_fixture.h"

namespace {

using Bands = std::vector<std::pair<uint32_t, uint32_t>>;

// Collects a layer's bands as half-open pairs of left and right. An empty result means the layer
// is not clipped, while the single pair {1, 0} means it is hidden completely.
Bands bands_of(const ClipBands& clip, uint32_t layer) {
    Bands out;
    for (uint32_t i = 0; i < clip.count[layer]; ++i)
        out.emplace_back(clip.left[i][layer], clip.right[i][layer]);
    return out;
}

class WindowTest : public LayersTest {
protected:
    // Sets the left and right edges of both windows through their registers. The bands do not
    // follow until a test calls ppu_compute_clip_windows or draws lines.
    void windows(uint8_t l1, uint8_t r1, uint8_t l2, uint8_t r2) {
        write(0x2126, l1);
        write(0x2127, r1);
        write(0x2128, l2);
        write(0x2129, r2);
    }
};

// The right edge column stays visible whichever side is hidden: for 40 to 80, hiding the inside
// resumes at 80, and hiding the outside shows 40 up to and including 80, so that band ends at 81.
TEST_F(WindowTest, LayerBandsByWindowAndLogic) {
    struct Case {
        const char* name;
        uint8_t w12sel, wbglog, mask;
        uint8_t l1, r1, l2, r2;
        Bands bg1;
    };
    // Combined logic says where the layer is hidden. With windows 40-80 and 60-120, xor hides
    // 40-59 and 80-119, where just one applies, and xnor hides the rest. In the last case window 1
    // spans all columns, so xnor hides exactly where window 2 applies.
    const Case cases[] = {
        {"w1 hides inside", 0x02, 0, 1, 40, 80, 0, 0, {{0, 40}, {80, 256}}},
        {"w1 hides outside", 0x03, 0, 1, 40, 80, 0, 0, {{40, 81}}},
        {"w1 0-255 hides all", 0x02, 0, 1, 0, 255, 0, 0, {{1, 0}}},
        {"w1 left > right", 0x02, 0, 1, 90, 80, 0, 0, {{0, 256}}},
        {"w1 not masked on main", 0x02, 0, 0, 40, 80, 0, 0, {}},
        {"no window enabled", 0x00, 0, 1, 40, 80, 0, 0, {}},
        {"w2 hides inside", 0x08, 0, 1, 0, 0, 60, 120, {{0, 60}, {120, 256}}},
        {"or", 0x0A, 0, 1, 40, 80, 60, 120, {{0, 40}, {120, 256}}},
        {"and", 0x0A, 1, 1, 40, 80, 60, 120, {{0, 60}, {80, 256}}},
        {"xor", 0x0A, 2, 1, 40, 80, 60, 120, {{0, 40}, {60, 80}, {120, 256}}},
        {"xnor", 0x0A, 3, 1, 40, 80, 60, 120, {{40, 61}, {80, 121}}},
        {"xnor with an empty window", 0x0A, 3, 1, 0, 255, 60, 120, {{0, 60}, {120, 256}}},
    };
    for (const Case& c : cases) {
        write(0x2123, c.w12sel);
        write(0x212A, c.wbglog);
        write(0x212C, 0x01);
        write(0x212E, c.mask);
        // Zero keeps the colour window out of the result, as it would otherwise cut the layer
        // bands too.
        write(0x2130, 0x00);
        windows(c.l1, c.r1, c.l2, c.r2);
        ppu_compute_clip_windows();
        EXPECT_EQ(bands_of(ppu_derived.clip_main, CLIP_BG1), c.bg1) << c.name;
        EXPECT_EQ(ppu_derived.clip_main.count[CLIP_COLOUR], 0u) << c.name;
    }
}

TEST_F(WindowTest, ColourWindowBands) {
    struct Case {
        const char* name;
        uint8_t wobjsel, cgwsel;
        Bands main_colour, sub_colour;
    };
    // Black areas appear as bands of the main screen and math areas as bands of the sub screen, so
    // one list is empty in each case. With equal edges, the visible inside of window 1 ends at 80
    // here and that of window 2 at 81.
    const Case cases[] = {
        {"black inside w1", 0x20, 0x80, {{0, 40}, {80, 256}}, {}},
        {"black outside w1", 0x20, 0x40, {{40, 80}}, {}},
        {"black outside w2", 0x80, 0x40, {{40, 81}}, {}},
        {"math inside w1 only", 0x20, 0x10, {}, {{40, 80}}},
        {"math outside w1 only", 0x20, 0x20, {}, {{0, 40}, {80, 256}}},
    };
    windows(40, 80, 40, 80);
    for (const Case& c : cases) {
        write(0x2125, c.wobjsel);
        write(0x2130, c.cgwsel);
        ppu_compute_clip_windows();
        EXPECT_EQ(bands_of(ppu_derived.clip_main, CLIP_COLOUR), c.main_colour) << c.name;
        EXPECT_EQ(bands_of(ppu_derived.clip_sub, CLIP_COLOUR), c.sub_colour) << c.name;
    }
    // always black: every layer of the main screen hidden; never math: every sub layer hidden
    write(0x2130, 0xF0);
    ppu_compute_clip_windows();
    for (uint32_t layer = 0; layer < CLIP_LAYERS; ++layer) {
        EXPECT_EQ(bands_of(ppu_derived.clip_main, layer), (Bands{{1, 0}})) << layer;
        EXPECT_EQ(bands_of(ppu_derived.clip_sub, layer), (Bands{{1, 0}})) << layer;
    }
}

// A layer's bands are intersected with the colour window's. BG1 alone would show 0-100 and
// 150-256, and removing 40-80 splits the first band in two.
TEST_F(WindowTest, LayersAreCutToTheColourWindow) {
    // BG1 hidden inside w2 [100, 150], the main screen black inside w1 [40, 80]: BG1 is drawn
    // exactly where neither applies; BG2 without windows takes the colour-window bands
    windows(40, 80, 100, 150);
    write(0x2123, 0x08);
    write(0x2125, 0x20);
    write(0x212C, 0x03);
    write(0x212E, 0x01);
    write(0x2130, 0x80);
    ppu_compute_clip_windows();
    EXPECT_EQ(bands_of(ppu_derived.clip_main, CLIP_BG1), (Bands{{0, 40}, {80, 100}, {150, 256}}));
    EXPECT_EQ(bands_of(ppu_derived.clip_main, CLIP_BG2), (Bands{{0, 40}, {80, 256}}));
}

// Per-channel reference of the four colour-math modes.
ScreenPixel reference_math(ScreenPixel m, ScreenPixel s, bool subtract, bool half) {
    const bool halve = half && !(s & 0x20);
    const int shifts[3] = {11, 6, 0};
    ScreenPixel out = 0;
    for (int shift : shifts) {
        int a = (m >> shift) & 31, b = (s >> shift) & 31;
        int v = subtract ? std::max(0, a - b) : a + b;
        if (halve) v >>= 1;
        out = ScreenPixel(out | std::min(31, v) << shift);
    }
    return out;
}

TEST_F(WindowTest, ColourMathMatchesPerChannelReference) {
    std::mt19937 rng(5);
    const uint32_t rows = 200;
    std::vector<ScreenPixel> main(rows * 512), sub(rows * 512);
    for (uint32_t i = 0; i < main.size(); ++i) {
        main[i] = ScreenPixel(rng());
        sub[i] = ScreenPixel(rng());
    }
    // extremes: full channels against full and empty ones
    const ScreenPixel white = 0xFFDF;
    main[0] = white | 0x20, sub[0] = white;
    main[1] = 0x20, sub[1] = white;
    main[2] = white | 0x20, sub[2] = 0;
    ppu_state.bg_mode = 1;
    set_range(0, rows - 1);
    for (uint8_t mode : {0x00, 0x40, 0x80, 0xC0}) {
        // The math overwrites the frame buffer in place, so each mode starts again from the saved
        // input.
        std::copy(main.begin(), main.end(), frame_buffer);
        std::copy(sub.begin(), sub.end(), subscreen_buffer);
        render_state.math_select = mode;
        ppu_apply_colour_math();
        for (uint32_t row = 0; row < rows; ++row) {
            for (uint32_t x = 0; x < 256; ++x) {
                const uint32_t i = row * 512 + x;
                const ScreenPixel want =
                    (main[i] & 0x20) ? reference_math(main[i], sub[i], mode & 0x80, mode & 0x40)
                                     : main[i];
                ASSERT_EQ(frame_buffer[i], want)
                    << "mode " << int(mode) << " row " << row << " x " << x;
            }
        }
    }
    // saturation and the borrowed channel
    render_state.math_select = 0x00;
    frame_buffer[0] = white | 0x20;
    subscreen_buffer[0] = white;
    set_range(0, 0);
    ppu_apply_colour_math();
    // The sums of 62 stop at 31, and the math flag is gone from the result.
    EXPECT_EQ(frame_buffer[0], white);
    render_state.math_select = 0x80;
    // Red 10 - 12 stops at 0 and must not borrow from green, which is exactly 20 - 3 = 17. Blue 5
    // - 5 is 0.
    frame_buffer[0] = ScreenPixel(10 << 11 | 20 << 6 | 5 | 0x20);
    subscreen_buffer[0] = ScreenPixel(12 << 11 | 3 << 6 | 5);
    ppu_apply_colour_math();
    EXPECT_EQ(frame_buffer[0], ScreenPixel(0 << 11 | 17 << 6 | 0));
}

TEST_F(WindowTest, HalfMathOnlyInsideTheSubColourWindow) {
    // outside the bands where math is allowed the main pixel keeps its colour, unhalved
    ppu_state.bg_mode = 1;
    // Sets one math band by hand, from column 0 up to but not including 100, so no window
    // registers are needed.
    ppu_derived.clip_sub.count[CLIP_COLOUR] = 1;
    ppu_derived.clip_sub.left[0][CLIP_COLOUR] = 0;
    ppu_derived.clip_sub.right[0][CLIP_COLOUR] = 100;
    const ScreenPixel grey = ScreenPixel(20 << 11 | 20 << 6 | 20);
    std::fill(frame_buffer, frame_buffer + 256, ScreenPixel(grey | 0x20));
    // A black sub pixel with bit 5 clear allows halving, so inside the band the result is (20 + 0)
    // / 2 = 10.
    std::fill(subscreen_buffer, subscreen_buffer + 256, 0);
    render_state.math_select = 0x40;
    set_range(0, 0);
    ppu_apply_colour_math();
    EXPECT_EQ(at(50, 0), ScreenPixel(10 << 11 | 10 << 6 | 10));
    // Outside the band the colour is unchanged, but the math flag is still removed.
    EXPECT_EQ(at(150, 0), grey);
}

TEST_F(WindowTest, BrightnessTable) {
    // Palette entries hold red in the lowest five bits, then green, then blue. Screen pixels hold
    // red at bit 11, so the conversion swaps red and blue.
    ppu_state.cgram[1] = 31;     // red 31
    ppu_state.cgram[2] = 1 << 5; // green 1
    ppu_state.cgram[3] = 0x7FFF;
    struct Case {
        uint8_t brightness;
        ScreenPixel red31, green1, white;
    };
    // The values at brightness 8 agree with x * 8 / 15 rounded to nearest: 31 gives 16.53, hence
    // 17, and 1 gives 0.53, hence 1. Brightness 0 makes everything black.
    const Case cases[] = {
        {15, 31 << 11, 1 << 6, 0xFFDF},
        {8, 17 << 11, 1 << 6, ScreenPixel(17 << 11 | 17 << 6 | 17)},
        {0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        ppu_state.brightness = c.brightness;
        ppu_apply_brightness();
        EXPECT_EQ(colour(1), c.red31) << int(c.brightness);
        EXPECT_EQ(colour(2), c.green1) << int(c.brightness);
        EXPECT_EQ(colour(3), c.white) << int(c.brightness);
        EXPECT_EQ(render_state.brightness_row, ppu_brightness_row(c.brightness));
    }
}

// ---- whole lines through the line renderer ----

class ScreenTest : public LayersTest {
protected:
    // Prepares a full screen of one grey tile with no windows or math, so each test changes a few
    // registers and can predict a pixel by adding or halving grey levels.
    void SetUp() override {
        LayersTest::SetUp();
        // BG1 of mode 1: tile 1 (colour 1 of palette 0) everywhere
        write(0x2105, 0x01);
        write(0x2107, 0x00);
        write(0x210B, 0x01); // BG1 tiles at word $1000
        put_solid_tile(4, 0x2000 + 32, 1);
        for (uint32_t c = 0; c < 32 * 32; ++c)
            poke_word(c * 2, 0x0001);
        ppu_state.cgram[0] = 0;                    // black backdrop
        ppu_state.cgram[1] = 8 | 8 << 5 | 8 << 10; // grey 8
        // The palette was written directly, not through its port, so the screen colours have to be
        // rebuilt here.
        ppu_apply_brightness();
        write(0x2100, 0x0F);
        write(0x212C, 0x01);
    }
    // Starts a frame, latches the given number of lines and then renders them. Registers are not
    // written in between, so the settings made before the call hold for all the lines.
    void draw_lines(uint32_t lines) {
        ppu_start_frame();
        latch_to(lines);
        update_screen();
    }
    static ScreenPixel grey(uint32_t v) { return ScreenPixel(v << 11 | v << 6 | v); }
};

TEST_F(ScreenTest, ForcedBlankAndAlwaysBlack) {
    draw_lines(4);
    EXPECT_EQ(at(10, 0), grey(8));
    // Bit 7 blanks the screen although the brightness bits still say 15. It is cleared again below
    // so that the next black result comes from the colour window setting alone.
    write(0x2100, 0x8F);
    draw_lines(4);
    EXPECT_EQ(at(10, 0), 0);
    EXPECT_EQ(at(255, 3), 0);
    write(0x2100, 0x0F);
    write(0x2130, 0xC0);
    draw_lines(4);
    EXPECT_EQ(at(10, 0), 0);
}

TEST_F(ScreenTest, ClipToBlackInsideWindow) {
    write(0x2126, 40);
    write(0x2127, 80);
    write(0x2125, 0x20);
    write(0x2130, 0x80);
    draw_lines(2);
    EXPECT_EQ(at(39, 0), grey(8));
    EXPECT_EQ(at(40, 0), 0);
    EXPECT_EQ(at(79, 1), 0);
    EXPECT_EQ(at(80, 1), grey(8)); // the right edge column stays visible
}

// The sub screen is empty, so the fixed colour is what gets added to grey 8. With half selected
// the sum remains 8 + 4 = 12 instead of 6, and subtracting gives 8 - 4 = 4.
TEST_F(ScreenTest, FixedColourAddAndHalf) {
    // Bits 5, 6 and 7 select red, green and blue, and the low five bits are the level, so three
    // writes make a grey of 4.
    write(0x2132, 0x20 | 4); // fixed red 4
    write(0x2132, 0x40 | 4);
    write(0x2132, 0x80 | 4);
    write(0x2131, 0x01); // add to BG1
    draw_lines(1);
    EXPECT_EQ(at(0, 0), grey(12));
    write(0x2131, 0x41); // add-half: the fixed-colour backdrop is not halved
    draw_lines(1);
    EXPECT_EQ(at(0, 0), grey(12));
    write(0x2131, 0x81); // subtract
    draw_lines(1);
    EXPECT_EQ(at(0, 0), grey(4));
}

TEST_F(ScreenTest, SubScreenAddHalf) {
    // BG2 on the sub screen with colour 3 (grey 20); add-half with BG1 grey 8 gives grey 14
    write(0x2108, 0x20); // BG2 map at word $2000
    write(0x210B, 0x11); // BG2 tiles at word $1000 too
    put_solid_tile(4, 0x2000 + 2 * 32, 3);
    for (uint32_t c = 0; c < 32 * 32; ++c)
        poke_word(0x4000 + c * 2, 0x0002);
    ppu_state.cgram[3] = 20 | 20 << 5 | 20 << 10;
    ppu_apply_brightness();
    write(0x212D, 0x02);
    // Selects the sub screen instead of the fixed colour as the second operand. BG2 supplies a
    // real pixel there, so halving applies: (8 + 20) / 2 = 14.
    write(0x2130, 0x02);
    write(0x2131, 0x41);
    draw_lines(1);
    EXPECT_EQ(at(0, 0), grey(14));
}

} // namespace
