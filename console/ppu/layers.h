#pragma once
// Private helpers shared by the layer drawers (backgrounds, sprites, windows, mode 7).

#include <cstdint>
#include <cstring>

#include "console/ppu/ppu_private.h"

constexpr uint32_t MAX_CLIP_BANDS = 6;

// The visible bands of one layer as the drawers walk them: a count of 0 in the clip record means
// one band [0, 256). Counts and edges are clamped so a drawer never leaves the 256 columns.
struct LayerBands {
    uint32_t count;
    uint32_t left[MAX_CLIP_BANDS];
    uint32_t right[MAX_CLIP_BANDS];
};

inline LayerBands layer_bands(const ClipBands* clip, uint32_t layer) {
    LayerBands out{};
    uint32_t n = clip ? clip->count[layer] : 0;
    if (n == 0) {
        out.count = 1;
        out.left[0] = 0;
        out.right[0] = 256;
        return out;
    }
    if (n > MAX_CLIP_BANDS) n = MAX_CLIP_BANDS;
    out.count = n;
    for (uint32_t i = 0; i < n; ++i) {
        out.left[i] = clip->left[i][layer];
        uint32_t r = clip->right[i][layer];
        out.right[i] = r > 256 ? 256 : r;
    }
    return out;
}

inline uint8_t vram_byte(uint32_t address) {
    return ppu_memory.vram[address & 0xFFFF];
}

inline uint16_t vram_word(uint32_t address) {
    return uint16_t(vram_byte(address) | (vram_byte(address + 1) << 8));
}

inline uint8_t shadow_byte(uint32_t address) {
    return ppu_memory.reg_shadow[address & 0x7FFF];
}

// The cached pixels of a tile (converted when stale), nullptr when it is blank; sets the palette
// for it (ppu_select_tile's, inline for the tile loops).
inline const uint8_t* fetch_tile(uint32_t tile) {
    RenderState& rs = render_state;
    uint32_t address = ((tile & 0x3FF) << rs.tile_shift) + rs.name_base;
    if ((tile & 0x1FF) >= 256) address += rs.name_select;
    const uint32_t slot = (address & 0xFFFF) >> rs.tile_shift;
    uint8_t* pixels = rs.tile_cache + slot * 64;
    uint8_t& state = rs.tile_state[slot];
    if (state == TILE_STALE) state = ppu_convert_tile(pixels, slot << rs.tile_shift);
    if (state == TILE_BLANK) return nullptr;
    if (rs.direct_colour) {
        if (ppu_derived.direct_colour_stale) ppu_build_direct_colour_maps();
        rs.plot_palettes = rs.direct_palettes;
        rs.palette_index = ((tile >> 10) & 7) << 8;
    } else {
        rs.palette_index = (((tile >> 10) & rs.palette_mask) << rs.palette_shift) + rs.palette_base;
    }
    return pixels;
}

// Sign-extends a 13-bit value (bit 12 is the sign).
inline int32_t sign_extend13(uint32_t v) {
    v &= 0x1FFF;
    return (v & 0x1000) ? int32_t(v) - 0x2000 : int32_t(v);
}

// The last line a drawer may touch: rows of doubled (interlaced) frames end at 477.
inline uint32_t clamp_last_line(uint32_t range_end) {
    const uint32_t limit = (render_state.pixel_pitch > FRAME_ROW_PIXELS || ppu_derived.interlace)
                               ? FRAME_ROWS / 2 - 1
                               : 239;
    return range_end < limit ? range_end : limit;
}

// ---- eight-pixel tile rows ----

typedef uint16_t Pixel8 __attribute__((vector_size(16)));
typedef uint8_t Index8 __attribute__((vector_size(8)));

// The eight colour indices of a tile row, left to right on the screen.
template <bool h_flip>
inline Index8 row_indices(const uint8_t* row) {
    uint64_t packed;
    std::memcpy(&packed, row, 8);
    if (h_flip) packed = __builtin_bswap64(packed);
    Index8 v;
    std::memcpy(&v, &packed, 8);
    return v;
}

// The colours of a tile row's eight pixels (the order of row_indices) with `flag` ORed in. The
// indices are read from memory: picking them out of a register costs more.
template <bool h_flip>
inline Pixel8 row_colours(const uint8_t* row, const uint16_t* colours, uint32_t flag) {
    auto at = [row, colours](uint32_t x) { return colours[row[h_flip ? 7 - x : x]]; };
    const Pixel8 c = {at(0), at(1), at(2), at(3), at(4), at(5), at(6), at(7)};
    return c | uint16_t(flag);
}

typedef uint8_t Byte16 __attribute__((vector_size(16)));
typedef uint64_t Quad2 __attribute__((vector_size(16)));

// All ones in the 16-bit lanes whose byte of `packed` (lane 0 the low byte) is 0: a transparent
// index, a lane not written. The bytes are compared in place, then each mask byte doubled.
inline Pixel8 zero_lanes(uint64_t packed) {
    const Quad2 wide = {packed, 0};
    const Byte16 zero = Byte16(Byte16(wide) == 0);
    return Pixel8(
        __builtin_shufflevector(zero, zero, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7));
}

inline Pixel8 zero_lanes(Index8 bytes) {
    uint64_t packed;
    std::memcpy(&packed, &bytes, sizeof packed);
    return zero_lanes(packed);
}

// `colours` where `keep` is 0, the old pixels where it is all ones.
inline Pixel8 blend_pixels8(Pixel8 colours, Pixel8 old, Pixel8 keep) {
    return (old & keep) | (colours & ~keep);
}

inline Pixel8 load_pixels8(const uint16_t* p) {
    Pixel8 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store_pixels8(uint16_t* p, Pixel8 v) {
    std::memcpy(p, &v, sizeof v);
}
