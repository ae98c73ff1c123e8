// Video RAM and the tile caches, the video, sprite and palette memory ports and the tile cache.

#include <cstdio>
#include <cstdlib>

#include "console/ppu/layers.h"

// Owns video memory and the decoded tiles, and carries out reads and writes of video, sprite and
// palette memory. A video memory write stores its byte and marks the covering tile stale at all
// three depths; decoding waits until a tile is next selected. Sprite and palette writes that
// change a value call flush_pending_lines first, then update the stored bytes and the form derived
// from them. ppu_memory_init must succeed and ppu_build_tile_tables must run before tiles are
// converted.
PpuMemory ppu_memory;

// Takes the pointer by reference to clear it, so freeing twice is harmless.
static void free_buffer(uint8_t*& buffer) {
    std::free(buffer);
    buffer = nullptr;
}

void ppu_memory_free() {
    PpuMemory& m = ppu_memory;
    free_buffer(m.vram);
    free_buffer(m.tile_cache_2bpp);
    free_buffer(m.tile_cache_4bpp);
    free_buffer(m.tile_cache_8bpp);
    free_buffer(m.tile_state_2bpp);
    free_buffer(m.tile_state_4bpp);
    free_buffer(m.tile_state_8bpp);
    // The register shadow belongs to the caller and is dropped, not freed.
    m.reg_shadow = nullptr;
}

// Can be called again: the old buffers are released first and their contents lost. On failure no
// buffer is kept and false is returned. The caller must keep `reg_shadow` alive while it is in use
// here.
bool ppu_memory_init(uint8_t* reg_shadow) {
    ppu_memory_free();
    PpuMemory& m = ppu_memory;
    auto zeroed = [](size_t size) { return static_cast<uint8_t*>(std::calloc(size, 1)); };
    m.vram = zeroed(VRAM_SIZE);
    m.tile_cache_2bpp = zeroed(TILE_CACHE_2BPP_SIZE);
    m.tile_cache_4bpp = zeroed(TILE_CACHE_4BPP_SIZE);
    m.tile_cache_8bpp = zeroed(TILE_CACHE_8BPP_SIZE);
    m.tile_state_2bpp = zeroed(TILE_STATE_2BPP_SIZE);
    m.tile_state_4bpp = zeroed(TILE_STATE_4BPP_SIZE);
    m.tile_state_8bpp = zeroed(TILE_STATE_8BPP_SIZE);
    if (!m.vram || !m.tile_cache_2bpp || !m.tile_cache_4bpp || !m.tile_cache_8bpp ||
        !m.tile_state_2bpp || !m.tile_state_4bpp || !m.tile_state_8bpp) {
        ppu_memory_free();
        return false;
    }
    m.reg_shadow = reg_shadow;
    return true;
}

// Planar-to-packed decoding: for plane p, [p][0] maps the high nibble and [p][1] the low nibble of
// a plane byte to four pixel bytes (byte k = pixel k from the left) holding 1 << p.
static uint32_t plane_nibble_table[8][2][16];

void ppu_build_tile_tables() {
    for (uint32_t p = 0; p < 8; ++p)
        for (uint32_t n = 0; n < 16; ++n) {
            uint32_t pixels = 0;
            // Bit 3 of the nibble is the leftmost pixel and goes to the lowest byte. For plane 1,
            // nibble 5 gives 0x02000200: pixels 1 and 3.
            for (uint32_t k = 0; k < 4; ++k)
                if (n & (8u >> k)) pixels |= (1u << p) << (8 * k);
            plane_nibble_table[p][0][n] = pixels;
            plane_nibble_table[p][1][n] = pixels;
        }
}

// Applies the current brightness to a 15-bit colour and moves its lowest five bits to the top of
// the result, leaving bit 5 clear. Gives 0 while no brightness row has been chosen.
static uint16_t screen_colour_of(uint16_t colour) {
    const uint8_t* row = render_state.brightness_row;
    if (!row) return 0;
    return uint16_t(row[colour & 31] << 11 | row[(colour >> 5) & 31] << 6 |
                    row[(colour >> 10) & 31]);
}

// ---- video memory ----

static uint32_t remap_vram_address(uint32_t a) {
    // Rotates the low address bits left by three when the shift is log2 of the count. For count
    // 32, shift 5 and address 0x1E3, the low byte 0xE3 becomes 0x18 + 7 = 0x1F, giving 0x11F. The
    // mask m needs a power-of-two count.
    uint32_t c = ppu_state.vram_remap_count;
    if (c == 0) return a & 0xFFFF;
    uint32_t m = c * 8 - 1;
    uint32_t s = ppu_state.vram_remap_shift;
    return ((a & ~m) + (((c - 1) & (a & m)) << 3) + ((a & m) >> s)) & 0xFFFF;
}

// A byte belongs to one tile in each format, of 16, 32 and 64 bytes. Address 0x1234 marks slots
// 0x123, 0x91 and 0x48.
void ppu_invalidate_vram_byte(uint32_t byte_address) {
    byte_address &= 0xFFFF;
    ppu_memory.tile_state_2bpp[byte_address >> 4] = TILE_STALE;
    ppu_memory.tile_state_4bpp[byte_address >> 5] = TILE_STALE;
    ppu_memory.tile_state_8bpp[byte_address >> 6] = TILE_STALE;
}

static void store_vram_byte(uint32_t byte_address, uint8_t value) {
    byte_address &= 0xFFFF;
    ppu_memory.vram[byte_address] = value;
    ppu_invalidate_vram_byte(byte_address);
}

// Steps the unmapped address; remapping is applied per access and does not alter the register. The
// cast wraps it at 16 bits.
static void step_vram_address() {
    ppu_state.vram_address = uint16_t(ppu_state.vram_address + ppu_state.vram_increment);
}

// The address counts words, so it is doubled, and the mask wraps it at 32K words. It steps here
// unless the high byte is the one chosen to advance it.
void ppu_write_vram_low(uint8_t value) {
    store_vram_byte((ppu_state.vram_address & 0x7FFFu) * 2, value);
    if (!ppu_state.vram_increment_on_high) step_vram_address();
}

void ppu_write_vram_low_remapped(uint8_t value) {
    store_vram_byte(remap_vram_address(ppu_state.vram_address) * 2, value);
    if (!ppu_state.vram_increment_on_high) step_vram_address();
}

void ppu_write_vram_high_remapped(uint8_t value) {
    store_vram_byte(remap_vram_address(ppu_state.vram_address) * 2 + 1, value);
    if (ppu_state.vram_increment_on_high) step_vram_address();
}

// $2118 (high 0) / $2119 (high 1).
void ppu_write_vram_register(uint8_t value, uint32_t high) {
    if (!ppu_memory.vram) return;
    ppu_draw_kept_lines();
    if (high)
        ppu_write_vram_high_remapped(value);
    else
        ppu_write_vram_low_remapped(value);
}

// $2139 (high 0) / $213A (high 1): the first read after an address write takes the word at the
// address, later ones the word before it (the read is prefetched).
uint8_t ppu_read_vram_register(uint32_t high) {
    const uint8_t* vram = ppu_memory.vram;
    if (!vram) return 0;
    PpuState& s = ppu_state;
    uint8_t value;
    if (ppu_derived.first_vram_read) {
        uint32_t word = s.vram_address;
        if (!high && word >= 0x8000) {
            std::printf("Holy shit!!! Invalid RAM access!!!\n");
            value = 0;
        } else {
            value = vram[(word * 2 + high) & 0xFFFF];
        }
    } else {
        // With increment 1 and no remapping, reads from 0x100 return word 0x100, then 0x100 again,
        // then 0x101, because the address has already moved on.
        uint32_t word = remap_vram_address((s.vram_address - 1u) & 0xFFFF);
        value = vram[(word * 2 + high) & 0xFFFF];
    }
    // Both bytes of a word come from the same address if the one read second is the one that steps
    // it.
    if ((!high && !s.vram_increment_on_high) || (high && s.vram_increment_on_high)) {
        step_vram_address();
        ppu_derived.first_vram_read = 0;
    }
    return value;
}

// ---- sprite memory ----

static void decode_oam_byte(uint32_t i, uint8_t value) {
    // Keeps the sprite entries in step with the raw table. Bytes 0-511 hold four per sprite; from
    // 512 on, a byte holds two bits for each of four sprites, so byte 513 covers sprites 4-7.
    PpuState& s = ppu_state;
    if (i >= 512) {
        for (uint32_t k = 0; k < 4; ++k) {
            SpriteEntry& e = s.sprites[4 * (i & 31) + k];
            // The ninth position bit acts as a sign: low byte 0xF0 with the bit set gives -16.
            e.h_pos = int16_t((e.h_pos & 0xFF) | ((value >> (2 * k)) & 1 ? 0xFF00 : 0));
            e.large = value & (2u << (2 * k));
        }
        return;
    }
    SpriteEntry& e = s.sprites[i >> 2];
    switch (i & 3) {
    case 0: e.h_pos = int16_t((e.h_pos & 0xFF00) | value); break;
    case 1: e.v_pos = value; break;
    case 2: e.tile = uint16_t((e.tile & 0x100) | value); break;
    case 3:
        e.tile = uint16_t((e.tile & 0xFF) | (value & 1) << 8);
        e.palette = (value >> 1) & 7;
        e.priority = (value >> 4) & 3;
        e.h_flip = (value >> 6) & 1;
        e.v_flip = value >> 7;
        break;
    }
}

void ppu_write_oam_data(uint8_t value) {
    PpuState& s = ppu_state;
    uint32_t a = s.oam_address;
    if (a >= 272) return; // past the end: dropped until the address is set again
    // The table is 272 words, or 544 bytes; bit 0 of the flags picks the byte within the word.
    uint32_t i = a * 2 + (s.oam_write_flags & 1);
    if (s.oam_raw[i] != value) {
        // Must come before the table changes; an unchanged byte skips the flush.
        flush_pending_lines();
        s.oam_raw[i] = value;
        ppu_derived.sprites_changed = 1;
        decode_oam_byte(i, value);
    }
    s.oam_write_flags ^= 1;
    if (!(s.oam_write_flags & 1)) s.oam_address = uint16_t(a + 1);
    if (ppu_memory.reg_shadow) ppu_memory.reg_shadow[0x2104] = value;
}

// $2138. An address past the table (set through $2103 bit 0) reads 0 and steps back to 0.
uint8_t ppu_read_oam_data() {
    // Reading has its own byte toggle but shares the address with writing, so a completed word
    // read also moves the next write.
    PpuState& s = ppu_state;
    uint32_t a = s.oam_address;
    uint8_t value = 0;
    if (!s.oam_read_toggle) {
        if (a < 272) value = s.oam_raw[a * 2];
    } else {
        if (a < 272) value = s.oam_raw[a * 2 + 1];
        a += 1;
        if (a >= 272) a = 0;
        s.oam_address = uint16_t(a);
    }
    s.oam_read_toggle ^= 1;
    return value;
}

// ---- palette ----

void ppu_write_cgram_data(uint8_t value) {
    PpuState& s = ppu_state;
    uint32_t n = s.cgram_address;
    uint16_t& entry = s.cgram[n];
    if (!s.cgram_write_toggle) {
        if ((entry & 0xFF) != value) {
            ppu_keep_pending_palette();
            ppu_derived.colours_changed = 1;
            entry = uint16_t((entry & 0x7F00) | value);
            ppu_derived.screen_colours[n] = screen_colour_of(entry);
        }
        s.cgram_write_toggle = 1;
        return;
    }
    if ((value & 0x7F) != (entry >> 8)) {
        ppu_keep_pending_palette();
        ppu_derived.colours_changed = 1;
        entry = uint16_t((entry & 0xFF) | (value & 0x7F) << 8);
        ppu_derived.screen_colours[n] = screen_colour_of(entry);
    }
    s.cgram_address = uint8_t(n + 1);
    s.cgram_write_toggle = 0;
}

uint8_t ppu_read_cgram_data() {
    PpuState& s = ppu_state;
    uint16_t entry = s.cgram[s.cgram_address];
    if (!s.cgram_read_toggle) {
        s.cgram_read_toggle = 1;
        return uint8_t(entry);
    }
    s.cgram_address = uint8_t(s.cgram_address + 1);
    s.cgram_read_toggle = 0;
    return uint8_t(entry >> 8);
}

// ---- tile cache ----

uint8_t ppu_convert_tile(uint8_t* slot, uint32_t byte_address) {
    // Decodes 8x8 pixels into 64 bytes, one index each, at the depth set in the render state.
    // Returns TILE_BLANK when all indices are 0, so drawers can skip the tile.
    uint32_t depth = render_state.tile_depth;
    if (depth != 2 && depth != 4 && depth != 8) return TILE_BLANK;
    const uint8_t* vram = ppu_memory.vram;
    // Planes are stored in pairs, two bytes per row and 16 bytes per pair. Plane 3 of row 5 is at
    // 17 + 2 * 5 = 27.
    static const uint32_t plane_offset[8] = {0, 1, 16, 17, 32, 33, 48, 49};
    uint32_t any = 0;
    for (uint32_t r = 0; r < 8; ++r) {
        uint32_t left = 0, right = 0;
        for (uint32_t p = 0; p < depth; ++p) {
            uint8_t plane = vram[(byte_address + plane_offset[p] + 2 * r) & 0xFFFF];
            left |= plane_nibble_table[p][0][plane >> 4];
            right |= plane_nibble_table[p][1][plane & 15];
        }
        uint8_t* row = slot + 8 * r;
        for (uint32_t k = 0; k < 4; ++k) {
            // Shifting the bytes out keeps the left-to-right order independent of the machine's
            // byte order.
            row[k] = uint8_t(left >> (8 * k));
            row[4 + k] = uint8_t(right >> (8 * k));
        }
        any |= left | right;
    }
    return any ? TILE_CONVERTED : TILE_BLANK;
}

void ppu_select_tile(TileCursor* cursor, uint32_t tile) {
    const RenderState& rs = render_state;
    const uint32_t address = ((((tile & 0x3FF) << rs.tile_shift) + rs.name_base) +
                              ((tile & 0x1FF) >= 256 ? rs.name_select : 0)) &
                             0xFFFF;
    cursor->slot = address >> rs.tile_shift;
    cursor->pixels = rs.tile_cache + cursor->slot * 64;
    cursor->address = address;
    fetch_tile(tile);
}
