// Deferred line renderer: the frame buffer, update_screen with the layer order of each mode, and
// the per-frame picture set-up and hand-over.

#include <cstring>

#include "console/ppu/ppu.h"
#include "console/ppu/ppu_private.h"

// Draws latched lines in batches instead of one by one. ppu_start_frame resets the range and
// picture size, ppu_latch_line stores scroll and matrix values per line and moves current_line on,
// and update_screen draws the lines from pending_start_line up to current_line with the registers
// as they stand at that moment. A batch goes through ppu_render_screen once for the main screen
// and, when colour math needs it, once before that for the sub screen. ppu_vblank flushes the
// remaining lines and calls the present callback. The steps share render_state and ppu_derived, so
// their order matters.
static constexpr uint32_t FRAME_PIXELS = FRAME_ROWS * FRAME_ROW_PIXELS;
// Spare rows after each buffer so a plotter that runs a few pixels past row 477 stays inside.
static constexpr uint32_t GUARD_PIXELS = 2 * FRAME_ROW_PIXELS;
static constexpr uint32_t BUFFER_PIXELS = FRAME_PIXELS + GUARD_PIXELS;

// Main and sub screen in one block, so a main pixel reaches its sub pixel by a fixed offset.
static ScreenPixel screens[2 * BUFFER_PIXELS];
// One depth byte per pixel, with no second copy for the sub screen. Both screens use the same
// bytes, so they have to be cleared between the two passes.
static uint8_t depths[BUFFER_PIXELS];

// Stays null until a callback is set; ppu_vblank tests it and then skips the hand-over.
static PresentFrameFn present_frame;

ScreenPixel* const frame_buffer = screens;
ScreenPixel* const subscreen_buffer = screens + BUFFER_PIXELS;
uint8_t* const depth_buffer = depths;

LineScroll line_scroll[240];
LineMatrix line_matrix[240];
RenderState render_state;
const uint16_t* line_palette[240];

// The copies of this frame: each covers at least one line that no earlier copy covers.
static uint16_t palette_copies[240][256];
static uint32_t palette_copies_used;
static uint32_t live_palette_from; // lines from here on that are latched use the live palette

void ppu_reset_line_palettes() {
    for (const uint16_t*& p : line_palette)
        p = ppu_derived.screen_colours;
    palette_copies_used = 0;
    live_palette_from = 0;
}

void ppu_keep_pending_palette() {
    const PpuDerivedState& d = ppu_derived;
    uint32_t from =
        d.pending_start_line > live_palette_from ? d.pending_start_line : live_palette_from;
    const uint32_t to = d.current_line < 240 ? d.current_line : 240;
    if (from >= to) return;
    if (palette_copies_used >= 240) {
        flush_pending_lines(); // cannot happen while lines are latched in order; drawn at once
        return;
    }
    uint16_t* copy = palette_copies[palette_copies_used++];
    std::memcpy(copy, d.screen_colours, sizeof palette_copies[0]);
    for (; from < to; ++from)
        line_palette[from] = copy;
    live_palette_from = to;
}

void ppu_draw_kept_lines() {
    PpuDerivedState& d = ppu_derived;
    if (live_palette_from <= d.pending_start_line) return;
    const uint32_t current = d.current_line;
    d.current_line = live_palette_from;
    update_screen();
    d.current_line = current;
}

void ppu_set_present_callback(PresentFrameFn fn) {
    present_frame = fn;
}

// The shadow is indexed by the full register address, such as 0x212C. The pointer can be null,
// which update_screen and the frame hooks test.
static uint8_t* shadow() {
    return ppu_memory.reg_shadow;
}

// line_pitch counts bytes and pixel_pitch counts pixels. An interlaced frame doubles both, so they
// are put back here at frame start and before the hand-over.
static void set_normal_pitches() {
    render_state.line_pitch = FRAME_PITCH_BYTES;
    render_state.pixel_pitch = FRAME_ROW_PIXELS;
}

static void reset_buffer_pointers() {
    RenderState& rs = render_state;
    rs.screen_buffer = frame_buffer;
    rs.subscreen_buffer = subscreen_buffer;
    rs.depth_buffer = depth_buffer;
    rs.target = frame_buffer;
    rs.depth_pitch = FRAME_ROW_PIXELS;
    // The distance from a main pixel to its sub pixel; it must stay equal to the gap between
    // frame_buffer and subscreen_buffer.
    rs.sub_offset = BUFFER_PIXELS;
}

int gfx_init() {
    ppu_build_tile_tables();
    ppu_build_colour_tables();
    set_normal_pitches();
    reset_buffer_pointers();
    RenderState& rs = render_state;
    rs.tile_plotter = ppu_draw_tile_bg;
    rs.clipped_tile_plotter = ppu_draw_clipped_tile_bg;
    rs.large_pixel_plotter = ppu_draw_large_pixel_bg;
    rs.bg_tile_plotter = ppu_draw_tile_bg;
    rs.bg_clipped_tile_plotter = ppu_draw_clipped_tile_bg;
    ppu_derived.sprites_changed = 1;
    ppu_derived.direct_colour_stale = 1;
    for (const uint16_t*& p : rs.direct_palettes)
        p = rs.direct_colour_maps[0];
    ppu_reset_line_palettes();
    ppu_apply_brightness();
    return 1;
}

// ---- row helpers; rows are frame-buffer rows (0-477) ----

static ScreenPixel* row_of(ScreenPixel* buffer, uint32_t row) {
    return buffer + row * FRAME_ROW_PIXELS;
}

static void fill_pixels(ScreenPixel* p, uint32_t count, ScreenPixel colour) {
    for (uint32_t x = 0; x < count; ++x)
        p[x] = colour;
}

static uint32_t band_count(const ClipBands& bands, uint32_t layer) {
    // Limits the count to the six bands that the loops here may index. A count of 0 means the
    // layer has no bands.
    uint32_t n = bands.count[layer];
    return n > 6 ? 6 : n;
}

// Fills the bands [left, right) (right > left) of a layer with colour, the rest of each row with 0.
static void fill_rows_in_bands(ScreenPixel* buffer, uint32_t row0, uint32_t row1,
                               const ClipBands& bands, uint32_t layer, uint32_t shift,
                               ScreenPixel colour, uint32_t width) {
    uint32_t n = band_count(bands, layer);
    for (uint32_t r = row0; r <= row1; ++r) {
        ScreenPixel* row = row_of(buffer, r);
        // The row is zeroed first because the bands may leave gaps between and around them.
        fill_pixels(row, width, 0);
        for (uint32_t i = 0; i < n; ++i) {
            // Window edges are in 256-wide units. With shift 1, a band from 10 to 100 covers
            // pixels 20 to 199 of a 512-wide row.
            uint32_t left = bands.left[i][layer] << shift;
            uint32_t right = bands.right[i][layer] << shift;
            if (right > width) right = width;
            if (right > left) fill_pixels(row + left, right - left, colour);
        }
    }
}

static void fill_rows(ScreenPixel* buffer, uint32_t row0, uint32_t row1, ScreenPixel colour,
                      uint32_t width) {
    for (uint32_t r = row0; r <= row1; ++r)
        fill_pixels(row_of(buffer, r), width, colour);
}

// Calls fill(first, last, backdrop) for each run of rows [row0, row1] whose lines share a
// palette, with that palette's colour 0.
template <typename Fill>
static void for_backdrop_runs(uint32_t row0, uint32_t row1, Fill fill) {
    const uint32_t shift = ppu_derived.interlace ? 1 : 0;
    for (uint32_t r = row0; r <= row1;) {
        const uint16_t* palette = line_palette[r >> shift];
        uint32_t last = r;
        while (last < row1 && line_palette[(last + 1) >> shift] == palette)
            ++last;
        fill(r, last, palette[0]);
        r = last + 1;
    }
}

// The depth rows of the update_screen call: marked for clearing, cleared before the first sprite
// layer that draws after that (only sprites use them).
static struct {
    bool stale;
    uint32_t row0, row1, width;
} depth_rows;

static void mark_depth_rows(uint32_t row0, uint32_t row1, uint32_t width) {
    depth_rows = {true, row0, row1, width};
}

static void clear_stale_depth_rows() {
    if (!depth_rows.stale) return;
    for (uint32_t r = depth_rows.row0; r <= depth_rows.row1; ++r)
        std::memset(depth_buffer + r * FRAME_ROW_PIXELS, 0, depth_rows.width);
    depth_rows.stale = false;
}

// Doubles every pixel of lines [first, last] (256 wide) in place, working from the right.
static void widen_lines(uint32_t first, uint32_t last) {
    uint32_t row_step = render_state.line_pitch / 2 / FRAME_ROW_PIXELS;
    if (row_step == 0) row_step = 1;
    for (uint32_t l = first; l <= last; ++l) {
        uint32_t row = l * row_step;
        if (row >= FRAME_ROWS) break;
        ScreenPixel* p = row_of(frame_buffer, row);
        // Pixel x moves to 2x and 2x + 1, which are never left of x. Going down from 255 (to 511
        // and 510) therefore reads each source pixel before it is overwritten; going up would
        // smear the first pixels over the row.
        for (uint32_t x = 256; x-- > 0;) {
            p[2 * x + 1] = p[x];
            p[2 * x] = p[x];
        }
    }
}

// ---- layer order ----

namespace {
struct ScreenPass {
    bool is_sub;
    bool no_math;
};
} // namespace

static bool layer_on(const ScreenPass& pass, uint32_t bit) {
    const RenderState& rs = render_state;
    if (!pass.is_sub) return rs.main_layers & bit;
    // A sub-screen layer needs its own bit, bit 1 of math_control, and a math mode other than
    // 0x30. If one of these fails, the layer is skipped on the sub screen.
    return (rs.sub_layers & bit) && (rs.math_control & 2) && (rs.math_control & 0x30) != 0x30;
}

static void set_math_flag(const ScreenPass& pass, uint32_t bit) {
    RenderState& rs = render_state;
    // 32 is the tag bit that the plotters OR into a colour to mark it for colour math. Sub-screen
    // passes and passes without math write with a zero flag.
    rs.math_flag = (!pass.is_sub && !pass.no_math && (rs.math_select & bit)) ? 32 : 0;
}

static void draw_sprites(const ScreenPass& pass, uint32_t priority) {
    if (!layer_on(pass, 0x10)) return;
    clear_stale_depth_rows();
    set_math_flag(pass, 0x10);
    ppu_draw_obj(priority, uint8_t(!pass.is_sub && !pass.no_math));
}

// The lo pass of a background; returns whether its hi pass is needed.
static bool draw_bg_lo(const ScreenPass& pass, uint32_t mode, uint32_t layer) {
    // Returning false for a disabled layer also makes the later hi pass drop out.
    if (!layer_on(pass, 1u << layer)) return false;
    set_math_flag(pass, 1u << layer);
    return ppu_draw_background(mode, layer, 0) != 0;
}

static void draw_bg_hi(const ScreenPass& pass, uint32_t mode, uint32_t layer, bool needed) {
    if (!needed || !layer_on(pass, 1u << layer)) return;
    // The flag has to be set again here, because sprites drawn between the lo and hi passes have
    // overwritten it.
    set_math_flag(pass, 1u << layer);
    ppu_draw_background(mode, layer, 1);
}

static void render_modes_0_1(const ScreenPass& pass, uint32_t mode) {
    // With bg3_priority set, the hi pass of layer 2 moves from just above the priority 0 sprites
    // to the very end, above the priority 3 sprites.
    bool bg3_top = ppu_state.bg3_priority;
    // The fourth background takes part in mode 0 alone. In mode 1 hi4 stays false and its hi pass
    // is not called.
    bool hi4 = mode == 0 && draw_bg_lo(pass, mode, 3);
    bool hi3 = draw_bg_lo(pass, mode, 2);
    draw_sprites(pass, 0);
    if (mode == 0) draw_bg_hi(pass, mode, 3, hi4);
    if (!bg3_top) draw_bg_hi(pass, mode, 2, hi3);
    draw_sprites(pass, 1);
    bool hi2 = draw_bg_lo(pass, mode, 1);
    bool hi1 = draw_bg_lo(pass, mode, 0);
    draw_sprites(pass, 2);
    draw_bg_hi(pass, mode, 1, hi2);
    draw_bg_hi(pass, mode, 0, hi1);
    draw_sprites(pass, 3);
    if (bg3_top) draw_bg_hi(pass, mode, 2, hi3);
}

static void render_modes_2_6(const ScreenPass& pass, uint32_t mode) {
    // Mode 6 has a single background, so both passes of layer 1 are left out and the sprite order
    // stays the same.
    bool has_bg2 = mode != 6;
    bool hi2 = has_bg2 && draw_bg_lo(pass, mode, 1);
    draw_sprites(pass, 0);
    bool hi1 = draw_bg_lo(pass, mode, 0);
    draw_sprites(pass, 1);
    if (has_bg2) draw_bg_hi(pass, mode, 1, hi2);
    draw_sprites(pass, 2);
    draw_bg_hi(pass, mode, 0, hi1);
    draw_sprites(pass, 3);
}

static void render_mode_7(const ScreenPass& pass, ScreenPixel* buffer) {
    draw_sprites(pass, 0);
    // Bit 0x40 splits the mode 7 picture into two passes with the priority 1 sprites between them.
    // Without it there is one pass below those sprites.
    if (shadow()[0x2133] & 0x40) {
        // Either of the two layer bits turns the picture on, but the math flag is taken from the
        // bit of layer 0 in both passes.
        bool on = layer_on(pass, 1) || layer_on(pass, 2);
        if (on) {
            set_math_flag(pass, 1);
            ppu_draw_bg_mode7_extbg(buffer, 0);
        }
        draw_sprites(pass, 1);
        if (on) {
            set_math_flag(pass, 1);
            ppu_draw_bg_mode7_extbg(buffer, 1);
        }
    } else {
        if (layer_on(pass, 1)) {
            set_math_flag(pass, 1);
            ppu_draw_bg_mode7(buffer);
        }
        draw_sprites(pass, 1);
    }
    draw_sprites(pass, 2);
    draw_sprites(pass, 3);
}

// Draws the layers of one screen over whatever the caller has put in the rows. It selects the
// target and the matching clip bands, then the order for the mode, and leaves target at
// frame_buffer again. The caller must have set the line range and cleared the depth rows.
void ppu_render_screen(ScreenPixel* buffer, uint8_t is_sub, uint8_t no_math) {
    RenderState& rs = render_state;
    rs.target = buffer;
    rs.clip_ptr = is_sub ? &ppu_derived.clip_sub : &ppu_derived.clip_main;
    ScreenPass pass{is_sub != 0, no_math != 0};
    uint32_t mode = ppu_state.bg_mode & 7;
    if (mode <= 1)
        render_modes_0_1(pass, mode);
    else if (mode <= 6)
        render_modes_2_6(pass, mode);
    else
        render_mode_7(pass, buffer);
    rs.target = frame_buffer;
}

// ---- update_screen ----

// Copies the sub rows into the main rows, whole or only inside the sub colour-window bands.
static void copy_sub_to_main(uint32_t row0, uint32_t row1, uint32_t shift, uint32_t width) {
    const ClipBands& sub = ppu_derived.clip_sub;
    uint32_t n = band_count(sub, CLIP_COLOUR);
    for (uint32_t r = row0; r <= row1; ++r) {
        ScreenPixel* main_row = row_of(frame_buffer, r);
        const ScreenPixel* sub_row = row_of(subscreen_buffer, r);
        // Without bands the whole row is copied. With bands, main pixels outside them keep their
        // contents.
        if (n == 0) {
            std::memcpy(main_row, sub_row, width * sizeof(ScreenPixel));
            continue;
        }
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t left = sub.left[i][CLIP_COLOUR] << shift;
            uint32_t right = sub.right[i][CLIP_COLOUR] << shift;
            if (right > width) right = width;
            if (right >= left)
                std::memcpy(main_row + left, sub_row + left, (right - left) * sizeof(ScreenPixel));
        }
    }
}

void update_screen() {
    RenderState& rs = render_state;
    PpuDerivedState& d = ppu_derived;
    PpuState& s = ppu_state;
    const uint8_t* reg = shadow();
    if (!reg) return;

    // this call's copies of the layer and colour-math registers
    rs.target = frame_buffer;
    rs.main_layers = reg[0x212C];
    rs.sub_layers = reg[0x212D];
    rs.math_control = reg[0x2130];
    rs.math_select = reg[0x2131];
    rs.pseudo_hires =
        (reg[0x2133] & 8) && ((rs.sub_layers ^ rs.main_layers) & 15) && (rs.math_select & 63) == 0;
    if (d.sprites_changed) ppu_setup_obj();
    if (d.windows_changed) {
        ppu_compute_clip_windows();
        d.windows_changed = 0;
    }

    // the range; the height may have dropped below lines already latched ($2133 never flushes)
    uint32_t height = s.screen_height;
    uint32_t start = d.pending_start_line;
    uint32_t end = d.current_line - 1;
    if (end >= height) end = height - 1;
    if (start > end || start >= height) {
        d.pending_start_line = d.current_line;
        return;
    }
    rs.range_start = start;
    rs.range_end = end;
    bool interlace = d.interlace;
    uint32_t row0 = interlace ? 2 * start : start;
    uint32_t row1 = interlace ? 2 * end + 1 : end;
    if (row1 >= FRAME_ROWS) row1 = FRAME_ROWS - 1;
    uint32_t mode = s.bg_mode & 7;
    bool hires_mode = mode == 5 || mode == 6;
    uint32_t shift = 0;
    if (hires_mode) {
        d.rendered_width = 512;
        shift = 1;
    }

    // a frame that turns 512 wide doubles what it has drawn so far
    if ((hires_mode || interlace) && !d.double_width) {
        if (start > 0) widen_lines(0, start - 1);
        d.double_width = 1;
    }
    uint32_t width = hires_mode ? 512 : 256;

    // depth rows, and the pseudo-hires layer split
    mark_depth_rows(row0, row1, d.rendered_width > 512 ? 512 : d.rendered_width);
    if (rs.pseudo_hires) {
        // The two interleaved half-pictures blend: each screen keeps its own backgrounds and the
        // main screen is averaged with the sub screen, so a layer on only one screen still shows.
        rs.sub_layers = reg[0x212D] & 15;
        rs.main_layers = reg[0x212C];
        rs.math_select = 0x5F;
        rs.math_control |= 2;
    }

    // without colour math the main screen is drawn alone
    uint32_t main_n = band_count(d.clip_main, CLIP_COLOUR);
    uint32_t sub_n = band_count(d.clip_sub, CLIP_COLOUR);
    uint32_t math_mode = rs.math_control & 0x30;
    bool simple = s.forced_blank || (rs.math_select & 63) == 0 || math_mode == 0x30 ||
                  (math_mode == 0x10 && sub_n == 0);
    if (!simple) {
        // sub screen and fixed colour first, then the main screen blended over them
        const uint8_t* row = rs.brightness_row;
        rs.fixed_colour = row ? uint32_t(row[s.fixed_red & 31] << 11 |
                                         row[s.fixed_green & 31] << 6 | row[s.fixed_blue & 31]) |
                                    32
                              : 32;
        ScreenPixel fixed = ScreenPixel(rs.fixed_colour);
        if (sub_n > 0)
            fill_rows_in_bands(subscreen_buffer, row0, row1, d.clip_sub, CLIP_COLOUR, shift, fixed,
                               width);
        else
            fill_rows(subscreen_buffer, row0, row1, fixed, width);
        if (main_n == 0)
            for_backdrop_runs(row0, row1, [&](uint32_t first, uint32_t last, uint16_t colour) {
                fill_rows(frame_buffer, first, last, ScreenPixel(colour | (rs.math_select & 0x20)),
                          width);
            });
        if ((rs.math_control & 2) && (rs.sub_layers & 31)) {
            ppu_render_screen(subscreen_buffer, 1, 1);
            mark_depth_rows(row0, row1, width);
        }
        if (main_n != 0) {
            if (ppu_settings.game_code_aqt)
                fill_rows(frame_buffer, row0, row1, 0, width);
            else
                copy_sub_to_main(row0, row1, shift, width);
        }
        ppu_render_screen(frame_buffer, 0, 0);
        ppu_apply_colour_math();
    } else {
        for_backdrop_runs(row0, row1, [&](uint32_t first, uint32_t last, uint16_t colour) {
            const ScreenPixel backdrop = s.forced_blank ? 0 : ScreenPixel(colour & ~32u);
            if (main_n != 0)
                fill_rows_in_bands(frame_buffer, first, last, d.clip_main, CLIP_COLOUR, shift,
                                   backdrop, width);
            else
                fill_rows(frame_buffer, first, last, backdrop, width);
        });
        // the depth rows are still marked from above: the fills do not touch them
        if (!s.forced_blank) ppu_render_screen(frame_buffer, 0, 1);
    }

    // 256-wide lines of a 512-wide frame, and the second row of interlaced lines
    if (!hires_mode) {
        if (d.double_width) widen_lines(start, end);
        if (interlace)
            for (uint32_t l = start; l <= end && 2 * l + 1 < FRAME_ROWS; ++l)
                std::memcpy(row_of(frame_buffer, 2 * l + 1), row_of(frame_buffer, 2 * l),
                            FRAME_PITCH_BYTES);
    }
    d.pending_start_line = d.current_line;
}

// ---- frame hooks ----

void ppu_start_frame() {
    PpuDerivedState& d = ppu_derived;
    d.pending_start_line = 0;
    d.current_line = 0;
    ppu_reset_line_palettes();
    reset_buffer_pointers();
    set_normal_pitches();
    uint32_t mode = ppu_state.bg_mode;
    const uint8_t* reg = shadow();
    if (ppu_settings.hires_enabled && (mode == 5 || mode == 6)) {
        d.rendered_width = 512;
        d.double_width = 1;
        d.interlace = reg ? reg[0x2133] & 1 : 0;
        d.rendered_height = d.interlace ? 2u * ppu_state.screen_height : ppu_state.screen_height;
        if (d.interlace) {
            render_state.line_pitch = 2 * FRAME_PITCH_BYTES;
            render_state.pixel_pitch = 2 * FRAME_ROW_PIXELS;
        }
    } else {
        d.rendered_width = 256;
        d.double_width = 0;
        d.interlace = 0;
        d.rendered_height = ppu_state.screen_height;
    }
    d.windows_changed = 1;
}

void ppu_latch_line(uint32_t v_counter) {
    if (v_counter < 1 || v_counter > ppu_state.screen_height || v_counter > 240) return;
    const PpuState& s = ppu_state;
    LineScroll& scroll = line_scroll[v_counter - 1];
    uint32_t layers = s.bg_mode == 7 ? 2 : 4;
    for (uint32_t n = 0; n < layers; ++n) {
        scroll.bg[n].v = uint16_t(s.bg[n].v_offset + 1);
        scroll.bg[n].h = s.bg[n].h_offset;
    }
    if (s.bg_mode == 7)
        line_matrix[v_counter - 1] = LineMatrix{s.m7_a, s.m7_b, s.m7_c, s.m7_d, s.m7_cx, s.m7_cy};
    if (live_palette_from > v_counter - 1) live_palette_from = v_counter - 1;
    line_palette[v_counter - 1] = ppu_derived.screen_colours;
    ppu_derived.current_line = v_counter;
}

void ppu_vblank() {
    PpuDerivedState& d = ppu_derived;
    // Comes first, so that the remaining lines are drawn before the sprite order and the blanking
    // state change below.
    flush_pending_lines();
    set_normal_pitches();
    d.colours_changed = 0;
    if (present_frame) present_frame(d.rendered_width, d.rendered_height, FRAME_PITCH_BYTES);
    // The first sprite decides the depth numbers, so putting it back to 0 makes the sprite lists
    // stale.
    if (ppu_state.oam_first_sprite != 0) {
        ppu_state.oam_first_sprite = 0;
        d.sprites_changed = 1;
    }
    d.hdma_mask = 0;
    if (const uint8_t* reg = shadow()) {
        ppu_state.forced_blank = reg[0x2100] >> 7;
        ppu_memory.reg_shadow[0x4210] = 0x80;
    }
}

void ppu_frame_wrap() {
    // Puts the sprite memory address back to its saved value and clears the write flags, so the
    // new frame does not continue a half-finished access.
    ppu_state.oam_address = ppu_state.saved_oam_address;
    ppu_state.oam_write_flags = 0;
    ppu_state.counters_latched = 0;
}
