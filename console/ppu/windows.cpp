// Clip windows, colour math and master brightness.

#include <algorithm>
#include <cstring>

#include "console/ppu/layers.h"

namespace {

// Working band list; larger than a clip record so set operations never overflow before the
// result is clamped to the record's six bands.
constexpr uint32_t WORK_BANDS = 16;

struct BandList {
    uint32_t count;
    uint32_t left[WORK_BANDS];
    uint32_t right[WORK_BANDS];
};

// Columns 0-255 as a bit set.
struct ColumnSet {
    uint64_t bits[4];
};

} // namespace

static uint32_t colour_spread[65536];
static uint8_t brightness_rows[16][32];

const uint8_t* ppu_brightness_row(uint32_t brightness) {
    return brightness_rows[brightness & 15];
}

int ppu_compare_u32(const void* a, const void* b) {
    uint32_t x = *static_cast<const uint32_t*>(a);
    uint32_t y = *static_cast<const uint32_t*>(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

void ppu_build_colour_tables() {
    for (uint32_t b = 0; b < 16; ++b)
        for (uint32_t c = 0; c < 32; ++c)
            brightness_rows[b][c] = uint8_t((c * b * 2 + 15) / 30); // floor(c*b/15 + 0.5)
    for (uint32_t p = 0; p < 65536; ++p)
        colour_spread[p] = ((p & 0xF800) << 5) | ((p & 0x7C0) << 2) | (p & 31);
    if (!render_state.brightness_row)
        render_state.brightness_row = brightness_rows[ppu_state.brightness & 15];
}

void ppu_apply_brightness() {
    ppu_keep_pending_palette();
    const uint8_t* row = brightness_rows[ppu_state.brightness & 15];
    render_state.brightness_row = row;
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = ppu_state.cgram[n];
        ppu_derived.screen_colours[n] =
            uint16_t(row[c & 31] << 11 | row[(c >> 5) & 31] << 6 | row[(c >> 10) & 31]);
    }
}

// ---- band lists ----

static void add_band(BandList* list, uint32_t left, uint32_t right) {
    if (list->count < WORK_BANDS) {
        list->left[list->count] = left;
        list->right[list->count] = right;
        ++list->count;
    }
}

static void set_empty_band(BandList* list) {
    list->count = 0;
    add_band(list, 1, 0);
}

static bool is_single_empty(const BandList& list) {
    return list.count == 1 && list.right[0] <= list.left[0];
}

static ColumnSet columns_of(const BandList& list) {
    ColumnSet set{};
    for (uint32_t i = 0; i < list.count; ++i) {
        uint32_t r = std::min(list.right[i], 256u);
        for (uint32_t x = list.left[i]; x < r; ++x)
            set.bits[x >> 6] |= uint64_t(1) << (x & 63);
    }
    return set;
}

// Maximal runs of a column set; no run gives the empty band.
static BandList bands_of(const ColumnSet& set) {
    BandList list{};
    uint32_t x = 0;
    while (x < 256) {
        if (!(set.bits[x >> 6] >> (x & 63) & 1)) {
            ++x;
            continue;
        }
        uint32_t start = x;
        while (x < 256 && (set.bits[x >> 6] >> (x & 63) & 1))
            ++x;
        add_band(&list, start, x);
    }
    if (list.count == 0) set_empty_band(&list);
    return list;
}

static BandList window_bands(uint32_t l, uint32_t r, uint8_t inside) {
    BandList list{};
    if (inside) {
        if (l > r) {
            add_band(&list, 0, 256);
            return list;
        }
        if (l != 0) add_band(&list, 0, l);
        if (r != 255) add_band(&list, r, 256);
        if (list.count == 0) set_empty_band(&list);
    } else {
        add_band(&list, l, r + 1);
    }
    return list;
}

static BandList exact_complement(const BandList& list) {
    if (list.count == 1) {
        BandList out{};
        uint32_t a = list.left[0];
        uint32_t b = list.right[0];
        if (a > b) {
            add_band(&out, 0, 256);
            return out;
        }
        if (a != 0) add_band(&out, 0, a);
        if (b < 256) add_band(&out, b, 256);
        if (out.count == 0) set_empty_band(&out);
        return out;
    }
    ColumnSet set = columns_of(list);
    for (uint64_t& word : set.bits)
        word = ~word;
    return bands_of(set);
}

static void sort_bands(BandList* list) {
    // insertion sort by left edge: lists hold a handful of bands
    for (uint32_t i = 1; i < list->count; ++i) {
        uint32_t l = list->left[i];
        uint32_t r = list->right[i];
        uint32_t j = i;
        for (; j > 0 && list->left[j - 1] > l; --j) {
            list->left[j] = list->left[j - 1];
            list->right[j] = list->right[j - 1];
        }
        list->left[j] = l;
        list->right[j] = r;
    }
}

static BandList intersect_bands(const BandList& a, const BandList& b) {
    BandList out{};
    for (uint32_t i = 0; i < a.count; ++i) {
        for (uint32_t j = 0; j < b.count; ++j) {
            uint32_t l = std::max(a.left[i], b.left[j]);
            uint32_t r = std::min(a.right[i], b.right[j]);
            if (r > l) add_band(&out, l, r);
        }
    }
    sort_bands(&out);
    if (out.count == 0) set_empty_band(&out);
    return out;
}

// Union band by band; overlapping bands are merged, touching ones kept apart.
static BandList unite_bands(const BandList& a, const BandList& b) {
    BandList all{};
    for (uint32_t i = 0; i < a.count; ++i)
        if (a.right[i] > a.left[i]) add_band(&all, a.left[i], a.right[i]);
    for (uint32_t i = 0; i < b.count; ++i)
        if (b.right[i] > b.left[i]) add_band(&all, b.left[i], b.right[i]);
    sort_bands(&all);
    BandList out{};
    for (uint32_t i = 0; i < all.count; ++i) {
        if (out.count && all.left[i] < out.right[out.count - 1])
            out.right[out.count - 1] = std::max(out.right[out.count - 1], all.right[i]);
        else
            add_band(&out, all.left[i], all.right[i]);
    }
    if (out.count == 0) set_empty_band(&out);
    return out;
}

static BandList symmetric_difference(const BandList& a, const BandList& b) {
    ColumnSet sa = columns_of(a);
    ColumnSet sb = columns_of(b);
    for (int k = 0; k < 4; ++k)
        sa.bits[k] ^= sb.bits[k];
    return bands_of(sa);
}

// Gaps between the bands, each one column wider on the right.
static BandList gap_complement(const BandList& list) {
    if (list.count == 0) return list;
    BandList real{};
    for (uint32_t i = 0; i < list.count; ++i)
        if (list.right[i] > list.left[i]) add_band(&real, list.left[i], list.right[i]);
    BandList out{};
    if (real.count == 0) {
        add_band(&out, 0, 256);
        return out;
    }
    sort_bands(&real);
    if (real.left[0] != 0) add_band(&out, 0, real.left[0] + 1);
    for (uint32_t i = 0; i + 1 < real.count; ++i)
        add_band(&out, real.right[i], real.left[i + 1] + 1);
    if (real.right[real.count - 1] < 256) add_band(&out, real.right[real.count - 1], 256);
    if (out.count == 0) set_empty_band(&out);
    return out;
}

// The bands where one layer is visible by its own window settings; count 0 = not clipped.
static BandList own_bands(const PpuClip& clip, uint8_t inv) {
    BandList none{};
    const uint8_t w1 = clip.window1_enabled;
    const uint8_t w2 = clip.window2_enabled;
    if (!w1 && !w2) return none;
    BandList a = window_bands(ppu_state.window1_left, ppu_state.window1_right, clip.window1_inside);
    BandList b = window_bands(ppu_state.window2_left, ppu_state.window2_right, clip.window2_inside);
    if (w1 && !w2) return inv ? exact_complement(a) : a;
    if (w2 && !w1) {
        if (!inv) return b;
        // the inverted two-band form of window 2 keeps its right edge column
        if (b.count == 2 && b.left[0] == 0 && b.right[1] == 256) {
            BandList out{};
            add_band(&out, b.right[0], b.left[1] + 1);
            return out;
        }
        return exact_complement(b);
    }
    BandList result{};
    switch (clip.logic & 3) {
    case 0: result = intersect_bands(a, b); break;
    case 1: result = unite_bands(a, b); break;
    case 2:
    case 3:
        if ((clip.logic & 3) == 2) inv ^= 1;
        if (is_single_empty(a)) {
            result = b;
        } else if (is_single_empty(b)) {
            result = a;
        } else {
            inv ^= 1;
            result = exact_complement(symmetric_difference(a, b));
        }
        break;
    }
    if (inv) result = gap_complement(result);
    return result;
}

static void store_bands(ClipBands* bands, uint32_t layer, const BandList& list) {
    uint32_t n = std::min(list.count, MAX_CLIP_BANDS);
    bands->count[layer] = n;
    for (uint32_t i = 0; i < n; ++i) {
        bands->left[i][layer] = list.left[i];
        bands->right[i][layer] = list.right[i];
    }
    // unused entries hold the empty band, so nothing reads a stale edge
    for (uint32_t i = n; i < MAX_CLIP_BANDS; ++i) {
        bands->left[i][layer] = 1;
        bands->right[i][layer] = 0;
    }
}

static BandList load_bands(const ClipBands& bands, uint32_t layer) {
    BandList list{};
    for (uint32_t i = 0; i < bands.count[layer] && i < MAX_CLIP_BANDS; ++i)
        add_band(&list, bands.left[i][layer], bands.right[i][layer]);
    return list;
}

static void compute_screen_bands(ClipBands* bands, bool sub) {
    const uint8_t math_reg = shadow_byte(0x2130);
    const uint8_t mask_reg = shadow_byte(sub ? 0x212F : 0x212E);
    const uint8_t layer_reg = shadow_byte(sub ? 0x212D : 0x212C);

    // layer 5: the colour window
    BandList colour{};
    const uint32_t g = sub ? (math_reg >> 4) & 3 : (math_reg >> 6) & 3;
    if (g == 3) {
        BandList hidden{};
        set_empty_band(&hidden);
        for (uint32_t layer = 0; layer < CLIP_LAYERS; ++layer)
            store_bands(bands, layer, hidden);
        return;
    }
    if (g != 0) colour = own_bands(ppu_state.clip[CLIP_COLOUR], g == 1);
    store_bands(bands, CLIP_COLOUR, colour);
    colour = load_bands(*bands, CLIP_COLOUR);

    for (int layer = CLIP_OBJ; layer >= 0; --layer) {
        BandList list{};
        if ((mask_reg & layer_reg) >> layer & 1) list = own_bands(ppu_state.clip[layer], 0);
        if (colour.count != 0) {
            // a layer is only needed where its screen is not black / math is allowed
            list = list.count == 0 ? colour : intersect_bands(list, colour);
        }
        store_bands(bands, uint32_t(layer), list);
    }
}

void ppu_compute_clip_windows() {
    compute_screen_bands(&ppu_derived.clip_main, false);
    compute_screen_bands(&ppu_derived.clip_sub, true);
}

// ---- colour math ----

// Channels spread into byte lanes (the colour_spread layout): red bits 16-20, green 8-12, blue 0-4.
template <typename V>
static inline V spread_of(V p) {
    return ((p & 0xF800) << 5) | ((p & 0x7C0) << 2) | (p & 31);
}

template <typename V>
static inline V pack_spread(V v) {
    return ((v >> 5) & 0xF800) | ((v >> 2) & 0x7C0) | (v & 31);
}

// One lane mask per carry bit: lanes whose bit `bit` is set get their low `width` bits set, the
// others 0 (shift and subtract: no vector multiply on plain SSE2).
template <typename V>
static inline V lane_mask(V v, uint32_t bit, uint32_t width) {
    const V c = (v >> bit) & 0x010101;
    return (c << width) - c;
}

// All ones where the pixel carries the math flag, else 0.
template <typename V>
static inline V flag_mask(V p) {
    return 0u - ((p >> 5) & 1);
}

// Math on main pixels m against sub pixels s; unflagged main pixels come back unchanged. A sub
// pixel without the flag (the fixed colour) is never halved against. No branches.
template <bool subtract, bool half, typename V>
static inline V math_of(V m, V s) {
    const V sm = spread_of(m);
    const V ss = spread_of(s);
    V full, halved;
    if (!subtract) {
        const V v = sm + ss;
        full = v | lane_mask(v, 5, 8);
        halved = v >> 1;
    } else {
        const V v = (sm | 0x202020) - ss;
        full = v & lane_mask(v, 5, 8);
        const V h = v >> 1;
        halved = h & lane_mask(h, 4, 4);
    }
    V v = full;
    if (half) {
        const V keep = flag_mask(s);
        v = (full & keep) | (halved & ~keep);
    }
    const V on = flag_mask(m);
    return (pack_spread(v) & on) | (m & ~on);
}

typedef uint16_t Screen8 __attribute__((vector_size(16)));
typedef int16_t Signed8 __attribute__((vector_size(16)));

// One channel of eight pixels (values 0-31); `halve` is all ones where the sum or difference is
// halved. Signed lanes so the compares are plain SSE2 ones.
template <bool subtract, bool half>
static inline Signed8 channel_math8(Signed8 a, Signed8 b, Signed8 halve) {
    Signed8 full;
    if (!subtract) {
        const Signed8 sum = a + b;
        const Signed8 over = sum > 31;
        full = (sum & ~over) | (over & 31);
        if (!half) return full;
        return ((sum >> 1) & halve) | (full & ~halve);
    }
    full = (a - b) & ~(a < b);
    if (!half) return full;
    return ((full >> 1) & halve) | (full & ~halve);
}

// Addition on the channels in place, all three at once: the halved sum carries nothing between
// channels, the full sum is twice it plus the dropped low bits, and a channel whose halved sum
// has its top bit set passed 31 and saturates. Flag bits come out clear.
template <bool half>
static inline Screen8 add_of8(Screen8 m, Screen8 s) {
    constexpr uint16_t low_bits = 0x0841;     // bit 0 of each channel
    constexpr uint16_t top_bits = 0x8410;     // bit 4 of each channel
    constexpr uint16_t halved_keep = 0x7BCF;  // (x >> 1) inside the channels
    constexpr uint16_t doubled_keep = 0xF79E; // (x << 1) inside the channels
    const Screen8 a = m & uint16_t(~SCREEN_PIXEL_MATH);
    const Screen8 b = s & uint16_t(~SCREEN_PIXEL_MATH);
    const Screen8 odd = a ^ b;
    const Screen8 halved = (a & b) + ((odd >> 1) & halved_keep);
    const Screen8 carries = halved & top_bits;
    const Screen8 full =
        ((halved << 1) & doubled_keep) | (odd & low_bits) | (carries - (carries >> 4)) | carries;
    if (!half) return full;
    const Screen8 halve = Screen8((s & uint16_t(SCREEN_PIXEL_MATH)) == 0);
    return (halved & halve) | (full & ~halve);
}

// Eight pixels at a time on the channels in place (red 11-15, green 6-10, blue 0-4); the same
// results as math_of.
template <bool subtract, bool half>
static inline Screen8 math_of8(Screen8 m, Screen8 s) {
    if (!subtract) {
        const Screen8 on = Screen8((m & uint16_t(SCREEN_PIXEL_MATH)) != 0);
        return (add_of8<half>(m, s) & on) | (m & ~on);
    }
    const Signed8 mr = Signed8(m >> 11), mg = Signed8((m >> 6) & 31), mb = Signed8(m & 31);
    const Signed8 sr = Signed8(s >> 11), sg = Signed8((s >> 6) & 31), sb = Signed8(s & 31);
    const Signed8 halve = Signed8((s & uint16_t(SCREEN_PIXEL_MATH)) == 0);
    const Screen8 r = Screen8(channel_math8<subtract, half>(mr, sr, halve));
    const Screen8 g = Screen8(channel_math8<subtract, half>(mg, sg, halve));
    const Screen8 b = Screen8(channel_math8<subtract, half>(mb, sb, halve));
    const Screen8 out = (r << 11) | (g << 6) | b;
    const Screen8 on = Screen8((m & uint16_t(SCREEN_PIXEL_MATH)) != 0);
    return (out & on) | (m & ~on);
}

// Math on the flagged main pixels of [from, to), eight at a time.
template <bool subtract, bool half>
static void colour_math_span(ScreenPixel* main_row, const ScreenPixel* sub_row, uint32_t from,
                             uint32_t to) {
    uint32_t x = from;
    for (; x + 8 <= to; x += 8) {
        Screen8 m, s;
        std::memcpy(&m, main_row + x, sizeof m);
        std::memcpy(&s, sub_row + x, sizeof s);
        const Screen8 out = math_of8<subtract, half>(m, s);
        std::memcpy(main_row + x, &out, sizeof out);
    }
    for (; x < to; ++x)
        main_row[x] =
            ScreenPixel(math_of<subtract, half>(uint32_t(main_row[x]), uint32_t(sub_row[x])));
}

static void colour_math_row(ScreenPixel* main_row, const ScreenPixel* sub_row, uint32_t from,
                            uint32_t to, bool subtract, bool half) {
    if (subtract) {
        if (half)
            colour_math_span<true, true>(main_row, sub_row, from, to);
        else
            colour_math_span<true, false>(main_row, sub_row, from, to);
    } else {
        if (half)
            colour_math_span<false, true>(main_row, sub_row, from, to);
        else
            colour_math_span<false, false>(main_row, sub_row, from, to);
    }
}

// Outside the sub screen's colour-window bands no math happens: the flag is only dropped.
static void clear_flags(ScreenPixel* row, uint32_t from, uint32_t to) {
    for (uint32_t x = from; x < to; ++x)
        row[x] = uint16_t(row[x] & ~SCREEN_PIXEL_MATH);
}

void ppu_apply_colour_math() {
    const RenderState& rs = render_state;
    if (rs.range_start > rs.range_end || rs.range_end >= FRAME_ROWS) return;
    // the renderer's copy of $2131: pseudo-hires overrides it with add-half for the call
    const bool subtract = rs.math_select & 0x80;
    const bool half = rs.math_select & 0x40;
    const uint32_t mode = ppu_state.bg_mode & 7;
    const bool wide = mode == 5 || mode == 6;
    const uint32_t width = wide ? 512 : 256;
    const uint32_t shift = wide ? 1 : 0;
    uint32_t first_row = rs.range_start;
    uint32_t last_row = rs.range_end;
    if (ppu_derived.interlace) {
        first_row = 2 * rs.range_start;
        last_row = 2 * rs.range_end + 1;
    }
    if (last_row >= FRAME_ROWS) last_row = FRAME_ROWS - 1;

    const ClipBands& sub_clip = ppu_derived.clip_sub;
    const uint32_t n = std::min(sub_clip.count[CLIP_COLOUR], MAX_CLIP_BANDS);
    for (uint32_t row = first_row; row <= last_row; ++row) {
        ScreenPixel* main_row = rs.screen_buffer + row * FRAME_ROW_PIXELS;
        const ScreenPixel* sub_row = rs.subscreen_buffer + row * FRAME_ROW_PIXELS;
        if (n == 0) {
            colour_math_row(main_row, sub_row, 0, width, subtract, half);
            continue;
        }
        // math inside the bands (sorted, disjoint), flags dropped in the gaps
        uint32_t x = 0;
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t l = std::min(sub_clip.left[i][CLIP_COLOUR] << shift, width);
            uint32_t r = std::min(sub_clip.right[i][CLIP_COLOUR] << shift, width);
            if (r <= l) continue;
            if (l > x) clear_flags(main_row, x, l);
            colour_math_row(main_row, sub_row, std::max(l, x), r, subtract, half);
            x = std::max(x, r);
        }
        clear_flags(main_row, x, width);
    }
}
