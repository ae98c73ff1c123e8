// The picture processor's registers at $2000-$3FFF, the reset of the picture-processor state and
// its range check after a thaw.

#include <cstring>

#include "console/ppu/ppu.h"
#include "console/ppu/ppu_private.h"

// ppu_state is what a freeze saves. ppu_derived is not saved, so reset and thaw raise its change
// flags to have the rest worked out again. A register write that affects the picture flushes the
// latched lines first, then changes ppu_state, then raises a flag, and stores the shadow byte
// last.
PpuState ppu_state;
PpuDerivedState ppu_derived;
PpuSettings ppu_settings;

// Null while no shadow has been lent. The register read and write entry points test for that
// before they use it; flush_if_changed relies on their test.
static uint8_t* shadow() {
    return ppu_memory.reg_shadow;
}

// The flush-before-change rule: false when the byte equals the shadow (nothing to do).
static bool flush_if_changed(uint16_t address, uint8_t value) {
    if (shadow()[address] == value) return false;
    // Lines already latched must be drawn with the old settings, so this has to run before the
    // caller changes any field.
    flush_pending_lines();
    return true;
}

// Words written as two bytes: the first write lands in the low byte, the second in the high byte.
static uint16_t two_writes(uint16_t old, uint8_t value) {
    // The old high byte moves down and the new byte goes on top: from 0, writing $34 and then $12
    // gives $3400 and then $1234.
    return uint16_t(value << 8 | old >> 8);
}

// The low nibble belongs to first_layer and the high nibble to the layer after it; $2125 passes 4,
// which covers the sprites and the colour window.
static void set_window_nibbles(uint32_t first_layer, uint8_t value) {
    for (uint32_t k = 0; k < 2; ++k) {
        PpuClip& clip = ppu_state.clip[first_layer + k];
        uint8_t nibble = uint8_t(value >> (4 * k));
        // The register bit is inverted: a clear bit means inside. ppu_reset sets the inside fields
        // to 1 to match its zeroed shadow bytes.
        clip.window1_inside = (nibble & 1) ? 0 : 1;
        clip.window1_enabled = (nibble >> 1) & 1;
        clip.window2_inside = (nibble & 4) ? 0 : 1;
        clip.window2_enabled = (nibble >> 3) & 1;
    }
    ppu_derived.windows_changed = 1;
}

// The sprite on top of the rotation; the sprite lists follow it from the next drawn line.
static void set_first_sprite(uint32_t sprite) {
    // Leaving early when nothing changes avoids splitting the picture into needless short draws.
    if (ppu_state.oam_first_sprite == sprite) return;
    flush_pending_lines();
    ppu_state.oam_first_sprite = uint8_t(sprite);
    ppu_derived.sprites_changed = 1;
}

// Bits 0-1 choose the address step, bits 2-3 an address remap, and bit 7 the byte that triggers
// the step. Any remap forces the step to 1. $84 gives remap 1: count 32, shift 5 and mask 255.
static void write_vram_increment(uint8_t value) {
    static const uint8_t increments[4] = {1, 32, 128, 128};
    ppu_state.vram_increment_on_high = value >> 7;
    ppu_state.vram_increment = increments[value & 3];
    uint32_t remap = (value >> 2) & 3;
    if (remap != 0) {
        ppu_state.vram_increment = 1;
        ppu_state.vram_remap_count = uint16_t(16u << remap);
        ppu_state.vram_remap_shift = uint16_t(4 + remap);
        ppu_state.vram_remap_mask = uint16_t(ppu_state.vram_remap_count * 8 - 1);
    } else {
        // A count of 0 stands for no remap; shift and mask keep their old values.
        ppu_state.vram_remap_count = 0;
    }
}

// Cases that break store the byte in the shadow after the switch, while cases that return skip
// that store. A case that changes how lines are drawn must flush before it touches a field, unless
// the value is latched per line.
void ppu_write_register(uint8_t value, uint16_t address) {
    uint8_t* reg = shadow();
    if (address >= 0x3000 && address < 0x3300) return;
    if (address < 0x2100 || address > 0x2183 || !reg) {
        // Addresses without a case here are only remembered; the mask keeps the index inside the
        // 32 KiB shadow. Without a shadow the write is dropped.
        if (reg) reg[address & 0x7FFF] = value;
        return;
    }
    PpuState& s = ppu_state;
    PpuDerivedState& d = ppu_derived;
    switch (address) {
    case 0x2100:
        if (!flush_if_changed(address, value)) break;
        if ((value & 15) != s.brightness) {
            s.brightness = value & 15;
            d.colours_changed = 1;
            d.direct_colour_stale = 1;
            // Must follow the new brightness value, from which it recomputes the screen colours.
            ppu_apply_brightness();
        }
        // The shadow still holds the previous byte here, so the XOR shows whether bit 7 changed.
        if ((value ^ reg[address]) & 0x80) {
            d.colours_changed = 1;
            s.forced_blank = value >> 7;
        }
        break;
    case 0x2101:
        if (!flush_if_changed(address, value)) break;
        // The cast to 16 bits drops all but bits 0-1 of the value, so the base is a multiple of
        // $4000: 3 gives $C000.
        s.obj_name_base = uint16_t(value << 14);
        s.obj_name_select = uint16_t(((value >> 3) & 3) << 13);
        s.obj_size_select = value >> 5;
        d.sprites_changed = 1;
        break;
    case 0x2102:
        s.oam_address = value;
        s.saved_oam_address = value;
        // Flag 2 tells the $2103 case that a low byte was just written and that bit 8 may be
        // added. $10 to $2102 and then $01 to $2103 give address $110.
        s.oam_write_flags = 2;
        s.oam_read_toggle = 0;
        if (s.oam_priority_rotation) set_first_sprite(value & 127);
        break;
    case 0x2103:
        s.oam_priority_rotation = value >> 7;
        // Uses only the low 7 bits of the address, so it does not matter that bit 8 is merged
        // afterwards.
        if (s.oam_priority_rotation) set_first_sprite(s.oam_address & 127);
        if (s.oam_write_flags & 2)
            s.oam_address = uint16_t((s.oam_address & 0xFF) | (value & 1) << 8);
        s.oam_write_flags = 0;
        s.oam_read_toggle = 0;
        s.saved_oam_address = s.oam_address;
        break;
    case 0x2104:
        ppu_write_oam_data(value); // keeps the shadow itself
        return;
    case 0x2105:
        if (!flush_if_changed(address, value)) break;
        s.bg_mode = value & 7;
        // The BG3 priority bit counts in mode 1 only; ppu_fix_after_thaw keeps the same rule.
        s.bg3_priority = s.bg_mode == 1 ? (value >> 3) & 1 : 0;
        for (int n = 0; n < 4; ++n)
            s.bg[n].big_tiles = (value >> (4 + n)) & 1;
        break;
    case 0x2106:
        if (!flush_if_changed(address, value)) break;
        // The high nibble 0-15 becomes a block size of 1-16. Below 16 the size is 1 and mosaic is
        // turned off for every background. $31 gives size 4 on the first background only.
        s.mosaic_size = uint8_t((value >> 4) + 1);
        for (int n = 0; n < 4; ++n)
            s.bg_mosaic[n] = value >= 16 ? (value >> n) & 1 : 0;
        break;
    case 0x2107:
    case 0x2108:
    case 0x2109:
    case 0x210A: {
        if (!flush_if_changed(address, value)) break;
        PpuBgRecord& bg = s.bg[address - 0x2107];
        bg.map_size = value & 3;
        // Bits 2-6 select a word address in steps of $400: $04 gives $0400.
        bg.map_base = uint16_t((value & 0x7C) << 8);
        break;
    }
    case 0x210B:
    case 0x210C: {
        if (!flush_if_changed(address, value)) break;
        // Each register serves two backgrounds, low nibble first; three bits of each nibble give a
        // base of $0000-$7000 in words.
        uint32_t n = (address - 0x210B) * 2;
        s.bg[n].char_base = uint16_t((value & 7) << 12);
        s.bg[n + 1].char_base = uint16_t(((value >> 4) & 7) << 12);
        break;
    }
    case 0x210D:
    case 0x210F:
    case 0x2111:
    case 0x2113: {
        // No flush is needed for scroll values, because each finished line has its own latched
        // copy. The registers alternate horizontal and vertical, so halving the distance gives the
        // background: $2111 is 4 away and selects bg[2].
        PpuBgRecord& bg = s.bg[(address - 0x210D) >> 1];
        bg.h_offset = two_writes(bg.h_offset, value);
        break;
    }
    case 0x210E:
    case 0x2110:
    case 0x2112:
    case 0x2114: {
        PpuBgRecord& bg = s.bg[(address - 0x210E) >> 1];
        bg.v_offset = two_writes(bg.v_offset, value);
        break;
    }
    case 0x2115: write_vram_increment(value); break;
    case 0x2116:
        s.vram_address = uint16_t((s.vram_address & 0xFF00) | value);
        // A new address makes the next read of the data port the first one at that address.
        d.first_vram_read = 1;
        break;
    case 0x2117:
        s.vram_address = uint16_t((s.vram_address & 0x00FF) | value << 8);
        d.first_vram_read = 1;
        break;
    case 0x2118:
    case 0x2119:
        ppu_write_vram_register(value, address & 1);
        d.first_vram_read = 1;
        break;
    case 0x211A:
        if (!flush_if_changed(address, value)) break;
        s.m7_repeat = value >> 6;
        s.m7_v_flip = (value >> 1) & 1;
        s.m7_h_flip = value & 1;
        break;
    case 0x211B:
    case 0x211C:
    case 0x211D:
    case 0x211E:
    case 0x211F:
    case 0x2120: {
        // The order must match the registers $211B-$2120. Like the scroll offsets, these words are
        // latched per line and need no flush.
        int16_t* matrix[6] = {&s.m7_a, &s.m7_b, &s.m7_c, &s.m7_d, &s.m7_cx, &s.m7_cy};
        int16_t* word = matrix[address - 0x211B];
        *word = int16_t(two_writes(uint16_t(*word), value));
        // Only the first two words feed the product, which is worked out when $2134-$2136 is next
        // read.
        if (address <= 0x211C) s.multiply_pending = 1;
        break;
    }
    case 0x2121:
        s.cgram_address = value;
        // Both toggles restart, so the next palette access begins with the first byte of a colour.
        s.cgram_write_toggle = 0;
        s.cgram_read_toggle = 0;
        break;
    case 0x2122: ppu_write_cgram_data(value); break;
    case 0x2123:
    case 0x2124:
    case 0x2125:
        if (!flush_if_changed(address, value)) break;
        set_window_nibbles((address - 0x2123) * 2, value);
        break;
    case 0x2126:
    case 0x2127:
    case 0x2128:
    case 0x2129: {
        if (!flush_if_changed(address, value)) break;
        uint8_t* edges[4] = {&s.window1_left, &s.window1_right, &s.window2_left, &s.window2_right};
        *edges[address - 0x2126] = value;
        d.windows_changed = 1;
        break;
    }
    case 0x212A:
        if (!flush_if_changed(address, value)) break;
        for (int n = 0; n < 4; ++n)
            s.clip[n].logic = (value >> (2 * n)) & 3;
        d.windows_changed = 1;
        break;
    case 0x212B:
        if (!flush_if_changed(address, value)) break;
        s.clip[CLIP_OBJ].logic = value & 3;
        s.clip[CLIP_COLOUR].logic = (value >> 2) & 3;
        d.windows_changed = 1;
        break;
    case 0x212C:
    case 0x212D:
    case 0x212E:
    case 0x212F:
    case 0x2130:
        if (!flush_if_changed(address, value)) break;
        // These registers have no field in PpuState: the shadow byte is their only copy, so it
        // must be stored after the switch.
        d.windows_changed = 1;
        break;
    // Called for the flush alone; the value lives only in the shadow.
    case 0x2131: flush_if_changed(address, value); break;
    case 0x2132:
        if (!flush_if_changed(address, value)) break;
        // Bits 5-7 say which channels take the low 5 bits. $25 sets red to 5 and leaves the
        // others, and $E0 clears all three.
        if (value & 0x20) s.fixed_red = value & 31;
        if (value & 0x40) s.fixed_green = value & 31;
        if (value & 0x80) s.fixed_blue = value & 31;
        break;
    case 0x2133:
        if (value != reg[address]) s.screen_height = (value & 4) ? 239 : 224;
        break;
    default:
        // Returning here protects the shadow bytes $2134-$2136, where the read side keeps the
        // finished product.
        if (address >= 0x2134 && address <= 0x213F) return; // read-only
        break;
    }
    // Has to come last: flush_if_changed and the $2100 case compare against the previous byte.
    reg[address] = value;
}

void ppu_latch_counters(uint16_t v_counter, uint16_t h_counter) {
    ppu_state.v_counter_latch = v_counter;
    ppu_state.h_counter_latch = h_counter;
    ppu_state.counters_latched = 1;
}

uint8_t ppu_read_register(uint16_t address) {
    uint8_t* reg = shadow();
    if (!reg) return 0;
    PpuState& s = ppu_state;
    if (address >= 0x3000 && address < 0x3300) return 0x30;
    switch (address) {
    case 0x2102: return uint8_t(s.oam_address);
    case 0x2103: return uint8_t(((s.oam_address >> 8) & 1) | s.oam_priority_rotation << 7);
    case 0x2116: return uint8_t(s.vram_address);
    case 0x2117: return uint8_t(s.vram_address >> 8);
    case 0x2121: return s.cgram_address;
    case 0x2134:
    case 0x2135:
    case 0x2136:
        // The product is signed 16 bits times the signed high byte of m7_b, which is the byte last
        // written to $211C. With m7_a = 256 and a high byte of $FE (-2) it is -512, read back as
        // $00, $FE, $FF. It stays in the shadow until either factor is written again.
        if (s.multiply_pending) {
            int32_t product = int32_t(s.m7_a) * int32_t(int8_t(uint16_t(s.m7_b) >> 8));
            reg[0x2134] = uint8_t(product);
            reg[0x2135] = uint8_t(product >> 8);
            reg[0x2136] = uint8_t(product >> 16);
            s.multiply_pending = 0;
        }
        return reg[address];
    case 0x2138: return ppu_read_oam_data();
    case 0x2139: return ppu_read_vram_register(0);
    case 0x213A: return ppu_read_vram_register(1);
    case 0x213B: return ppu_read_cgram_data();
    case 0x213C: {
        // Successive reads give the low byte and then the high byte; reading $213F puts both
        // counters back to the low byte.
        uint8_t v = s.h_latch_toggle ? uint8_t(s.h_counter_latch >> 8) : uint8_t(s.h_counter_latch);
        s.h_latch_toggle ^= 1;
        return v;
    }
    case 0x213D: {
        uint8_t v = s.v_latch_toggle ? uint8_t(s.v_counter_latch >> 8) : uint8_t(s.v_counter_latch);
        s.v_latch_toggle ^= 1;
        return v;
    }
    case 0x213E: return 0;
    case 0x213F:
        s.h_latch_toggle = 0;
        s.v_latch_toggle = 0;
        return uint8_t((reg[address] & 0xC0) | (ppu_settings.pal ? 0x10 : 0));
    case 0x2190: return 1;
    case 0x21C2: return 0x20;
    default: break;
    }
    // Write registers read back the last byte stored in the shadow; whatever has no case and lies
    // outside these ranges reads 0.
    if ((address >= 0x2100 && address <= 0x2133) || (address >= 0x2181 && address <= 0x2183))
        return reg[address];
    return 0;
}

void ppu_reset() {
    PpuState& s = ppu_state;
    std::memset(&s, 0, sizeof s);
    s.vram_increment = 1;
    for (PpuClip& clip : s.clip) {
        clip.window1_inside = 1;
        clip.window2_inside = 1;
    }
    s.window1_left = 1;
    s.window2_left = 1;
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t r = (i & 7) << 2, g = (i >> 1) & 0x1C, b = (i >> 3) & 0x10;
        s.cgram[i] = uint16_t(b << 10 | g << 5 | r);
    }
    s.screen_height = 224;
    s.forced_blank = 1;

    PpuDerivedState& d = ppu_derived;
    d.colours_changed = 1;
    d.sprites_changed = 1;
    d.direct_colour_stale = 1;
    d.windows_changed = 1;
    d.hdma_mask = 0;
    d.first_vram_read = 0;
    d.interlace = 0;
    d.double_width = 0;
    d.rendered_width = 256;
    d.rendered_height = 224;
    d.pending_start_line = 0;
    d.current_line = 0;
    ppu_reset_line_palettes();
    std::memset(d.pad_words, 0, sizeof d.pad_words);
    std::memset(&d.clip_main, 0, sizeof d.clip_main);
    std::memset(&d.clip_sub, 0, sizeof d.clip_sub);
    const PpuMemory& m = ppu_memory;
    if (m.tile_state_2bpp) std::memset(m.tile_state_2bpp, 0, TILE_STATE_2BPP_SIZE);
    if (m.tile_state_4bpp) std::memset(m.tile_state_4bpp, 0, TILE_STATE_4BPP_SIZE);
    if (m.tile_state_8bpp) std::memset(m.tile_state_8bpp, 0, TILE_STATE_8BPP_SIZE);
    ppu_apply_brightness();

    if (uint8_t* reg = shadow()) {
        for (uint32_t page = 0; page < 128; ++page)
            std::memset(reg + page * 256, int(page), 256);
        std::memset(reg + 0x2100, 0, 0x100);
        std::memset(reg + 0x4200, 0, 0x100);
        std::memset(reg + 0x4000, 0, 0x100);
        std::memset(reg + 0x1000, 0, 0x1000);
        // The window left edges reset to 1; their shadows must agree or a first write of 0 is lost.
        reg[0x2126] = 1;
        reg[0x2128] = 1;
    }
}

// Narrows fields to what the register writes could have produced, so that indexes and shifts taken
// from them stay in range whatever the restored block held.
void ppu_fix_after_thaw() {
    PpuState& s = ppu_state;
    s.bg_mode &= 7;
    // Depends on bg_mode having been masked just above.
    s.bg3_priority = s.bg_mode == 1 ? s.bg3_priority & 1 : 0;
    s.brightness &= 15;
    s.vram_increment_on_high &= 1;
    if (s.vram_increment != 1 && s.vram_increment != 32 && s.vram_increment != 128)
        s.vram_increment = 1;
    // Only the counts write_vram_increment can produce are kept. Shift and mask are derived again
    // from the count, so the three always agree: 64 gives 6 and 511.
    if (s.vram_remap_count != 32 && s.vram_remap_count != 64 && s.vram_remap_count != 128) {
        s.vram_remap_count = 0;
        s.vram_remap_shift = 0;
    } else {
        s.vram_remap_shift = s.vram_remap_count == 32 ? 5 : s.vram_remap_count == 64 ? 6 : 7;
    }
    s.vram_remap_mask = uint16_t(s.vram_remap_count ? s.vram_remap_count * 8 - 1 : 0);
    for (PpuBgRecord& bg : s.bg) {
        bg.map_base &= 0x7C00;
        bg.char_base &= 0x7000;
        bg.map_size &= 3;
        bg.big_tiles &= 1;
    }
    s.cgram_write_toggle &= 1;
    s.cgram_read_toggle &= 1;
    for (uint16_t& c : s.cgram)
        c &= 0x7FFF;
    s.oam_first_sprite &= 127;
    for (SpriteEntry& e : s.sprites) {
        // Bit 8 is the sign and fills the high byte: $0105 becomes $FF05, which is -251.
        e.h_pos = int16_t((e.h_pos & 0xFF) | ((e.h_pos & 0x100) ? 0xFF00 : 0));
        e.tile &= 0x1FF;
        e.v_flip &= 1;
        e.h_flip &= 1;
        e.priority &= 3;
        e.palette &= 7;
    }
    s.oam_priority_rotation &= 1;
    s.oam_address &= 0x1FF;
    s.saved_oam_address &= 0x1FF;
    s.oam_write_flags &= 3;
    s.oam_read_toggle &= 1;
    s.v_irq_position &= 0x1FF;
    s.h_irq_position &= 0x1FF;
    s.h_latch_toggle &= 1;
    s.v_latch_toggle &= 1;
    s.screen_height = s.screen_height == 239 ? 239 : 224;
    s.wram_address &= 0x1FFFF;
    s.forced_blank &= 1;
    s.obj_name_base &= 0xC000;
    s.obj_name_select &= 0x6000;
    s.obj_size_select &= 7;
    s.v_irq_enabled &= 1;
    s.h_irq_enabled &= 1;
    // Sizes outside 1-16 fall back to 1, which means no mosaic.
    if (s.mosaic_size < 1 || s.mosaic_size > 16) s.mosaic_size = 1;
    s.m7_h_flip &= 1;
    s.m7_v_flip &= 1;
    s.m7_repeat &= 3;
    for (PpuClip& clip : s.clip) {
        clip.logic &= 3;
        clip.window1_enabled &= 1;
        clip.window2_enabled &= 1;
        clip.window1_inside &= 1;
        clip.window2_inside &= 1;
    }
    for (uint8_t& m : s.bg_mosaic)
        m &= 1;

    // The derived data still describes the picture from before the thaw, so all of these flags are
    // raised, whatever the restored values are.
    ppu_derived.colours_changed = 1;
    ppu_derived.sprites_changed = 1;
    ppu_derived.windows_changed = 1;
    ppu_derived.direct_colour_stale = 1;
    // Runs after brightness and palette have been masked, since it works from both.
    ppu_apply_brightness();
}
