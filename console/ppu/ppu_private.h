#pragma once
// The picture processor's own: the renderer's working state and the routines its sources share
// (register file, memory ports, line renderer and the layer drawers). Not for other folders.

#include <cstdint>

#include "console/ppu/ppu.h"

// Bit 5 of a ScreenPixel: on the main screen the pixel takes part in colour math, on the sub
// screen it marks the fixed-colour backdrop.
constexpr uint32_t SCREEN_PIXEL_MATH = 0x20;

// Sub screen (the shape of frame_buffer) and the sprite depth buffer (one byte per position).
extern ScreenPixel* const subscreen_buffer;
extern uint8_t* const depth_buffer;

// Per-line values latched at the end of each visible line (index = line, 0 = scanline 1).
struct LineScroll {
    struct {
        uint16_t v; // v_offset + 1
        uint16_t h;
    } bg[4];
};
struct LineMatrix {
    int16_t a, b, c, d, cx, cy;
};
extern LineScroll line_scroll[240];
extern LineMatrix line_matrix[240];

// The palette (frame-buffer colours) each line is drawn with: the live screen_colours, or a copy
// of them kept when a colour changed after the line was latched and before it was drawn.
extern const uint16_t* line_palette[240];
// Before a colour of screen_colours changes: the lines latched and not drawn yet that still use
// the live palette keep a copy of it.
void ppu_keep_pending_palette();
// Every line on the live palette, no copies (frame start, reset).
void ppu_reset_line_palettes();
void ppu_draw_kept_lines();

// ---- renderer state shared with the layer drawers ----

struct TileCursor {
    const uint8_t* pixels; // the slot's 64 bytes
    uint32_t address;      // tile byte address (16 bits)
    uint32_t slot;
};

using TilePlotter = void (*)(uint32_t tile, uint32_t offset, uint32_t row_offset, uint32_t lines);
using ClippedTilePlotter = void (*)(uint32_t tile, uint32_t offset, uint32_t first, uint32_t count,
                                    uint32_t row_offset, uint32_t lines);
using LargePixelPlotter = void (*)(uint32_t tile, uint32_t offset, uint32_t column, uint32_t width,
                                   uint32_t row_offset, uint32_t lines);

struct RenderState {
    ScreenPixel* screen_buffer;
    ScreenPixel* subscreen_buffer;
    uint8_t* depth_buffer;
    ScreenPixel* target;  // buffer being drawn
    uint32_t line_pitch;  // bytes between lines of the main buffer: 1024, 2048 interlaced
    uint32_t pixel_pitch; // pixels between lines for the plotters: 512, 1024 interlaced
    uint32_t depth_pitch; // 512
    uint32_t sub_offset;  // pixels from a main-screen pixel to the same sub-screen pixel
    uint32_t range_start; // lines being drawn, inclusive
    uint32_t range_end;
    const ClipBands* clip_ptr;
    uint32_t math_flag; // 0 or 32, ORed into every pixel a layer writes
    uint8_t main_layers;
    uint8_t sub_layers;
    uint8_t math_control;
    uint8_t math_select;
    uint8_t pseudo_hires;
    uint32_t fixed_colour;

    TilePlotter tile_plotter;
    ClippedTilePlotter clipped_tile_plotter;
    LargePixelPlotter large_pixel_plotter;
    // always the background plotters (512-wide background drawing)
    TilePlotter bg_tile_plotter;
    ClippedTilePlotter bg_clipped_tile_plotter;

    // tile geometry of the layer being drawn
    uint32_t tile_depth; // 2, 4, 8
    uint32_t tile_shift; // 4, 5, 6
    uint32_t name_base;  // byte address
    uint32_t name_select;
    uint32_t palette_base;
    uint32_t palette_shift;
    uint32_t palette_mask;
    uint8_t direct_colour;
    uint8_t* tile_cache;
    uint8_t* tile_state;
    // Colours of a plotter call: row n of the call draws with plot_palettes[n] + palette_index.
    // The drawers point plot_palettes at the line_palette entry of the call's first row;
    // fetch_tile sets palette_index (and, for direct colour, plot_palettes to direct_palettes).
    const uint16_t* const* plot_palettes;
    uint32_t palette_index;
    // rows of interlaced 512-wide drawing (two a line) as plot_palettes
    const uint16_t* row_palettes[FRAME_ROWS];
    // every entry the direct-colour maps
    const uint16_t* direct_palettes[FRAME_ROWS];

    // sprites
    uint32_t sprite_size_of[128];
    int32_t sprite_y_of[128];
    uint8_t sprite_depth_of[128];
    int16_t sprite_lists[4][129]; // terminated by -1
    uint8_t sprite_depth;
    uint32_t x_shift;

    // mode 7 and direct colour
    uint16_t direct_colour_maps[8][256];
    uint32_t m7_priority; // 0 low pass, 128 high pass

    // colour math and brightness
    const uint8_t* brightness_row; // 32 entries of the current brightness
};

extern RenderState render_state;

// ---- memory ports and tile cache ----

void ppu_write_vram_low(uint8_t value);
// Marks the 2, 4 and 8 bpp slots holding video-memory byte `byte_address` stale.
void ppu_invalidate_vram_byte(uint32_t byte_address);
// $2118 / $2119 and $2139 / $213A (high = 0 for the low byte, 1 for the high byte).
void ppu_write_vram_register(uint8_t value, uint32_t high);
uint8_t ppu_read_vram_register(uint32_t high);
// $2138 and $213B.
uint8_t ppu_read_oam_data();
uint8_t ppu_read_cgram_data();
// The planar-to-packed tables of the tile cache (part of gfx_init).
void ppu_build_tile_tables();
[[gnu::cold]] uint8_t ppu_convert_tile(uint8_t* slot, uint32_t byte_address);
void ppu_select_tile(TileCursor* cursor, uint32_t tile);

// ---- line renderer ----

void ppu_render_screen(ScreenPixel* buffer, uint8_t is_sub, uint8_t no_math);

// ---- layer drawers (backgrounds, sprites, windows, colour math, mode 7) ----

void ppu_setup_obj();
void ppu_draw_obj(uint32_t priority, uint8_t math_allowed);
void ppu_compute_clip_windows();
void ppu_apply_colour_math();
void ppu_apply_brightness();
void ppu_build_direct_colour_maps();
// Builds the brightness and colour spread tables (part of gfx_init).
void ppu_build_colour_tables();
uint8_t ppu_draw_background(uint32_t mode, uint32_t layer, uint32_t priority);
void ppu_draw_bg_mode7(ScreenPixel* buffer);
void ppu_draw_bg_mode7_extbg(ScreenPixel* buffer, uint32_t pass);
// The background plotters installed by gfx_init.
void ppu_draw_tile_bg(uint32_t tile, uint32_t offset, uint32_t row_offset, uint32_t lines);
void ppu_draw_clipped_tile_bg(uint32_t tile, uint32_t offset, uint32_t first, uint32_t count,
                              uint32_t row_offset, uint32_t lines);
void ppu_draw_large_pixel_bg(uint32_t tile, uint32_t offset, uint32_t column, uint32_t width,
                             uint32_t row_offset, uint32_t lines);
// Ascending order of u32 values (qsort style).
int ppu_compare_u32(const void* a, const void* b);
// Row `brightness` of the brightness table: the 32 channel values at that level.
const uint8_t* ppu_brightness_row(uint32_t brightness);
