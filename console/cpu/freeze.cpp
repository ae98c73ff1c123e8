// Frozen states: the whole machine as a stream of named blocks with fixed lengths, every value
// big-endian. A state comes from disk (level starts, resume states in the settings file), so the
// thaw parses and checks the whole stream before it touches the machine.

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "console/cpu/cpu.h"
#include "console/cpu/cpu_private.h"
#include "platform/platform.h"

namespace {

// Turns the running console into a byte stream and back. Freezing packs each structure through a
// table of field rows into a fixed-length block and copies the memory areas raw, one block behind
// the other from the buffer's position. Thawing walks the block headers, decodes the structures
// into a scratch ParsedState and checks their values; after that it resets the machine and decodes
// the same payloads again into the live globals. Blocks are known by their order, so the writes in
// freeze_state, BlockIndex and BLOCK_NAMES have to agree. Both directions hold the sound lock, and
// a refused call leaves the buffer position where it was.
constexpr uint32_t HEADER_BYTES = 11;

// Declared payload lengths of the structure blocks; part of the format.
constexpr uint32_t CPU_BLOCK_LENGTH = 76;
constexpr uint32_t REG_BLOCK_LENGTH = 16;
constexpr uint32_t PPU_BLOCK_LENGTH = 2774;
constexpr uint32_t DMA_BLOCK_LENGTH = 176;
constexpr uint32_t APU_BLOCK_LENGTH = 223;
constexpr uint32_t ARE_BLOCK_LENGTH = 8;
constexpr uint32_t SOU_BLOCK_LENGTH = 1596;
// Sizes the static buffer in read_field_block. It has to stay the largest declared length of the
// field blocks, otherwise clearing that buffer for a bigger block would run past its end.
constexpr uint32_t LARGEST_FIELD_BLOCK = PPU_BLOCK_LENGTH;

// The DMA block packs the eight channels back to back in one table.
struct DmaChannels {
    DmaChannel channel[8];
};

// Rows are packed in the order they are added, without gaps, so the row order is the stream
// layout. Moving, inserting or resizing a row shifts the fields behind it, and states already on
// disk would decode into the wrong members.
struct FieldTable {
    std::vector<FreezeField> rows;
    uint32_t packed = 0; // bytes the rows pack into

    // `size` counts bytes for FIELD_INT and FIELD_BYTES but elements for the two array types. The
    // 256 entries of cgram, added as FIELD_U16_ARRAY, therefore raise `packed` by 512, while the 4
    // FIELD_BYTES of bg_mosaic raise it by 4. The row keeps `size` in 16 bits.
    void add(size_t offset, uint32_t size, uint16_t type) {
        rows.push_back({static_cast<uint32_t>(offset), static_cast<uint16_t>(size), type});
        const uint32_t width = type == FIELD_U16_ARRAY   ? 2 * size
                               : type == FIELD_U32_ARRAY ? 4 * size
                                                         : size;
        packed += width;
    }
    // The size is both the number of bytes taken from the structure and the number in the stream.
    // It must equal the member's width and be 1, 2, 4 or 8, the widths load_host and store_host
    // can move.
    void integer(size_t offset, uint32_t size) { add(offset, size, FIELD_INT); }
};

// The rows pack into 33 bytes: 4 for the flags, five single bytes and six four-byte values. The
// declared 76 leaves 43 bytes that write_field_block zeroes and unpack_fields does not look at. A
// member without a row, such as in_dma, gets its value from the reset or from thaw_state.
FieldTable build_cpu_table() {
    FieldTable t;
    t.integer(offsetof(CpuState, flags), 4);
    t.integer(offsetof(CpuState, branch_skip), 1);
    t.integer(offsetof(CpuState, nmi_triggered), 1);
    t.integer(offsetof(CpuState, irq_sources), 1);
    t.integer(offsetof(CpuState, waiting), 1);
    t.integer(offsetof(CpuState, event_kind), 1);
    t.integer(offsetof(CpuState, cycles), 4);
    t.integer(offsetof(CpuState, next_event), 4);
    t.integer(offsetof(CpuState, v_counter), 4);
    t.integer(offsetof(CpuState, fetch_speed), 4);
    t.integer(offsetof(CpuState, fetch_speed2), 4);
    t.integer(offsetof(CpuState, fast_rom_speed), 4);
    return t;
}

FieldTable build_reg_table() {
    FieldTable t;
    t.integer(offsetof(CpuRegisters, pb), 1);
    t.integer(offsetof(CpuRegisters, db), 1);
    t.integer(offsetof(CpuRegisters, p), 2);
    t.integer(offsetof(CpuRegisters, a), 2);
    t.integer(offsetof(CpuRegisters, d), 2);
    t.integer(offsetof(CpuRegisters, s), 2);
    t.integer(offsetof(CpuRegisters, x), 2);
    t.integer(offsetof(CpuRegisters, y), 2);
    t.integer(offsetof(CpuRegisters, pc), 2);
    return t;
}

// Nested records are flattened: a row's offset is that of the array, plus the index times the
// record size, plus the member inside the record. The third background's map_base is at
// offsetof(PpuState, bg) + 2 * sizeof(PpuBgRecord) + offsetof(PpuBgRecord, map_base). Padding
// between members thus stays out of the stream.
FieldTable build_ppu_table() {
    FieldTable t;
    auto at = [&](size_t offset, uint32_t size) { t.integer(offset, size); };
    at(offsetof(PpuState, bg_mode), 1);
    at(offsetof(PpuState, bg3_priority), 1);
    at(offsetof(PpuState, brightness), 1);
    at(offsetof(PpuState, vram_increment_on_high), 1);
    at(offsetof(PpuState, vram_increment), 1);
    at(offsetof(PpuState, vram_address), 2);
    at(offsetof(PpuState, vram_remap_mask), 2);
    at(offsetof(PpuState, vram_remap_count), 2);
    at(offsetof(PpuState, vram_remap_shift), 2);
    for (uint32_t n = 0; n < 4; ++n) {
        const size_t bg = offsetof(PpuState, bg) + n * sizeof(PpuBgRecord);
        at(bg + offsetof(PpuBgRecord, map_base), 2);
        at(bg + offsetof(PpuBgRecord, v_offset), 2);
        at(bg + offsetof(PpuBgRecord, h_offset), 2);
        at(bg + offsetof(PpuBgRecord, big_tiles), 1);
        at(bg + offsetof(PpuBgRecord, char_base), 2);
        at(bg + offsetof(PpuBgRecord, map_size), 2);
    }
    at(offsetof(PpuState, cgram_write_toggle), 1);
    t.add(offsetof(PpuState, cgram), 256, FIELD_U16_ARRAY);
    at(offsetof(PpuState, oam_first_sprite), 1);
    // A sprite packs into 11 bytes, three two-byte values and five single bytes, so the 128
    // sprites take 1408 bytes, about half of the block.
    for (uint32_t n = 0; n < 128; ++n) {
        const size_t e = offsetof(PpuState, sprites) + n * sizeof(SpriteEntry);
        at(e + offsetof(SpriteEntry, h_pos), 2);
        at(e + offsetof(SpriteEntry, v_pos), 2);
        at(e + offsetof(SpriteEntry, tile), 2);
        at(e + offsetof(SpriteEntry, v_flip), 1);
        at(e + offsetof(SpriteEntry, h_flip), 1);
        at(e + offsetof(SpriteEntry, priority), 1);
        at(e + offsetof(SpriteEntry, palette), 1);
        at(e + offsetof(SpriteEntry, large), 1);
    }
    at(offsetof(PpuState, oam_priority_rotation), 1);
    at(offsetof(PpuState, oam_address), 2);
    at(offsetof(PpuState, oam_write_flags), 1);
    at(offsetof(PpuState, reserved_word), 2);
    at(offsetof(PpuState, v_irq_position), 2);
    at(offsetof(PpuState, h_irq_position), 2);
    at(offsetof(PpuState, v_counter_latch), 2);
    at(offsetof(PpuState, h_counter_latch), 2);
    at(offsetof(PpuState, h_latch_toggle), 1);
    at(offsetof(PpuState, v_latch_toggle), 1);
    at(offsetof(PpuState, counters_latched), 1);
    at(offsetof(PpuState, m7_a), 2);
    at(offsetof(PpuState, m7_b), 2);
    at(offsetof(PpuState, m7_c), 2);
    at(offsetof(PpuState, m7_d), 2);
    at(offsetof(PpuState, m7_cx), 2);
    at(offsetof(PpuState, m7_cy), 2);
    at(offsetof(PpuState, serial_pos1), 1);
    at(offsetof(PpuState, serial_pos2), 1);
    at(offsetof(PpuState, serial_pos3), 1);
    at(offsetof(PpuState, cgram_address), 1);
    at(offsetof(PpuState, fixed_red), 1);
    at(offsetof(PpuState, fixed_green), 1);
    at(offsetof(PpuState, fixed_blue), 1);
    at(offsetof(PpuState, saved_oam_address), 2);
    at(offsetof(PpuState, screen_height), 2);
    at(offsetof(PpuState, wram_address), 4);
    at(offsetof(PpuState, forced_blank), 1);
    at(offsetof(PpuState, obj_name_select), 2);
    at(offsetof(PpuState, obj_size_select), 1);
    at(offsetof(PpuState, obj_name_base), 2);
    at(offsetof(PpuState, oam_read_toggle), 1);
    at(offsetof(PpuState, v_irq_enabled), 1);
    at(offsetof(PpuState, h_irq_enabled), 1);
    at(offsetof(PpuState, h_timer_position), 2);
    at(offsetof(PpuState, mosaic_size), 1);
    at(offsetof(PpuState, m7_h_flip), 1);
    at(offsetof(PpuState, m7_v_flip), 1);
    at(offsetof(PpuState, m7_repeat), 1);
    at(offsetof(PpuState, window1_left), 1);
    at(offsetof(PpuState, window1_right), 1);
    at(offsetof(PpuState, window2_left), 1);
    at(offsetof(PpuState, window2_right), 1);
    for (uint32_t n = 0; n < CLIP_LAYERS; ++n) {
        const size_t c = offsetof(PpuState, clip) + n * sizeof(PpuClip);
        at(c + offsetof(PpuClip, logic), 1);
        at(c + offsetof(PpuClip, window1_enabled), 1);
        at(c + offsetof(PpuClip, window2_enabled), 1);
        at(c + offsetof(PpuClip, window1_inside), 1);
        at(c + offsetof(PpuClip, window2_inside), 1);
    }
    at(offsetof(PpuState, cgram_read_toggle), 1);
    at(offsetof(PpuState, multiply_pending), 1);
    t.add(offsetof(PpuState, bg_mosaic), 4, FIELD_BYTES);
    t.add(offsetof(PpuState, oam_raw), 544, FIELD_BYTES);
    at(offsetof(PpuState, multiply_pending), 1);
    t.add(offsetof(PpuState, reserved_bytes), 2, FIELD_BYTES);
    return t;
}

// Offsets count from the start of an eight-channel array, so the same table serves the live
// dma_channels and the scratch DmaChannels. A channel packs into 19 bytes; eight make 152 of the
// declared 176.
FieldTable build_dma_table() {
    FieldTable t;
    for (uint32_t n = 0; n < 8; ++n) {
        const size_t c = n * sizeof(DmaChannel);
        t.integer(c + offsetof(DmaChannel, to_cpu), 1);
        t.integer(c + offsetof(DmaChannel, a_fixed), 1);
        t.integer(c + offsetof(DmaChannel, a_decrement), 1);
        t.integer(c + offsetof(DmaChannel, transfer_mode), 1);
        t.integer(c + offsetof(DmaChannel, a_bank), 1);
        t.integer(c + offsetof(DmaChannel, a_address), 2);
        t.integer(c + offsetof(DmaChannel, table_address), 2);
        t.integer(c + offsetof(DmaChannel, b_address), 1);
        t.integer(c + offsetof(DmaChannel, byte_count), 2);
        t.integer(c + offsetof(DmaChannel, indirect), 1);
        t.integer(c + offsetof(DmaChannel, data_address), 2);
        t.integer(c + offsetof(DmaChannel, data_bank), 1);
        t.integer(c + offsetof(DmaChannel, write_once), 1);
        t.integer(c + offsetof(DmaChannel, line_count), 1);
        t.integer(c + offsetof(DmaChannel, first_line), 1);
    }
    return t;
}

FieldTable build_apu_table() {
    FieldTable t;
    t.integer(offsetof(ApuState, apu_cycles), 4);
    t.integer(offsetof(ApuState, boot_image_shown), 1);
    t.integer(offsetof(ApuState, flags), 1);
    t.integer(offsetof(ApuState, keyed_voices), 1);
    t.add(offsetof(ApuState, out_ports), 4, FIELD_BYTES);
    t.add(offsetof(ApuState, dsp_regs), 128, FIELD_BYTES);
    t.add(offsetof(ApuState, ram_under_boot), 64, FIELD_BYTES);
    t.add(offsetof(ApuState, timer_count), 3, FIELD_U16_ARRAY);
    t.add(offsetof(ApuState, timer_target), 3, FIELD_U16_ARRAY);
    t.add(offsetof(ApuState, timer_enabled), 3, FIELD_BYTES);
    t.add(offsetof(ApuState, timer_written), 3, FIELD_BYTES);
    t.integer(offsetof(ApuState, boot_upload_state), 1);
    return t;
}

FieldTable build_are_table() {
    FieldTable t;
    t.integer(offsetof(ApuRegisters, psw), 1);
    t.integer(offsetof(ApuRegisters, ya), 2);
    t.integer(offsetof(ApuRegisters, x), 1);
    t.integer(offsetof(ApuRegisters, sp), 1);
    t.integer(offsetof(ApuRegisters, pc), 2);
    return t;
}

// The rows ahead of the loop take 48 bytes and each voice takes 117, so the declared 1596 bytes
// have room for at most 13 voices (48 + 13 * 117 = 1569).
FieldTable build_sou_table() {
    FieldTable t;
    t.integer(offsetof(SoundData, main_volume_left), 2);
    t.integer(offsetof(SoundData, main_volume_right), 2);
    t.integer(offsetof(SoundData, echo_volume_left), 2);
    t.integer(offsetof(SoundData, echo_volume_right), 2);
    t.integer(offsetof(SoundData, echo_mask), 4);
    t.integer(offsetof(SoundData, echo_feedback), 4);
    t.integer(offsetof(SoundData, echo_position), 4);
    t.integer(offsetof(SoundData, echo_length), 4);
    t.integer(offsetof(SoundData, echo_writes_enabled), 4);
    t.integer(offsetof(SoundData, echo_mask_written), 4);
    t.integer(offsetof(SoundData, pitch_mod_mask), 4);
    t.add(offsetof(SoundData, reserved), 3, FIELD_U32_ARRAY);
    for (uint32_t n = 0; n < SOUND_VOICES; ++n) {
        const size_t v = offsetof(SoundData, channels) + n * sizeof(SoundChannel);
        auto at = [&](size_t field, uint32_t size) { t.integer(v + field, size); };
        at(offsetof(SoundChannel, envelope_state), 4);
        at(offsetof(SoundChannel, voice_kind), 4);
        at(offsetof(SoundChannel, left_volume), 2);
        at(offsetof(SoundChannel, right_volume), 2);
        at(offsetof(SoundChannel, pitch_hz), 4);
        at(offsetof(SoundChannel, position_fraction), 4);
        at(offsetof(SoundChannel, loop_flag), 1);
        at(offsetof(SoundChannel, envelope_level), 4);
        at(offsetof(SoundChannel, left_level), 2);
        at(offsetof(SoundChannel, right_level), 2);
        at(offsetof(SoundChannel, envelope_target), 2);
        at(offsetof(SoundChannel, envelope_accumulator), 4);
        at(offsetof(SoundChannel, envelope_step_rate), 4);
        at(offsetof(SoundChannel, envelope_direction), 4);
        at(offsetof(SoundChannel, attack_time), 4);
        at(offsetof(SoundChannel, decay_time), 4);
        at(offsetof(SoundChannel, sustain_time), 4);
        at(offsetof(SoundChannel, release_time), 4);
        at(offsetof(SoundChannel, sustain_level), 4);
        at(offsetof(SoundChannel, current_sample), 2);
        t.add(v + offsetof(SoundChannel, decoded), 16, FIELD_U16_ARRAY);
        t.add(v + offsetof(SoundChannel, saved_filter_history), 2, FIELD_U16_ARRAY);
        at(offsetof(SoundChannel, source_number), 2);
        at(offsetof(SoundChannel, last_block), 1);
        at(offsetof(SoundChannel, decode_pending), 1);
        at(offsetof(SoundChannel, block_address), 4);
        at(offsetof(SoundChannel, block_position), 4);
        at(offsetof(SoundChannel, envelope_mode), 4);
    }
    return t;
}

// declared_length goes into the header and moves the stream position; table.packed is what the
// rows really use. The first must not be smaller than the second, because pack_fields and
// unpack_fields go by the rows alone and do not check the length.
struct FieldBlock {
    const char* name;
    uint32_t declared_length;
    FieldTable table;
};

struct FreezeTables {
    FieldBlock cpu{"CPU", CPU_BLOCK_LENGTH, build_cpu_table()};
    FieldBlock reg{"REG", REG_BLOCK_LENGTH, build_reg_table()};
    FieldBlock ppu{"PPU", PPU_BLOCK_LENGTH, build_ppu_table()};
    FieldBlock dma{"DMA", DMA_BLOCK_LENGTH, build_dma_table()};
    FieldBlock apu{"APU", APU_BLOCK_LENGTH, build_apu_table()};
    FieldBlock are{"ARE", ARE_BLOCK_LENGTH, build_are_table()};
    FieldBlock sou{"SOU", SOU_BLOCK_LENGTH, build_sou_table()};
};

const FreezeTables& tables() {
    static const FreezeTables built;
    return built;
}

// ---- big-endian packing ----

uint64_t load_host(const uint8_t* p, uint32_t size) {
    // memcpy reads a field at any alignment. The result is zero-extended: a four-byte -1 comes
    // back as 0xFFFFFFFF, whose low four bytes are all that put_big writes. Sizes other than 1, 2
    // and 4 fall into the eight-byte case.
    switch (size) {
    case 1: return *p;
    case 2: {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    case 4: {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    default: {
        uint64_t v;
        std::memcpy(&v, p, 8);
        return v;
    }
    }
}

// Cuts the value to the field's width. The bits of a negative number land unchanged, although they
// travelled as an unsigned one.
void store_host(uint8_t* p, uint32_t size, uint64_t v) {
    switch (size) {
    case 1: *p = static_cast<uint8_t>(v); break;
    case 2: {
        const auto w = static_cast<uint16_t>(v);
        std::memcpy(p, &w, 2);
        break;
    }
    case 4: {
        const auto w = static_cast<uint32_t>(v);
        std::memcpy(p, &w, 4);
        break;
    }
    default: std::memcpy(p, &v, 8); break;
    }
}

// Shifts put the most significant byte first whatever the host's byte order. With size 2 and v
// 0x1234 the shifts are 8 and 0, which gives 0x12, 0x34; get_big folds them back as 0x12 << 8 |
// 0x34.
void put_big(uint8_t* out, uint32_t size, uint64_t v) {
    for (uint32_t k = 0; k < size; ++k)
        out[k] = static_cast<uint8_t>(v >> (8 * (size - 1 - k)));
}

uint64_t get_big(const uint8_t* in, uint32_t size) {
    uint64_t v = 0;
    for (uint32_t k = 0; k < size; ++k)
        v = (v << 8) | in[k];
    return v;
}

void pack_fields(const void* structure, const FieldTable& table, uint8_t* area) {
    const auto* base = static_cast<const uint8_t*>(structure);
    uint8_t* out = area;
    for (const FreezeField& f : table.rows) {
        const uint8_t* src = base + f.offset;
        switch (f.type) {
        case FIELD_INT:
            put_big(out, f.size, load_host(src, f.size));
            out += f.size;
            break;
        case FIELD_BYTES:
            std::memcpy(out, src, f.size);
            out += f.size;
            break;
        default: {
            const uint32_t width = f.type == FIELD_U16_ARRAY ? 2 : 4;
            // Here f.size is a number of elements, and the cursor moves inside the loop. A row of
            // three FIELD_U32_ARRAY elements moves it by 12 bytes.
            for (uint32_t k = 0; k < f.size; ++k, out += width)
                put_big(out, width, load_host(src + k * width, width));
            break;
        }
        }
    }
}

// Has to consume the same widths in the same order as pack_fields. Members without a row keep what
// the structure held before, which is why parse_state starts from copies of the live structures
// and thaw_state from a reset machine.
void unpack_fields(void* structure, const FieldTable& table, const uint8_t* area) {
    auto* base = static_cast<uint8_t*>(structure);
    const uint8_t* in = area;
    for (const FreezeField& f : table.rows) {
        uint8_t* dst = base + f.offset;
        switch (f.type) {
        case FIELD_INT:
            store_host(dst, f.size, get_big(in, f.size));
            in += f.size;
            break;
        case FIELD_BYTES:
            std::memcpy(dst, in, f.size);
            in += f.size;
            break;
        default: {
            const uint32_t width = f.type == FIELD_U16_ARRAY ? 2 : 4;
            for (uint32_t k = 0; k < f.size; ++k, in += width)
                store_host(dst + k * width, width, get_big(in, width));
            break;
        }
        }
    }
}

// ---- writing ----

void write_header(StateBuffer* s, const char* name, uint32_t length) {
    // Eleven characters, such as `CPU:000076:`, plus the terminator that snprintf adds and the
    // memcpy leaves out. A length above 999999 would need a seventh digit and push out the closing
    // colon, and parse_block would then refuse the block.
    char header[HEADER_BYTES + 1];
    std::snprintf(header, sizeof header, "%.3s:%06u:", name, length);
    std::memcpy(s->data + s->position, header, HEADER_BYTES);
    s->position += HEADER_BYTES;
}

// Neither this nor the other writers check for room: freeze_state compares the space for the whole
// state before the first of them runs.
void write_raw_block(StateBuffer* s, const char* name, const uint8_t* bytes, uint32_t length) {
    write_header(s, name, length);
    std::memcpy(s->data + s->position, bytes, length);
    s->position += length;
}

void write_field_block(StateBuffer* s, const FieldBlock& block, const void* structure) {
    write_header(s, block.name, block.declared_length);
    uint8_t* area = s->data + s->position;
    // The rows may not fill the block and the buffer may still hold an older state, so the area is
    // zeroed before packing to give the tail a fixed content.
    std::memset(area, 0, block.declared_length);
    pack_fields(structure, block.table, area);
    s->position += block.declared_length;
}

// ---- reading ----

// One block of a stream that has been checked: where its payload starts and how long it is.
struct BlockSpan {
    uint64_t payload;
    uint32_t length;
};

// The header at `pos`: three name bytes (not compared), ':', six digits, ':'. False when the
// header is cut off, malformed, or its payload runs past the end of the data.
bool parse_block(const StateBuffer* s, uint64_t pos, BlockSpan* span) {
    // The first test keeps the unsigned subtraction in the second from wrapping. Once both have
    // passed, pos + HEADER_BYTES is at most the size, and the subtraction in the payload test
    // below relies on that.
    if (pos > s->size || s->size - pos < HEADER_BYTES) return false;
    const uint8_t* h = s->data + pos;
    if (h[3] != ':' || h[10] != ':') return false;
    // Six digits cannot exceed 999999, so neither this value nor payload + length can overflow.
    // For `CPU:000076:` at position 0 the payload starts at 11 and the next header at 87.
    uint32_t length = 0;
    for (int k = 4; k < 10; ++k) {
        if (h[k] < '0' || h[k] > '9') return false;
        length = length * 10 + (h[k] - '0');
    }
    const uint64_t payload = pos + HEADER_BYTES;
    if (s->size - payload < length) return false;
    span->payload = payload;
    span->length = length;
    return true;
}

// A longer payload is read up to the expected length; a shorter one leaves the rest zero.
void copy_payload(const StateBuffer* s, const BlockSpan& span, uint8_t* destination,
                  uint32_t expected) {
    // Bytes past `n` are not touched. read_field_block gets its zero tail by clearing its buffer
    // first; when the destination is a memory area of the machine, the tail keeps what the reset
    // left there.
    const uint32_t n = span.length < expected ? span.length : expected;
    std::memcpy(destination, s->data + span.payload, n);
}

void read_field_block(const StateBuffer* s, const BlockSpan& span, const FieldBlock& block,
                      void* structure) {
    // Shared by all calls, so only one may run at a time. thaw_state holds its lock around both
    // the trial decode and the live one.
    static uint8_t area[LARGEST_FIELD_BLOCK];
    std::memset(area, 0, block.declared_length);
    copy_payload(s, span, area, block.declared_length);
    unpack_fields(structure, block.table, area);
}

// The checked layout of a state and its structure blocks decoded into scratch copies.
struct ParsedState {
    BlockSpan span[12];
    // False when the stream ended after the FIL block. The last four spans and the members apu,
    // are and sou may then be left over from an earlier thaw and must not be read.
    bool sound;
    uint64_t end;
    CpuState cpu;
    CpuRegisters reg;
    PpuState ppu;
    DmaChannels dma;
    ApuState apu;
    ApuRegisters are;
    SoundData sou;
};

// The position of a block in the stream, used to index ParsedState::span and BLOCK_NAMES. It has
// to follow the order of the writes in freeze_state. The sound blocks come last, so that a stream
// can stop at B_APU.
enum BlockIndex {
    B_CPU,
    B_REG,
    B_PPU,
    B_DMA,
    B_VRA,
    B_RAM,
    B_SRA,
    B_FIL,
    B_APU,
    B_ARE,
    B_ARA,
    B_SOU
};

// Names the block in a refusal message; parse_block does not compare the name bytes, so a stream
// with other names in the same layout is accepted.
const char* const BLOCK_NAMES[12] = {"CPU", "REG", "PPU", "DMA", "VRA", "RAM",
                                     "SRA", "FIL", "APU", "ARE", "ARA", "SOU"};

bool in_range(int64_t v, int64_t lo, int64_t hi) {
    return v >= lo && v <= hi;
}

// Values that index buffers, bound loops or set access times, in the ranges the emulation itself
// produces. Other fields are masked into range by each subsystem's thaw fix-up.
const char* check_values(const ParsedState& p) {
    // The limits follow the settings in force at the time of the thaw, so the same state can pass
    // or fail depending on the line length and the video standard.
    const int32_t line = emulator_settings.line_cycles;
    const uint32_t last_line = ppu_settings.pal ? 312 : 262;
    const int32_t catch_up_limit = 1 << 20;
    if (p.cpu.event_kind > HTIMER_AFTER_HBLANK) return "event kind";
    if (p.cpu.v_counter > last_line) return "scanline";
    if (!in_range(p.cpu.cycles, -catch_up_limit, catch_up_limit)) return "cycle count";
    if (!in_range(p.cpu.next_event, -1, line)) return "next event";
    if (p.cpu.fast_rom_speed != 6 && p.cpu.fast_rom_speed != 8) return "ROM access time";
    if (p.cpu.fetch_speed != 6 && p.cpu.fetch_speed != 8 && p.cpu.fetch_speed != 12)
        return "fetch access time";
    // The accepted pairs are 6 with 12, 8 with 16 and 12 with 24.
    if (p.cpu.fetch_speed2 != 2 * p.cpu.fetch_speed) return "fetch access time";
    if (p.ppu.screen_height != 224 && p.ppu.screen_height != 239) return "picture height";
    if (p.ppu.wram_address > 0x1FFFF) return "work-RAM port address";
    if (!p.sound) return nullptr;
    if (!in_range(p.apu.apu_cycles, -catch_up_limit, catch_up_limit)) return "sound CPU clock";
    for (uint16_t target : p.apu.timer_target)
        if (target > 256) return "timer target";
    if (!in_range(p.apu.boot_upload_state, 1, 9)) return "boot upload state";
    const int32_t max_echo = SOUND_ECHO_RING_SIZE;
    // A position must lie inside the ring and so ends at max_echo - 1, while a length may cover
    // the ring completely.
    if (!in_range(p.sou.echo_position, 0, max_echo - 1)) return "echo position";
    if (!in_range(p.sou.echo_length, 0, max_echo)) return "echo length";
    // A block that starts at the last byte, APU_SOUND_RAM_SIZE - 1, leads 9 bytes on to
    // APU_SOUND_RAM_SIZE + 8, the highest address accepted. For the position, 0 to 15 stay inside
    // one block of 16 samples and pass; 16 up to 0xFFFFFE is refused.
    for (const SoundChannel& ch : p.sou.channels) {
        // The decoder steps 9 bytes past the last block it read.
        if (ch.block_address > APU_SOUND_RAM_SIZE + 8) return "sample address";
        // At or past $FFFFFF the voice has played out; the decoder steps 16 samples per block.
        if (ch.block_position >= 16 && ch.block_position < 0xFFFFFF) return "sample position";
    }
    return nullptr;
}

// The end of the data, or zero bytes up to it: a state saved without sound may carry the empty
// headers that a reader advanced over.
bool only_zeros(const StateBuffer* s, uint64_t pos) {
    // With `pos` equal to the size the loop does not run and the answer is true, so a stream that
    // stops right after FIL is a complete state without sound.
    for (uint64_t k = pos; k < s->size; ++k)
        if (s->data[k] != 0) return false;
    return true;
}

// Parses the whole stream from `position`; true when every block is complete and every checked
// value in range. Nothing of the machine is touched.
bool parse_state(const StateBuffer* s, ParsedState* p, const char** why) {
    const FreezeTables& t = tables();
    uint64_t pos = s->position;
    int count = 0;
    // The start of a block follows from the length its predecessor states, not from the length
    // expected of it, so a longer or shorter block does not throw off the ones behind it. Once an
    // APU block is present, the other three sound blocks are required too.
    for (; count < 12; ++count) {
        if (count == B_APU && only_zeros(s, pos)) break; // a state without sound
        if (!parse_block(s, pos, &p->span[count])) {
            *why = BLOCK_NAMES[count];
            return false;
        }
        pos = p->span[count].payload + p->span[count].length;
    }
    p->sound = count == 12;
    // The zero tail of a state without sound counts as consumed, so such a state has to be the
    // last one in its buffer. Behind a state with sound another one may follow directly.
    p->end = p->sound ? pos : s->size;

    p->cpu = cpu_state;
    p->reg = cpu_registers;
    p->ppu = ppu_state;
    std::memcpy(p->dma.channel, dma_channels, sizeof p->dma.channel);
    read_field_block(s, p->span[B_CPU], t.cpu, &p->cpu);
    read_field_block(s, p->span[B_REG], t.reg, &p->reg);
    read_field_block(s, p->span[B_PPU], t.ppu, &p->ppu);
    read_field_block(s, p->span[B_DMA], t.dma, &p->dma);
    if (p->sound) {
        p->apu = apu_state;
        p->are = apu_registers;
        p->sou = sound_data;
        read_field_block(s, p->span[B_APU], t.apu, &p->apu);
        read_field_block(s, p->span[B_ARE], t.are, &p->are);
        read_field_block(s, p->span[B_SOU], t.sou, &p->sou);
    }
    *why = check_values(*p);
    return *why == nullptr;
}

ParsedState parsed;

} // namespace

// ---- the stream ----

bool state_buffer_create(StateBuffer* buffer) {
    auto* bytes = static_cast<uint8_t*>(std::calloc(STATE_BUFFER_CAPACITY, 1));
    buffer->base = bytes;
    buffer->data = bytes;
    buffer->position = 0;
    buffer->size = 0;
    buffer->capacity = bytes ? STATE_BUFFER_CAPACITY : 0;
    return bytes != nullptr;
}

void state_buffer_reader(StateBuffer* buffer, const uint8_t* bytes, uint64_t size) {
    // A null base marks bytes the buffer does not own: state_buffer_free then hands null to free,
    // which does nothing. The caller has to keep the bytes alive for as long as the reader is
    // used.
    buffer->base = nullptr;
    // A reader never writes (capacity 0), so the bytes stay as they are.
    buffer->data = const_cast<uint8_t*>(bytes);
    buffer->position = 0;
    buffer->size = bytes ? size : 0;
    buffer->capacity = 0;
}

void state_buffer_free(StateBuffer* buffer) {
    std::free(buffer->base);
    *buffer = StateBuffer{};
}

// Gives the bytes the rows use, not the declared length: 33 for `CPU`, although its block is 76
// long. Unknown names, and those of raw blocks such as `VRA`, give 0.
uint32_t frozen_state_field_bytes(const char* name) {
    const FreezeTables& t = tables();
    for (const FieldBlock* b : {&t.cpu, &t.reg, &t.ppu, &t.dma, &t.apu, &t.are, &t.sou})
        if (std::strcmp(b->name, name) == 0) return b->table.packed;
    return 0;
}

// ---- freeze and thaw ----

int freeze_state(StateBuffer* buffer) {
    SoundLockGuard lock;
    const ConsoleMemory& m = console_memory;
    const bool sound = apu_settings.sound_enabled != 0;
    const uint64_t needed = sound ? FROZEN_STATE_SIZE : FROZEN_STATE_SIZE_NO_SOUND;
    // The position is compared with the capacity before the unsigned subtraction, which would
    // otherwise wrap. A buffer from state_buffer_reader has capacity 0 and is turned away here,
    // before anything is written.
    if (!buffer->data || !m.ram || buffer->position > buffer->capacity ||
        buffer->capacity - buffer->position < needed) {
        DebugLog("freeze_state: no room for a state of %llu bytes",
                 static_cast<unsigned long long>(needed));
        return -1;
    }
    const FreezeTables& t = tables();
    // Has to come before the SOU block is packed, since saved_filter_history is among the fields
    // that block copies out.
    sound_save_filter_history();
    write_field_block(buffer, t.cpu, &cpu_state);
    write_field_block(buffer, t.reg, &cpu_registers);
    write_field_block(buffer, t.ppu, &ppu_state);
    write_field_block(buffer, t.dma, dma_channels);
    write_raw_block(buffer, "VRA", ppu_memory.vram, VRAM_SIZE);
    write_raw_block(buffer, "RAM", m.ram, RAM_SIZE);
    write_raw_block(buffer, "SRA", m.sram, SRAM_SIZE);
    write_raw_block(buffer, "FIL", m.reg_shadow, REG_SHADOW_SIZE);
    if (sound) {
        write_field_block(buffer, t.apu, &apu_state);
        write_field_block(buffer, t.are, &apu_registers);
        write_raw_block(buffer, "ARA", apu_internal.sound_ram, APU_SOUND_RAM_SIZE);
        write_field_block(buffer, t.sou, &sound_data);
    }
    // The size is a high-water mark: freezing over an earlier part of the buffer does not shrink
    // it.
    if (buffer->position > buffer->size) buffer->size = buffer->position;
    return 1;
}

int thaw_state(StateBuffer* buffer) {
    SoundLockGuard lock;
    ConsoleMemory& m = console_memory;
    // Sound RAM is required even for a state without sound, because which kind it is becomes known
    // only through parsing.
    if (!buffer->data || !m.ram || !apu_internal.sound_ram) {
        DebugLog("thaw_state: no state or no machine");
        return -1;
    }
    ParsedState& p = parsed;
    const char* why = nullptr;
    // Up to here the machine is unchanged, so after a refusal the game can go on. `why` holds the
    // name of the incomplete block or of the value out of range.
    if (!parse_state(buffer, &p, &why)) {
        DebugLog("thaw_state: refused (%s)", why);
        return -1;
    }
    // Kept aside because the live cpu_state goes through the reset, the decoding and several
    // fix-ups before the pending event is put back near the end.
    const uint32_t frozen_kind = p.cpu.event_kind;
    const int32_t frozen_next = p.cpu.next_event;

    // Must precede the first live decode, or it would wipe what was read. It also gives members
    // without a row their starting values.
    machine_reset_locked();
    sound_muted = 1;
    const FreezeTables& t = tables();
    read_field_block(buffer, p.span[B_CPU], t.cpu, &cpu_state);
    bus_apply_fast_rom_speed(cpu_state.fast_rom_speed);
    read_field_block(buffer, p.span[B_REG], t.reg, &cpu_registers);
    read_field_block(buffer, p.span[B_PPU], t.ppu, &ppu_state);
    // in_dma has no row in the CPU table, so the stream cannot supply it; the thawed machine
    // starts outside a transfer.
    cpu_state.in_dma = 0;
    ppu_fix_after_thaw();
    // The H timer lies inside the line or just past it (off).
    const int32_t line = emulator_settings.line_cycles;
    // line + 1 is the value write_nmitimen stores when the H timer is switched off, so it passes.
    // A position of line + 2 or -2 is turned into that off value.
    if (ppu_state.h_timer_position < -1 || ppu_state.h_timer_position > line + 1)
        ppu_state.h_timer_position = int16_t(line + 1);
    read_field_block(buffer, p.span[B_DMA], t.dma, dma_channels);
    copy_payload(buffer, p.span[B_VRA], ppu_memory.vram, VRAM_SIZE);
    copy_payload(buffer, p.span[B_RAM], m.ram, RAM_SIZE);
    copy_payload(buffer, p.span[B_SRA], m.sram, SRAM_SIZE);
    copy_payload(buffer, p.span[B_FIL], m.reg_shadow, REG_SHADOW_SIZE);
    if (p.sound) {
        read_field_block(buffer, p.span[B_APU], t.apu, &apu_state);
        read_field_block(buffer, p.span[B_ARE], t.are, &apu_registers);
        copy_payload(buffer, p.span[B_ARA], apu_internal.sound_ram, APU_SOUND_RAM_SIZE);
        read_field_block(buffer, p.span[B_SOU], t.sou, &sound_data);
        sound_muted = 0;
        apu_restore_after_thaw();
        sound_fix_after_thaw();
    } else {
        // This changes the setting itself, so a later freeze writes no sound blocks either until
        // something turns sound on again.
        apu_settings.sound_enabled = 0;
        apu_internal.apu_executing = 0;
        sound_fix_after_thaw();
        sound_muted = 1;
    }

    // The bank goes into bits 16 to 23: with pb 0x80 and pc 0x8000, bus_set_pc_base receives
    // 0x808000. The registers and the memory areas have to be in place by now.
    cpu_internals.pb_base = static_cast<uint32_t>(cpu_registers.pb) << 16;
    cpu_internals.db_base = static_cast<uint32_t>(cpu_registers.db) << 16;
    bus_set_pc_base(cpu_internals.pb_base | cpu_registers.pc);
    cpu_unpack_flags();
    cpu_choose_opcode_table();

    // The frozen event is still due: resume it as it was, so that no H-blank is passed over or
    // run twice.
    cpu_state.event_kind = static_cast<uint8_t>(frozen_kind);
    cpu_state.next_event = frozen_next;
    // Frozen between frames (before line 0's H-blank): H-DMA was armed at the frame start.
    if (cpu_state.v_counter == 0 && frozen_kind == HBLANK_START) hdma_frame_setup();

    buffer->position = p.end;
    return 1;
}
