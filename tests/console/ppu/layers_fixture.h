#pragma once
// A picture processor ready for drawing one range of lines straight through the layer drawers:
// full brightness, a palette of distinct colours, cleared buffers and per-line values.

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <random>
#include <utility>
#include <vector>

#include "console/ppu/layers.h"
#include "tests/console/ppu/ppu_fixture.h"

// A value no palette colour takes (the flag bit alone): marks pixels nobody drew.
constexpr ScreenPixel UNTOUCHED = 0x0020;

class LayersTest : public PpuTest {
protected:
    void SetUp() override {
        PpuTest::SetUp();
        ppu_state.brightness = 15;
        ppu_state.forced_blank = 0;
        for (uint32_t n = 0; n < 256; ++n)
            ppu_state.cgram[n] = uint16_t(n + 1); // distinct, none black
        ppu_apply_brightness();
        std::fill(frame_buffer, frame_buffer + FRAME_ROWS * FRAME_ROW_PIXELS, UNTOUCHED);
        std::fill(subscreen_buffer, subscreen_buffer + FRAME_ROWS * FRAME_ROW_PIXELS, UNTOUCHED);
        std::memset(depth_buffer, 0, FRAME_ROWS * FRAME_ROW_PIXELS);
        std::memset(line_scroll, 0, sizeof line_scroll);
        std::memset(line_matrix, 0, sizeof line_matrix);
        m_clip = ClipBands{};
        RenderState& rs = render_state;
        rs.target = frame_buffer;
        rs.clip_ptr = &m_clip;
        rs.math_flag = 0;
        rs.math_control = 0;
        rs.math_select = 0;
        rs.pseudo_hires = 0;
        rs.pixel_pitch = 512;
        rs.line_pitch = 1024;
        set_range(0, 0);
    }

    static void set_range(uint32_t start, uint32_t end) {
        render_state.range_start = start;
        render_state.range_end = end;
    }

    // Bands of one layer in the test's clip record; no bands = unclipped.
    void set_bands(uint32_t layer, std::initializer_list<std::pair<uint32_t, uint32_t>> bands) {
        m_clip.count[layer] = uint32_t(bands.size());
        uint32_t i = 0;
        for (auto [l, r] : bands) {
            m_clip.left[i][layer] = l;
            m_clip.right[i][layer] = r;
            ++i;
        }
    }

    void poke(uint32_t address, uint8_t value) {
        m_vram[address & 0xFFFF] = value;
        ppu_invalidate_vram_byte(address & 0xFFFF);
    }
    void poke_word(uint32_t address, uint16_t value) {
        poke(address, uint8_t(value));
        poke(address + 1, uint8_t(value >> 8));
    }

    // Stores an 8x8 tile of `depth` bits per pixel at a byte address in planar form.
    void put_tile(uint32_t depth, uint32_t address, const uint8_t* pixels) {
        for (uint32_t r = 0; r < 8; ++r) {
            for (uint32_t p = 0; p < depth; ++p) {
                uint8_t byte = 0;
                for (uint32_t x = 0; x < 8; ++x)
                    if ((pixels[r * 8 + x] >> p) & 1) byte |= uint8_t(0x80 >> x);
                poke(address + (p >> 1) * 16 + 2 * r + (p & 1), byte);
            }
        }
    }
    // A tile whose every pixel is `value`.
    void put_solid_tile(uint32_t depth, uint32_t address, uint8_t value) {
        uint8_t pixels[64];
        std::fill(pixels, pixels + 64, value);
        put_tile(depth, address, pixels);
    }

    // Pixel (x, y) of a planar tile read straight from video memory.
    uint8_t tile_pixel(uint32_t depth, uint32_t address, uint32_t x, uint32_t y) const {
        uint8_t p = 0;
        for (uint32_t plane = 0; plane < depth; ++plane) {
            uint8_t byte = m_vram[(address + (plane >> 1) * 16 + 2 * y + (plane & 1)) & 0xFFFF];
            p |= uint8_t(((byte >> (7 - x)) & 1) << plane);
        }
        return p;
    }

    void randomize_vram(std::mt19937& rng) {
        for (uint32_t a = 0; a < 0x10000; ++a)
            m_vram[a] = uint8_t(rng());
        std::memset(m_state2.data(), 0, m_state2.size());
        std::memset(m_state4.data(), 0, m_state4.size());
        std::memset(m_state8.data(), 0, m_state8.size());
    }

    static ScreenPixel colour(uint32_t n) { return ppu_derived.screen_colours[n & 255]; }
    static ScreenPixel at(uint32_t x, uint32_t row) { return frame_buffer[row * 512 + x]; }
    static ScreenPixel sub_at(uint32_t x, uint32_t row) { return subscreen_buffer[row * 512 + x]; }

    ClipBands m_clip{};
};
