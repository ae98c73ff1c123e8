#include <cstring>
#include <random>
#include <vector>

#include "tests/console/ppu/ppu_fixture.h"

namespace {

class RendererTest : public PpuTest {
protected:
    void SetUp() override {
        PpuTest::SetUp();
        std::memset(frame_buffer, 0xEE, 478 * 1024);
        write(0x2100, 0x0F); // full brightness, display on
        ppu_state.forced_blank = 0;
        write(0x212C, 0x00); // no layers: each line shows the backdrop
        set_backdrop(0x001F);
    }
    // Palette entry 0, 15-bit colour.
    static void set_backdrop(uint16_t colour) {
        write(0x2121, 0);
        write(0x2122, uint8_t(colour));
        write(0x2122, uint8_t(colour >> 8));
    }
    static ScreenPixel red() { return 31 << 11; }
    static ScreenPixel blue() { return 31; }

    static uint32_t presented_width, presented_height, presented_pitch, presented_frames;
    static void on_present(uint32_t w, uint32_t h, uint32_t pitch) {
        presented_width = w;
        presented_height = h;
        presented_pitch = pitch;
        presented_frames += 1;
    }
};
uint32_t RendererTest::presented_width, RendererTest::presented_height,
    RendererTest::presented_pitch, RendererTest::presented_frames;

TEST_F(RendererTest, FrameWithoutWritesIsDrawnAtVblank) {
    ppu_set_present_callback(on_present);
    presented_frames = 0;
    ppu_start_frame();
    latch_to(224);
    EXPECT_EQ(pixel(0, 0), 0xEEEE); // nothing drawn before V-blank
    ppu_vblank();
    EXPECT_EQ(ppu_derived.pending_start_line, 224u);
    EXPECT_EQ(pixel(0, 0), red());
    EXPECT_EQ(pixel(255, 223), red());
    EXPECT_EQ(pixel(0, 224), 0xEEEE);
    EXPECT_EQ(presented_frames, 1u);
    EXPECT_EQ(presented_width, 256u);
    EXPECT_EQ(presented_height, 224u);
    EXPECT_EQ(presented_pitch, 1024u);
    EXPECT_EQ(shadow(0x4210), 0x80);
}

TEST_F(RendererTest, ChangeMidFrameDrawsEarlierLinesWithOldState) {
    ppu_start_frame();
    latch_to(100);
    set_backdrop(0x7C00); // blue from line 100 (index 99 was latched with red)
    latch_to(224);
    ppu_vblank();
    EXPECT_EQ(pixel(10, 98), red());
    EXPECT_EQ(pixel(10, 99), red());
    EXPECT_EQ(pixel(10, 100), blue());
    EXPECT_EQ(pixel(10, 223), blue());
}

TEST_F(RendererTest, ForcedBlankAndBrightness) {
    ppu_start_frame();
    latch_to(10);
    write(0x2100, 0x80); // forced blank from line 10
    latch_to(20);
    write(0x2100, 0x08); // half brightness
    latch_to(30);
    ppu_vblank();
    EXPECT_EQ(pixel(0, 5), red());
    EXPECT_EQ(pixel(0, 15), 0);
    EXPECT_EQ(pixel(0, 25), 17 << 11);
}

TEST_F(RendererTest, SwitchToHiresModeWidensEarlierLines) {
    set_backdrop(0x0001); // red 1
    ppu_start_frame();
    latch_to(50);
    // lines 0-48 were latched in mode 1 at 256 pixels; mark them so the doubling shows
    write(0x2105, 0x05);
    EXPECT_EQ(ppu_derived.double_width, 0); // lines 0-48 were drawn before the mode changed
    for (uint32_t x = 0; x < 256; ++x)
        frame_buffer[10 * 512 + x] = ScreenPixel(x);
    latch_to(100);
    write(0x2105, 0x01); // back to a 256-wide mode for the rest
    latch_to(224);
    ppu_vblank();
    EXPECT_EQ(ppu_derived.rendered_width, 512u);
    EXPECT_EQ(ppu_derived.double_width, 1);
    EXPECT_EQ(pixel(20, 10), 10); // line 10 widened: pixel x shows at 2x and 2x + 1
    EXPECT_EQ(pixel(21, 10), 10);
    EXPECT_EQ(pixel(511, 10), 255);
    EXPECT_EQ(pixel(511, 60), 1 << 11);  // drawn 512 wide in mode 5
    EXPECT_EQ(pixel(511, 200), 1 << 11); // drawn 256 wide, then widened
}

TEST_F(RendererTest, FrameGeometry) {
    struct Case {
        uint8_t mode, setini;
        uint32_t width, height, line_pitch;
    };
    const Case cases[] = {
        {1, 0x00, 256, 224, 1024}, {1, 0x04, 256, 239, 1024}, {1, 0x01, 256, 224, 1024},
        {5, 0x00, 512, 224, 1024}, {5, 0x01, 512, 448, 2048}, {6, 0x05, 512, 478, 2048},
    };
    for (const Case& c : cases) {
        write(0x2105, c.mode);
        write(0x2133, c.setini);
        ppu_start_frame();
        EXPECT_EQ(ppu_derived.rendered_width, c.width) << int(c.mode) << "/" << int(c.setini);
        EXPECT_EQ(ppu_derived.rendered_height, c.height) << int(c.mode) << "/" << int(c.setini);
        EXPECT_EQ(render_state.line_pitch, c.line_pitch);
        latch_to(ppu_state.screen_height);
        ppu_vblank();
        EXPECT_EQ(render_state.line_pitch, 1024u);
        EXPECT_EQ(render_state.pixel_pitch, 512u);
    }
    // interlaced: both rows of the last line are drawn
    EXPECT_EQ(pixel(511, 476), red());
    EXPECT_EQ(pixel(511, 477), red());
}

TEST_F(RendererTest, HeightDropWithLinesPendingIsSafe) {
    write(0x2133, 0x04);
    ppu_start_frame();
    latch_to(235);
    write(0x2133, 0x00); // 224 lines now; no flush, lines 224-234 are beyond the picture
    EXPECT_EQ(ppu_state.screen_height, 224);
    update_screen();
    EXPECT_EQ(pixel(0, 223), red());
    EXPECT_EQ(pixel(0, 224), 0xEEEE);
    // a range that lies wholly past the new height draws nothing
    ppu_derived.pending_start_line = 230;
    ppu_derived.current_line = 236;
    update_screen();
    EXPECT_EQ(ppu_derived.pending_start_line, 236u);
    EXPECT_EQ(pixel(0, 230), 0xEEEE);
}

TEST_F(RendererTest, LatchedScrollAndMatrix) {
    ppu_start_frame();
    write(0x210E, 0x05);
    write(0x210E, 0x00); // BG1 v_offset 5
    write(0x210D, 0x07);
    write(0x210D, 0x00);
    ppu_latch_line(1);
    EXPECT_EQ(line_scroll[0].bg[0].v, 6);
    EXPECT_EQ(line_scroll[0].bg[0].h, 7);
    write(0x2105, 0x07);
    line_scroll[1].bg[2].v = 0x1234;
    write(0x211B, 0x00);
    write(0x211B, 0x01);
    ppu_latch_line(2);
    EXPECT_EQ(line_matrix[1].a, 0x0100);
    EXPECT_EQ(line_scroll[1].bg[2].v, 0x1234); // BG3/BG4 keep their values in mode 7
    EXPECT_EQ(ppu_derived.current_line, 2u);
    ppu_latch_line(400); // out of range: ignored
    EXPECT_EQ(ppu_derived.current_line, 2u);
}

// A scripted frame with picture-changing writes at random lines, drawn lazily and then with a
// flush after every line: both pictures must be the same.
class DeferredDrawingTest : public RendererTest {
protected:
    void build_scene(uint32_t seed) {
        std::mt19937 random(seed);
        for (uint8_t& b : m_vram)
            b = uint8_t(random());
        ppu_reset();
        write(0x2100, 0x0F);
        ppu_state.forced_blank = 0; // as after the first V-blank
        for (uint32_t i = 0; i < 512; ++i)
            write(0x2122, uint8_t(random()));
        write(0x2102, 0);
        write(0x2103, 0);
        for (uint32_t i = 0; i < 544; ++i)
            write(0x2104, uint8_t(random() & 0xF7));
        const struct {
            uint16_t address;
            uint8_t value;
        } setup[] = {{0x2105, 0x01}, {0x2107, 0x10}, {0x2108, 0x20}, {0x2109, 0x31},
                     {0x210B, 0x42}, {0x210C, 0x05}, {0x212C, 0x17}, {0x212D, 0x02},
                     {0x2130, 0x02}, {0x2131, 0x41}, {0x2132, 0xE4}, {0x2101, 0x03}};
        for (const auto& w : setup)
            write(w.address, w.value);
        std::memset(frame_buffer, 0x55, 478 * 1024);
        std::memset(subscreen_buffer, 0x55, 478 * 1024);
    }

    // One random write (or write pair) that changes the picture.
    static void random_change(std::mt19937& random) {
        uint8_t v = uint8_t(random());
        switch (random() % 14) {
        case 0: write(0x2100, v & 0x0F); break;
        case 1: write(0x2105, uint8_t((v & 0xF0) | (v % 5))); break;
        case 2: write(uint16_t(0x2107 + (v & 3)), uint8_t(random())); break;
        case 3: write(uint16_t(0x210B + (v & 1)), uint8_t(random())); break;
        case 4: {
            uint16_t reg = uint16_t(0x210D + random() % 8);
            write(reg, v);
            write(reg, uint8_t(random() & 3));
            break;
        }
        case 5:
            write(0x2121, v);
            write(0x2122, uint8_t(random()));
            write(0x2122, uint8_t(random()));
            break;
        case 6: write(uint16_t(0x2123 + random() % 3), v); break;
        case 7: write(uint16_t(0x2126 + random() % 4), v); break;
        case 8: write(uint16_t(0x212A + random() % 2), v); break;
        case 9: write(uint16_t(0x212C + random() % 4), uint8_t(v & 0x1F)); break;
        case 10: write(0x2130, uint8_t(v & 0xF2)); break;
        case 11: write(0x2131, v); break;
        case 12: write(0x2132, v); break;
        default:
            write(0x2102, uint8_t(random() & 0x7F));
            write(0x2104, v);
            write(0x2104, uint8_t(random() & 0xF7));
            break;
        }
    }

    std::vector<ScreenPixel> run(uint32_t seed, bool flush_every_line) {
        build_scene(seed);
        std::mt19937 random(seed * 31 + 1);
        ppu_start_frame();
        for (uint32_t v = 1; v <= 224; ++v) {
            if (random() % 4 == 0) random_change(random);
            ppu_latch_line(v);
            if (flush_every_line) update_screen();
        }
        ppu_vblank();
        std::vector<ScreenPixel> picture;
        for (uint32_t row = 0; row < 224; ++row)
            picture.insert(picture.end(), frame_buffer + row * 512, frame_buffer + row * 512 + 256);
        return picture;
    }
};

TEST_F(DeferredDrawingTest, LazyDrawingEqualsDrawingEveryLine) {
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        std::vector<ScreenPixel> lazy = run(seed, false);
        std::vector<ScreenPixel> eager = run(seed, true);
        ASSERT_EQ(lazy.size(), eager.size());
        uint32_t first_difference = 0;
        while (first_difference < lazy.size() && lazy[first_difference] == eager[first_difference])
            ++first_difference;
        EXPECT_EQ(first_difference, lazy.size())
            << "seed " << seed << ": first difference at line " << first_difference / 256
            << " column " << first_difference % 256;
    }
}

} // namespace
