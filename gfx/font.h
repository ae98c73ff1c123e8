#pragma once

// Bitmap fonts: BMFont files with their glyphs, kerning and page textures, and the registry of
// named fonts.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gfx/texture.h"

struct Glyph {
    uint32_t codePoint;
    int16_t advance;
    int16_t xOffset;
    int16_t yOffset;
    uint16_t width;
    uint16_t height;
    uint16_t sourceX;
    uint16_t sourceY;
    uint16_t sourceWidth;
    uint16_t sourceHeight;
    uint8_t page;
};

struct KerningPair {
    uint64_t key; // first code point << 32 | second
    int16_t amount;
};

// Creates a page texture from ("fonts\\%s", page name).
using PageLoader = std::unique_ptr<Texture> (*)(const char* pathFormat, const char* name);

class Font final {
public:
    Font() = default;
    // Loads pathFormat formatted with name + ".fnt"; creates the pages with the loader when given.
    Font(PageLoader loader, const char* pathFormat, const char* name);

    // Parses a binary BMFont file; false (and an empty font) when it is unusable.
    [[nodiscard]] bool Parse(const uint8_t* data, size_t size);
    // Binary search by code point; the fallback glyph when absent.
    static const Glyph* FindGlyph(const Font* font, uint32_t codePoint);
    int16_t Kerning(uint32_t first, uint32_t second) const;
    Texture* Page(uint32_t index) const;

    std::string name;
    uint16_t lineHeight = 0;
    uint16_t base = 0;
    std::vector<std::string> pageNames;
    std::vector<std::unique_ptr<Texture>> pages;
    std::vector<Glyph> glyphs;
    std::vector<KerningPair> kerning;
    const Glyph* fallback = nullptr;
};

// The page loader of start-up: a texture with flags 225 from the image file.
std::unique_ptr<Texture> CreateFontTexture(const char* pathFormat, const char* name);

struct FontEntry {
    const char* name;
    Font* font;
};

const std::vector<FontEntry>& FontRegistry();
Font* FindFont(const char* name);
// Takes ownership; keeps the registry sorted by name.
void RegisterFont(std::unique_ptr<Font> font);
// Start-up: "quovels", "tovik", "static" and "arial" from "fonts\\%s".
void LoadFonts(PageLoader loader = CreateFontTexture);

// The font named after the current game of the settings record, or null.
Font* GetDefaultFont();
