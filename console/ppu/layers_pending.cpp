// Stand-in bodies of the layer drawers until the real ones are written: they draw nothing, but
// keep the flags and the colour tables the rest of the picture processor relies on.

#include <cmath>

#include "console/ppu/ppu.h"

static uint8_t brightness_table[16][32];

void gfx_build_colour_tables() {
    for (int b = 0; b < 16; ++b)
        for (int c = 0; c < 32; ++c)
            brightness_table[b][c] = uint8_t(std::floor(c * b / 15.0 + 0.5));
}

void apply_brightness() {
    render_state.brightness_row = brightness_table[ppu_state.brightness & 15];
    const uint8_t* row = render_state.brightness_row;
    for (int n = 0; n < 256; ++n) {
        uint16_t c = ppu_state.cgram[n];
        ppu_derived.screen_colours[n] =
            uint16_t(row[c & 31] << 11 | row[(c >> 5) & 31] << 6 | row[(c >> 10) & 31]);
    }
}

void gfx_build_direct_colour_maps() {
    ppu_derived.direct_colour_stale = 0;
}
void gfx_setup_obj() {
    ppu_derived.sprites_changed = 0;
}
void gfx_draw_obj(uint32_t, uint8_t) {}
void compute_clip_windows() {}
void apply_colour_math() {}
uint8_t draw_background(uint32_t, uint32_t, uint32_t) {
    return 0;
}
void draw_bg_mode7(ScreenPixel*) {}
void draw_bg_mode7_extbg(ScreenPixel*, uint32_t) {}
void draw_tile_bg(uint32_t, uint32_t, uint32_t, uint32_t) {}
void draw_clipped_tile_bg(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
void draw_large_pixel_bg(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
