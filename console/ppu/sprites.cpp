// Sprites: the four priority lists and their drawing with the depth test.

#include <cstring>

#include "console/ppu/layers.h"

// (small, large) sizes in pixels by obj_size_select; 6 and 7 act as 5.
// clang-format off
static const uint8_t sprite_sizes[8][2] = {
    {8, 16}, {8, 32}, {8, 64}, {16, 32}, {16, 64}, {32, 64}, {32, 64}, {32, 64},
};
// clang-format on

void ppu_setup_obj() {
    // Sorts the visible sprites into four lists by priority and gives each a depth number. The
    // walk starts just before the first sprite and goes down through all 128, so the first sprite
    // comes last and, if visible, gets the highest number. With oam_first_sprite 5 the order is 4,
    // 3, 2, 1, 0, 127 and so on down to 5.
    RenderState& rs = render_state;
    const uint32_t small = sprite_sizes[ppu_state.obj_size_select & 7][0];
    const uint32_t large = sprite_sizes[ppu_state.obj_size_select & 7][1];
    const int32_t height = ppu_state.screen_height;
    uint32_t lengths[4] = {0, 0, 0, 0};
    // Starts at 1 because 0 is the cleared depth. At most 128 sprites are numbered, which fits the
    // depth byte.
    uint32_t depth = 1;
    uint32_t s = (ppu_state.oam_first_sprite - 1u) & 127;
    for (uint32_t visit = 0; visit < 128; ++visit, s = (s - 1) & 127) {
        const SpriteEntry& e = ppu_state.sprites[s];
        const int32_t size = int32_t(e.large ? large : small);
        int32_t y = e.v_pos;
        // Positions past the bottom wrap to above the top. With a height of 224, y 250 becomes -6,
        // and a 16-pixel sprite shows its lower 10 rows.
        if (y >= height) y -= 256;
        const int32_t x = e.h_pos;
        // Keeps sprites that touch the picture at least partly. A size 8 sprite at x -8 is
        // dropped, one at -7 stays.
        if (x < 256 && x > -size && y < height && y > -size) {
            const uint32_t p = e.priority & 3;
            // Sprites enter in rising depth order, so within a list a later sprite wins over an
            // earlier one. If all 128 share one priority, the list needs room for 129 entries with
            // its end mark.
            rs.sprite_lists[p][lengths[p]++] = int16_t(s);
            rs.sprite_size_of[s] = uint32_t(size);
            rs.sprite_y_of[s] = y;
            rs.sprite_depth_of[s] = uint8_t(depth++);
        }
    }
    // The -1 ends the walk in ppu_draw_obj, and an empty list holds just this mark.
    for (uint32_t p = 0; p < 4; ++p)
        rs.sprite_lists[p][lengths[p]] = -1;
    ppu_derived.sprites_changed = 0;
}

// ---- pixel writers: a pixel lands only where the depth byte is below the sprite's number ----

static inline const uint8_t* sprite_tile(uint32_t tile) {
    // The result can be null; the draw functions then leave the tile out.
    return fetch_tile(tile);
}

static inline const uint8_t* sprite_row(const uint8_t* pixels, uint32_t tile, uint32_t r) {
    // Bit 0x8000 flips the tile vertically. Flipped row 2 becomes row 5, which starts at byte 40
    // of the eight-bytes-per-row tile.
    return pixels + (((tile & 0x8000) ? 7 - (r & 7) : (r & 7)) << 3);
}

// `scale` 1: one screen pixel per tile pixel; 2: two side by side; `tall` also writes the row
// below.
template <uint32_t scale, bool tall>
static void plot_sprite_tile(const uint8_t* pixels, uint32_t tile, uint32_t offset, uint32_t first,
                             uint32_t count, uint32_t row_offset, uint32_t lines) {
    const RenderState& rs = render_state;
    ScreenPixel* target = rs.target;
    uint8_t* depth = rs.depth_buffer;
    const uint32_t flag = rs.math_flag;
    const uint32_t pitch = rs.pixel_pitch;
    const uint8_t z = rs.sprite_depth;
    const bool h_flip = tile & 0x4000;
    const uint32_t end = first + count > 8 ? 8 : first + count;
    uint32_t r = row_offset >> 3;
    for (uint32_t n = 0; n < lines; ++n, ++r, offset += pitch) {
        const uint8_t* row = sprite_row(pixels, tile, r);
        uint64_t packed;
        std::memcpy(&packed, row, 8);
        if (packed == 0) continue; // a transparent row
        const uint16_t* colours = rs.plot_palettes[n] + rs.palette_index;
        // branch-free: random sprite data would mispredict on every pixel
#pragma GCC unroll 8
        for (uint32_t x = first; x < end; ++x) {
            const uint8_t p = row[h_flip ? 7 - x : x];
            const uint32_t pos = uint32_t(offset + x * scale);
            const bool on = p != 0 && depth[pos] < z;
            depth[pos] = on ? z : depth[pos];
            const uint16_t colour = uint16_t(colours[p] | flag);
            target[pos] = on ? colour : target[pos];
            if (scale == 2) target[pos + 1] = on ? colour : target[pos + 1];
            if (tall) {
                target[pos + FRAME_ROW_PIXELS] = on ? colour : target[pos + FRAME_ROW_PIXELS];
                target[pos + FRAME_ROW_PIXELS + 1] =
                    on ? colour : target[pos + FRAME_ROW_PIXELS + 1];
            }
        }
    }
}

typedef uint8_t Depth8 __attribute__((vector_size(8)));

// Calls plot(row, packed, target, depth, colours) for each row of a sprite tile call that is not
// transparent: its eight indices (and as one word), where it lands, its colours.
template <typename Plot>
[[gnu::always_inline]] static inline void for_sprite_rows(const uint8_t* pixels, uint32_t tile,
                                                          uint32_t offset, uint32_t row_offset,
                                                          uint32_t lines, Plot plot) {
    const RenderState& rs = render_state;
    const uint32_t pitch = rs.pixel_pitch;
    ScreenPixel* target = rs.target + offset;
    uint8_t* depth = rs.depth_buffer + offset;
    uint32_t r = row_offset >> 3;
    for (uint32_t n = 0; n < lines; ++n, ++r, target += pitch, depth += pitch) {
        const uint8_t* row = sprite_row(pixels, tile, r);
        uint64_t packed;
        std::memcpy(&packed, row, 8);
        if (packed == 0) continue; // a transparent row
        plot(row, packed, target, depth, rs.plot_palettes[n] + rs.palette_index);
    }
}

// Whole 8-pixel rows at one screen pixel per tile pixel: depth test and writes on eight lanes.
template <bool h_flip>
static void plot_sprite_rows8(const uint8_t* pixels, uint32_t tile, uint32_t offset,
                              uint32_t row_offset, uint32_t lines) {
    const uint32_t flag = render_state.math_flag;
    const Depth8 z = Depth8{} + render_state.sprite_depth;
    for_sprite_rows(pixels, tile, offset, row_offset, lines,
                    [&](const uint8_t* row, uint64_t, ScreenPixel* target, uint8_t* depth,
                        const uint16_t* colours) {
                        const Index8 p = row_indices<h_flip>(row);
                        Depth8 d;
                        std::memcpy(&d, depth, sizeof d);
                        const Index8 on = Index8((p != 0) & (d < z));
                        d = (z & on) | (d & ~on);
                        std::memcpy(depth, &d, sizeof d);
                        store_pixels8(target, blend_pixels8(row_colours<h_flip>(row, colours, flag),
                                                            load_pixels8(target), zero_lanes(on)));
                    });
}

// Whole 8-pixel rows at two screen pixels per tile pixel (512-wide frames): the depth test on the
// even positions (the odd depth bytes are kept), each colour written twice; `tall` also writes
// the row below. The lanes are built with byte and word unpacks only (plain SSE2).
template <bool h_flip, bool tall>
static void plot_sprite_rows8_wide(const uint8_t* pixels, uint32_t tile, uint32_t offset,
                                   uint32_t row_offset, uint32_t lines) {
    const uint32_t flag = render_state.math_flag;
    const Byte16 z = Byte16{} + render_state.sprite_depth;
    const Byte16 odd = {0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF};
    for_sprite_rows(
        pixels, tile, offset, row_offset, lines,
        [&](const uint8_t* row, uint64_t packed, ScreenPixel* target, uint8_t* depth,
            const uint16_t* colours) {
            const Quad2 indices = {h_flip ? __builtin_bswap64(packed) : packed, 0};
            const Byte16 p = Byte16(indices);
            // byte 2x and 2x + 1: pixel x's index; the depth test on the even byte only
            const Byte16 doubled =
                __builtin_shufflevector(p, p, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7);
            Byte16 d;
            std::memcpy(&d, depth, sizeof d);
            const Byte16 half_on = Byte16(doubled != 0) & (Byte16(d < z) | odd);
            // word x all ones where pixel x is drawn: both its bytes must be on
            Pixel8 on = Pixel8(half_on);
            on &= (on << 8) | (on >> 8);
            const Byte16 set = Byte16(on) & ~odd;
            d = (z & set) | (d & ~set);
            std::memcpy(depth, &d, sizeof d);
            const Pixel8 c = row_colours<h_flip>(row, colours, flag);
            const Pixel8 left = __builtin_shufflevector(c, c, 0, 0, 1, 1, 2, 2, 3, 3);
            const Pixel8 right = __builtin_shufflevector(c, c, 4, 4, 5, 5, 6, 6, 7, 7);
            const Pixel8 keep_left = ~__builtin_shufflevector(on, on, 0, 0, 1, 1, 2, 2, 3, 3);
            const Pixel8 keep_right = ~__builtin_shufflevector(on, on, 4, 4, 5, 5, 6, 6, 7, 7);
            for (uint32_t k = 0; k < (tall ? 2u : 1u); ++k) {
                ScreenPixel* out = target + k * FRAME_ROW_PIXELS;
                store_pixels8(out, blend_pixels8(left, load_pixels8(out), keep_left));
                store_pixels8(out + 8, blend_pixels8(right, load_pixels8(out + 8), keep_right));
            }
        });
}

static void plot_tile_z(const uint8_t* pixels, uint32_t tile, uint32_t offset, uint32_t row_offset,
                        uint32_t lines) {
    // The flip is settled once per tile here, so the row loop has no test for it.
    if (tile & 0x4000)
        plot_sprite_rows8<true>(pixels, tile, offset, row_offset, lines);
    else
        plot_sprite_rows8<false>(pixels, tile, offset, row_offset, lines);
}

static void plot_clipped_tile_z(const uint8_t* pixels, uint32_t tile, uint32_t offset,
                                uint32_t first, uint32_t count, uint32_t row_offset,
                                uint32_t lines) {
    plot_sprite_tile<1, false>(pixels, tile, offset, first, count, row_offset, lines);
}

static void plot_tile_z_wide(const uint8_t* pixels, uint32_t tile, uint32_t offset,
                             uint32_t row_offset, uint32_t lines) {
    if (tile & 0x4000)
        plot_sprite_rows8_wide<true, false>(pixels, tile, offset, row_offset, lines);
    else
        plot_sprite_rows8_wide<false, false>(pixels, tile, offset, row_offset, lines);
}

static void plot_clipped_tile_z_wide(const uint8_t* pixels, uint32_t tile, uint32_t offset,
                                     uint32_t first, uint32_t count, uint32_t row_offset,
                                     uint32_t lines) {
    plot_sprite_tile<2, false>(pixels, tile, offset, first, count, row_offset, lines);
}

static void plot_tile_z_wide_tall(const uint8_t* pixels, uint32_t tile, uint32_t offset,
                                  uint32_t row_offset, uint32_t lines) {
    if (tile & 0x4000)
        plot_sprite_rows8_wide<true, true>(pixels, tile, offset, row_offset, lines);
    else
        plot_sprite_rows8_wide<false, true>(pixels, tile, offset, row_offset, lines);
}

static void plot_clipped_tile_z_wide_tall(const uint8_t* pixels, uint32_t tile, uint32_t offset,
                                          uint32_t first, uint32_t count, uint32_t row_offset,
                                          uint32_t lines) {
    plot_sprite_tile<2, true>(pixels, tile, offset, first, count, row_offset, lines);
}

static void draw_tile_obj(uint32_t tile, uint32_t offset, uint32_t row_offset, uint32_t lines) {
    // These draw functions fit the plotter pointers in render_state. ppu_draw_obj installs a
    // matching pair, one for whole tiles and one for clipped tiles.
    if (const uint8_t* pixels = sprite_tile(tile))
        plot_tile_z(pixels, tile, offset, row_offset, lines);
}

static void draw_clipped_tile_obj(uint32_t tile, uint32_t offset, uint32_t first, uint32_t count,
                                  uint32_t row_offset, uint32_t lines) {
    if (const uint8_t* pixels = sprite_tile(tile))
        plot_clipped_tile_z(pixels, tile, offset, first, count, row_offset, lines);
}

static void draw_tile_obj_wide(uint32_t tile, uint32_t offset, uint32_t row_offset,
                               uint32_t lines) {
    if (const uint8_t* pixels = sprite_tile(tile))
        plot_tile_z_wide(pixels, tile, offset, row_offset, lines);
}

static void draw_clipped_tile_obj_wide(uint32_t tile, uint32_t offset, uint32_t first,
                                       uint32_t count, uint32_t row_offset, uint32_t lines) {
    if (const uint8_t* pixels = sprite_tile(tile))
        plot_clipped_tile_z_wide(pixels, tile, offset, first, count, row_offset, lines);
}

// Used for wide modes in an interlaced frame, where a line fills two rows.
static void draw_tile_obj_wide_tall(uint32_t tile, uint32_t offset, uint32_t row_offset,
                                    uint32_t lines) {
    if (const uint8_t* pixels = sprite_tile(tile))
        plot_tile_z_wide_tall(pixels, tile, offset, row_offset, lines);
}

static void draw_clipped_tile_obj_wide_tall(uint32_t tile, uint32_t offset, uint32_t first,
                                            uint32_t count, uint32_t row_offset, uint32_t lines) {
    if (const uint8_t* pixels = sprite_tile(tile))
        plot_clipped_tile_z_wide_tall(pixels, tile, offset, first, count, row_offset, lines);
}

// ---- one priority list ----

static void draw_sprite(uint32_t s, uint8_t math_allowed, const LayerBands& bands, uint32_t first,
                        uint32_t last) {
    RenderState& rs = render_state;
    const SpriteEntry& e = ppu_state.sprites[s];
    const int32_t size = int32_t(rs.sprite_size_of[s]);
    const int32_t y = rs.sprite_y_of[s];
    if (y + size <= int32_t(first) || y > int32_t(last)) return;
    rs.math_flag =
        (math_allowed && (rs.math_select & 0x10) && (e.palette >= 4 || rs.pseudo_hires)) ? 32 : 0;
    uint32_t t = uint32_t(e.palette & 7) << 10 | (e.tile & 0x1FF);
    uint32_t step = 1;
    if (e.h_flip) {
        t += uint32_t(size >> 3) - 1;
        t |= 0x4000;
        step = uint32_t(-1);
    }
    if (e.v_flip) t |= 0x8000;
    rs.sprite_depth = rs.sprite_depth_of[s];
    const int32_t x = e.h_pos;
    const uint32_t x_scale = 1u << rs.x_shift;

    for (uint32_t b = 0; b < bands.count; ++b) {
        const int32_t left = int32_t(bands.left[b]);
        const int32_t right = int32_t(bands.right[b]);
        if (right <= left || x + size <= left || x >= right) continue;
        for (int32_t k = 0; k < size; k += 8) {
            const int32_t top = y + k;
            if (top + 7 < int32_t(first) || top > int32_t(last)) continue;
            const int32_t line = top < int32_t(first) ? int32_t(first) : top;
            const int32_t bottom = top + 7 > int32_t(last) ? int32_t(last) : top + 7;
            const uint32_t lines = uint32_t(bottom - line + 1);
            const uint32_t row_tile =
                e.v_flip ? t + 2 * uint32_t(size - k) - 16 : t + 2 * uint32_t(k);
            const uint32_t row_offset = 8 * uint32_t(line - top);
            const uint32_t line_offset = uint32_t(line) * rs.pixel_pitch;
            rs.plot_palettes = line_palette + line;
            uint32_t tile = row_tile;
            for (int32_t cx = x; cx < x + size; cx += 8, tile += step) {
                const int32_t from = cx < left ? left : cx;
                const int32_t to = cx + 8 > right ? right : cx + 8;
                if (to <= from) continue;
                // column of the tile's pixel 0; may lie left of the line, the writers add `first`
                const uint32_t offset = line_offset + uint32_t(cx) * x_scale;
                if (from == cx && to == cx + 8)
                    rs.tile_plotter(tile, offset, row_offset, lines);
                else
                    rs.clipped_tile_plotter(tile, offset, uint32_t(from - cx), uint32_t(to - from),
                                            row_offset, lines);
            }
        }
    }
}

// Draws one priority list over the target that ppu_render_screen has set. It loads the sprite tile
// settings, installs the plotters for the width and interlace of the frame, and walks the list in
// rising depth order.
void ppu_draw_obj(uint32_t priority, uint8_t math_allowed) {
    RenderState& rs = render_state;
    if (rs.range_start > rs.range_end || !rs.target) return;
    const uint32_t mode = ppu_state.bg_mode & 7;
    const bool wide = mode == 5 || mode == 6;
    // These fields are shared with the background layers, so they are set afresh in each call.
    rs.tile_depth = 4;
    rs.tile_shift = 5;
    rs.tile_cache = ppu_memory.tile_cache_4bpp;
    rs.tile_state = ppu_memory.tile_state_4bpp;
    rs.name_base = ppu_state.obj_name_base;
    rs.name_select = ppu_state.obj_name_select;
    // Base, shift and mask together place sprite palette n at colour 128 + 16n, so palette 5
    // starts at 208.
    rs.palette_base = 128;
    rs.palette_shift = 4;
    rs.palette_mask = 7;
    rs.direct_colour = 0;
    rs.x_shift = wide ? 1 : 0;

    // The plotters are shared state too; they are saved here and put back at the end, or later
    // layers would draw through the sprite versions.
    const TilePlotter saved_tile = rs.tile_plotter;
    const ClippedTilePlotter saved_clipped = rs.clipped_tile_plotter;
    if (!wide) {
        rs.tile_plotter = draw_tile_obj;
        rs.clipped_tile_plotter = draw_clipped_tile_obj;
    } else if (ppu_derived.interlace) {
        rs.tile_plotter = draw_tile_obj_wide_tall;
        rs.clipped_tile_plotter = draw_clipped_tile_obj_wide_tall;
    } else {
        rs.tile_plotter = draw_tile_obj_wide;
        rs.clipped_tile_plotter = draw_clipped_tile_obj_wide;
    }

    // clip_ptr points at the main or sub bands, depending on the screen being drawn.
    const LayerBands bands = layer_bands(rs.clip_ptr, CLIP_OBJ);
    const uint32_t last = clamp_last_line(rs.range_end);
    for (const int16_t* s = rs.sprite_lists[priority & 3]; *s >= 0; ++s)
        draw_sprite(uint32_t(*s), math_allowed, bands, rs.range_start, last);

    rs.tile_plotter = saved_tile;
    rs.clipped_tile_plotter = saved_clipped;
    // Goes back to one screen pixel per tile pixel, whatever width the sprites used.
    rs.x_shift = 0;
}
