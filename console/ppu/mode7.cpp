// Mode 7 (the rotated and scaled 1024x1024 plane) and the direct-colour maps.

#include "console/ppu/layers.h"

// Byte i splits into 3 bits of red, 3 of green and 2 of blue, and q adds one lower bit to each
// channel. For i = $FF the channels are 28, 28, 24 with q = 0 and 30, 30, 28 with q = 7, so they
// stay inside the 32-entry brightness row.
void ppu_build_direct_colour_maps() {
    const uint8_t* row = render_state.brightness_row;
    if (!row) row = ppu_brightness_row(ppu_state.brightness);
    for (uint32_t q = 0; q < 8; ++q) {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t red = (i & 7) << 2 | (q & 1) << 1;
            uint32_t green = ((i >> 3) & 7) << 2 | (q & 2);
            uint32_t blue = ((i >> 6) & 3) << 3 | (q & 4);
            // Green starts at bit 6, which leaves bit 5 clear for the colour-math flag that is
            // ORed in later.
            render_state.direct_colour_maps[q][i] =
                uint16_t(row[red] << 11 | row[green] << 6 | row[blue]);
        }
    }
    ppu_derived.direct_colour_stale = 0;
}

// The colour table of each line: the direct-colour map, or the line's palette.
static const uint16_t* const* mode7_palettes() {
    if (render_state.math_control & 1) {
        if (ppu_derived.direct_colour_stale) ppu_build_direct_colour_maps();
        return render_state.direct_palettes;
    }
    return line_palette;
}

// A pixel value of the plane (tx, ty in 0-1023).
static inline uint8_t plane_pixel(uint32_t tx, uint32_t ty) {
    // Even bytes hold the 128x128 tile map and odd bytes the pixels, both within the first 32 KiB.
    // For (9, 17) the map entry is at (2 * 128 + 1) * 2 = 514 and the pixel at tile * 128 + 16 + 2
    // + 1.
    const uint32_t tile = vram_byte(((ty >> 3) * 128 + (tx >> 3)) * 2);
    return vram_byte(tile * 128 + (ty & 7) * 16 + (tx & 7) * 2 + 1);
}

static inline int32_t reduce_1023(int32_t v) {
    return v - (v / 1023) * 1023; // remainder with the sign of v
}

// Walks the plane over the line range; `keep` decides which pixel values are drawn and `index`
// maps them into the colour table.
template <typename Keep, typename Index>
static void mode7_walk(ScreenPixel* buffer, uint32_t layer, Keep keep, Index index) {
    RenderState& rs = render_state;
    if (rs.range_start > rs.range_end) return;
    const uint16_t* const* palettes = mode7_palettes();
    const uint32_t flag = rs.math_flag;
    const uint32_t repeat = ppu_state.m7_repeat & 3;
    const bool wrap_reduce = repeat == 0 || repeat == 2;
    const bool h_flip = ppu_state.m7_h_flip;
    const uint32_t line_pixels = rs.line_pitch / 2;
    const LayerBands bands = layer_bands(rs.clip_ptr, layer);
    const uint32_t last = clamp_last_line(rs.range_end);

    for (uint32_t l = rs.range_start; l <= last; ++l) {
        const LineMatrix& m = line_matrix[l];
        const uint16_t* colours = palettes[l];
        const int64_t cx = sign_extend13(uint16_t(m.cx));
        const int64_t cy = sign_extend13(uint16_t(m.cy));
        const int64_t h = sign_extend13(line_scroll[l].bg[0].h);
        const int64_t v = sign_extend13(line_scroll[l].bg[0].v);
        const int64_t yy = ppu_state.m7_v_flip ? 261 - int64_t(l) : int64_t(l);
        int64_t dy = v - cy;
        if (wrap_reduce) dy = reduce_1023(int32_t(dy));
        const int64_t y0 = yy + dy;
        const int64_t bb = int64_t(m.b) * y0 + cx * 256;
        const int64_t dd = int64_t(m.d) * y0 + cy * 256;
        int64_t dx = h - cx;
        if (wrap_reduce) dx = reduce_1023(int32_t(dx));
        const uint32_t fill_row = uint32_t(cy + y0) & 7;
        ScreenPixel* row = buffer + size_t(l) * line_pixels;

        for (uint32_t b = 0; b < bands.count; ++b) {
            const uint32_t left = bands.left[b];
            const uint32_t right = bands.right[b];
            if (right <= left) continue;
            const int64_t step = h_flip ? -1 : 1;
            int64_t xs = h_flip ? int64_t(right) - 1 : int64_t(left);
            const int64_t xx = xs + dx;
            int64_t X = int64_t(m.a) * xx + bb;
            int64_t Y = int64_t(m.c) * xx + dd;
            const int64_t ax = m.a * step;
            const int64_t cy_step = m.c * step;
            for (uint32_t x = left; x < right; ++x, xs += step, X += ax, Y += cy_step) {
                int64_t tx = X >> 8;
                int64_t ty = Y >> 8;
                uint8_t p;
                if (repeat == 0) {
                    p = plane_pixel(uint32_t(tx) & 1023, uint32_t(ty) & 1023);
                } else if (tx >= 0 && tx < 1024 && ty >= 0 && ty < 1024) {
                    p = plane_pixel(uint32_t(tx), uint32_t(ty));
                } else if (repeat == 3) {
                    p = vram_byte(fill_row * 16 + (uint32_t(h + xs) & 7) * 2 + 1);
                } else {
                    continue;
                }
                // a select, not a branch: random plane data would mispredict
                const uint16_t colour = uint16_t(colours[index(p)] | flag);
                row[x] = keep(p) ? colour : row[x];
            }
        }
    }
}

void ppu_draw_bg_mode7(ScreenPixel* buffer) {
    mode7_walk(
        buffer, CLIP_BG1, [](uint8_t p) { return p != 0; }, [](uint8_t p) { return p; });
}

// Bit 7 of a pixel picks the pass and the low 7 bits the colour: $85 is drawn as colour 5 in the
// high pass, while $00 and $80 appear in neither.
void ppu_draw_bg_mode7_extbg(ScreenPixel* buffer, uint32_t pass) {
    render_state.m7_priority = pass ? 128 : 0;
    const uint32_t priority = render_state.m7_priority;
    mode7_walk(
        buffer, pass ? CLIP_BG2 : CLIP_BG1,
        [priority](uint8_t p) { return (p & 127) != 0 && (p & 128u) == priority; },
        [](uint8_t p) { return p & 127; });
}
