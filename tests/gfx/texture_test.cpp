#include <gtest/gtest.h>

#include <map>
#include <string>

#include <zlib.h>

#include "gfx/gfx.h"
#include "gfx/gfx_testing.h"
#include "tests/gfx/memory_files.h"

namespace {

// A 2x2 image, top row red then green, bottom row blue then white.
std::vector<uint8_t> Image2x2(bool jpeg) {
    const uint8_t px[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    return jpeg ? EncodeJpeg(2, 2, 4, px) : EncodePng(2, 2, 4, px);
}

class Textures : public testing::Test {
protected:
    void SetUp() override {
        ClearTextureRegistry();
        MemoryFiles().clear();
        SetDataReader(ReadMemoryFile);
    }
    void TearDown() override {
        ClearTextureRegistry();
        SetDataReader(nullptr);
    }
};

} // namespace

TEST_F(Textures, DecodeFlipsRowsAndRefusesBadInput) {
    for (bool jpeg : {false, true}) {
        std::vector<uint8_t> file = Image2x2(jpeg);
        DecodedImage img;
        ASSERT_TRUE(DecodeImage(file.data(), file.size(), 4, img));
        EXPECT_EQ(img.width, 2u);
        EXPECT_EQ(img.height, 2u);
        ASSERT_EQ(img.pixels.size(), 16u);
        if (!jpeg) {
            // The bottom image row (blue, white) comes first in memory.
            EXPECT_EQ(std::vector<uint8_t>(img.pixels.begin(), img.pixels.begin() + 4),
                      (std::vector<uint8_t>{0, 0, 255, 255}));
            EXPECT_EQ(std::vector<uint8_t>(img.pixels.begin() + 8, img.pixels.begin() + 12),
                      (std::vector<uint8_t>{255, 0, 0, 255}));
        } else {
            // Blue first and red third, near enough for a coder that rounds.
            EXPECT_GT(img.pixels[2], img.pixels[0] + 150);
            EXPECT_GT(img.pixels[8], img.pixels[10] + 150);
            EXPECT_EQ(img.pixels[3], 255);
        }
        // Every truncation, and a flipped byte, is refused or decoded without reading out of
        // bounds.
        for (size_t n = 0; n < file.size(); ++n) {
            DecodedImage cut;
            if (DecodeImage(file.data(), n, 4, cut)) {
                EXPECT_EQ(cut.pixels.size(), size_t(cut.width) * cut.height * 4);
            }
        }
    }
    DecodedImage none;
    EXPECT_FALSE(DecodeImage(nullptr, 0, 4, none));
    const uint8_t junk[] = "not an image at all";
    EXPECT_FALSE(DecodeImage(junk, sizeof(junk), 4, none));
}

// The stored channels of one pixel, asked for as 1 to 4: grey from colour is
// (77 R + 150 G + 29 B) >> 8, an added alpha is opaque.
TEST_F(Textures, ChannelConversions) {
    struct Case {
        int stored;
        std::vector<uint8_t> pixel;
        std::vector<std::vector<uint8_t>> asked; // as 1, 2, 3 and 4 channels
    };
    const Case cases[] = {
        {1, {90}, {{90}, {90, 255}, {90, 90, 90}, {90, 90, 90, 255}}},
        {2, {90, 30}, {{90}, {90, 30}, {90, 90, 90}, {90, 90, 90, 30}}},
        {3, {200, 100, 50}, {{124}, {124, 255}, {200, 100, 50}, {200, 100, 50, 255}}},
        {4, {200, 100, 50, 128}, {{124}, {124, 128}, {200, 100, 50}, {200, 100, 50, 128}}},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> file = EncodePng(1, 1, c.stored, c.pixel.data());
        DecodedImage own;
        ASSERT_TRUE(DecodeImage(file.data(), file.size(), 0, own)) << c.stored;
        EXPECT_EQ(own.channels, uint32_t(c.stored));
        EXPECT_EQ(own.pixels, c.pixel);
        for (uint32_t n = 1; n <= 4; ++n) {
            DecodedImage image;
            ASSERT_TRUE(DecodeImage(file.data(), file.size(), n, image));
            EXPECT_EQ(image.channels, n);
            EXPECT_EQ(image.pixels, c.asked[n - 1]) << c.stored << " as " << n;
        }
    }
}

// A PNG chunk: length, type, data, checksum.
void AppendChunk(std::vector<uint8_t>& file, const char* type, const std::vector<uint8_t>& data) {
    const uint32_t n = uint32_t(data.size());
    const uint8_t length[4] = {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
    file.insert(file.end(), length, length + 4);
    const size_t start = file.size();
    file.insert(file.end(), type, type + 4);
    file.insert(file.end(), data.begin(), data.end());
    const uint32_t crc = uint32_t(crc32(0, file.data() + start, uInt(file.size() - start)));
    const uint8_t sum[4] = {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8),
                            uint8_t(crc)};
    file.insert(file.end(), sum, sum + 4);
}

// A PNG of `rows` (each led by its filter byte) with the palette and transparency chunks given.
std::vector<uint8_t> RawPng(uint32_t width, uint32_t height, uint8_t depth, uint8_t type,
                            const std::vector<uint8_t>& rows, const std::vector<uint8_t>& palette,
                            const std::vector<uint8_t>& transparency) {
    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    AppendChunk(file, "IHDR",
                {uint8_t(width >> 24), uint8_t(width >> 16), uint8_t(width >> 8), uint8_t(width),
                 uint8_t(height >> 24), uint8_t(height >> 16), uint8_t(height >> 8),
                 uint8_t(height), depth, type, 0, 0, 0});
    if (!palette.empty()) AppendChunk(file, "PLTE", palette);
    if (!transparency.empty()) AppendChunk(file, "tRNS", transparency);
    std::vector<uint8_t> packed(compressBound(uLong(rows.size())));
    uLongf size = uLongf(packed.size());
    compress(packed.data(), &size, rows.data(), uLong(rows.size()));
    packed.resize(size);
    AppendChunk(file, "IDAT", packed);
    AppendChunk(file, "IEND", {});
    return file;
}

// Every kind of PNG comes out as 8-bit channels, bottom row first, in the file's own count.
TEST_F(Textures, PngKindsBecomeEightBitChannels) {
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        uint32_t channels;
        std::vector<uint8_t> pixels;
    };
    const std::vector<uint8_t> palette = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
    const Case cases[] = {
        {"grey, two rows", RawPng(1, 2, 8, 0, {0, 10, 0, 20}, {}, {}), 1, {20, 10}},
        {"grey of 1 bit", RawPng(4, 1, 1, 0, {0, 0xA0}, {}, {}), 1, {255, 0, 255, 0}},
        {"grey of 4 bits", RawPng(2, 1, 4, 0, {0, 0x3F}, {}, {}), 1, {0x33, 0xFF}},
        {"grey with a transparent value",
         RawPng(2, 1, 8, 0, {0, 7, 8}, {}, {0, 7}),
         2,
         {7, 0, 8, 255}},
        {"RGB of 16 bits",
         RawPng(1, 1, 16, 2, {0, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}, {}, {}),
         3,
         {0x12, 0x56, 0x9A}},
        {"palette of 2 bits",
         RawPng(3, 1, 2, 3, {0, 0x24}, palette, {}),
         3,
         {10, 20, 30, 70, 80, 90, 40, 50, 60}},
        {"palette with transparency",
         RawPng(3, 1, 2, 3, {0, 0x24}, palette, {0, 128}),
         4,
         {10, 20, 30, 0, 70, 80, 90, 255, 40, 50, 60, 128}},
    };
    for (const Case& c : cases) {
        DecodedImage image;
        ASSERT_TRUE(DecodeImage(c.file.data(), c.file.size(), 0, image)) << c.what;
        EXPECT_EQ(image.channels, c.channels) << c.what;
        EXPECT_EQ(image.pixels, c.pixels) << c.what;
    }
    // A damaged checksum of the image data is refused.
    std::vector<uint8_t> damaged = cases[0].file;
    damaged[damaged.size() - 13] ^= 1;
    DecodedImage image;
    EXPECT_FALSE(DecodeImage(damaged.data(), damaged.size(), 0, image));
}

// Up to 8192 pixels a side, of either kind.
TEST_F(Textures, PicturesLargerThan8192ASideAreRefused) {
    const std::vector<uint8_t> row(8193, 128);
    for (bool jpeg : {false, true}) {
        for (int width : {8192, 8193}) {
            const std::vector<uint8_t> file =
                jpeg ? EncodeJpeg(width, 1, 1, row.data()) : EncodePng(width, 1, 1, row.data());
            DecodedImage image;
            EXPECT_EQ(DecodeImage(file.data(), file.size(), 0, image), width == 8192)
                << jpeg << " " << width;
        }
    }
}

// A Huffman table segment whose sixteen code counts are given, followed by that many values.
std::vector<uint8_t> HuffmanSegment(std::vector<uint8_t> counts) {
    size_t codes = 0;
    for (uint8_t c : counts)
        codes += c;
    const size_t length = 2 + 1 + counts.size() + codes;
    std::vector<uint8_t> s = {0xFF, 0xC4, uint8_t(length >> 8), uint8_t(length), 0x00};
    for (uint8_t c : counts)
        s.push_back(c);
    s.resize(s.size() + codes, 0);
    return s;
}

TEST_F(Textures, JpegHuffmanTablesThatOverflowAreRefused) {
    const std::vector<uint8_t> good = Image2x2(true);
    ASSERT_GT(good.size(), 4u);
    std::vector<uint8_t> overfull(16, 0);
    overfull[0] = 1, overfull[15] = 255, overfull[14] = 1; // 257 codes
    const std::vector<uint8_t> bad = HuffmanSegment(overfull);
    std::vector<uint8_t> counts(16, 0);
    counts[1] = 2;
    const std::vector<uint8_t> fine = HuffmanSegment(counts);
    auto insertAt = [&](size_t at, const std::vector<uint8_t>& segment) {
        std::vector<uint8_t> file = good;
        file.insert(file.begin() + at, segment.begin(), segment.end());
        return file;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        bool decodes;
    };
    const Case cases[] = {
        // counts 255 and 255 in a nine-byte file
        {"nine bytes", {0xFF, 0xD8, 0xFF, 0xC4, 0x00, 0x13, 0x00, 0xFF, 0xFF}, false},
        {"fill before the start",
         {0xFF, 0xFF, 0xD8, 0xFF, 0xC4, 0x00, 0x13, 0x00, 0xFF, 0xFF},
         false},
        {"257 codes after the start", insertAt(2, bad), false},
        // between the entropy-coded data and the end marker, behind fill bytes: the picture is
        // whole before it
        {"257 codes after the scan",
         insertAt(good.size() - 2,
                  [&] {
                      std::vector<uint8_t> s = {0xFF, 0xFF};
                      s.insert(s.end(), bad.begin(), bad.end());
                      return s;
                  }()),
         true},
        {"values cut short by the end",
         [&] {
             std::vector<uint8_t> s = {0xFF, 0xD8};
             s.insert(s.end(), fine.begin(), fine.end() - 1);
             return s;
         }(),
         false},
        {"a sound extra table", insertAt(2, fine), true},
    };
    for (const Case& c : cases) {
        DecodedImage image;
        EXPECT_EQ(DecodeImage(c.file.data(), c.file.size(), 4, image), c.decodes) << c.what;
        EXPECT_EQ(image.pixels.size(), c.decodes ? 16u : 0u) << c.what;
    }
}

// An empty image-data chunk before the first one holds nothing: the picture is the same. An
// image-data chunk that declares more bytes than the file has is refused before the decoder
// allocates what it declares.
TEST_F(Textures, PngImageDataChunksThatMisleadTheDecoder) {
    const std::vector<uint8_t> plain = Image2x2(false);
    const size_t afterHeader = 8 + 25; // signature, then the header chunk
    ASSERT_EQ(std::string(plain.begin() + afterHeader + 4, plain.begin() + afterHeader + 8),
              "IDAT");
    std::vector<uint8_t> padded = plain;
    const uint8_t empty[12] = {0, 0, 0, 0, 'I', 'D', 'A', 'T', 0x35, 0xAF, 0x06, 0x1E};
    padded.insert(padded.begin() + afterHeader, empty, empty + 12);
    DecodedImage a, b;
    ASSERT_TRUE(DecodeImage(plain.data(), plain.size(), 4, a));
    ASSERT_TRUE(DecodeImage(padded.data(), padded.size(), 4, b));
    EXPECT_EQ(a.pixels, b.pixels);

    std::vector<uint8_t> huge = plain;
    huge[afterHeader] = 0x54; // 1.4 GB of image data declared in a file of a hundred bytes
    DecodedImage c;
    EXPECT_FALSE(DecodeImage(huge.data(), huge.size(), 4, c));
}

TEST_F(Textures, RegistryOrderMissesAndEmptyImages) {
    MemoryFiles()["images\\logo.png"] = Image2x2(false);
    MemoryFiles()["galleries\\art.jpg"] = Image2x2(true);
    MemoryFiles()["images\\broken.png"] = {0x89, 'P', 'N', 'G', 1, 2, 3};
    const ImageDef defs[] = {
        {96, "images\\%s.png", "logo"},
        {225, "galleries\\%s.jpg", "art"},
        {96, "images\\%s.png", "missing"},
        {96, "images\\%s.png", "broken"},
        {96, nullptr, "game"},
        {68, nullptr, "avplayer"},
        {80, "images\\%s.png", "logo3"}, // three bytes per pixel: no GPU format
    };
    EXPECT_EQ(LoadTextures(defs), 0);
    const std::vector<TextureEntry>& reg = TextureRegistry();
    ASSERT_EQ(reg.size(), 7u);
    for (size_t i = 1; i < reg.size(); ++i)
        EXPECT_TRUE(NameLess(reg[i - 1].name, reg[i].name.c_str()));
    EXPECT_EQ(reg.front().name, "art");
    EXPECT_EQ(FindTexture("logo")->Width(), 2u);
    EXPECT_EQ(FindTexture("art")->Height(), 2u);
    EXPECT_EQ(FindTexture("logo")->BytesPerPixel(), 4u);
    EXPECT_EQ(FindTexture("avplayer")->BytesPerPixel(), 1u);
    EXPECT_EQ(FindTexture("art")->Flags(),
              uint32_t(TextureStateMipmaps | TextureStateLinearMin | TextureStateLinearMag));
    // Missing, undecodable and formatless images register with no size.
    for (const char* n : {"missing", "broken", "game", "logo3"}) {
        ASSERT_NE(FindTexture(n), nullptr) << n;
        EXPECT_FALSE(FindTexture(n)->HasSize()) << n;
    }
    EXPECT_EQ(FindTexture("log"), nullptr); // proper prefix
    EXPECT_EQ(FindTexture("logo2"), nullptr);
    EXPECT_EQ(FindTexture(""), nullptr);
    EXPECT_EQ(FindTexture(nullptr), nullptr);
    // Ids are not compared: a second list with the same id adds another entry.
    const ImageDef again[] = {{96, nullptr, "game"}};
    LoadTextures(again);
    EXPECT_EQ(TextureRegistry().size(), 8u);
    EXPECT_NE(FindTexture("game"), nullptr);
}

TEST(NameOrder, BytewiseShorterFirst) {
    EXPECT_TRUE(NameLess("abc", "abcd"));
    EXPECT_FALSE(NameLess("abcd", "abc"));
    EXPECT_TRUE(NameLess("Z", "a"));
    EXPECT_TRUE(NameLess("z", "\xC3\xA9")); // unsigned bytes
    EXPECT_FALSE(NameLess("abc", "abc"));
}
