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
    void build_scene(uint32_t scene_number) {
        std::mt19937 random(scene_number);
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

    std::vector<ScreenPixel> run(uint32_t scene_number, bool flush_every_line) {
        build_scene(scene_number);
        std::mt19937 random(scene_number * 31 + 1);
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
    for (uint32_t scene_number = 1; scene_number <= 12; ++scene_number) {
        std::vector<ScreenPixel> lazy = run(scene_number, false);
        std::vector<ScreenPixel> eager = run(scene_number, true);
        ASSERT_EQ(lazy.size(), eager.size());
        uint32_t first_difference = 0;
        while (first_difference < lazy.size() && lazy[first_difference] == eager[first_difference])
            ++first_difference;
        EXPECT_EQ(first_difference, lazy.size())
            << "scene_number " << scene_number << ": first difference at line "
            << first_difference / 256 << " column " << first_difference % 256;
    }
}

// Palette writes between latches (as H-DMA makes them on every line) leave the latched lines
// pending; each line is still drawn with the colours it was latched with, in every kind of
// frame: the same picture as a flush after every line.
class LinePaletteTest : public DeferredDrawingTest {
protected:
    std::vector<ScreenPixel> run_palette_frame(uint32_t scene_number, uint8_t mode, uint8_t setini,
                                               bool flush_every_line) {
        build_scene(scene_number);
        write(0x2105, mode);
        write(0x2133, setini);
        write(0x211B, 0x80); // mode 7: A = D = 0.5, B = -0.25, C = 0.25
        write(0x211B, 0x00);
        write(0x211C, 0xC0);
        write(0x211C, 0xFF);
        write(0x211D, 0x40);
        write(0x211D, 0x00);
        write(0x211E, 0x80);
        write(0x211E, 0x00);
        std::mt19937 random(scene_number * 7 + mode);
        ppu_start_frame();
        for (uint32_t v = 1; v <= 224; ++v) {
            write(0x2121, uint8_t(random()));
            for (uint32_t k = 0; k < 8; ++k)
                write(0x2122, uint8_t(random()));
            if (v % 50 == 0) write(0x2121, 0), write(0x2122, uint8_t(random())); // the backdrop
            ppu_latch_line(v);
            if (flush_every_line) update_screen();
        }
        ppu_vblank();
        return std::vector<ScreenPixel>(frame_buffer, frame_buffer + 448 * 512);
    }
};

TEST_F(LinePaletteTest, PaletteWritesLeaveLinesPending) {
    ppu_start_frame();
    latch_to(100);
    set_backdrop(0x7C00);
    write(0x2121, 7);
    write(0x2122, 0x12);
    write(0x2122, 0x34);
    EXPECT_EQ(ppu_derived.pending_start_line, 0u);
    EXPECT_EQ(pixel(10, 0), 0xEEEE);
    latch_to(224);
    ppu_vblank();
    EXPECT_EQ(pixel(10, 99), red());
    EXPECT_EQ(pixel(10, 100), blue());
}

TEST_F(LinePaletteTest, EveryLineKeepsItsLatchedColours) {
    const struct {
        uint8_t mode, setini;
    } frames[] = {{0x01, 0x00}, {0x03, 0x00}, {0x05, 0x00},
                  {0x05, 0x01}, {0x07, 0x00}, {0x07, 0x40}};
    for (const auto& f : frames) {
        for (uint32_t scene_number = 1; scene_number <= 3; ++scene_number) {
            const std::vector<ScreenPixel> lazy =
                run_palette_frame(scene_number, f.mode, f.setini, false);
            const std::vector<ScreenPixel> eager =
                run_palette_frame(scene_number, f.mode, f.setini, true);
            uint32_t first_difference = 0;
            while (first_difference < lazy.size() &&
                   lazy[first_difference] == eager[first_difference])
                ++first_difference;
            EXPECT_EQ(first_difference, lazy.size())
                << "mode " << int(f.mode) << " setini " << int(f.setini) << " scene "
                << scene_number << ": first difference at row " << first_difference / 512
                << " column " << first_difference % 512;
        }
    }
}

// Lines latched before a palette write keep its colours; a later write to video memory through
// the CPU's data port ($2118/$2119) must not reach them either: the picture is the one drawn with
// the pending lines flushed at each palette write.
TEST_F(LinePaletteTest, VideoMemoryWrittenAfterAPaletteWriteLeavesTheLinesBeforeItAlone) {
    auto frame = [&](uint32_t scene_number, bool flush_at_palette_writes) {
        build_scene(scene_number);
        std::mt19937 random(scene_number * 13 + 5);
        ppu_start_frame();
        for (uint32_t v = 1; v <= 224; ++v) {
            if (v % 16 == 4) {
                if (flush_at_palette_writes) update_screen();
                write(0x2121, uint8_t(random()));
                write(0x2122, uint8_t(random()));
                write(0x2122, uint8_t(random()));
            }
            if (v % 16 == 9) {
                write(0x2115, 0x80); // increment after the high byte
                write(0x2116, uint8_t(random()));
                write(0x2117, uint8_t(random() & 0x7F));
                for (uint32_t k = 0; k < 64; ++k)
                    write(uint16_t(0x2118 + (k & 1)), uint8_t(random()));
            }
            ppu_latch_line(v);
        }
        ppu_vblank();
        return std::vector<ScreenPixel>(frame_buffer, frame_buffer + 224 * 512);
    };
    for (uint32_t scene_number = 1; scene_number <= 4; ++scene_number) {
        const std::vector<ScreenPixel> kept = frame(scene_number, false);
        const std::vector<ScreenPixel> flushed = frame(scene_number, true);
        uint32_t first_difference = 0;
        while (first_difference < kept.size() &&
               kept[first_difference] == flushed[first_difference])
            ++first_difference;
        EXPECT_EQ(first_difference, kept.size())
            << "scene " << scene_number << ": first difference at row " << first_difference / 512
            << " column " << first_difference % 512;
    }
}

// Mode 1 with one solid tile per background: BG1 red, BG2 green, BG3 blue.
class LayerSceneTest : public RendererTest {
protected:
    void SetUp() override {
        RendererTest::SetUp();
        set_colour(0, 0x0000);
        set_colour(1, 0x001F);  // BG1 palette 0
        set_colour(33, 0x03E0); // BG2 palette 2
        set_colour(5, 0x7C00);  // BG3 palette 1 (2 bpp)
        for (uint32_t r = 0; r < 8; ++r) {
            m_vram[0x20 + 2 * r] = 0xFF;   // 4-bpp tile 1 at characters word 0: pixels 1
            m_vram[0x4010 + 2 * r] = 0xFF; // 2-bpp tile 1 at characters word $2000
        }
        write(0x2107, 0x10); // BG1 map at word $1000
        write(0x2108, 0x14); // BG2 map at word $1400
        write(0x2109, 0x18); // BG3 map at word $1800
        write(0x210B, 0x00);
        write(0x210C, 0x02);
        write(0x2105, 0x01);
    }
    static void set_colour(uint8_t index, uint16_t colour) {
        write(0x2121, index);
        write(0x2122, uint8_t(colour));
        write(0x2122, uint8_t(colour >> 8));
    }
    void fill_map(uint32_t word_base, uint16_t entry) {
        for (uint32_t i = 0; i < 32 * 32; ++i) {
            m_vram[(word_base + i) * 2] = uint8_t(entry);
            m_vram[(word_base + i) * 2 + 1] = uint8_t(entry >> 8);
        }
    }
    void set_priorities(int bg1, int bg2, int bg3) {
        fill_map(0x1000, uint16_t(0x0001 | bg1 << 13));
        fill_map(0x1400, uint16_t(0x0001 | 2 << 10 | bg2 << 13));
        fill_map(0x1800, uint16_t(0x0001 | 1 << 10 | bg3 << 13));
        std::memset(m_state2.data(), 0, m_state2.size());
        std::memset(m_state4.data(), 0, m_state4.size());
    }
    static void draw_frame() {
        ppu_start_frame();
        latch_to(ppu_state.screen_height);
        ppu_vblank();
    }
    static ScreenPixel green() { return 31 << 6; }
};

TEST_F(LayerSceneTest, LayerOrderOfMode1) {
    struct Case {
        uint8_t bgmode, layers;
        int bg1, bg2, bg3;
        ScreenPixel expected;
        const char* what;
    };
    const Case cases[] = {
        {0x01, 0x05, 0, 0, 1, red(), "BG1 lo over BG3 hi without the BG3 priority bit"},
        {0x09, 0x05, 0, 0, 1, blue(), "BG3 hi on top with the BG3 priority bit"},
        {0x09, 0x05, 1, 0, 0, red(), "BG3 lo stays below with the BG3 priority bit"},
        {0x01, 0x03, 0, 0, 0, red(), "BG1 lo over BG2 lo"},
        {0x01, 0x03, 0, 1, 0, green(), "BG2 hi over BG1 lo"},
        {0x01, 0x03, 1, 1, 0, red(), "BG1 hi over BG2 hi"},
        {0x01, 0x06, 0, 0, 1, green(), "BG2 lo over BG3 hi"},
        {0x01, 0x04, 0, 0, 0, blue(), "BG3 alone"},
        {0x01, 0x00, 0, 0, 0, 0, "backdrop only"},
    };
    for (const Case& c : cases) {
        set_priorities(c.bg1, c.bg2, c.bg3);
        write(0x2105, c.bgmode);
        write(0x212C, c.layers);
        draw_frame();
        EXPECT_EQ(pixel(100, 100), c.expected) << c.what;
        EXPECT_EQ(pixel(0, 0), c.expected) << c.what;
    }
}

TEST_F(LayerSceneTest, LayerOrderOfMode0) {
    // all four layers 2 bpp from word $2000, each with its own 32 colours
    write(0x210A, 0x1C); // BG4 map at word $1C00
    write(0x210B, 0x22);
    write(0x210C, 0x22);
    write(0x2105, 0x00);
    set_colour(41, 0x03E0); // BG2 palette 2
    set_colour(69, 0x7C00); // BG3 palette 1
    set_colour(97, 0x7FFF); // BG4 palette 0
    const ScreenPixel white = 0xFFDF;
    struct Case {
        uint8_t layers;
        int bg1, bg2, bg3, bg4;
        ScreenPixel expected;
        const char* what;
    };
    const Case cases[] = {
        {0x0C, 0, 0, 1, 1, blue(), "BG3 hi over BG4 hi"},
        {0x0C, 0, 0, 0, 1, white, "BG4 hi over BG3 lo"},
        {0x0C, 0, 0, 0, 0, blue(), "BG3 lo over BG4 lo"},
        {0x06, 0, 0, 1, 0, green(), "BG2 lo over BG3 hi"},
        {0x03, 0, 1, 0, 0, green(), "BG2 hi over BG1 lo"},
        {0x09, 0, 0, 0, 1, red(), "BG1 lo over BG4 hi"},
    };
    for (const Case& c : cases) {
        set_priorities(c.bg1, c.bg2, c.bg3);
        fill_map(0x1C00, uint16_t(0x0001 | c.bg4 << 13));
        write(0x212C, c.layers);
        draw_frame();
        EXPECT_EQ(pixel(100, 100), c.expected) << c.what;
    }
}

TEST_F(LayerSceneTest, ColourWindowBlackEverywhere) {
    set_priorities(0, 0, 0);
    write(0x212C, 0x07);
    draw_frame();
    EXPECT_EQ(pixel(128, 100), red());
    write(0x2130, 0xC0); // main screen black always, math off
    draw_frame();
    for (uint32_t row : {0u, 100u, 223u})
        for (uint32_t x : {0u, 128u, 255u})
            EXPECT_EQ(pixel(x, row), 0) << x << "," << row;
}

TEST_F(LayerSceneTest, PseudoHiresHalvesMainAndSub) {
    set_priorities(0, 0, 0);
    write(0x212C, 0x01); // BG1 on the main screen
    write(0x212D, 0x02); // BG2 on the sub screen
    write(0x2133, 0x08);
    // the blend is add-half whatever the game left in $2131, as long as no layer is selected
    for (uint8_t math : {0x00, 0x40, 0x80}) {
        write(0x2131, math);
        draw_frame();
        EXPECT_EQ(render_state.math_select, 0x5F) << int(math);
        EXPECT_EQ(pixel(50, 50), ScreenPixel(15 << 11 | 15 << 6)) << int(math);
    }
    write(0x2131, 0x40);
    // a layer on both screens stays as it is, the other one blends with it
    write(0x212C, 0x03);
    write(0x212D, 0x01);
    draw_frame();
    EXPECT_EQ(pixel(50, 50), red());
    set_priorities(0, 1, 0); // BG2 above BG1 on the main screen
    draw_frame();
    EXPECT_EQ(pixel(50, 50), ScreenPixel(15 << 11 | 15 << 6));
}

// With a main colour window the main backdrop is a copy of the sub screen, whose fixed-colour
// pixels keep their flag and so take colour math against the fixed colour again.
TEST_F(LayerSceneTest, MainColourWindowCopiesTheSubBackdrop) {
    write(0x212C, 0x00);
    write(0x2125, 0x20); // colour window: window 1 enabled
    write(0x2126, 40);
    write(0x2127, 80);
    write(0x2130, 0x80); // black inside the colour window
    write(0x2131, 0x20); // add, backdrop selected
    write(0x2132, 0x23); // fixed red 3
    draw_frame();
    EXPECT_EQ(ppu_derived.clip_main.count[CLIP_COLOUR], 2u);
    EXPECT_EQ(pixel(100, 10), ScreenPixel(6 << 11));
    // the cartridge rule: these games get a black main backdrop instead
    ppu_settings.game_code_aqt = 1;
    write(0x2100, 0x0E);
    draw_frame();
    EXPECT_EQ(pixel(100, 10), ScreenPixel(0));
}

// Where this system departs from the console on purpose: what it gives, and what the hardware
// gives, for reference when a test program disagrees.
TEST_F(LayerSceneTest, ExpectedDivergences) {
    struct Divergence {
        const char* what;
        uint32_t (*observe)(PpuTest&);
        uint32_t this_system;
        uint32_t hardware;
    };
    const Divergence rows[] = {
        {"$2137 reads 0 (console: open bus)", [](PpuTest&) -> uint32_t { return read(0x2137); },
         0x00, 0x21},
        {"write-only registers read the last byte written (console: open bus)",
         [](PpuTest&) -> uint32_t {
             write(0x2105, 0x33);
             return read(0x2105);
         },
         0x33, 0x21},
        {"$213F holds only the region bit (console: version 3 in bits 0-3)",
         [](PpuTest&) -> uint32_t { return read(0x213F) & 0x1F; }, 0x00, 0x03},
        {"$4210 has no CPU version nibble (console: 2)",
         [](PpuTest&) -> uint32_t {
             ppu_vblank();
             return read(0x4210);
         },
         0x80, 0x82},
        {"$420B reads toggle 0/1 (console: open bus)",
         [](PpuTest&) -> uint32_t {
             read(0x420B);
             return read(0x420B);
         },
         0x00, 0x42},
        {"serial read 17 gives 0 (console: 1 for a standard pad)",
         [](PpuTest&) -> uint32_t {
             write(0x4016, 1);
             write(0x4016, 0);
             for (int i = 0; i < 16; ++i)
                 read(0x4016);
             return read(0x4016);
         },
         0, 1},
        {"multiply result ready at once (console: after 8 CPU cycles)",
         [](PpuTest&) -> uint32_t {
             write(0x4202, 12);
             write(0x4203, 12);
             return read(0x4216);
         },
         144, 144},
        {"sprite-memory words from 272 are dropped (console: mirrors of 256-271)",
         [](PpuTest&) -> uint32_t {
             write(0x2102, 0x10);
             write(0x2103, 0x01);
             write(0x2104, 0x77);
             return ppu_state.oam_raw[512] == 0x77;
         },
         0, 1},
        {"enabling the V timer on its own line raises no IRQ (the write acknowledges)",
         [](PpuTest&) -> uint32_t {
             cpu_state.v_counter = 20;
             write(0x4209, 20);
             write(0x4200, 0x20);
             return cpu_state.irq_sources;
         },
         0, 2},
        {"video memory is written during active display (console: ignored)",
         [](PpuTest&) -> uint32_t {
             ppu_state.forced_blank = 0;
             cpu_state.v_counter = 100;
             write(0x2116, 0x00);
             write(0x2117, 0x30);
             write(0x2118, 0x5A);
             return ppu_memory.vram[0x6000];
         },
         0x5A, 0x00},
    };
    for (const Divergence& d : rows) {
        ppu_reset();
        EXPECT_EQ(d.observe(*this), d.this_system) << d.what << " (console: " << d.hardware << ")";
    }
}

} // namespace
