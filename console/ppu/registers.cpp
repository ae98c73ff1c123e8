// Register file at $2000-$3FFF (picture processor, sound ports, work-RAM port) and $4000-$5FFF
// (joypad ports, interrupt control, timers, multiply and divide, DMA channel registers).

#include <cstdlib>
#include <cstring>

#include "console/apu/apu.h"
#include "console/cpu/cpu.h"
#include "console/ppu/ppu.h"
#include "console/ppu/ppu_internal.h"

PpuState ppu_state;
PpuDerivedState ppu_derived;
JoypadPort joypad_ports[5];
uint32_t joypad_words[2];

static uint8_t* shadow() {
    return console_memory.reg_shadow;
}

// The flush-before-change rule: false when the byte equals the shadow (nothing to do).
static bool flush_if_changed(uint16_t address, uint8_t value) {
    if (shadow()[address] == value) return false;
    flush_pending_lines();
    return true;
}

// Words written as two bytes: the first write lands in the low byte, the second in the high byte.
static uint16_t two_writes(uint16_t old, uint8_t value) {
    return uint16_t(value << 8 | old >> 8);
}

static void acknowledge_timer_irq() {
    cpu_state.irq_sources &= uint8_t(~3u);
    if (cpu_state.irq_sources == 0) cpu_state.flags &= ~IRQ_PENDING;
}

static void set_window_nibbles(uint32_t first_layer, uint8_t value) {
    for (uint32_t k = 0; k < 2; ++k) {
        PpuClip& clip = ppu_state.clip[first_layer + k];
        uint8_t nibble = uint8_t(value >> (4 * k));
        clip.window1_inside = (nibble & 1) ? 0 : 1;
        clip.window1_enabled = (nibble >> 1) & 1;
        clip.window2_inside = (nibble & 4) ? 0 : 1;
        clip.window2_enabled = (nibble >> 3) & 1;
    }
    ppu_derived.windows_changed = 1;
}

// The sprite on top of the rotation; the sprite lists follow it from the next drawn line.
static void set_first_sprite(uint32_t sprite) {
    if (ppu_state.oam_first_sprite == sprite) return;
    flush_pending_lines();
    ppu_state.oam_first_sprite = uint8_t(sprite);
    ppu_derived.sprites_changed = 1;
}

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
        ppu_state.vram_remap_count = 0;
    }
}

void ppu_write_register(uint8_t value, uint16_t address) {
    uint8_t* reg = shadow();
    if (address >= 0x3000 && address < 0x3300) return;
    if (address < 0x2100 || address > 0x2183 || !reg) {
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
            apply_brightness();
        }
        if ((value ^ reg[address]) & 0x80) {
            d.colours_changed = 1;
            s.forced_blank = value >> 7;
        }
        break;
    case 0x2101:
        if (!flush_if_changed(address, value)) break;
        s.obj_name_base = uint16_t(value << 14);
        s.obj_name_select = uint16_t(((value >> 3) & 3) << 13);
        s.obj_size_select = value >> 5;
        d.sprites_changed = 1;
        break;
    case 0x2102:
        s.oam_address = value;
        s.saved_oam_address = value;
        s.oam_write_flags = 2;
        s.oam_read_toggle = 0;
        if (s.oam_priority_rotation) set_first_sprite(value & 127);
        break;
    case 0x2103:
        s.oam_priority_rotation = value >> 7;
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
        s.bg3_priority = s.bg_mode == 1 ? (value >> 3) & 1 : 0;
        for (int n = 0; n < 4; ++n)
            s.bg[n].big_tiles = (value >> (4 + n)) & 1;
        break;
    case 0x2106:
        if (!flush_if_changed(address, value)) break;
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
        bg.map_base = uint16_t((value & 0x7C) << 8);
        break;
    }
    case 0x210B:
    case 0x210C: {
        if (!flush_if_changed(address, value)) break;
        uint32_t n = (address - 0x210B) * 2;
        s.bg[n].char_base = uint16_t((value & 7) << 12);
        s.bg[n + 1].char_base = uint16_t(((value >> 4) & 7) << 12);
        break;
    }
    case 0x210D:
    case 0x210F:
    case 0x2111:
    case 0x2113: {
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
        int16_t* matrix[6] = {&s.m7_a, &s.m7_b, &s.m7_c, &s.m7_d, &s.m7_cx, &s.m7_cy};
        int16_t* word = matrix[address - 0x211B];
        *word = int16_t(two_writes(uint16_t(*word), value));
        if (address <= 0x211C) s.multiply_pending = 1;
        break;
    }
    case 0x2121:
        s.cgram_address = value;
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
        d.windows_changed = 1;
        break;
    case 0x2131: flush_if_changed(address, value); break;
    case 0x2132:
        if (!flush_if_changed(address, value)) break;
        if (value & 0x20) s.fixed_red = value & 31;
        if (value & 0x40) s.fixed_green = value & 31;
        if (value & 0x80) s.fixed_blue = value & 31;
        break;
    case 0x2133:
        if (value != reg[address]) s.screen_height = (value & 4) ? 239 : 224;
        break;
    case 0x2180:
        if (console_memory.ram) console_memory.ram[s.wram_address & 0x1FFFF] = value;
        s.wram_address = (s.wram_address + 1) & 0x1FFFF;
        break;
    case 0x2181: s.wram_address = (s.wram_address & 0x1FF00) | value; break;
    case 0x2182: s.wram_address = (s.wram_address & 0x100FF) | uint32_t(value) << 8; break;
    case 0x2183: s.wram_address = (s.wram_address & 0x0FFFF) | uint32_t(value & 1) << 16; break;
    default:
        if (address >= 0x2134 && address <= 0x213F) return; // read-only
        if (address >= 0x2140 && address <= 0x217F) apu_port_write(address & 3, value);
        break;
    }
    reg[address] = value;
}

// Sound-port read while sound emulation is off: the game is fed what its upload loops expect.
static uint8_t fake_sound_port(uint16_t address) {
    cpu_state.branch_skip = 1;
    int r = std::rand();
    uint8_t stored = shadow()[address];
    uint32_t port = address & 3;
    if (port >= 2) return (r & 2) ? uint8_t(r >> 3) : stored;
    if (!(r & 2)) return stored;
    if (r & 4) return port == 1 ? 0xAA : 0xBB;
    return uint8_t(r >> 3);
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
        if (s.multiply_pending) {
            int32_t product = int32_t(s.m7_a) * int32_t(int8_t(uint16_t(s.m7_b) >> 8));
            reg[0x2134] = uint8_t(product);
            reg[0x2135] = uint8_t(product >> 8);
            reg[0x2136] = uint8_t(product >> 16);
            s.multiply_pending = 0;
        }
        return reg[address];
    case 0x2137: {
        s.v_counter_latch = uint16_t(cpu_state.v_counter);
        int32_t line = emulator_settings.line_cycles;
        s.h_counter_latch = line ? uint16_t(int32_t(cpu_state.cycles) * 342 / line) : 0;
        s.counters_latched = 1;
        return 0;
    }
    case 0x2138: return ppu_read_oam_data();
    case 0x2139: return ppu_read_vram_register(0);
    case 0x213A: return ppu_read_vram_register(1);
    case 0x213B: return ppu_read_cgram_data();
    case 0x213C: {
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
        return uint8_t((reg[address] & 0xC0) | (emulator_settings.pal ? 0x10 : 0));
    case 0x2180: {
        uint8_t v = console_memory.ram ? console_memory.ram[s.wram_address & 0x1FFFF] : 0;
        s.wram_address = (s.wram_address + 1) & 0x1FFFF;
        return v;
    }
    case 0x2190: return 1;
    case 0x21C2: return 0x20;
    default: break;
    }
    if (address >= 0x2140 && address <= 0x217F) {
        uint8_t v = apu_port_read(address & 3); // wakes the sound CPU either way
        return emulator_settings.sound_enabled ? v : fake_sound_port(address);
    }
    if ((address >= 0x2100 && address <= 0x2133) || (address >= 0x2181 && address <= 0x2183))
        return reg[address];
    return 0;
}

// ---- $4000-$5FFF ----

static uint8_t serial_read(uint8_t& position, uint32_t word) {
    if (shadow()[0x4016] & 1) return 0;
    uint8_t bit = uint8_t((word >> ((position ^ 15) & 31)) & 1);
    position = uint8_t(position + 1);
    return bit;
}

static void write_nmitimen(uint8_t value) {
    PpuState& s = ppu_state;
    uint8_t* reg = shadow();
    // (1) V timer
    if (!(value & 0x20)) {
        s.v_irq_enabled = 0;
    } else if (!s.v_irq_enabled) {
        s.v_irq_enabled = 1;
        if (!s.h_irq_enabled) {
            if (s.v_irq_position == cpu_state.v_counter) raise_irq(2);
        } else {
            update_h_timer();
        }
    }
    // (2) H timer
    if (!(value & 0x10)) {
        s.h_irq_enabled = 0;
        s.h_timer_position = int16_t(emulator_settings.line_cycles + 1);
    } else if (!s.h_irq_enabled) {
        s.h_irq_enabled = 1;
        update_h_timer();
    }
    // (3) the write acknowledges the timer IRQ
    acknowledge_timer_irq();
    // (4) NMI enabled late inside V-blank
    if ((value & 0x80) && !(reg[0x4200] & 0x80)) {
        uint32_t v = cpu_state.v_counter;
        uint32_t h = s.screen_height;
        if (v >= h + 1 && v <= h + 15 && (reg[0x4210] & 0x80) && !cpu_state.nmi_triggered) {
            cpu_state.flags |= NMI_PENDING;
            cpu_state.nmi_countdown = cpu_state.nmi_delay;
            cpu_state.nmi_triggered = 1;
            cpu_break_run();
        }
    }
}

static void write_v_irq_position(uint16_t position) {
    PpuState& s = ppu_state;
    if (position == s.v_irq_position) return;
    s.v_irq_position = position;
    if (!s.v_irq_enabled) return;
    if (!s.h_irq_enabled) {
        if (s.v_irq_position == cpu_state.v_counter) raise_irq(2);
    } else {
        update_h_timer();
    }
}

static void write_h_irq_position(uint16_t position) {
    PpuState& s = ppu_state;
    if (position == s.h_irq_position) return;
    s.h_irq_position = position;
    if (s.h_irq_enabled) update_h_timer();
}

static void write_dma_register(uint8_t value, uint16_t address) {
    DmaChannel& ch = dma_channels[(address >> 4) & 7];
    switch (address & 0xF) {
    case 0x0:
        ch.to_cpu = value >> 7;
        ch.indirect = (value >> 6) & 1;
        ch.a_decrement = (value >> 4) & 1;
        ch.a_fixed = (value >> 3) & 1;
        ch.transfer_mode = value & 7;
        break;
    case 0x1: ch.b_address = value; break;
    case 0x2: ch.a_address = uint16_t((ch.a_address & 0xFF00) | value); break;
    case 0x3: ch.a_address = uint16_t((ch.a_address & 0x00FF) | value << 8); break;
    case 0x4: ch.a_bank = value; break;
    case 0x5:
        ch.byte_count = uint16_t((ch.byte_count & 0xFF00) | value);
        ch.data_address = uint16_t((ch.data_address & 0xFF00) | value);
        break;
    case 0x6:
        ch.byte_count = uint16_t((ch.byte_count & 0x00FF) | value << 8);
        ch.data_address = uint16_t((ch.data_address & 0x00FF) | value << 8);
        break;
    case 0x7: ch.data_bank = value; break;
    case 0x8: ch.table_address = uint16_t((ch.table_address & 0xFF00) | value); break;
    case 0x9: ch.table_address = uint16_t((ch.table_address & 0x00FF) | value << 8); break;
    case 0xA:
        ch.line_count = value & 127;
        ch.write_once = (value & 0x80) ? 0 : 1;
        break;
    default: break;
    }
}

void cpu_io_write_register(uint8_t value, uint16_t address) {
    uint8_t* reg = shadow();
    if (!reg) return;
    address &= 0x7FFF;
    PpuState& s = ppu_state;
    if (address < 0x4200) {
        if (address >= 0x4000) {
            cpu_state.cycles += 6;
            if (address == 0x4016 && (value & 1) && !(reg[0x4016] & 1)) {
                s.serial_pos1 = 0;
                s.serial_pos2 = 0;
                s.serial_pos3 = 0;
            }
        }
        reg[address] = value;
        return;
    }
    switch (address) {
    case 0x4200: write_nmitimen(value); break;
    case 0x4203: {
        uint32_t product = uint32_t(reg[0x4202]) * value;
        reg[0x4216] = uint8_t(product);
        reg[0x4217] = uint8_t(product >> 8);
        break;
    }
    case 0x4206: {
        uint32_t dividend = uint32_t(reg[0x4205]) << 8 | reg[0x4204];
        uint32_t quotient = value ? dividend / value : 0xFFFF;
        uint32_t remainder = value ? dividend % value : dividend;
        reg[0x4214] = uint8_t(quotient);
        reg[0x4215] = uint8_t(quotient >> 8);
        reg[0x4216] = uint8_t(remainder);
        reg[0x4217] = uint8_t(remainder >> 8);
        break;
    }
    case 0x4207: write_h_irq_position(uint16_t((s.h_irq_position & 0x100) | value)); break;
    case 0x4208:
        write_h_irq_position(uint16_t((s.h_irq_position & 0xFF) | (value & 1) << 8));
        break;
    case 0x4209: write_v_irq_position(uint16_t((s.v_irq_position & 0x100) | value)); break;
    case 0x420A:
        write_v_irq_position(uint16_t((s.v_irq_position & 0xFF) | (value & 1) << 8));
        break;
    case 0x420B:
        reg[address] = value;
        for (uint32_t n = 0; n < 8; ++n)
            if (value & (1u << n)) dma_do_channel(n);
        return;
    case 0x420C: ppu_derived.hdma_mask = value; break;
    case 0x420D:
        if ((value ^ reg[address]) & 1) bus_apply_fast_rom_speed((value & 1) ? 6 : 8);
        break;
    case 0x4210: reg[address] = 0; return;
    case 0x4211: acknowledge_timer_irq(); break;
    default:
        if (address >= 0x4212 && address <= 0x421F) return; // read-only
        if (address >= 0x4300 && address <= 0x437F && (address & 0xF) <= 0xA)
            write_dma_register(value, address);
        break;
    }
    reg[address] = value;
}

uint8_t cpu_io_read_register(uint16_t address) {
    uint8_t* reg = shadow();
    if (!reg) return 0;
    address &= 0x7FFF;
    PpuState& s = ppu_state;
    if (address >= 0x4000 && address < 0x4200) {
        cpu_state.cycles += 6;
        switch (address) {
        case 0x4000:
        case 0x4001: return 0x40;
        case 0x4016: return serial_read(s.serial_pos1, ppu_derived.pad_words[0]);
        case 0x4017: return serial_read(s.serial_pos2, ppu_derived.pad_words[1]);
        default: return reg[address];
        }
    }
    int32_t hblank_start = emulator_settings.hblank_start;
    switch (address) {
    case 0x4207: return uint8_t(s.h_irq_position);
    case 0x4208: return uint8_t(s.h_irq_position >> 8);
    case 0x4209: return uint8_t(s.v_irq_position);
    case 0x420A: return uint8_t(s.v_irq_position >> 8);
    case 0x420B: reg[address] = reg[address] == 0 ? 1 : 0; return reg[address];
    case 0x420C: return ppu_derived.hdma_mask;
    case 0x4210: {
        cpu_state.idle_loop_address = cpu_state.opcode_ptr;
        uint8_t v = reg[address];
        reg[address] = 0;
        return v;
    }
    case 0x4211: {
        uint8_t v = uint8_t((cpu_state.cycles >= hblank_start ? 0x40 : 0) |
                            ((cpu_state.irq_sources & 3) ? 0x80 : 0));
        acknowledge_timer_irq();
        return v;
    }
    case 0x4212: {
        cpu_state.idle_loop_address = cpu_state.opcode_ptr;
        uint32_t v = cpu_state.v_counter;
        uint32_t h = s.screen_height;
        uint8_t result = 0;
        if (v >= h + 1 && v <= h + 3) result |= 0x01;
        if (cpu_state.cycles >= hblank_start) result |= 0x40;
        if (v >= h + 1) result |= 0x80;
        return result;
    }
    default: break;
    }
    if (address >= 0x4300 && address <= 0x437F) {
        uint32_t n = (address >> 4) & 7;
        if ((address & 0xF) == 0x7) return dma_channels[n].data_bank;
        if ((address & 0xF) == 0xA && (ppu_derived.hdma_mask & (1u << n)))
            return dma_channels[n].line_count;
    }
    return reg[address];
}

// ---- timers, joypads, reset ----

void update_h_timer() {
    PpuState& s = ppu_state;
    if (!s.h_irq_enabled) return;
    int32_t line = emulator_settings.line_cycles;
    int32_t hblank = emulator_settings.hblank_start;
    int32_t p = int32_t(s.h_irq_position) * line / 342;
    if (p == line || p == hblank) p -= 1;
    s.h_timer_position = int16_t(p);
    if (s.v_irq_enabled && cpu_state.v_counter != s.v_irq_position) return;
    uint8_t kind = cpu_state.event_kind;
    bool after_hblank = kind == LINE_END || kind == HTIMER_AFTER_HBLANK;
    if (p < cpu_state.cycles) {
        cpu_state.event_kind = after_hblank ? LINE_END : HBLANK_START;
        cpu_state.next_event = after_hblank ? line : hblank;
    } else if (after_hblank) {
        cpu_state.event_kind = HTIMER_AFTER_HBLANK;
        cpu_state.next_event = p;
    } else if (p > hblank) {
        cpu_state.event_kind = HBLANK_START;
        cpu_state.next_event = hblank;
    } else {
        cpu_state.event_kind = HTIMER_BEFORE_HBLANK;
        cpu_state.next_event = p;
    }
    cpu_break_run();
}

void read_joypads() {
    for (uint32_t n = 0; n < 3; ++n) {
        uint32_t word = 0;
        if (joypad_ports[n].enabled && n < 2) word = joypad_words[n] & 0xFFFF;
        joypad_ports[n].latched_buttons = word;
        if (word & 0x0200) word &= ~0x0100u; // Left wins over Right
        if (word & 0x0800) word &= ~0x0400u; // Up wins over Down
        ppu_derived.pad_words[n] = word;
    }
    uint8_t* reg = shadow();
    if (!reg || !(reg[0x4200] & 1)) return;
    PpuState& s = ppu_state;
    const uint32_t* pads = ppu_derived.pad_words;
    s.serial_pos1 = 16;
    bool multitap = reg[0x4201] & 0x80;
    s.serial_pos2 = multitap ? 16 : 0;
    s.serial_pos3 = multitap ? 0 : 16;
    uint32_t third = multitap ? pads[0] : pads[3];
    uint32_t fourth = multitap ? pads[2] : pads[4];
    const uint32_t words[4] = {pads[0], pads[1], third, fourth};
    for (uint32_t k = 0; k < 4; ++k) {
        reg[0x4218 + 2 * k] = uint8_t(words[k]);
        reg[0x4219 + 2 * k] = uint8_t(words[k] >> 8);
    }
}

void joypad_port_init(JoypadPort* port) {
    if (port) *port = JoypadPort{};
}

void joypad_ports_init() {
    for (JoypadPort& port : joypad_ports)
        joypad_port_init(&port);
    joypad_ports[0].enabled = 1;
    joypad_ports[1].enabled = 1;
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
    s.h_timer_position = int16_t(emulator_settings.line_cycles + 1);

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
    std::memset(d.pad_words, 0, sizeof d.pad_words);
    std::memset(&d.clip_main, 0, sizeof d.clip_main);
    std::memset(&d.clip_sub, 0, sizeof d.clip_sub);
    if (console_memory.tile_state_2bpp) std::memset(console_memory.tile_state_2bpp, 0, 4096);
    if (console_memory.tile_state_4bpp) std::memset(console_memory.tile_state_4bpp, 0, 2048);
    if (console_memory.tile_state_8bpp) std::memset(console_memory.tile_state_8bpp, 0, 1024);
    apply_brightness();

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

void ppu_fix_after_thaw() {
    PpuState& s = ppu_state;
    s.bg_mode &= 7;
    s.bg3_priority = s.bg_mode == 1 ? s.bg3_priority & 1 : 0;
    s.brightness &= 15;
    s.vram_increment_on_high &= 1;
    if (s.vram_increment != 1 && s.vram_increment != 32 && s.vram_increment != 128)
        s.vram_increment = 1;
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
    int32_t line = emulator_settings.line_cycles;
    if (s.h_timer_position < -1 || s.h_timer_position > line + 1)
        s.h_timer_position = int16_t(line + 1);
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

    ppu_derived.colours_changed = 1;
    ppu_derived.sprites_changed = 1;
    ppu_derived.windows_changed = 1;
    ppu_derived.direct_colour_stale = 1;
    apply_brightness();
}
