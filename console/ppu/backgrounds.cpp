// Tiled background layers of modes 0-6: plain, mosaic, offset-per-tile and 512-pixel drawing.

#include <cstddef>
#include <cstring>

#include "console/ppu/layers.h"

// Bits per pixel of BG1-BG4 by mode; 0 = the layer does not exist.
// clang-format off
static const uint8_t layer_depth[8][4] = {
    {2, 2, 2, 2}, {4, 4, 2, 0}, {4, 4, 0, 0}, {8, 4, 0, 0},
    {8, 2, 0, 0}, {4, 2, 0, 0}, {4, 0, 0, 0}, {8, 0, 0, 0},
};
// clang-format on

// ---- plotters ----

// Writes the opaque pixels of one tile row: pixel k of the row lands at dst[k] (or dst[7 - k]
// when flipped). Branch-free, so random tile data costs no mispredictions.
template <bool h_flip>
static inline void plot_row8(ScreenPixel* dst, const uint8_t* row, uint64_t packed,
                             const uint16_t* colours, uint32_t flag) {
    const Pixel8 keep = zero_lanes(h_flip ? __builtin_bswap64(packed) : packed);
    store_pixels8(dst,
                  blend_pixels8(row_colours<h_flip>(row, colours, flag), load_pixels8(dst), keep));
}

template <bool h_flip>
[[gnu::always_inline]] static inline void plot_rows(const uint8_t* pixels, bool v_flip,
                                                    ScreenPixel* target, uint32_t pitch,
                                                    const uint16_t* const* palettes, uint32_t index,
                                                    uint32_t flag, uint32_t r, uint32_t lines) {
    // a call's rows stay inside the tile: r + lines <= 8
    const uint8_t* row = pixels + ((v_flip ? 7 - (r & 7) : (r & 7)) << 3);
    const ptrdiff_t step = v_flip ? -8 : 8;
    for (uint32_t n = 0; n < lines; ++n, row += step, target += pitch) {
        uint64_t packed;
        std::memcpy(&packed, row, 8);
        if (packed == 0) continue; // a transparent row
        plot_row8<h_flip>(target, row, packed, palettes[n] + index, flag);
    }
}

[[gnu::always_inline]] static inline void plot_tile(const uint8_t* pixels, uint32_t tile,
                                                    uint32_t offset, uint32_t row_offset,
                                                    uint32_t lines) {
    const RenderState& rs = render_state;
    ScreenPixel* target = rs.target + offset;
    const bool v_flip = tile & 0x8000;
    if (tile & 0x4000)
        plot_rows<true>(pixels, v_flip, target, rs.pixel_pitch, rs.plot_palettes, rs.palette_index,
                        rs.math_flag, row_offset >> 3, lines);
    else
        plot_rows<false>(pixels, v_flip, target, rs.pixel_pitch, rs.plot_palettes, rs.palette_index,
                         rs.math_flag, row_offset >> 3, lines);
}

static void plot_clipped_tile(const uint8_t* pixels, uint32_t tile, uint32_t offset, uint32_t first,
                              uint32_t count, uint32_t row_offset, uint32_t lines) {
    const RenderState& rs = render_state;
    ScreenPixel* target = rs.target;
    const uint32_t flag = rs.math_flag;
    const uint32_t pitch = rs.pixel_pitch;
    const bool h_flip = tile & 0x4000;
    const bool v_flip = tile & 0x8000;
    const uint32_t end = first + count > 8 ? 8 : first + count;
    uint32_t r = row_offset >> 3;
    for (uint32_t n = 0; n < lines; ++n, ++r, offset += pitch) {
        const uint8_t* row = pixels + ((v_flip ? 7 - (r & 7) : (r & 7)) << 3);
        const uint16_t* colours = rs.plot_palettes[n] + rs.palette_index;
        for (uint32_t x = first; x < end; ++x) {
            const uint8_t p = row[h_flip ? 7 - x : x];
            const uint16_t colour = uint16_t(colours[p] | flag);
            ScreenPixel& out = target[uint32_t(offset + x)];
            out = p ? colour : out;
        }
    }
}

static void draw_large_pixel(const uint8_t* pixels, uint32_t tile, uint32_t offset, uint32_t column,
                             uint32_t width, uint32_t row_offset, uint32_t lines) {
    RenderState& rs = render_state;
    const uint32_t r = (row_offset >> 3) & 7;
    const uint32_t c = column & 7;
    const uint8_t p = pixels[((tile & 0x8000) ? 7 - r : r) * 8 + ((tile & 0x4000) ? 7 - c : c)];
    if (!p) return;
    for (uint32_t n = 0; n < lines; ++n, offset += rs.pixel_pitch) {
        const uint16_t colour = uint16_t(rs.plot_palettes[n][rs.palette_index + p] | rs.math_flag);
        for (uint32_t x = 0; x < width; ++x)
            rs.target[uint32_t(offset + x)] = colour;
    }
}

// The plain plotter, inlined into the drawers' loops when it is the one installed.
[[gnu::always_inline]] static inline void draw_tile(uint32_t tile, uint32_t offset,
                                                    uint32_t row_offset, uint32_t lines) {
    if (const uint8_t* pixels = fetch_tile(tile))
        plot_tile(pixels, tile, offset, row_offset, lines);
}

void ppu_draw_tile_bg(uint32_t tile, uint32_t offset, uint32_t row_offset, uint32_t lines) {
    draw_tile(tile, offset, row_offset, lines);
}

void ppu_draw_clipped_tile_bg(uint32_t tile, uint32_t offset, uint32_t first, uint32_t count,
                              uint32_t row_offset, uint32_t lines) {
    if (const uint8_t* pixels = fetch_tile(tile))
        plot_clipped_tile(pixels, tile, offset, first, count, row_offset, lines);
}

void ppu_draw_large_pixel_bg(uint32_t tile, uint32_t offset, uint32_t column, uint32_t width,
                             uint32_t row_offset, uint32_t lines) {
    if (const uint8_t* pixels = fetch_tile(tile))
        draw_large_pixel(pixels, tile, offset, column, width, row_offset, lines);
}

// ---- map geometry ----

namespace {

// Byte addresses of the four 32x32 screens of a layer's map.
struct MapScreens {
    // Indexed by 2 * (lower half of the map) + (right half of the map).
    uint32_t screen[4];
};

// Tile numbers of the halves of a 16-pixel tile, found by adding to the map entry.
struct TileHalves {
    uint32_t top;    // 16 when the row is in the top half
    uint32_t bottom; // 16 when the row is in the bottom half
};

} // namespace

// A screen takes 32 * 32 * 2 = 0x800 bytes, and map_base counts words. Size bit 0 widens the map
// and bit 1 makes it taller; a missing screen repeats an existing one. Size 2 gives offsets 0, 0,
// 0x800, 0x800, and size 3 gives 0, 0x800, 0x1000, 0x1800.
static MapScreens map_screens(uint32_t layer) {
    const PpuBgRecord& bg = ppu_state.bg[layer];
    MapScreens m;
    const uint32_t base = uint32_t(bg.map_base) * 2;
    m.screen[0] = base;
    m.screen[1] = (bg.map_size & 1) ? base + 0x800 : base;
    m.screen[2] = (bg.map_size & 2) ? m.screen[1] + 0x800 : base;
    m.screen[3] = (bg.map_size & 1) ? m.screen[2] + 0x800 : m.screen[2];
    return m;
}

// Map entry of 32x32 screen column `col` (0-63: 32 and up from the right screen) in `tile_row`.
static inline uint16_t map_entry(const MapScreens& m, uint32_t tile_row, uint32_t col) {
    // Bit 5 of the row picks the upper or lower pair, so rows wrap after 64 and callers can pass
    // them unmasked. Row 33, column 34 reads screen[3] + 1 * 64 + 2 * 2.
    const uint32_t pair = (tile_row & 32) ? 2 : 0;
    const uint32_t screen = m.screen[pair + ((col >> 5) & 1)];
    return vram_word(screen + (tile_row & 31) * 64 + (col & 31) * 2);
}

// `bottom` is the step for an upright tile and `top` the one for a vertically flipped tile, whose
// halves change places. For y & 15 = 10 the result is {0, 16}.
static inline TileHalves halves_of(uint32_t y) {
    return TileHalves{(y & 15) < 8 ? 16u : 0u, (y & 15) >= 8 ? 16u : 0u};
}

// Tile word of 8-pixel column `c` of a 16-pixel-wide tile; the add stays inside the tile-number
// field so a large tile number never spills into the palette or priority bits.
static inline uint32_t wide_tile_word(uint32_t entry, uint32_t c, const TileHalves& half) {
    // The right half of a tile is number + 1 and the lower half number + 16. Upright tile 0x20 at
    // an odd column with y & 15 = 10 becomes 0x20 + 16 + 1 = 0x31. A flip swaps the halves here,
    // while the plotters mirror the pixels within the chosen 8x8 tile.
    uint32_t add;
    if (entry & 0x4000)
        add = (1 - (c & 1)) + ((entry & 0x8000) ? half.top : half.bottom);
    else if (entry & 0x8000)
        add = half.top + (c & 1);
    else
        add = half.bottom + (c & 1);
    return (entry & ~0x3FFu) | ((entry + add) & 0x3FF);
}

// Bit 13 of a map entry is its priority; bits 10-12 below it select the palette.
static inline uint32_t entry_priority(uint32_t entry) {
    return (entry >> 13) & 1;
}

// ---- layer set-up ----

static void set_layer_geometry(uint32_t mode, uint32_t layer) {
    // Prepares what fetch_tile and ppu_convert_tile read from the render state. Depth, shift,
    // cache and state table must change together, or tiles would be decoded in one format and
    // looked up in another.
    RenderState& rs = render_state;
    uint32_t depth = layer_depth[mode & 7][layer & 3];
    // A layer that the mode does not have is set up as 2 bits per pixel, so the fields below stay
    // consistent.
    if (depth == 0) depth = 2;
    rs.tile_depth = depth;
    switch (depth) {
    case 2:
        // The shift is log2 of a tile's size in video memory: 16 bytes here, 32 and 64 for the
        // deeper formats.
        rs.tile_shift = 4;
        rs.tile_cache = ppu_memory.tile_cache_2bpp;
        rs.tile_state = ppu_memory.tile_state_2bpp;
        break;
    case 4:
        rs.tile_shift = 5;
        rs.tile_cache = ppu_memory.tile_cache_4bpp;
        rs.tile_state = ppu_memory.tile_state_4bpp;
        break;
    default:
        rs.tile_shift = 6;
        rs.tile_cache = ppu_memory.tile_cache_8bpp;
        rs.tile_state = ppu_memory.tile_state_8bpp;
        break;
    }
    // Palettes of 4 or 16 colours start at number << depth. With 8 bits per pixel the mask of 0
    // drops the palette number, as one tile can index all 256 colours.
    rs.palette_shift = depth == 8 ? 0 : depth;
    rs.palette_mask = depth == 8 ? 0 : 7;
    rs.name_base = uint32_t(ppu_state.bg[layer].char_base) * 2;
    // Background tile numbers run on without a gap, so the extra offset fetch_tile adds for
    // numbers with bit 8 set must be zero.
    rs.name_select = 0;
    // In mode 0 each layer has its own 32 colours, eight palettes of four. Layer 2 with palette 5
    // starts at colour 64 + 5 * 4 = 84.
    rs.palette_base = mode == 0 ? 32 * layer : 0;
    rs.direct_colour = (layer == 0 && (mode == 3 || mode == 4)) ? (rs.math_control & 1) : 0;
}

// Lines from `l` on (at most `limit`) that share line l's scroll values for the layer.
static uint32_t same_scroll_lines(uint32_t layer, uint32_t l, uint32_t limit) {
    // The limit must not reach past the last line to draw, since it also bounds the reads of
    // line_scroll. The result is at least 1, so the callers' loops advance.
    const uint16_t v = line_scroll[l].bg[layer].v;
    const uint16_t h = line_scroll[l].bg[layer].h;
    uint32_t n = 1;
    while (n < limit && line_scroll[l + n].bg[layer].v == v && line_scroll[l + n].bg[layer].h == h)
        ++n;
    return n;
}

// Reads rs.pixel_pitch through clamp_last_line, so it has to be called before a drawer changes the
// pitch.
static inline uint32_t last_line() {
    return clamp_last_line(render_state.range_end);
}

// Draws columns [left, right) of one line group from background column X on.
static void draw_span(const MapScreens& m, uint32_t tile_row, const TileHalves& half, bool big,
                      uint32_t x_mask, uint32_t X, uint32_t left, uint32_t right,
                      uint32_t line_offset, uint32_t row_offset, uint32_t lines, uint32_t priority,
                      uint8_t* met) {
    RenderState& rs = render_state;
    // the usual plotters are called directly so they inline into the loop
    const bool direct =
        rs.tile_plotter == ppu_draw_tile_bg && rs.clipped_tile_plotter == ppu_draw_clipped_tile_bg;
    uint32_t x = left;
    while (x < right) {
        X &= x_mask;
        const uint32_t c = X >> 3;
        const uint32_t entry = big ? map_entry(m, tile_row, c >> 1) : map_entry(m, tile_row, c);
        const uint32_t first = X & 7;
        uint32_t count = 8 - first;
        if (count > right - x) count = right - x;
        if (entry_priority(entry) == priority) {
            const uint32_t tile = big ? wide_tile_word(entry, c, half) : entry;
            const uint32_t offset = line_offset + x - first;
            if (direct) {
                if (first == 0 && count == 8)
                    draw_tile(tile, offset, row_offset, lines);
                else
                    ppu_draw_clipped_tile_bg(tile, offset, first, count, row_offset, lines);
            } else if (first == 0 && count == 8) {
                rs.tile_plotter(tile, offset, row_offset, lines);
            } else {
                rs.clipped_tile_plotter(tile, offset, first, count, row_offset, lines);
            }
        } else {
            *met = 1;
        }
        x += count;
        X += count;
    }
}

static uint8_t draw_bg_plain(uint32_t layer, uint32_t priority) {
    RenderState& rs = render_state;
    const bool big = ppu_state.bg[layer].big_tiles;
    const uint32_t x_mask = big ? 1023 : 511;
    const MapScreens m = map_screens(layer);
    const LayerBands bands = layer_bands(rs.clip_ptr, layer);
    const uint32_t end = last_line();
    uint8_t met = 0;
    for (uint32_t l = rs.range_start; l <= end;) {
        const uint32_t v = line_scroll[l].bg[layer].v;
        const uint32_t h = line_scroll[l].bg[layer].h;
        const uint32_t y = l + v;
        uint32_t limit = 8 - (y & 7);
        if (limit > end - l + 1) limit = end - l + 1;
        const uint32_t lines = same_scroll_lines(layer, l, limit);
        const uint32_t tile_row = big ? y >> 4 : y >> 3;
        const TileHalves half = halves_of(y);
        for (uint32_t b = 0; b < bands.count; ++b) {
            if (bands.right[b] <= bands.left[b]) continue;
            rs.plot_palettes = line_palette + l;
            draw_span(m, tile_row, half, big, x_mask, bands.left[b] + h, bands.left[b],
                      bands.right[b], l * rs.pixel_pitch, (y & 7) * 8, lines, priority, &met);
        }
        l += lines;
    }
    return met;
}

static uint8_t gfx_draw_bg_mosaic(uint32_t mode, uint32_t layer, uint32_t priority) {
    (void)mode;
    RenderState& rs = render_state;
    const uint32_t size = ppu_state.mosaic_size ? ppu_state.mosaic_size : 1;
    const bool big = ppu_state.bg[layer].big_tiles;
    const MapScreens m = map_screens(layer);
    const LayerBands bands = layer_bands(rs.clip_ptr, layer);
    const uint32_t end = last_line();
    uint8_t met = 0;
    for (uint32_t l = rs.range_start; l <= end;) {
        const uint32_t r = l % size;
        uint32_t limit = size - r;
        if (limit > end - l + 1) limit = end - l + 1;
        const uint32_t lines = same_scroll_lines(layer, l, limit);
        const uint32_t v = line_scroll[l].bg[layer].v;
        const uint32_t h = line_scroll[l].bg[layer].h;
        const uint32_t y = l - r + v;
        const uint32_t tile_row = big ? y >> 4 : y >> 3;
        const TileHalves half = halves_of(y);
        for (uint32_t b = 0; b < bands.count; ++b) {
            const uint32_t right = bands.right[b];
            for (uint32_t x = bands.left[b]; x < right;) {
                uint32_t width = size - x % size;
                if (width > right - x) width = right - x;
                const uint32_t X = x + h;
                const uint32_t c = big ? (X >> 3) & 127 : (X >> 3) & 63;
                const uint32_t entry =
                    big ? map_entry(m, tile_row, c >> 1) : map_entry(m, tile_row, c);
                if (entry_priority(entry) == priority) {
                    const uint32_t tile = big ? wide_tile_word(entry, c, half) : entry;
                    rs.plot_palettes = line_palette + l;
                    rs.large_pixel_plotter(tile, l * rs.pixel_pitch + x, X & 7, width, (y & 7) * 8,
                                           lines);
                } else {
                    met = 1;
                }
                x += width;
            }
        }
        l += lines;
    }
    return met;
}

static uint8_t draw_bg_offset_per_tile(uint32_t mode, uint32_t layer, uint32_t priority) {
    RenderState& rs = render_state;
    const bool big = ppu_state.bg[layer].big_tiles;
    const uint32_t x_mask = big ? 1023 : 511;
    const MapScreens m = map_screens(layer);
    const MapScreens offsets = map_screens(2);
    const uint32_t layer_bit = layer == 0 ? 0x2000 : 0x4000;
    const LayerBands bands = layer_bands(rs.clip_ptr, layer);
    const uint32_t end = last_line();
    uint8_t met = 0;
    for (uint32_t l = rs.range_start; l <= end; ++l) {
        const uint32_t line_v = line_scroll[l].bg[layer].v;
        const uint32_t line_h = line_scroll[l].bg[layer].h;
        const uint32_t v3 = line_scroll[l].bg[2].v;
        const uint32_t h3 = line_scroll[l].bg[2].h;
        const uint32_t offset_row = v3 >> 3;
        for (uint32_t b = 0; b < bands.count; ++b) {
            const uint32_t left = bands.left[b];
            const uint32_t right = bands.right[b];
            if (right <= left) continue;
            for (uint32_t x = left; x < right;) {
                uint32_t v = line_v;
                uint32_t h = line_h;
                if (x != 0) {
                    const uint32_t col = ((h3 + x - 1) >> 3) & (x_mask >> 3);
                    const uint32_t pair = (offset_row & 32) ? 2 : 0;
                    const uint32_t address = offsets.screen[pair + ((col >> 5) & 1)] +
                                             (offset_row & 31) * 64 + (col & 31) * 2;
                    const uint32_t h_entry = vram_word(address);
                    if (mode == 2) {
                        const uint32_t v_entry = vram_word(address + 64);
                        if (v_entry & layer_bit) v = v_entry + 1;
                        if (h_entry & layer_bit) h = h_entry;
                    } else if (h_entry & layer_bit) {
                        if (h_entry & 0x8000)
                            v = h_entry + 1;
                        else
                            h = h_entry;
                    }
                }
                const uint32_t y = l + v;
                const uint32_t X = (x + h) & x_mask;
                uint32_t width = x == left ? 8 - (left & 7) : 8;
                if (width > 8 - (X & 7)) width = 8 - (X & 7);
                if (width > right - x) width = right - x;
                const uint32_t tile_row = big ? y >> 4 : y >> 3;
                const uint32_t c = X >> 3;
                const uint32_t entry =
                    big ? map_entry(m, tile_row, c >> 1) : map_entry(m, tile_row, c);
                if (entry_priority(entry) == priority) {
                    const uint32_t tile = big ? wide_tile_word(entry, c, halves_of(y)) : entry;
                    rs.plot_palettes = line_palette + l;
                    rs.clipped_tile_plotter(tile, l * rs.pixel_pitch + x - (X & 7), X & 7, width,
                                            (y & 7) * 8, 1);
                } else {
                    met = 1;
                }
                x += width;
            }
        }
    }
    return met;
}

// Draws columns [x, right) of a 512-wide line group from background column X on; returns
// whether a tile of the other priority was met.
static uint8_t draw_wide_span(const MapScreens& m, uint32_t tile_row, const TileHalves& half,
                              uint32_t X, uint32_t x, uint32_t right, uint32_t line_offset,
                              uint32_t row_offset, uint32_t rows, uint32_t priority) {
    const RenderState& rs = render_state;
    // the usual plotters are called directly so they inline into the loop
    const bool direct = rs.bg_tile_plotter == ppu_draw_tile_bg &&
                        rs.bg_clipped_tile_plotter == ppu_draw_clipped_tile_bg;
    uint8_t met = 0;
    while (x < right) {
        const uint32_t entry = map_entry(m, tile_row, X >> 4);
        if (entry_priority(entry) != priority) {
            // both halves of the 16-pixel tile belong to the other pass
            met = 1;
            uint32_t skip = 16 - (X & 15);
            if (skip > right - x) skip = right - x;
            x += skip;
            X = (X + skip) & 1023;
            continue;
        }
        if ((X & 15) == 0 && right - x >= 16) {
            // the whole tile: both halves in full
            const uint32_t left_half = wide_tile_word(entry, 0, half);
            const uint32_t right_half = wide_tile_word(entry, 1, half);
            const uint32_t offset = line_offset + x;
            if (direct) {
                draw_tile(left_half, offset, row_offset, rows);
                draw_tile(right_half, offset + 8, row_offset, rows);
            } else {
                rs.bg_tile_plotter(left_half, offset, row_offset, rows);
                rs.bg_tile_plotter(right_half, offset + 8, row_offset, rows);
            }
            x += 16;
            X = (X + 16) & 1023;
            continue;
        }
        // part of the tile: the columns of its half at X
        const uint32_t first = X & 7;
        uint32_t count = 8 - first;
        if (count > right - x) count = right - x;
        const uint32_t tile = wide_tile_word(entry, X >> 3, half);
        const uint32_t offset = line_offset + x - first;
        if (direct && count == 8)
            draw_tile(tile, offset, row_offset, rows);
        else if (direct)
            ppu_draw_clipped_tile_bg(tile, offset, first, count, row_offset, rows);
        else if (count == 8)
            rs.bg_tile_plotter(tile, offset, row_offset, rows);
        else
            rs.bg_clipped_tile_plotter(tile, offset, first, count, row_offset, rows);
        x += count;
        X = (X + count) & 1023;
    }
    return met;
}

static uint8_t draw_bg_hires(uint32_t mode, uint32_t layer, uint32_t priority) {
    (void)mode;
    RenderState& rs = render_state;
    const bool big = ppu_state.bg[layer].big_tiles;
    const bool interlace = ppu_derived.interlace;
    const MapScreens m = map_screens(layer);
    const LayerBands bands = layer_bands(rs.clip_ptr, layer);
    const uint32_t end = last_line();
    uint8_t met = 0;
    if (rs.range_start > end) return 0;
    rs.pixel_pitch = 512;
    rs.x_shift = 0;
    const uint32_t first_row = interlace ? 2 * rs.range_start : rs.range_start;
    const uint32_t last_row = interlace ? 2 * end + 1 : end;
    const TileHalves flat{0, 0};
    const uint16_t* const* palettes = line_palette;
    if (interlace) {
        for (uint32_t r = first_row; r <= last_row; ++r)
            rs.row_palettes[r] = line_palette[r >> 1];
        palettes = rs.row_palettes;
    }
    for (uint32_t r = first_row; r <= last_row;) {
        const uint32_t l = interlace ? r >> 1 : r;
        const uint32_t v = line_scroll[l].bg[layer].v;
        const uint32_t h = line_scroll[l].bg[layer].h;
        const uint32_t y = r + v;
        uint32_t limit = 8 - (y & 7);
        if (limit > last_row - r + 1) limit = last_row - r + 1;
        uint32_t rows = 1;
        while (rows < limit) {
            const uint32_t ln = interlace ? (r + rows) >> 1 : r + rows;
            if (line_scroll[ln].bg[layer].v != v || line_scroll[ln].bg[layer].h != h) break;
            ++rows;
        }
        const uint32_t tile_row = big ? y >> 4 : y >> 3;
        const TileHalves half = big ? halves_of(y) : flat;
        rs.plot_palettes = palettes + r;
        for (uint32_t b = 0; b < bands.count; ++b) {
            const uint32_t left = 2 * bands.left[b];
            met |= draw_wide_span(m, tile_row, half, (2 * h + left) & 1023, left,
                                  2 * bands.right[b], r * 512, (y & 7) * 8, rows, priority);
        }
        r += rows;
    }
    rs.pixel_pitch = interlace ? 1024 : 512;
    rs.line_pitch = interlace ? 2048 : 1024;
    return met;
}

// The geometry must be set before a drawer runs, since the tile fetches depend on it. Returns 1 if
// an entry of the other priority was passed over, and 0 if none was or there was nothing to draw.
uint8_t ppu_draw_background(uint32_t mode, uint32_t layer, uint32_t priority) {
    mode &= 7;
    layer &= 3;
    if (render_state.range_start > render_state.range_end || !render_state.target) return 0;
    set_layer_geometry(mode, layer);
    // Mosaic is tested first and so takes precedence over the mode's own drawer. Sizes 0 and 1
    // would change nothing and take the normal path.
    if (ppu_state.bg_mosaic[layer] && ppu_state.mosaic_size >= 2)
        return gfx_draw_bg_mosaic(mode, layer, priority);
    if (mode == 2 || mode == 4) return draw_bg_offset_per_tile(mode, layer, priority);
    if (mode == 5 || mode == 6) return draw_bg_hires(mode, layer, priority);
    return draw_bg_plain(layer, priority);
}
