// General DMA and H-DMA: eight channels moving bytes between the A bus (memory) and the B bus
// (the registers at $2100-$21FF).

#include "console/apu/apu.h"
#include "console/cpu/cpu.h"
#include "console/cpu/cpu_private.h"
#include "console/ppu/ppu.h"

DmaChannel dma_channels[8];

// H-DMA host pointers per channel: the next data byte and the start of the current data block.
// Not frozen; cleared at every frame start and by dma_reset, so none outlives the buffers. Within
// a frame a pointer runs at most 4 bytes a line past its 64 KiB window, inside the buffers' slack.
static const uint8_t* hdma_data_ptr[8];
static const uint8_t* hdma_block_start[8];

// Bytes per H-DMA line, and the register offsets they go to, by transfer mode.
static const uint8_t hdma_line_bytes[8] = {1, 2, 2, 4, 4, 2, 2, 4};
static const uint8_t hdma_register_offset[8][4] = {
    {0, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 0}, {0, 0, 1, 1},
    {0, 1, 2, 3}, {0, 1, 0, 0}, {0, 0, 0, 0}, {0, 0, 1, 1},
};

// Registers written per unit by transfer mode (general DMA).
static const uint8_t dma_register_span[8] = {1, 2, 1, 2, 4, 2, 1, 2};

// True when the mode's registers from B on include a video-memory data port ($2118/$2119).
static bool writes_vram_port(uint8_t b, uint32_t mode) {
    const uint32_t first = b, last = b + dma_register_span[mode] - 1u;
    return first <= 0x19 && last >= 0x18;
}

static uint8_t* channel_registers(uint32_t channel) {
    return console_memory.reg_shadow + 0x4300 + 16 * channel;
}

// Host window of the 64 KiB bank holding `address`, taken from the block that holds it. Every
// window has 64 KiB of zeroed slack around its buffer, so any 16-bit index stays inside.
static const uint8_t* dma_source_window(uint32_t address) {
    const uintptr_t entry = console_memory.read_map[(address & 0xFFFFFF) >> 12];
    if (entry >= MAP_SENTINEL_LIMIT) return reinterpret_cast<const uint8_t*>(entry);
    switch (entry) {
    case BLOCK_PPU_REGS: return console_memory.reg_shadow - 0x2000;
    case BLOCK_CPU_REGS: return console_memory.reg_shadow - 0x4000;
    case BLOCK_LOROM_SAVE_RAM: return console_memory.sram;
    case BLOCK_HIROM_SAVE_RAM: return console_memory.sram - 0x6000;
    default: return console_memory.rom;
    }
}

enum VramBytes : uint32_t {
    VRAM_LOW_BYTES,
    VRAM_HIGH_BYTES,
    VRAM_WORDS
};

// Video memory without remapping, as the ports store it: a low byte at (a & $7FFF) * 2, a high
// byte at (2a & $FFFF) + 1, the tiles holding it marked stale, and the word address stepping after
// the byte that vram_increment_on_high picks. Words start with the low byte.
static void dma_write_vram_plain(const uint8_t* window, uint32_t address, uint32_t step,
                                 uint32_t count, VramBytes bytes) {
    PpuState& s = ppu_state;
    uint8_t* vram = ppu_memory.vram;
    uint8_t* state2 = ppu_memory.tile_state_2bpp;
    uint8_t* state4 = ppu_memory.tile_state_4bpp;
    uint8_t* state8 = ppu_memory.tile_state_8bpp;
    const uint32_t increment = s.vram_increment;
    const bool step_on_high = s.vram_increment_on_high != 0;
    uint32_t word = s.vram_address;
    for (uint32_t k = 0; k < count; ++k) {
        const uint8_t value = window[(address + k * step) & 0xFFFF];
        const bool high = bytes == VRAM_WORDS ? (k & 1) != 0 : bytes == VRAM_HIGH_BYTES;
        const uint32_t byte = high ? ((2 * word) & 0xFFFF) + 1 : (word & 0x7FFF) * 2;
        vram[byte] = value;
        state2[byte >> 4] = TILE_STALE;
        state4[byte >> 5] = TILE_STALE;
        state8[byte >> 6] = TILE_STALE;
        if (high == step_on_high) word = (word + increment) & 0xFFFF;
    }
    s.vram_address = uint16_t(word);
}

static void dma_write_wram_port(const uint8_t* window, uint32_t address, uint32_t step,
                                uint32_t count) {
    uint8_t* ram = console_memory.ram;
    uint32_t target = ppu_state.wram_address;
    uint8_t value = 0;
    for (uint32_t k = 0; k < count; ++k) {
        value = window[(address + k * step) & 0xFFFF];
        ram[target & 0x1FFFF] = value;
        target = (target + 1) & 0x1FFFF;
    }
    ppu_state.wram_address = target;
    console_memory.reg_shadow[0x2180] = value;
}

// Memory to register: `count` bytes from window[(address + k * step) & $FFFF].
static void dma_to_registers(uint32_t mode, uint8_t b, const uint8_t* window, uint32_t address,
                             uint32_t step, uint32_t count) {
    const bool remap = ppu_state.vram_remap_count != 0;
    auto source = [&](uint32_t k) { return window[(address + k * step) & 0xFFFF]; };
    switch (mode) {
    case 0:
    case 2:
        switch (b) {
        case 0x04:
            for (uint32_t k = 0; k < count; ++k)
                ppu_write_oam_data(source(k));
            break;
        case 0x18:
            ppu_derived.first_vram_read = 1;
            if (!remap) {
                dma_write_vram_plain(window, address, step, count, VRAM_LOW_BYTES);
                break;
            }
            for (uint32_t k = 0; k < count; ++k)
                ppu_write_vram_low_remapped(source(k));
            break;
        case 0x19:
            ppu_derived.first_vram_read = 1;
            if (!remap) {
                dma_write_vram_plain(window, address, step, count, VRAM_HIGH_BYTES);
                break;
            }
            for (uint32_t k = 0; k < count; ++k)
                ppu_write_vram_high_remapped(source(k));
            break;
        case 0x22:
            for (uint32_t k = 0; k < count; ++k)
                ppu_write_cgram_data(source(k));
            break;
        case 0x80: dma_write_wram_port(window, address, step, count); break;
        default:
            for (uint32_t k = 0; k < count; ++k)
                b_bus_write(source(k), uint16_t(0x2100 + b));
            break;
        }
        break;
    case 1:
    case 5:
        if (b == 0x18) {
            ppu_derived.first_vram_read = 1;
            if (!remap) {
                dma_write_vram_plain(window, address, step, count, VRAM_WORDS);
                break;
            }
            for (uint32_t k = 0; k < count; ++k) {
                if (!(k & 1))
                    ppu_write_vram_low_remapped(source(k));
                else
                    ppu_write_vram_high_remapped(source(k));
            }
        } else {
            for (uint32_t k = 0; k < count; ++k)
                b_bus_write(source(k), uint16_t(0x2100 + b + (k & 1)));
        }
        break;
    case 3:
        for (uint32_t k = 0; k < count; ++k)
            b_bus_write(source(k), uint16_t(0x2100 + b + ((k >> 1) & 1)));
        break;
    case 4:
        for (uint32_t k = 0; k < count; ++k)
            b_bus_write(source(k), uint16_t(0x2100 + b + (k & 3)));
        break;
    default: break; // modes 6 and 7 move nothing
    }
}

// Register to memory through the bus; returns the A address after the last byte.
static uint16_t dma_to_memory(uint32_t mode, uint8_t b, uint8_t bank, uint16_t address,
                              uint32_t step, uint32_t count) {
    if (mode >= 6) return address;
    for (uint32_t k = 0; k < count; ++k) {
        uint32_t offset = 0;
        switch (mode) {
        case 1:
        case 5: offset = k & 1; break;
        case 3: offset = (k >> 1) & 1; break;
        case 4: offset = k & 3; break;
        default: break;
        }
        const uint8_t value = b_bus_read(uint16_t(0x2100 + b + offset));
        bus_set_byte(value, uint32_t(bank) << 16 | address);
        address = uint16_t(address + step);
    }
    return address;
}

void dma_do_channel(uint32_t channel) {
    CpuState& c = cpu_state;
    ConsoleMemory& m = console_memory;
    if (c.in_dma || !m.reg_shadow || !m.ram || !ppu_memory.vram || !m.rom) return;
    c.in_dma = 1;
    channel &= 7;
    DmaChannel& ch = dma_channels[channel];
    const uint32_t count = ch.byte_count ? ch.byte_count : 0x10000;
    const uint32_t step = ch.a_fixed ? 0 : ch.a_decrement ? 0xFFFFFFFFu : 1;
    const uint32_t mode = ch.transfer_mode & 7;
    const uint8_t b = ch.b_address;

    // Lines latched before the transfer are drawn with the old video memory (the data ports
    // themselves never draw).
    if (writes_vram_port(b, mode)) flush_pending_lines();

    if (ch.to_cpu) {
        ch.a_address = dma_to_memory(mode, b, ch.a_bank, ch.a_address, step, count);
    } else {
        c.cycles += int32_t(8 + 8 * count);
        const uint32_t start = uint32_t(ch.a_bank) << 16 | ch.a_address;
        dma_to_registers(mode, b, dma_source_window(start), ch.a_address, step, count);
        ch.a_address = uint16_t(ch.a_address + count * step);
    }

    // Bring the sound CPU and the scheduler level with the time the transfer took.
    cpu_sync_sound();
    apu_internal.apu_executing = apu_settings.sound_enabled;
    apu_catch_up(c.cycles, emulator_settings.idle_skip);
    while (c.cycles > c.next_event)
        process_line_event();

    uint8_t* reg = channel_registers(channel);
    reg[2] = uint8_t(ch.a_address);
    reg[3] = uint8_t(ch.a_address >> 8);
    reg[5] = 0;
    reg[6] = 0;
    ch.byte_count = 0;
    ch.data_address = 0;
    c.in_dma = 0;
}

// Ends the channel's H-DMA for this frame; the data address moves past what the block gave.
static void hdma_stop_channel(uint32_t channel) {
    DmaChannel& ch = dma_channels[channel];
    if (hdma_data_ptr[channel] && hdma_block_start[channel])
        ch.data_address =
            uint16_t(ch.data_address + (hdma_data_ptr[channel] - hdma_block_start[channel]));
    uint8_t* reg = channel_registers(channel);
    reg[5] = uint8_t(ch.data_address);
    reg[6] = uint8_t(ch.data_address >> 8);
}

// Reads the next line-count byte and the data address; false when the channel stops.
static bool hdma_start_run(uint32_t channel) {
    DmaChannel& ch = dma_channels[channel];
    const uint32_t bank = uint32_t(ch.a_bank) << 16;
    const uint8_t control = bus_get_byte(bank | ch.table_address);
    uint32_t lines;
    if (control == 0x80) {
        ch.write_once = 1;
        lines = 128;
    } else {
        ch.write_once = (control & 0x80) ? 0 : 1;
        lines = control & 0x7F;
    }
    if (lines == 0 || ch.b_address == 0x18) {
        hdma_stop_channel(channel);
        return false;
    }
    ch.line_count = uint8_t(lines);
    ch.table_address = uint16_t(ch.table_address + 1);
    ch.first_line = 1;
    if (ch.indirect) {
        ch.data_bank = channel_registers(channel)[7];
        const uint8_t low = bus_get_byte(bank | ch.table_address);
        const uint8_t high = bus_get_byte(bank | uint16_t(ch.table_address + 1));
        ch.data_address = uint16_t(high << 8 | low);
        ch.table_address = uint16_t(ch.table_address + 2);
    } else {
        ch.data_bank = ch.a_bank;
        ch.data_address = ch.table_address;
    }
    hdma_data_ptr[channel] = hdma_block_start[channel] =
        bus_get_memory_pointer(uint32_t(ch.data_bank) << 16 | ch.data_address);
    return true;
}

uint8_t hdma_do_line(uint8_t mask) {
    if (!console_memory.reg_shadow) return 0;
    for (uint32_t n = 0; n < 8; ++n) {
        if (!(mask & (1u << n))) continue;
        DmaChannel& ch = dma_channels[n];
        if (ch.line_count == 0 && !hdma_start_run(n)) {
            mask = uint8_t(mask & ~(1u << n));
            continue;
        }
        if (!hdma_data_ptr[n]) {
            hdma_data_ptr[n] = hdma_block_start[n] =
                bus_get_memory_pointer(uint32_t(ch.data_bank) << 16 | ch.data_address);
            if (!hdma_data_ptr[n]) {
                mask = uint8_t(mask & ~(1u << n));
                continue;
            }
        }
        if (ch.write_once && !ch.first_line) {
            ch.line_count = uint8_t(ch.line_count - 1);
            continue;
        }
        const uint32_t mode = ch.transfer_mode & 7;
        const uint32_t bytes = hdma_line_bytes[mode];
        if (writes_vram_port(ch.b_address, mode)) flush_pending_lines();
        for (uint32_t k = 0; k < bytes; ++k)
            b_bus_write(*hdma_data_ptr[n]++,
                        uint16_t(0x2100 + ch.b_address + hdma_register_offset[mode][k]));
        cpu_state.cycles += int32_t(8 * bytes);
        if (!ch.indirect) ch.table_address = uint16_t(ch.table_address + bytes);
        ch.first_line = 0;
        ch.line_count = uint8_t(ch.line_count - 1);
    }
    return mask;
}

void hdma_frame_setup() {
    if (!console_memory.reg_shadow) return;
    const uint8_t mask = console_memory.reg_shadow[0x420C];
    ppu_derived.hdma_mask = mask;
    for (uint32_t n = 0; n < 8; ++n) {
        hdma_data_ptr[n] = nullptr;
        hdma_block_start[n] = nullptr;
        if (!(mask & (1u << n))) continue;
        DmaChannel& ch = dma_channels[n];
        ch.table_address = ch.a_address;
        ch.line_count = 0;
        ch.first_line = 1;
    }
}

void dma_reset() {
    for (uint32_t n = 0; n < 8; ++n) {
        DmaChannel& ch = dma_channels[n];
        ch.to_cpu = 0;
        ch.a_fixed = 1;
        ch.a_decrement = 0;
        ch.transfer_mode = 0xFF;
        ch.a_bank = 0xFF;
        ch.a_address = 0xFFFF;
        ch.table_address = 0xFFFF;
        ch.b_address = 0xFF;
        ch.byte_count = 0xFFFF;
        ch.indirect = 0;
        hdma_data_ptr[n] = nullptr;
        hdma_block_start[n] = nullptr;
        if (!console_memory.reg_shadow) continue;
        uint8_t* reg = channel_registers(n);
        for (uint32_t r = 0; r <= 0xB; ++r)
            reg[r] = 0xFF;
        reg[0xF] = 0xFF;
    }
}
