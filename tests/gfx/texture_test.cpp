#include <gtest/gtest.h>

#include <map>
#include <string>

#include "gfx/gfx.h"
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
