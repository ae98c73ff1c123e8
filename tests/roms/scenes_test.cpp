// Console test programs run in-process: what general DMA leaves in the three memories and in work
// RAM, the H-DMA backdrop, and small scenes that each show one picture feature. Every expected
// value is worked out here from the program's data or the scene's definition.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "console/cpu/cpu.h"
#include "console/ppu/ppu.h"

namespace {

constexpr uint16_t RESULT_STATUS = 0x1F00;
constexpr uint16_t RESULT_PASS = 0x600D;
constexpr size_t IMAGE_SIZE = 0x20000;
constexpr size_t BANK1_OFFSET = 0x8000; // $01:8000 in the 128 KiB LoROM layout
constexpr size_t HEADER_OFFSET = 0x7FB0;

std::vector<uint8_t> read_image(const char* name) {
    const std::string path = std::string(ROM_IMAGE_DIR) + "/" + name;
    std::vector<uint8_t> image(IMAGE_SIZE);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return {};
    image.resize(std::fread(image.data(), 1, image.size(), file));
    std::fclose(file);
    return image;
}

void fix_checksum(std::vector<uint8_t>& image) {
    const size_t fields = HEADER_OFFSET + 0x2C;
    image[fields] = image[fields + 1] = 0xFF;
    image[fields + 2] = image[fields + 3] = 0;
    uint32_t sum = 0;
    for (uint8_t b : image)
        sum += b;
    const uint16_t checksum = static_cast<uint16_t>(sum);
    const uint16_t complement = static_cast<uint16_t>(~checksum);
    image[fields] = static_cast<uint8_t>(complement);
    image[fields + 1] = static_cast<uint8_t>(complement >> 8);
    image[fields + 2] = static_cast<uint8_t>(checksum);
    image[fields + 3] = static_cast<uint8_t>(checksum >> 8);
}

uint16_t ram_word(uint32_t address) {
    return static_cast<uint16_t>(console_memory.ram[address] |
                                 (console_memory.ram[address + 1] << 8));
}

// Loads the image and runs frames until the program reports done, then `settle` frames more.
bool run_program(const std::vector<uint8_t>& image, int settle) {
    static const bool started = [] {
        init_console_memory();
        return true;
    }();
    (void)started;
    if (image.size() != IMAGE_SIZE || !memory_init()) return false;
    if (load_rom(nullptr, image.data(), image.size()) != 0) return false;
    int frame = 0;
    for (; frame < 8 && ram_word(RESULT_STATUS) != RESULT_PASS; ++frame)
        run_frame();
    if (ram_word(RESULT_STATUS) != RESULT_PASS) return false;
    for (int n = 0; n < settle; ++n)
        run_frame();
    return true;
}

// A 15-bit palette colour in frame-buffer form at a brightness level.
ScreenPixel screen_colour(uint16_t colour, uint32_t brightness = 15) {
    auto level = [brightness](uint32_t c) { return (c * brightness * 2 + 15) / 30; };
    return static_cast<ScreenPixel>(level(colour & 31) << 11 | level((colour >> 5) & 31) << 6 |
                                    level((colour >> 10) & 31));
}

uint16_t rgb(uint32_t r, uint32_t g, uint32_t b) {
    return static_cast<uint16_t>(r | g << 5 | b << 10);
}

// Compares the last frame with `want` over width x height; reports the first mismatches.
void expect_frame(const std::function<ScreenPixel(uint32_t x, uint32_t row)>& want,
                  uint32_t width = 256, uint32_t height = 224) {
    EXPECT_EQ(ppu_derived.rendered_width, width);
    EXPECT_EQ(ppu_derived.rendered_height, height);
    uint32_t wrong = 0;
    for (uint32_t row = 0; row < height; ++row) {
        for (uint32_t x = 0; x < width; ++x) {
            const ScreenPixel got = frame_buffer[row * FRAME_ROW_PIXELS + x];
            const ScreenPixel expected = want(x, row);
            if (got == expected) continue;
            if (++wrong <= 5)
                ADD_FAILURE() << "pixel (" << x << ", " << row << "): got " << std::hex << got
                              << " want " << expected;
        }
    }
    EXPECT_EQ(wrong, 0u) << "pixels that differ";
}

// ---- general DMA ----

// The read port of video memory as the program's read-back transfers see it.
struct VramReader {
    const std::vector<uint16_t>& words;
    uint16_t address;
    uint32_t increment;
    bool on_high;
    bool first = true;

    uint8_t read(bool high) {
        const uint16_t word = words[(first ? address : address - 1u) & 0x7FFF];
        if (high == on_high) {
            address = static_cast<uint16_t>(address + increment);
            first = false;
        }
        return static_cast<uint8_t>(high ? word >> 8 : word);
    }
};

TEST(DmaProgram, MemoriesAndReadBacksFollowTheTransferRules) {
    const std::vector<uint8_t> image = read_image("dma_transfers.sfc");
    ASSERT_TRUE(run_program(image, 0));
    const uint8_t* s = &image[BANK1_OFFSET];

    std::vector<uint16_t> words(0x8000, 0);
    auto set_low = [&](uint32_t w, uint8_t v) { words[w] = (words[w] & 0xFF00) | v; };
    auto set_high = [&](uint32_t w, uint8_t v) { words[w] = (words[w] & 0x00FF) | v << 8; };
    for (uint32_t k = 0; k < 128; ++k)
        words[0x0800 + k] = s[2 * k] | s[2 * k + 1] << 8;
    for (uint32_t k = 0; k < 64; ++k) {
        set_low(0x0900 + k, s[256 + k]);
        set_high(0x0900 + k, s[320 + k]);
    }
    for (uint32_t k = 0; k < 8; ++k)
        words[0x0A00 + 32 * k] = s[384 + 2 * k] | s[385 + 2 * k] << 8;
    for (uint32_t k = 0; k < 4; ++k)
        set_low(0x0E00 + 128 * k, s[400 + k]);
    for (uint32_t k = 0; k < 16; ++k)
        words[0x0C00 + k] = s[5] | s[5] << 8;
    // Remapping with rows of c words: a -> (a & ~m) + (((c - 1) & (a & m)) << 3) + ((a & m) >>
    // shift)
    auto remap = [](uint32_t a, uint32_t c, uint32_t shift) {
        const uint32_t m = c * 8 - 1;
        return ((a & ~m) + (((c - 1) & (a & m)) << 3) + ((a & m) >> shift)) & 0x7FFF;
    };
    for (uint32_t k = 0; k < 32; ++k)
        words[remap(0x1000 + k, 32, 5)] = s[416 + 2 * k] | s[417 + 2 * k] << 8;
    for (uint32_t k = 0; k < 16; ++k) {
        words[remap(0x1400 + k, 64, 6)] = s[480 + 2 * k] | s[481 + 2 * k] << 8;
        words[remap(0x1800 + k, 128, 7)] = s[512 + 2 * k] | s[513 + 2 * k] << 8;
        set_low(remap(0x1C00 + k, 32, 5), s[544 + k]);
    }
    words[0x0D00] = s[404] | s[405] << 8;
    words[0x0D01] = s[406] | s[407] << 8;
    set_low(0x0D02, s[408]);

    uint32_t wrong_words = 0;
    for (uint32_t w = 0; w < 0x8000; ++w) {
        const uint16_t got = ppu_memory.vram[2 * w] | ppu_memory.vram[2 * w + 1] << 8;
        if (got != words[w] && ++wrong_words <= 5)
            ADD_FAILURE() << std::hex << "video memory word " << w << ": got " << got << " want "
                          << words[w];
    }
    EXPECT_EQ(wrong_words, 0u);

    for (uint32_t i = 0; i < 256; ++i)
        EXPECT_EQ(ppu_state.cgram[i], s[2 * i] | (s[2 * i + 1] & 0x7F) << 8) << "entry " << i;
    for (uint32_t i = 0; i < 544; ++i)
        EXPECT_EQ(ppu_state.oam_raw[i], s[256 + i]) << "sprite byte " << i;
    for (uint32_t k = 0; k < 16; ++k)
        EXPECT_EQ(console_memory.ram[0x3000 + k], s[15 - k]) << "work RAM byte " << k;
    EXPECT_EQ(ram_word(0x4700), 0x8005) << "a fixed source leaves the A address";
    EXPECT_EQ(ram_word(0x4702), 0x7FFF) << "16 bytes down from $800F";
    EXPECT_EQ(ram_word(0x4704), 0x0000) << "byte count after a transfer";

    // Read-backs: mode 1 alternates $2139 and $213A.
    struct ReadBack {
        uint32_t ram;
        uint16_t address;
        uint32_t increment;
        bool on_high;
        uint32_t count;
    };
    const ReadBack read_backs[] = {{0x4000, 0x0800, 1, true, 64}, {0x4040, 0x0A00, 32, false, 16}};
    for (const ReadBack& r : read_backs) {
        VramReader reader{words, r.address, r.increment, r.on_high};
        for (uint32_t j = 0; j < r.count; ++j)
            EXPECT_EQ(console_memory.ram[r.ram + j], reader.read(j & 1))
                << std::hex << "read-back at $" << r.ram << " byte " << std::dec << j;
    }
    for (uint32_t i = 0; i < 512; ++i) {
        const uint16_t entry = ppu_state.cgram[i / 2];
        EXPECT_EQ(console_memory.ram[0x4100 + i], (i & 1) ? entry >> 8 : entry & 0xFF)
            << "palette read-back byte " << i;
    }
    for (uint32_t i = 0; i < 544; ++i)
        EXPECT_EQ(console_memory.ram[0x4400 + i], s[256 + i]) << "sprite read-back byte " << i;
}

// ---- H-DMA ----

TEST(HdmaProgram, BackdropColourOfEveryLineComesFromTheTable) {
    const std::vector<uint8_t> image = read_image("dma_hdma.sfc");
    ASSERT_TRUE(run_program(image, 2));

    // Walk the table as the channel does on lines 0 to 224 (transfer mode 3, direct).
    const uint8_t* table = &image[BANK1_OFFSET];
    std::vector<uint16_t> line_colour(225, 0);
    size_t at = 0;
    uint32_t lines_left = 0;
    bool once = false, first = false, stopped = false;
    uint16_t colour = 0;
    for (uint32_t line = 0; line <= 224; ++line) {
        if (!stopped && lines_left == 0) {
            const uint8_t count = table[at];
            if (count == 0) {
                stopped = true;
            } else {
                ++at;
                once = count == 0x80 || !(count & 0x80);
                lines_left = count == 0x80 ? 128 : count & 0x7F;
                first = true;
            }
        }
        if (!stopped) {
            if (!once || first) {
                colour = static_cast<uint16_t>(table[at + 2] | (table[at + 3] & 0x7F) << 8);
                at += 4;
            }
            first = false;
            --lines_left;
        }
        line_colour[line] = colour;
    }
    // The write in the H-blank of line r reaches row r (lines before it are drawn first).
    expect_frame([&](uint32_t, uint32_t row) { return screen_colour(line_colour[row]); });
}

// ---- scenes ----

// A scene is a list of register writes the loader program plays under forced blank; the data of
// its DMA transfers goes into banks $02 and $03. The scene keeps its own copy of what it puts
// into video memory and the palette, from which the tests work out the picture.
class Scene final {
public:
    std::vector<uint8_t> vram = std::vector<uint8_t>(0x10000, 0);
    std::vector<uint16_t> palette = std::vector<uint16_t>(256, 0);

    void reg(uint16_t address, uint8_t value) {
        m_script.push_back(static_cast<uint8_t>(address));
        m_script.push_back(static_cast<uint8_t>(address >> 8));
        m_script.push_back(value);
    }
    // Write-twice registers: low byte, then high byte.
    void reg_twice(uint16_t address, uint16_t value) {
        reg(address, static_cast<uint8_t>(value));
        reg(address, static_cast<uint8_t>(value >> 8));
    }
    void dma(uint8_t params, uint8_t b_register, const std::vector<uint8_t>& bytes) {
        const uint32_t source = place(bytes);
        reg(0x4300, params);
        reg(0x4301, b_register);
        reg(0x4302, static_cast<uint8_t>(source));
        reg(0x4303, static_cast<uint8_t>(source >> 8));
        reg(0x4304, static_cast<uint8_t>(source >> 16));
        reg(0x4305, static_cast<uint8_t>(bytes.size()));
        reg(0x4306, static_cast<uint8_t>(bytes.size() >> 8));
        reg(0x420B, 0x01);
    }
    // An H-DMA channel (direct table); the channels run once $420C is written.
    void hdma(uint32_t channel, uint8_t params, uint8_t b_register,
              const std::vector<uint8_t>& table) {
        const uint32_t source = place(table);
        const uint16_t base = static_cast<uint16_t>(0x4300 + 16 * channel);
        reg(base, params);
        reg(base + 1, b_register);
        reg(base + 2, static_cast<uint8_t>(source));
        reg(base + 3, static_cast<uint8_t>(source >> 8));
        reg(base + 4, static_cast<uint8_t>(source >> 16));
    }
    // Low/high byte pairs from a word address, one word per step.
    void vram_words(uint16_t word_address, const std::vector<uint8_t>& bytes) {
        set_vram_address(0x80, word_address);
        dma(0x01, 0x18, bytes);
        for (size_t i = 0; i < bytes.size(); ++i)
            vram[(word_address * 2u + i) & 0xFFFF] = bytes[i];
    }
    void vram_low_bytes(uint16_t word_address, const std::vector<uint8_t>& bytes) {
        set_vram_address(0x00, word_address);
        dma(0x00, 0x18, bytes);
        for (size_t i = 0; i < bytes.size(); ++i)
            vram[((word_address + i) * 2) & 0xFFFF] = bytes[i];
    }
    void vram_high_bytes(uint16_t word_address, const std::vector<uint8_t>& bytes) {
        set_vram_address(0x80, word_address);
        dma(0x00, 0x19, bytes);
        for (size_t i = 0; i < bytes.size(); ++i)
            vram[((word_address + i) * 2 + 1) & 0xFFFF] = bytes[i];
    }
    void colours(const std::vector<uint16_t>& colours) {
        std::vector<uint8_t> bytes;
        for (uint16_t c : colours) {
            bytes.push_back(static_cast<uint8_t>(c));
            bytes.push_back(static_cast<uint8_t>(c >> 8));
        }
        reg(0x2121, 0);
        dma(0x00, 0x22, bytes);
        for (size_t i = 0; i < colours.size() && i < 256; ++i)
            palette[i] = colours[i] & 0x7FFF;
    }
    void sprite_memory(const std::vector<uint8_t>& bytes) {
        reg(0x2102, 0);
        reg(0x2103, 0);
        dma(0x00, 0x04, bytes);
    }
    // Loads the scene into the loader program and runs it; the display is switched on last.
    bool run(uint8_t inidisp = 0x0F) {
        reg(0x2100, inidisp);
        std::vector<uint8_t> image = read_image("ppu_scene.sfc");
        if (image.size() != IMAGE_SIZE || m_script.size() + 2 > 0x8000) return false;
        for (size_t i = 0; i < m_script.size(); ++i)
            image[BANK1_OFFSET + i] = m_script[i];
        image[BANK1_OFFSET + m_script.size()] = 0;
        image[BANK1_OFFSET + m_script.size() + 1] = 0;
        for (size_t i = 0; i < m_data.size(); ++i)
            image[0x10000 + i] = m_data[i];
        fix_checksum(image);
        return run_program(image, 2);
    }

private:
    std::vector<uint8_t> m_script;
    std::vector<uint8_t> m_data; // file offset 0x10000: $02:8000-$02:FFFF, $03:8000-$03:FFFF

    void set_vram_address(uint8_t vmain, uint16_t word_address) {
        reg(0x2115, vmain);
        reg(0x2116, static_cast<uint8_t>(word_address));
        reg(0x2117, static_cast<uint8_t>(word_address >> 8));
    }
    // A transfer reads inside one 32 KiB bank.
    uint32_t place(const std::vector<uint8_t>& bytes) {
        EXPECT_LE(bytes.size(), 0x8000u);
        if ((m_data.size() & 0x7FFF) + bytes.size() > 0x8000)
            m_data.resize((m_data.size() | 0x7FFF) + 1);
        const uint32_t at = static_cast<uint32_t>(m_data.size());
        EXPECT_LE(at + bytes.size(), 0x10000u);
        m_data.insert(m_data.end(), bytes.begin(), bytes.end());
        return (0x02 + (at >> 15)) << 16 | (0x8000 + (at & 0x7FFF));
    }
};

// 256 colours, most of them different.
std::vector<uint16_t> test_palette() {
    std::vector<uint16_t> colours(256);
    for (uint32_t i = 0; i < 256; ++i)
        colours[i] = rgb((i * 7 + 3) & 31, (i * 13 + 5) & 31, (i * 3 + (i >> 5) + 9) & 31);
    return colours;
}

// Planar bytes of one tile of `depth` bits whose pixel (c, r) has colour index pixel(c, r).
std::vector<uint8_t> planar_tile(uint32_t depth, const std::function<uint32_t(int, int)>& pixel) {
    std::vector<uint8_t> bytes(8 * depth, 0);
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            for (uint32_t plane = 0; plane < depth; ++plane)
                if ((pixel(c, r) >> plane) & 1)
                    bytes[(plane / 2) * 16 + 2 * r + (plane & 1)] |= 0x80 >> c;
    return bytes;
}

std::vector<uint8_t> words_to_bytes(const std::vector<uint16_t>& words) {
    std::vector<uint8_t> bytes;
    for (uint16_t w : words) {
        bytes.push_back(static_cast<uint8_t>(w));
        bytes.push_back(static_cast<uint8_t>(w >> 8));
    }
    return bytes;
}

constexpr uint16_t MAP_WORD = 0x0400;  // $2107-$210A value $04
constexpr uint16_t CHAR_WORD = 0x2000; // $210B/$210C nibble 2

// Sets a layer's map and character bases, as every scene here uses them.
void layer_bases(Scene& scene, uint32_t layer, uint16_t map_word = MAP_WORD) {
    scene.reg(static_cast<uint16_t>(0x2107 + layer), static_cast<uint8_t>(map_word >> 8));
    scene.reg(layer < 2 ? 0x210B : 0x210C, 0x22);
}

// A map full of `entry`, and tile 1 of that layer of one colour index.
void solid_layer(Scene& scene, uint32_t layer, uint32_t depth, uint16_t entry,
                 uint16_t map_word = MAP_WORD) {
    layer_bases(scene, layer, map_word);
    scene.vram_words(static_cast<uint16_t>(CHAR_WORD + 4 * depth),
                     planar_tile(depth, [](int, int) { return 1; }));
    scene.vram_words(map_word, words_to_bytes(std::vector<uint16_t>(1024, entry)));
}

struct TileCase {
    uint32_t mode;
    uint32_t layer;
    uint32_t depth;
};

class BackgroundTile : public testing::TestWithParam<TileCase> {};

// Colour index of pixel (c, r) of tile 2 or 3; some pixels are transparent.
uint32_t tile_pattern(uint32_t depth, uint32_t tile, int c, int r) {
    return (c * 9 + r * 17 + tile * 31 + 3) % (1u << depth);
}

TEST_P(BackgroundTile, KnownTileAtKnownScroll) {
    const TileCase& t = GetParam();
    const bool hires = t.mode == 5 || t.mode == 6;
    const uint32_t h = 5, v = 3, cell_x = 3, cell_y = 2, tile_palette = 1;
    Scene scene;
    scene.colours(test_palette());
    scene.reg(0x2105, static_cast<uint8_t>(t.mode));
    layer_bases(scene, t.layer);
    // Tiles 2 and 3 (the right half of a 16-pixel tile in modes 5 and 6); tiles 0 and 1, which
    // the empty map entries show, stay blank.
    for (uint32_t tile = 2; tile <= 3; ++tile)
        scene.vram_words(
            static_cast<uint16_t>(CHAR_WORD + tile * 4 * t.depth),
            planar_tile(t.depth, [&](int c, int r) { return tile_pattern(t.depth, tile, c, r); }));
    const uint16_t entry = static_cast<uint16_t>(2 | tile_palette << 10);
    scene.vram_words(static_cast<uint16_t>(MAP_WORD + cell_y * 32 + cell_x),
                     words_to_bytes({entry}));
    scene.reg_twice(static_cast<uint16_t>(0x210D + 2 * t.layer), static_cast<uint16_t>(h));
    scene.reg_twice(static_cast<uint16_t>(0x210E + 2 * t.layer), static_cast<uint16_t>(v));
    scene.reg(0x212C, static_cast<uint8_t>(1u << t.layer));
    ASSERT_TRUE(scene.run());

    const uint32_t palette_base = t.mode == 0 ? 32 * t.layer : 0;
    auto colour_of = [&](uint32_t p) {
        const uint32_t index = t.depth == 8 ? p : palette_base + (tile_palette << t.depth) + p;
        return screen_colour(scene.palette[index]);
    };
    const ScreenPixel backdrop = screen_colour(scene.palette[0]);
    expect_frame(
        [&](uint32_t x, uint32_t row) {
            const uint32_t y = row + v + 1; // the latched vertical value is v_offset + 1
            uint32_t column, tile;
            if (hires) {
                const uint32_t bx = (2 * h + x) & 1023;
                column = (bx >> 4) & 31;
                tile = 2 + ((bx >> 3) & 1);
                x = bx;
            } else {
                x = (x + h) & 511;
                column = (x >> 3) & 31;
                tile = 2;
            }
            if (column != cell_x || ((y >> 3) & 31) != cell_y) return backdrop;
            const uint32_t p = tile_pattern(t.depth, tile, x & 7, y & 7);
            return p ? colour_of(p) : backdrop;
        },
        hires ? 512 : 256);
}

INSTANTIATE_TEST_SUITE_P(EachModeAndDepth, BackgroundTile,
                         testing::Values(TileCase{0, 0, 2}, TileCase{0, 1, 2}, TileCase{0, 2, 2},
                                         TileCase{0, 3, 2}, TileCase{1, 0, 4}, TileCase{1, 1, 4},
                                         TileCase{1, 2, 2}, TileCase{2, 0, 4}, TileCase{2, 1, 4},
                                         TileCase{3, 0, 8}, TileCase{3, 1, 4}, TileCase{4, 0, 8},
                                         TileCase{4, 1, 2}, TileCase{5, 0, 4}, TileCase{5, 1, 2},
                                         TileCase{6, 0, 4}),
                         [](const testing::TestParamInfo<TileCase>& info) {
                             return "Mode" + std::to_string(info.param.mode) + "Bg" +
                                    std::to_string(info.param.layer + 1);
                         });

// 16x16 tiles: a map entry covers tiles T, T + 1, T + 16 and T + 17, and the flips swap them.
class BigTileFlips : public testing::TestWithParam<uint32_t> {};

TEST_P(BigTileFlips, FourTilesOfTheEntryInFlipOrder) {
    const uint32_t flips = GetParam(); // bit 0 horizontal, bit 1 vertical
    const uint32_t first = 0x12, cell_x = 4, cell_y = 3, h = 6, v = 9;
    Scene scene;
    scene.colours(test_palette());
    scene.reg(0x2105, 0x11); // mode 1, BG1 16x16
    layer_bases(scene, 0);
    for (uint32_t tile : {first, first + 1, first + 16, first + 17})
        scene.vram_words(static_cast<uint16_t>(CHAR_WORD + tile * 16),
                         planar_tile(4, [&](int c, int r) { return tile_pattern(4, tile, c, r); }));
    const uint16_t entry = static_cast<uint16_t>(first | flips << 14);
    scene.vram_words(static_cast<uint16_t>(MAP_WORD + cell_y * 32 + cell_x),
                     words_to_bytes({entry}));
    scene.reg_twice(0x210D, h);
    scene.reg_twice(0x210E, v);
    scene.reg(0x212C, 0x01);
    ASSERT_TRUE(scene.run());
    const ScreenPixel backdrop = screen_colour(scene.palette[0]);
    expect_frame([&](uint32_t x, uint32_t row) {
        const uint32_t bx = (x + h) & 1023, by = row + v + 1;
        if (((bx >> 4) & 31) != cell_x || ((by >> 4) & 31) != cell_y) return backdrop;
        uint32_t px = bx & 15, py = by & 15;
        if (flips & 1) px = 15 - px;
        if (flips & 2) py = 15 - py;
        const uint32_t tile = first + (py >> 3) * 16 + (px >> 3);
        const uint32_t p = tile_pattern(4, tile, px & 7, py & 7);
        return p ? screen_colour(scene.palette[p]) : backdrop;
    });
}

INSTANTIATE_TEST_SUITE_P(Flips, BigTileFlips, testing::Values(0u, 1u, 2u, 3u));

// ---- sprites ----

constexpr uint32_t SPRITE_SIZES[8][2] = {{8, 16},  {8, 32},  {8, 64},  {16, 32},
                                         {16, 64}, {32, 64}, {32, 64}, {32, 64}};
constexpr uint32_t SPRITE_PALETTE = 3;

// Colour index 1-15 of pixel (c, r) of sprite tile n: every tile and column differs.
uint32_t sprite_pixel(uint32_t n, int c, int r) {
    return (n * 5 + c + 2 * r) % 15 + 1;
}

struct Sprite {
    int32_t x;
    uint32_t v_pos;
    uint32_t tile;
    uint32_t priority;
    bool large;
    bool h_flip = false;
    bool v_flip = false;
};

// Mode 1 with BG1 full of one solid tile (priority bit as given, or no BG1 at all), sprite tiles
// at byte $8000 and the sprites given as numbers 0, 1, ...; the others sit on line 224, out of
// sight.
Scene sprite_scene(uint32_t size_select, const std::vector<Sprite>& sprites, bool bg,
                   bool bg_high) {
    Scene scene;
    scene.colours(test_palette());
    scene.reg(0x2105, 0x01);
    if (bg) solid_layer(scene, 0, 4, static_cast<uint16_t>(1 | (bg_high ? 0x2000 : 0)));
    std::vector<uint8_t> tiles;
    for (uint32_t n = 0; n < 256; ++n) {
        const std::vector<uint8_t> tile =
            planar_tile(4, [n](int c, int r) { return sprite_pixel(n, c, r); });
        tiles.insert(tiles.end(), tile.begin(), tile.end());
    }
    scene.vram_words(0x4000, tiles);
    scene.reg(0x2101, static_cast<uint8_t>(size_select << 5 | 2));
    std::vector<uint8_t> oam(544, 0);
    for (uint32_t n = 0; n < 128; ++n)
        oam[4 * n + 1] = 224;
    for (size_t n = 0; n < sprites.size(); ++n) {
        const Sprite& s = sprites[n];
        oam[4 * n] = static_cast<uint8_t>(s.x);
        oam[4 * n + 1] = static_cast<uint8_t>(s.v_pos);
        oam[4 * n + 2] = static_cast<uint8_t>(s.tile);
        oam[4 * n + 3] = static_cast<uint8_t>((s.v_flip ? 0x80 : 0) | (s.h_flip ? 0x40 : 0) |
                                              s.priority << 4 | SPRITE_PALETTE << 1);
        oam[512 + n / 4] |=
            static_cast<uint8_t>((((s.x >> 8) & 1) | (s.large ? 2 : 0)) << (2 * (n % 4)));
    }
    scene.sprite_memory(oam);
    scene.reg(0x212C, bg ? 0x11 : 0x10);
    return scene;
}

// The colour index sprite `s` shows at screen (x, row), or 0 outside it.
uint32_t sprite_index_at(const Sprite& s, uint32_t size_select, uint32_t x, uint32_t row) {
    const int32_t size = static_cast<int32_t>(SPRITE_SIZES[size_select][s.large ? 1 : 0]);
    const int32_t top = s.v_pos >= 224 ? static_cast<int32_t>(s.v_pos) - 256 : s.v_pos;
    int32_t px = static_cast<int32_t>(x) - s.x;
    int32_t py = static_cast<int32_t>(row) - top;
    if (px < 0 || py < 0 || px >= size || py >= size) return 0;
    if (s.h_flip) px = size - 1 - px;
    if (s.v_flip) py = size - 1 - py;
    const uint32_t tile = s.tile + (py >> 3) * 16 + (px >> 3);
    return 128 + SPRITE_PALETTE * 16 + sprite_pixel(tile, px & 7, py & 7);
}

struct SpriteCase {
    const char* name;
    uint32_t size_select;
    Sprite sprite;
    bool bg_high; // the background tiles have their priority bit set
};

class SpriteScene : public testing::TestWithParam<SpriteCase> {};

TEST_P(SpriteScene, SizePositionAndPriorityAgainstABackground) {
    const SpriteCase& t = GetParam();
    Scene scene = sprite_scene(t.size_select, {t.sprite}, true, t.bg_high);
    ASSERT_TRUE(scene.run());
    const bool over = t.bg_high ? t.sprite.priority == 3 : t.sprite.priority >= 2;
    const ScreenPixel background = screen_colour(scene.palette[1]);
    expect_frame([&](uint32_t x, uint32_t row) {
        const uint32_t index = sprite_index_at(t.sprite, t.size_select, x, row);
        return over && index ? screen_colour(scene.palette[index]) : background;
    });
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpriteScene,
    testing::Values(
        SpriteCase{"Small8OverLowTiles", 0, {20, 30, 0x22, 2, false}, false},
        SpriteCase{"Large16UnderLowTiles", 0, {100, 50, 0x22, 1, true}, false},
        SpriteCase{"Large32OverHighTiles", 1, {60, 100, 0x22, 3, true}, true},
        SpriteCase{"Large64UnderHighTiles", 2, {150, 120, 0x22, 2, true}, true},
        SpriteCase{"Small16OffTheLeftEdge", 3, {-5, 10, 0x22, 3, false}, false},
        SpriteCase{"Large64OffTheRightAndBottom", 4, {220, 190, 0x22, 3, true}, false},
        SpriteCase{"Small32UnderLowTiles", 5, {120, 150, 0x22, 0, false}, false},
        SpriteCase{"Select7Large64FromTheTop", 7, {30, 240, 0x22, 2, true}, false},
        SpriteCase{"Large32HorizontalFlip", 1, {40, 60, 0x04, 3, true, true, false}, false},
        SpriteCase{"Large32VerticalFlip", 1, {40, 60, 0x04, 3, true, false, true}, false},
        SpriteCase{"Small16BothFlipsOffTheLeft", 3, {-7, 100, 0x40, 2, false, true, true}, false}),
    [](const testing::TestParamInfo<SpriteCase>& info) { return std::string(info.param.name); });

// Sprite 0 (priority 0) and sprite 5 (priority 3) overlap: the lower number stays in front of
// the higher one whatever their priorities, so where sprite 0 is hidden by a low-priority BG1
// tile the overlap shows BG1, not sprite 5.
TEST(SpriteOverlap, LowerNumberWinsOverAHigherPriority) {
    const Sprite front{60, 60, 0x00, 0, true};
    const Sprite back{76, 70, 0x08, 3, true};
    for (bool bg : {false, true}) {
        SCOPED_TRACE(bg ? "over BG1" : "no background");
        std::vector<Sprite> sprites(6, Sprite{0, 224, 0, 0, false});
        sprites[0] = front;
        sprites[5] = back;
        Scene scene = sprite_scene(1, sprites, bg, false);
        ASSERT_TRUE(scene.run());
        const ScreenPixel background = screen_colour(scene.palette[bg ? 1 : 0]);
        expect_frame([&](uint32_t x, uint32_t row) {
            const uint32_t f = sprite_index_at(front, 1, x, row);
            const uint32_t b = sprite_index_at(back, 1, x, row);
            if (f) return bg ? background : screen_colour(scene.palette[f]);
            return b ? screen_colour(scene.palette[b]) : background;
        });
    }
}

// ---- registers changed line by line through H-DMA ----

// A repeat-mode table giving every line 0-224 its own `bytes`-byte value.
std::vector<uint8_t> per_line_table(uint32_t bytes,
                                    const std::function<uint16_t(uint32_t)>& value) {
    std::vector<uint8_t> table;
    for (uint32_t line = 0; line < 225;) {
        const uint32_t run = std::min(127u, 225 - line);
        table.push_back(static_cast<uint8_t>(0x80 | run));
        for (uint32_t n = 0; n < run; ++n, ++line) {
            table.push_back(static_cast<uint8_t>(value(line)));
            if (bytes == 2) table.push_back(static_cast<uint8_t>(value(line) >> 8));
        }
    }
    table.push_back(0);
    return table;
}

// Colour index of a mode-1 BG1 pixel from the scene's own video memory (4 bpp, 8x8 tiles, one
// 32x32 map screen, no flips).
uint32_t bg1_index(const Scene& scene, uint32_t bx, uint32_t by) {
    const uint32_t at = (MAP_WORD + ((by >> 3) & 31) * 32 + ((bx >> 3) & 31)) * 2;
    const uint32_t entry = scene.vram[at] | scene.vram[at + 1] << 8;
    const uint32_t tile = CHAR_WORD * 2 + (entry & 0x3FF) * 32;
    const uint32_t c = bx & 7, r = by & 7;
    uint32_t p = 0;
    for (uint32_t plane = 0; plane < 4; ++plane)
        p |= ((scene.vram[tile + (plane / 2) * 16 + 2 * r + (plane & 1)] >> (7 - c)) & 1) << plane;
    return p ? ((entry >> 10) & 7) * 16 + p : 0;
}

// BG1 of mode 1 covered with tiles 2-7 in a diagonal pattern, some pixels transparent.
Scene patterned_bg1_scene() {
    Scene scene;
    scene.colours(test_palette());
    scene.reg(0x2105, 0x01);
    layer_bases(scene, 0);
    for (uint32_t tile = 2; tile <= 7; ++tile)
        scene.vram_words(static_cast<uint16_t>(CHAR_WORD + tile * 16),
                         planar_tile(4, [&](int c, int r) { return tile_pattern(4, tile, c, r); }));
    std::vector<uint16_t> map(1024);
    for (uint32_t i = 0; i < 1024; ++i)
        map[i] = static_cast<uint16_t>(2 + ((i % 32) + (i / 32)) % 6);
    scene.vram_words(MAP_WORD, words_to_bytes(map));
    scene.reg(0x212C, 0x01);
    return scene;
}

// The scroll value written in the H-blank of line r is the one row r is drawn with.
TEST(HdmaScene, HorizontalScrollPerLine) {
    Scene scene = patterned_bg1_scene();
    auto scroll = [](uint32_t line) { return static_cast<uint16_t>((line * 3) % 509); };
    scene.hdma(1, 0x02, 0x0D, per_line_table(2, scroll)); // $210D twice
    scene.reg(0x420C, 0x02);
    ASSERT_TRUE(scene.run());
    expect_frame([&](uint32_t x, uint32_t row) {
        const uint32_t index = bg1_index(scene, x + scroll(row), row + 1);
        return screen_colour(scene.palette[index]);
    });
}

// Brightness is a register that draws the pending lines before it changes: each line keeps
// the level written for it.
TEST(HdmaScene, BrightnessPerLine) {
    Scene scene = patterned_bg1_scene();
    scene.hdma(2, 0x00, 0x00, per_line_table(1, [](uint32_t line) { return line % 16; }));
    scene.reg(0x420C, 0x04);
    ASSERT_TRUE(scene.run());
    expect_frame([&](uint32_t x, uint32_t row) {
        return screen_colour(scene.palette[bg1_index(scene, x, row + 1)], row % 16);
    });
}

// Modes 5 and 6 draw 512 columns: each sprite pixel covers two of them.
TEST(SpriteWide, Mode5DoublesSpritePixels) {
    const Sprite sprite{100, 40, 0x10, 3, true, true, false};
    Scene scene = sprite_scene(1, {sprite}, false, false);
    scene.reg(0x2105, 0x05);
    ASSERT_TRUE(scene.run());
    expect_frame(
        [&](uint32_t x, uint32_t row) {
            const uint32_t index = sprite_index_at(sprite, 1, x / 2, row);
            return screen_colour(scene.palette[index]);
        },
        512);
}

// Tiles 256-511 come from the second table, `obj_name_select` bytes further on.
TEST(SpriteNameSelect, SecondTableTilesFollowTheGap) {
    const Sprite sprite{50, 50, 0x100, 2, false};
    Scene scene = sprite_scene(3, {sprite}, false, false);
    scene.reg(0x2101, static_cast<uint8_t>(3 << 5 | 1 << 3 | 2)); // gap of 8 KiB
    // second table at byte $8000 + 8 KiB + 8 KiB: tiles 256-271 of their own pattern
    std::vector<uint8_t> tiles;
    for (uint32_t n = 256; n < 256 + 32; ++n) {
        const std::vector<uint8_t> tile =
            planar_tile(4, [n](int c, int r) { return sprite_pixel(n * 7, c, r); });
        tiles.insert(tiles.end(), tile.begin(), tile.end());
    }
    scene.vram_words(0x4000 + 0x1000 + 0x1000, tiles);
    std::vector<uint8_t> oam(544, 0);
    for (uint32_t n = 0; n < 128; ++n)
        oam[4 * n + 1] = 224;
    oam[0] = 50;
    oam[1] = 50;
    oam[2] = 0x00;
    oam[3] = static_cast<uint8_t>(2 << 4 | SPRITE_PALETTE << 1 | 1); // tile bit 8
    scene.sprite_memory(oam);
    ASSERT_TRUE(scene.run());
    expect_frame([&](uint32_t x, uint32_t row) {
        const int32_t px = static_cast<int32_t>(x) - 50, py = static_cast<int32_t>(row) - 50;
        if (px < 0 || py < 0 || px >= 16 || py >= 16) return screen_colour(scene.palette[0]);
        const uint32_t tile = 256 + (py >> 3) * 16 + (px >> 3);
        return screen_colour(
            scene.palette[128 + SPRITE_PALETTE * 16 + sprite_pixel(tile * 7, px & 7, py & 7)]);
    });
}

// A window on the sprite layer cuts the sprite and leaves BG1 behind it.
TEST(SpriteWindow, WindowCutsASprite) {
    const Sprite sprite{40, 40, 0x00, 3, true};
    Scene scene = sprite_scene(1, {sprite}, true, false);
    scene.reg(0x2125, 0x02); // window 1 on the sprites, hiding its inside
    scene.reg(0x2126, 50);
    scene.reg(0x2127, 59);
    scene.reg(0x212E, 0x10);
    ASSERT_TRUE(scene.run());
    const ScreenPixel background = screen_colour(scene.palette[1]);
    expect_frame([&](uint32_t x, uint32_t row) {
        const uint32_t index = sprite_index_at(sprite, 1, x, row);
        return index && (x < 50 || x >= 59) ? screen_colour(scene.palette[index]) : background;
    });
}

// Pseudo-hires ($2133 bit 3) with BG1 on the main and BG2 on the sub screen: the half sum.
TEST(PseudoHires, HalfSumOfMainAndSubScreen) {
    std::vector<uint16_t> colours = test_palette();
    colours[1] = rgb(21, 6, 30);
    colours[17] = rgb(4, 17, 9);
    Scene scene;
    scene.colours(colours);
    scene.reg(0x2105, 0x01);
    solid_layer(scene, 0, 4, 1);
    solid_layer(scene, 1, 4, 1 | 1 << 10, 0x0800);
    scene.reg(0x212C, 0x01);
    scene.reg(0x212D, 0x02);
    scene.reg(0x2133, 0x08);
    ASSERT_TRUE(scene.run());
    const ScreenPixel want = screen_colour(rgb((21 + 4) / 2, (6 + 17) / 2, (30 + 9) / 2));
    expect_frame([&](uint32_t, uint32_t) { return want; });
}

// Mosaic of size 4: blocks from line 0 and column 0 take their top-left source pixel.
TEST(Mosaic, BlocksRepeatTheirFirstPixel) {
    Scene scene = patterned_bg1_scene();
    const uint32_t h = 5;
    scene.reg_twice(0x210D, h);
    scene.reg(0x2106, 0x31); // size 4, BG1
    ASSERT_TRUE(scene.run());
    expect_frame([&](uint32_t x, uint32_t row) {
        const uint32_t index = bg1_index(scene, x - x % 4 + h, row - row % 4 + 1);
        return screen_colour(scene.palette[index]);
    });
}

// A mode-5 BG1 pixel of the patterned scene at 512-pixel column x and background row y:
// 16-pixel tiles, the entry's tile on the left half and the next tile on the right.
uint32_t bg1_hires_index(const Scene& scene, uint32_t x, uint32_t y) {
    const uint32_t at = (MAP_WORD + ((y >> 3) & 31) * 32 + ((x >> 4) & 31)) * 2;
    const uint32_t entry = scene.vram[at] | scene.vram[at + 1] << 8;
    const uint32_t tile = (entry & 0x3FF) + ((x >> 3) & 1);
    const uint32_t p = tile >= 2 && tile <= 7 ? tile_pattern(4, tile, x & 7, y & 7) : 0;
    return p ? ((entry >> 10) & 7) * 16 + p : 0;
}

// Mode 1 on lines 0-49, mode 5 from line 50: the first lines are widened to 512 columns by
// doubling their pixels, the rest is drawn 512 wide.
TEST(HdmaScene, SwitchToMode5MidFrame) {
    Scene scene = patterned_bg1_scene();
    const std::vector<uint8_t> table = {50, 0x01, 1, 0x05, 0};
    scene.hdma(3, 0x00, 0x05, table); // $2105
    scene.reg(0x420C, 0x08);
    ASSERT_TRUE(scene.run());
    expect_frame(
        [&](uint32_t x, uint32_t row) {
            if (row < 50) return screen_colour(scene.palette[bg1_index(scene, x / 2, row + 1)]);
            return screen_colour(scene.palette[bg1_hires_index(scene, x, row + 1)]);
        },
        512);
}

// Mode 5 interlaced: 448 rows, row r showing background row r + V with V of line r / 2.
TEST(Interlace, Mode5Draws448Rows) {
    Scene scene = patterned_bg1_scene();
    scene.reg(0x2105, 0x05);
    scene.reg(0x2133, 0x01);
    ASSERT_TRUE(scene.run());
    expect_frame(
        [&](uint32_t x, uint32_t row) {
            return screen_colour(scene.palette[bg1_hires_index(scene, x, row + 1)]);
        },
        512, 448);
}

// Direct colour on BG1 of mode 3: the 8-bit pixel and the tile's palette bits make the colour.
TEST(DirectColour, Mode3PixelAndTilePaletteBits) {
    const uint32_t palette_bits = 5, cell_x = 2, cell_y = 1;
    Scene scene;
    scene.colours(test_palette());
    scene.reg(0x2105, 0x03);
    layer_bases(scene, 0);
    scene.vram_words(static_cast<uint16_t>(CHAR_WORD + 2 * 32),
                     planar_tile(8, [](int c, int r) { return tile_pattern(8, 2, c, r); }));
    scene.vram_words(static_cast<uint16_t>(MAP_WORD + cell_y * 32 + cell_x),
                     words_to_bytes({static_cast<uint16_t>(2 | palette_bits << 10)}));
    scene.reg(0x212C, 0x01);
    scene.reg(0x2130, 0x01);
    ASSERT_TRUE(scene.run());
    const ScreenPixel backdrop = screen_colour(scene.palette[0]);
    expect_frame([&](uint32_t x, uint32_t row) {
        const uint32_t y = row + 1;
        if (((x >> 3) & 31) != cell_x || ((y >> 3) & 31) != cell_y) return backdrop;
        const uint32_t p = tile_pattern(8, 2, x & 7, y & 7);
        if (!p) return backdrop;
        return screen_colour(rgb((p & 7) << 2 | (palette_bits & 1) << 1,
                                 ((p >> 3) & 7) << 2 | (palette_bits & 2),
                                 ((p >> 6) & 3) << 3 | (palette_bits & 4)));
    });
}

// Offset-per-tile in mode 2: BG3's map row 0 holds H values and row 1 V values for each 8-pixel
// column; an entry applies to BG1 only with bit 13 set. Scroll values are multiples of 8 here
// for H, so every step is one whole tile.
TEST(OffsetPerTile, Mode2ColumnsTakeTheirOwnScroll) {
    Scene scene = patterned_bg1_scene();
    scene.reg(0x2105, 0x02);
    scene.reg(0x2109, 0x0C); // BG3 map at word $0C00
    std::vector<uint16_t> offsets(64, 0);
    for (uint32_t k = 0; k < 32; ++k) {
        if (k % 2) offsets[k] = static_cast<uint16_t>(0x2000 | ((k * 24) & 0x1F8));
        if (k % 3 == 0) offsets[32 + k] = static_cast<uint16_t>(0x2000 | ((k * 5) & 0xFF));
    }
    offsets[7] = static_cast<uint16_t>(0x4000 | 0x40); // BG2's bit only: BG1 keeps the line's H
    scene.vram_words(0x0C00, words_to_bytes(offsets));
    ASSERT_TRUE(scene.run());
    expect_frame([&](uint32_t x, uint32_t row) {
        uint32_t h = 0, v = 1; // the line's own values: no scroll, V = v_offset + 1
        if (x >= 8) {
            // the step starting at x0 = x & ~7 reads column (x0 - 1) >> 3
            const uint32_t column = (x >> 3) - 1;
            if (offsets[column] & 0x2000) h = offsets[column];
            if (offsets[32 + column] & 0x2000) v = offsets[32 + column] + 1u;
        }
        return screen_colour(scene.palette[bg1_index(scene, (x + h) & 511, row + v)]);
    });
}

// ---- clip windows ----

struct WindowCase {
    const char* name;
    uint8_t w12sel;
    uint8_t left1, right1, left2, right2;
    std::function<bool(uint32_t)> shown;
    bool edges_from_reset = false; // the left edges are written only once, straight after reset
};

void window_scene(const WindowCase& t) {
    Scene scene;
    if (!t.edges_from_reset) {
        scene.reg(0x2126, 0x10);
        scene.reg(0x2128, 0x10);
    }
    scene.colours(test_palette());
    scene.reg(0x2105, 0x01);
    solid_layer(scene, 0, 4, 1);
    scene.reg(0x2123, t.w12sel);
    scene.reg(0x212A, 0x00); // OR
    scene.reg(0x2126, t.left1);
    scene.reg(0x2127, t.right1);
    scene.reg(0x2128, t.left2);
    scene.reg(0x2129, t.right2);
    scene.reg(0x212C, 0x01);
    scene.reg(0x212E, 0x01);
    ASSERT_TRUE(scene.run());
    const ScreenPixel layer = screen_colour(scene.palette[1]);
    const ScreenPixel backdrop = screen_colour(scene.palette[0]);
    expect_frame([&](uint32_t x, uint32_t) { return t.shown(x) ? layer : backdrop; });
}

class WindowScene : public testing::TestWithParam<WindowCase> {};

TEST_P(WindowScene, WindowCutsTheLayer) {
    window_scene(GetParam());
}

TEST(WindowSceneAfterReset, LeftEdgeZeroWrittenOnce) {
    window_scene(WindowCase{"", 0x02, 0, 255, 0, 0, [](uint32_t) { return false; }, true});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowScene,
    testing::Values(
        // Hiding the inside of [40, 80] leaves column 80 visible.
        WindowCase{"Window1HidesInside", 0x02, 40, 80, 0, 0,
                   [](uint32_t x) { return x < 40 || x >= 80; }},
        WindowCase{"Window1HidesOutside", 0x03, 40, 80, 0, 0,
                   [](uint32_t x) { return x >= 40 && x <= 80; }},
        WindowCase{"Window2HidesInside", 0x08, 0, 0, 100, 180,
                   [](uint32_t x) { return x < 100 || x >= 180; }},
        WindowCase{"WholeLineHidden", 0x02, 0, 255, 0, 0, [](uint32_t) { return false; }},
        // Both windows hiding inside, OR logic: shown where neither hides.
        WindowCase{"BothWindowsOr", 0x0A, 30, 60, 50, 90,
                   [](uint32_t x) { return (x < 30 || x >= 60) && (x < 50 || x >= 90); }}),
    [](const testing::TestParamInfo<WindowCase>& info) { return std::string(info.param.name); });

// ---- colour math ----

struct MathCase {
    const char* name;
    uint8_t cgadsub; // operation bits; BG1 is always selected
    bool fixed;      // against the fixed colour instead of the sub screen
};

class ColourMathScene : public testing::TestWithParam<MathCase> {};

TEST_P(ColourMathScene, OperationOnTwoKnownColours) {
    const MathCase& t = GetParam();
    const uint32_t main_rgb[3] = {20, 10, 12}, sub_rgb[3] = {9, 25, 3}, fixed_rgb[3] = {5, 30, 12};
    std::vector<uint16_t> colours = test_palette();
    colours[1] = rgb(main_rgb[0], main_rgb[1], main_rgb[2]);
    colours[17] = rgb(sub_rgb[0], sub_rgb[1], sub_rgb[2]);
    Scene scene;
    scene.colours(colours);
    scene.reg(0x2105, 0x01);
    solid_layer(scene, 0, 4, 1);
    solid_layer(scene, 1, 4, 1 | 1 << 10, 0x0800); // palette 1: colour 17
    scene.reg(0x212C, 0x01);
    scene.reg(0x212D, t.fixed ? 0x00 : 0x02);
    scene.reg(0x2130, t.fixed ? 0x00 : 0x02);
    scene.reg(0x2131, static_cast<uint8_t>(t.cgadsub | 0x01));
    scene.reg(0x2132, static_cast<uint8_t>(0x20 | fixed_rgb[0]));
    scene.reg(0x2132, static_cast<uint8_t>(0x40 | fixed_rgb[1]));
    scene.reg(0x2132, static_cast<uint8_t>(0x80 | fixed_rgb[2]));
    ASSERT_TRUE(scene.run());

    const bool subtract = t.cgadsub & 0x80;
    // The fixed colour is never halved against.
    const bool half = (t.cgadsub & 0x40) && !t.fixed;
    uint32_t out[3];
    for (int c = 0; c < 3; ++c) {
        const int32_t m = static_cast<int32_t>(main_rgb[c]);
        const int32_t s = static_cast<int32_t>(t.fixed ? fixed_rgb[c] : sub_rgb[c]);
        int32_t v = subtract ? m - s : m + s;
        if (v < 0) v = 0;
        if (half) v >>= 1;
        out[c] = static_cast<uint32_t>(v > 31 ? 31 : v);
    }
    const ScreenPixel want = screen_colour(rgb(out[0], out[1], out[2]));
    expect_frame([&](uint32_t, uint32_t) { return want; });
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ColourMathScene,
    testing::Values(MathCase{"Add", 0x00, false}, MathCase{"AddHalf", 0x40, false},
                    MathCase{"Subtract", 0x80, false}, MathCase{"SubtractHalf", 0xC0, false},
                    MathCase{"AddFixed", 0x00, true}, MathCase{"AddHalfFixed", 0x40, true},
                    MathCase{"SubtractFixed", 0x80, true},
                    MathCase{"SubtractHalfFixed", 0xC0, true}),
    [](const testing::TestParamInfo<MathCase>& info) { return std::string(info.param.name); });

// ---- colour window ----

struct ColourWindowCase {
    const char* name;
    uint8_t cgwsel;
    uint8_t cgadsub;
    std::function<ScreenPixel(uint32_t x, ScreenPixel layer, ScreenPixel sum)> want;
};

class ColourWindowScene : public testing::TestWithParam<ColourWindowCase> {};

// Window 1 = [40, 80] on the colour window, hiding its inside; BG1 solid; the fixed colour for
// the additions.
TEST_P(ColourWindowScene, ColourWindowBlanksOrLimitsMath) {
    const ColourWindowCase& t = GetParam();
    const uint16_t layer_colour = rgb(10, 4, 20), fixed = rgb(6, 9, 3);
    std::vector<uint16_t> colours = test_palette();
    colours[1] = layer_colour;
    Scene scene;
    scene.colours(colours);
    scene.reg(0x2105, 0x01);
    solid_layer(scene, 0, 4, 1);
    scene.reg(0x2125, 0x20); // window 1 on the colour window
    scene.reg(0x2126, 40);
    scene.reg(0x2127, 80);
    scene.reg(0x212C, 0x01);
    scene.reg(0x2130, t.cgwsel);
    scene.reg(0x2131, t.cgadsub);
    scene.reg(0x2132, static_cast<uint8_t>(0x20 | (fixed & 31)));
    scene.reg(0x2132, static_cast<uint8_t>(0x40 | ((fixed >> 5) & 31)));
    scene.reg(0x2132, static_cast<uint8_t>(0x80 | (fixed >> 10)));
    ASSERT_TRUE(scene.run());
    const ScreenPixel layer = screen_colour(layer_colour);
    const ScreenPixel sum = screen_colour(rgb(16, 13, 23));
    expect_frame([&](uint32_t x, uint32_t) { return t.want(x, layer, sum); });
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ColourWindowScene,
    testing::Values(
        // black inside the colour window: main bands [0, 40) and [80, 256)
        ColourWindowCase{"BlackInside", 0x80, 0x00,
                         [](uint32_t x, ScreenPixel layer, ScreenPixel) {
                             return x >= 40 && x < 80 ? ScreenPixel{0} : layer;
                         }},
        // black outside: the exact complement, [40, 80)
        ColourWindowCase{"BlackOutside", 0x40, 0x00,
                         [](uint32_t x, ScreenPixel layer, ScreenPixel) {
                             return x >= 40 && x < 80 ? layer : ScreenPixel{0};
                         }},
        // math prevented inside the window: the fixed colour is added only outside
        ColourWindowCase{"MathOutsideOnly", 0x20, 0x01,
                         [](uint32_t x, ScreenPixel layer, ScreenPixel sum) {
                             return x >= 40 && x < 80 ? layer : sum;
                         }}),
    [](const testing::TestParamInfo<ColourWindowCase>& info) {
        return std::string(info.param.name);
    });

// ---- layer order ----

struct LayerOrderCase {
    uint32_t mode;
    uint32_t high_layers; // bit n: BGn+1's tiles have their priority bit set
    uint32_t sprite_priority;
    bool bg3_priority; // $2105 bit 3 (mode 1)
};

// Each layer is opaque in its own stripes (BG1 every other 8-pixel column, BG2 every other 16,
// BG3 every other 32, BG4 every other 64) and two 64x64 sprites cover columns 0-127 of lines
// 0-63, so every overlap of layers shows; the front-most opaque one follows the mode's order.
void layer_order_scene(const LayerOrderCase& t) {
    const uint32_t layer_count[5] = {4, 3, 2, 2, 2};
    const uint32_t depths[5][4] = {
        {2, 2, 2, 2}, {4, 4, 2, 0}, {4, 4, 0, 0}, {8, 4, 0, 0}, {8, 2, 0, 0}};
    const uint32_t layers = layer_count[t.mode];
    auto depth = [&](uint32_t layer) { return depths[t.mode][layer]; };
    auto palette_of = [&](uint32_t layer) { return t.mode == 0 ? 1u : layer + 1; };
    auto opaque = [](uint32_t layer, uint32_t x) { return ((x >> (3 + layer)) & 1) == 0; };
    Scene scene;
    scene.colours(test_palette());
    scene.reg(0x2105, static_cast<uint8_t>(t.mode | (t.bg3_priority ? 0x08 : 0)));
    scene.reg(0x210B, 0x32); // BG1 tiles at word $2000, BG2 at $3000
    scene.reg(0x210C, 0x11); // BG3 and BG4 at $1000
    const uint16_t maps[4] = {0x0400, 0x0800, 0x0C00, 0x1400};
    for (uint32_t layer = 0; layer < layers; ++layer) {
        const uint16_t base = layer == 0 ? 0x2000 : layer == 1 ? 0x3000 : 0x1000;
        scene.vram_words(static_cast<uint16_t>(base + 4 * depth(layer)),
                         planar_tile(depth(layer), [](int, int) { return 1; }));
        scene.reg(static_cast<uint16_t>(0x2107 + layer), static_cast<uint8_t>(maps[layer] >> 8));
        const uint16_t entry = static_cast<uint16_t>(1 | palette_of(layer) << 10 |
                                                     ((t.high_layers >> layer) & 1) << 13);
        std::vector<uint16_t> map(1024);
        for (uint32_t i = 0; i < 1024; ++i)
            map[i] = opaque(layer, (i % 32) * 8) ? entry : 0;
        scene.vram_words(maps[layer], words_to_bytes(map));
    }
    std::vector<uint8_t> tiles;
    for (uint32_t n = 0; n < 256; ++n) {
        const std::vector<uint8_t> tile =
            planar_tile(4, [n](int c, int r) { return sprite_pixel(n, c, r); });
        tiles.insert(tiles.end(), tile.begin(), tile.end());
    }
    scene.vram_words(0x4000, tiles);
    scene.reg(0x2101, 0x42); // 16/64 sprites, tiles at byte $8000
    std::vector<uint8_t> oam(544, 0);
    for (uint32_t n = 0; n < 128; ++n)
        oam[4 * n + 1] = 224;
    const Sprite sprites[2] = {{0, 0, 0x00, t.sprite_priority, true},
                               {64, 0, 0x08, t.sprite_priority, true}};
    for (uint32_t n = 0; n < 2; ++n) {
        oam[4 * n] = static_cast<uint8_t>(sprites[n].x);
        oam[4 * n + 1] = 0;
        oam[4 * n + 2] = static_cast<uint8_t>(sprites[n].tile);
        oam[4 * n + 3] = static_cast<uint8_t>(t.sprite_priority << 4 | SPRITE_PALETTE << 1);
    }
    oam[512] = 0x0A; // sprites 0 and 1 large
    scene.sprite_memory(oam);
    scene.reg(0x212C, static_cast<uint8_t>(0x10 | ((1u << layers) - 1)));
    ASSERT_TRUE(scene.run());

    // Back to front; a BG entry is (layer, high pass), a sprite entry is (4, priority).
    std::vector<std::pair<uint32_t, uint32_t>> order;
    if (t.mode == 0)
        order = {{3, 0}, {2, 0}, {4, 0}, {3, 1}, {2, 1}, {4, 1},
                 {1, 0}, {0, 0}, {4, 2}, {1, 1}, {0, 1}, {4, 3}};
    else if (t.mode >= 2)
        order = {{1, 0}, {4, 0}, {0, 0}, {4, 1}, {1, 1}, {4, 2}, {0, 1}, {4, 3}};
    else if (t.bg3_priority)
        order = {{2, 0}, {4, 0}, {4, 1}, {1, 0}, {0, 0}, {4, 2}, {1, 1}, {0, 1}, {4, 3}, {2, 1}};
    else
        order = {{2, 0}, {4, 0}, {2, 1}, {4, 1}, {1, 0}, {0, 0}, {4, 2}, {1, 1}, {0, 1}, {4, 3}};
    expect_frame([&](uint32_t x, uint32_t row) {
        ScreenPixel pixel = screen_colour(scene.palette[0]);
        for (const auto& [layer, level] : order) {
            if (layer == 4) {
                if (level != t.sprite_priority || row >= 64 || x >= 128) continue;
                const Sprite& s = sprites[x >= 64 ? 1 : 0];
                pixel = screen_colour(scene.palette[sprite_index_at(s, 2, x, row)]);
            } else if (layer < layers && level == ((t.high_layers >> layer) & 1) &&
                       opaque(layer, x)) {
                const uint32_t base = t.mode == 0 ? 32 * layer : 0;
                const uint32_t index =
                    depth(layer) == 8 ? 1 : base + (palette_of(layer) << depth(layer)) + 1;
                pixel = screen_colour(scene.palette[index]);
            }
        }
        return pixel;
    });
}

TEST(LayerOrder, Mode1EveryPriorityCombination) {
    for (uint32_t bg3_priority = 0; bg3_priority < 2; ++bg3_priority)
        for (uint32_t high = 0; high < 8; ++high)
            for (uint32_t sprite = 0; sprite < 4; ++sprite) {
                SCOPED_TRACE(testing::Message() << "BG priority bits " << high << ", sprites "
                                                << sprite << ", $2105 bit 3 " << bg3_priority);
                layer_order_scene({1, high, sprite, bg3_priority == 1});
                if (HasFailure()) return;
            }
}

TEST(LayerOrder, Modes2To4EveryPriorityCombination) {
    for (uint32_t mode = 2; mode <= 4; ++mode)
        for (uint32_t high = 0; high < 4; ++high)
            for (uint32_t sprite = 0; sprite < 4; ++sprite) {
                SCOPED_TRACE(testing::Message() << "mode " << mode << ", BG priority bits " << high
                                                << ", sprites " << sprite);
                layer_order_scene({mode, high, sprite, false});
                if (HasFailure()) return;
            }
}

// Mode 7: sprites of priority 0 behind the plane, 1-3 in front of it.
TEST(LayerOrder, Mode7SpritesAroundThePlane) {
    for (uint32_t priority = 0; priority < 4; ++priority) {
        SCOPED_TRACE(testing::Message() << "sprite priority " << priority);
        std::vector<Sprite> sprites(1, Sprite{20, 30, 0x00, priority, true});
        Scene scene = sprite_scene(1, sprites, false, false);
        // identity plane: map cells of even columns hold tile 1, all colour 5
        std::vector<uint8_t> map(128 * 128);
        for (uint32_t i = 0; i < map.size(); ++i)
            map[i] = (i % 2) == 0 ? 1 : 0;
        scene.vram_low_bytes(0, map);
        scene.vram_high_bytes(64, std::vector<uint8_t>(64, 5));
        scene.reg(0x2105, 0x07);
        scene.reg_twice(0x211B, 0x0100);
        scene.reg_twice(0x211E, 0x0100);
        scene.reg(0x212C, 0x11);
        ASSERT_TRUE(scene.run());
        expect_frame([&](uint32_t x, uint32_t row) {
            const bool plane = ((x >> 3) & 1) == 0;
            const uint32_t sprite = sprite_index_at(sprites[0], 1, x, row);
            if (sprite && (priority > 0 || !plane)) return screen_colour(scene.palette[sprite]);
            return screen_colour(scene.palette[plane ? 5 : 0]);
        });
        if (HasFailure()) return;
    }
}

TEST(LayerOrder, Mode0EveryPriorityCombination) {
    for (uint32_t high = 0; high < 16; ++high)
        for (uint32_t sprite = 0; sprite < 4; ++sprite) {
            SCOPED_TRACE(testing::Message()
                         << "BG priority bits " << high << ", sprites " << sprite);
            layer_order_scene({0, high, sprite, false});
            if (HasFailure()) return;
        }
}

// ---- brightness ----

class BrightnessScene : public testing::TestWithParam<uint32_t> {};

TEST_P(BrightnessScene, EveryChannelScaledByTheLevel) {
    const uint32_t level = GetParam();
    std::vector<uint16_t> colours = test_palette();
    colours[1] = rgb(31, 1, 16);
    Scene scene;
    scene.colours(colours);
    scene.reg(0x2105, 0x01);
    solid_layer(scene, 0, 4, 1);
    scene.reg(0x212C, 0x01);
    ASSERT_TRUE(scene.run(static_cast<uint8_t>(level)));
    const ScreenPixel want = screen_colour(colours[1], level);
    expect_frame([&](uint32_t, uint32_t) { return want; });
}

INSTANTIATE_TEST_SUITE_P(Levels, BrightnessScene, testing::Values(0u, 1u, 8u, 11u, 15u));

// ---- mode 7 ----

struct Mode7Case {
    const char* name;
    int16_t a, b, c, d;
    int16_t cx, cy;
    uint16_t h, v;
    uint8_t repeat;
    bool direct_colour = false;
    uint8_t flips = 0; // $211A bit 0 horizontal, bit 1 vertical
    bool extbg = false;
};

class Mode7Scene : public testing::TestWithParam<Mode7Case> {};

int32_t sign13(int32_t value) {
    value &= 0x1FFF;
    return value & 0x1000 ? value - 0x2000 : value;
}

int32_t reduce_1023(int32_t value) {
    return value - (value / 1023) * 1023;
}

TEST_P(Mode7Scene, PlaneThroughTheMatrix) {
    const Mode7Case& t = GetParam();
    Scene scene;
    scene.colours(test_palette());
    // Map cells (0-31, 0-31) hold tiles 1-7, the rest tile 0; tile pixels in the high bytes.
    std::vector<uint8_t> map(32 * 128, 0);
    for (uint32_t ty = 0; ty < 32; ++ty)
        for (uint32_t tx = 0; tx < 32; ++tx)
            map[ty * 128 + tx] = static_cast<uint8_t>((tx + ty * 3) % 7 + 1);
    scene.vram_low_bytes(0, map);
    std::vector<uint8_t> pixels(8 * 64);
    for (uint32_t tile = 0; tile < 8; ++tile)
        for (uint32_t r = 0; r < 8; ++r)
            for (uint32_t c = 0; c < 8; ++c)
                pixels[tile * 64 + r * 8 + c] =
                    tile == 0 ? ((c ^ r) & 1) * 200
                              : static_cast<uint8_t>((tile * 29 + c * 7 + r * 11) & 0xFF);
    scene.vram_high_bytes(0, pixels);
    scene.reg(0x2105, 0x07);
    scene.reg(0x211A, static_cast<uint8_t>(t.repeat << 6 | t.flips));
    if (t.extbg) scene.reg(0x2133, 0x40);
    scene.reg_twice(0x211B, static_cast<uint16_t>(t.a));
    scene.reg_twice(0x211C, static_cast<uint16_t>(t.b));
    scene.reg_twice(0x211D, static_cast<uint16_t>(t.c));
    scene.reg_twice(0x211E, static_cast<uint16_t>(t.d));
    scene.reg_twice(0x211F, static_cast<uint16_t>(t.cx));
    scene.reg_twice(0x2120, static_cast<uint16_t>(t.cy));
    scene.reg_twice(0x210D, t.h);
    scene.reg_twice(0x210E, t.v);
    scene.reg(0x212C, 0x01);
    if (t.direct_colour) scene.reg(0x2130, 0x01);
    ASSERT_TRUE(scene.run());

    const ScreenPixel backdrop = screen_colour(scene.palette[0]);
    const int32_t cx = sign13(t.cx), cy = sign13(t.cy), h = sign13(t.h);
    const int32_t v = sign13(t.v + 1);
    const bool wrap = t.repeat == 0 || t.repeat == 2;
    expect_frame([&](uint32_t x, uint32_t row) {
        // the vertical flip counts lines from 261; the horizontal one mirrors the band [0, 256)
        const int32_t yy = (t.flips & 2) ? 261 - static_cast<int32_t>(row) : row;
        const int32_t xs = (t.flips & 1) ? 255 - static_cast<int32_t>(x) : x;
        const int32_t y0 = yy + (wrap ? reduce_1023(v - cy) : v - cy);
        const int32_t xx = xs + (wrap ? reduce_1023(h - cx) : h - cx);
        int32_t px = (t.a * xx + t.b * y0 + (cx << 8)) >> 8;
        int32_t py = (t.c * xx + t.d * y0 + (cy << 8)) >> 8;
        if (t.repeat == 0) {
            px &= 1023;
            py &= 1023;
        } else if (px < 0 || py < 0 || px > 1023 || py > 1023) {
            return backdrop;
        }
        const uint8_t tile = scene.vram[((py >> 3) * 128 + (px >> 3)) * 2];
        uint8_t p = scene.vram[tile * 128 + (py & 7) * 16 + (px & 7) * 2 + 1];
        if (t.extbg) p &= 127; // bit 7 picks the pass; with no sprites both passes show
        if (!p) return backdrop;
        // direct colour: BBGGGRRR straight into the top bits of each channel
        if (t.direct_colour)
            return screen_colour(rgb((p & 7) << 2, ((p >> 3) & 7) << 2, (p >> 6) << 3));
        return screen_colour(scene.palette[p]);
    });
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Mode7Scene,
    testing::Values(Mode7Case{"Identity", 256, 0, 0, 256, 0, 0, 0, 0, 0},
                    Mode7Case{"IdentityScrolled", 256, 0, 0, 256, 0, 0, 10, 20, 0},
                    Mode7Case{"IdentityDirectColour", 256, 0, 0, 256, 0, 0, 0, 0, 0, true},
                    Mode7Case{"IdentityHorizontalFlip", 256, 0, 0, 256, 0, 0, 0, 0, 0, false, 1},
                    Mode7Case{"ScaledBothFlips", 200, 0, 0, 300, 0, 0, 7, 3, 0, false, 3},
                    Mode7Case{"RotationExtbg", 181, 181, -181, 181, 128, 112, 0, 0, 0, false, 0,
                              true},
                    // 45 degrees about the screen centre; the plane wraps
                    Mode7Case{"Rotation", 181, 181, -181, 181, 128, 112, 0, 0, 0},
                    // the same with nothing outside the plane
                    Mode7Case{"RotationNoRepeat", 181, 181, -181, 181, 128, 112, 0, 0, 2},
                    // half size, scrolled so that the plane ends on screen
                    Mode7Case{"ScaledPastTheEdge", 128, 0, 0, 128, 0, 0, 0x1F80, 0x1FBF, 2}),
    [](const testing::TestParamInfo<Mode7Case>& info) { return std::string(info.param.name); });

} // namespace
