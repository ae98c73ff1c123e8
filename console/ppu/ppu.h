#pragma once
// Console picture processor: its registers at $2000-$3FFF, the video, sprite and palette memory
// ports, video RAM and the tile cache, and the deferred line renderer with its frame buffer. It
// uses nothing of the CPU side or the sound unit: what it needs of them comes in as arguments and
// options. Its own sources share the renderer's working state through console/ppu/ppu_private.h.

#include <cstddef>
#include <cstdint>

// ---- register state (frozen as block "PPU") ----

struct PpuBgRecord {
    uint16_t map_base; // word address
    uint16_t v_offset;
    uint16_t h_offset;
    uint8_t big_tiles;
    uint16_t char_base; // word address
    uint16_t map_size;
};

struct SpriteEntry {
    int16_t h_pos; // 9-bit position sign-extended (high byte $00 or $FF)
    uint16_t v_pos;
    uint16_t tile; // bits 0-8
    uint8_t v_flip;
    uint8_t h_flip;
    uint8_t priority;
    uint8_t palette;
    uint8_t large; // non-zero means large
};

// Window settings of one layer (BG1-BG4, sprites, colour window).
struct PpuClip {
    uint8_t logic;
    uint8_t window1_enabled;
    uint8_t window2_enabled;
    uint8_t window1_inside;
    uint8_t window2_inside;
};

enum : uint32_t {
    CLIP_BG1 = 0,
    CLIP_BG2 = 1,
    CLIP_BG3 = 2,
    CLIP_BG4 = 3,
    CLIP_OBJ = 4,
    CLIP_COLOUR = 5,
    CLIP_LAYERS = 6,
};

// Fields in the order of the frozen-state block.
struct PpuState {
    uint8_t bg_mode;
    uint8_t bg3_priority;
    uint8_t brightness;

    uint8_t vram_increment_on_high;
    uint8_t vram_increment;
    uint16_t vram_address; // word address
    uint16_t vram_remap_mask;
    uint16_t vram_remap_count;
    uint16_t vram_remap_shift;

    PpuBgRecord bg[4];

    uint8_t cgram_write_toggle;
    uint16_t cgram[256]; // 15-bit colours: red 0-4, green 5-9, blue 10-14

    uint8_t oam_first_sprite;
    SpriteEntry sprites[128];

    uint8_t oam_priority_rotation;
    uint16_t oam_address; // word address, 9 bits
    uint8_t oam_write_flags;
    uint16_t reserved_word;
    uint16_t v_irq_position;
    uint16_t h_irq_position;
    uint16_t v_counter_latch;
    uint16_t h_counter_latch;
    uint8_t h_latch_toggle;
    uint8_t v_latch_toggle;
    uint8_t counters_latched;

    int16_t m7_a; // 8.8 fixed point
    int16_t m7_b;
    int16_t m7_c;
    int16_t m7_d;
    int16_t m7_cx;
    int16_t m7_cy;

    uint8_t serial_pos1;
    uint8_t serial_pos2;
    uint8_t serial_pos3;

    uint8_t cgram_address;
    uint8_t fixed_red;
    uint8_t fixed_green;
    uint8_t fixed_blue;
    uint16_t saved_oam_address;
    uint16_t screen_height; // 224 or 239
    uint32_t wram_address;  // 17 bits
    uint8_t forced_blank;
    uint16_t obj_name_select; // byte offset of tiles 256-511
    uint8_t obj_size_select;
    uint16_t obj_name_base; // byte address
    uint8_t oam_read_toggle;

    uint8_t v_irq_enabled;
    uint8_t h_irq_enabled;
    int16_t h_timer_position; // master cycles into the line
    uint8_t mosaic_size;

    uint8_t m7_h_flip;
    uint8_t m7_v_flip;
    uint8_t m7_repeat;
    uint8_t window1_left;
    uint8_t window1_right;
    uint8_t window2_left;
    uint8_t window2_right;

    PpuClip clip[CLIP_LAYERS];

    uint8_t cgram_read_toggle;
    uint8_t multiply_pending; // frozen twice
    uint8_t bg_mosaic[4];
    uint8_t oam_raw[544];
    uint8_t reserved_bytes[2];
};

// ---- working state (not frozen) ----

struct ClipBands {
    uint32_t count[CLIP_LAYERS];
    uint32_t left[6][CLIP_LAYERS];  // [band][layer]
    uint32_t right[6][CLIP_LAYERS]; // [band][layer]; [left, right), right <= left draws nothing
};

struct PpuDerivedState {
    uint8_t colours_changed;
    uint8_t sprites_changed;
    uint8_t windows_changed;
    uint8_t direct_colour_stale;
    uint8_t first_vram_read; // also the "video memory written" flag of DMA
    uint8_t hdma_mask;
    uint32_t pending_start_line; // first latched line not drawn yet
    uint32_t current_line;       // lines latched so far in this frame
    uint32_t pad_words[5];
    uint16_t screen_colours[256]; // palette in frame-buffer format

    // picture geometry of the frame
    uint32_t rendered_width;  // 256 or 512
    uint32_t rendered_height; // 224, 239, 448 or 478
    uint8_t double_width;
    uint8_t interlace;

    ClipBands clip_main;
    ClipBands clip_sub;
};

// The tile caches (64 pixel bytes per slot) and their state bytes live in ppu_memory.
enum : uint32_t {
    TILE_SLOTS_2BPP = 4096,
    TILE_SLOTS_4BPP = 2048,
    TILE_SLOTS_8BPP = 1024,
    TILE_STALE = 0,
    TILE_CONVERTED = 1,
    TILE_BLANK = 2,
};

extern PpuState ppu_state;
extern PpuDerivedState ppu_derived;

// ---- memories and options ----

constexpr size_t VRAM_SIZE = 0x10000;
constexpr size_t TILE_CACHE_2BPP_SIZE = 256 * 1024;
constexpr size_t TILE_CACHE_4BPP_SIZE = 128 * 1024;
constexpr size_t TILE_CACHE_8BPP_SIZE = 64 * 1024;
constexpr size_t TILE_STATE_2BPP_SIZE = 4096;
constexpr size_t TILE_STATE_4BPP_SIZE = 2048;
constexpr size_t TILE_STATE_8BPP_SIZE = 1024;

// Video RAM and the tile caches are the picture processor's own; the register shadow is the
// bus's (32 KiB, indexed by the register address), lent by memory_init.
struct PpuMemory {
    uint8_t* vram; // 64 KiB video RAM
    uint8_t* reg_shadow;
    uint8_t* tile_cache_2bpp;
    uint8_t* tile_cache_4bpp;
    uint8_t* tile_cache_8bpp;
    uint8_t* tile_state_2bpp;
    uint8_t* tile_state_4bpp;
    uint8_t* tile_state_8bpp;
};

extern PpuMemory ppu_memory;

// Frees, then allocates video RAM and the tile caches (zeroed) and takes the register shadow;
// false when an allocation failed (every buffer is then null).
bool ppu_memory_init(uint8_t* reg_shadow);
void ppu_memory_free();

// Options of the picture processor, set by the CPU side (memory_init, the cartridge loader).
struct PpuSettings {
    uint8_t pal;           // a 50 Hz console: $213F bit 4, and 313-line frames
    uint8_t hires_enabled; // 1: modes 5 and 6 draw 512 pixels wide
    // The cartridge's game code begins with "AQT": under a main-screen colour window the main
    // rows are cleared instead of taking the sub screen.
    uint8_t game_code_aqt;
};

extern PpuSettings ppu_settings;

// ---- frame buffer ----

// Red bits 11-15, green 6-10, bit 5 the colour-math flag, blue 0-4.
using ScreenPixel = uint16_t;

enum : uint32_t {
    FRAME_ROWS = 478,
    FRAME_ROW_PIXELS = 512,
    FRAME_PITCH_BYTES = 1024,
};

// The main screen: 478 rows of 512 pixels at FRAME_PITCH_BYTES.
extern ScreenPixel* const frame_buffer;

// ---- registers ----

// The picture processor's part of the register area $2000-$3FFF: the bus hands the sound-CPU
// ports, the work-RAM port and the counter latch ($2137) to the CPU side.
uint8_t ppu_read_register(uint16_t address);
void ppu_write_register(uint8_t value, uint16_t address);
// The $2137 latch: the scanline and the dot (master cycles * 342 / line length) of the read.
void ppu_latch_counters(uint16_t v_counter, uint16_t h_counter);
void ppu_reset();
// After a thaw: brings every field of a restored PpuState into its range (outside input), then
// marks colours and sprites changed and recomputes the screen colours.
void ppu_fix_after_thaw();

// ---- memory ports (the DMA's B-bus side) ----

void ppu_write_oam_data(uint8_t value);
void ppu_write_cgram_data(uint8_t value);
void ppu_write_vram_low_remapped(uint8_t value);
void ppu_write_vram_high_remapped(uint8_t value);

// ---- renderer ----

// Builds the lookup tables and sets the pitches and plotters; called by memory_init.
int gfx_init();
void update_screen();
// Draws the latched lines, if any, with the state of before a change.
inline void flush_pending_lines() {
    if (ppu_derived.pending_start_line != ppu_derived.current_line) update_screen();
}

// Frame hooks of the scanline scheduler:
// line 1: start a new picture.
void ppu_start_frame();
// end of every visible line 1..screen_height: latch scroll/matrix values, advance current_line.
void ppu_latch_line(uint32_t v_counter);
// first V-blank line: finish the picture, hand it over, the per-frame resets of the picture state.
void ppu_vblank();
// wrap of the V counter: the sprite address and counter latch resets.
void ppu_frame_wrap();

// Receives each finished frame: width, height in pixels, pitch in bytes.
using PresentFrameFn = void (*)(uint32_t width, uint32_t height, uint32_t pitch);
void ppu_set_present_callback(PresentFrameFn fn);
