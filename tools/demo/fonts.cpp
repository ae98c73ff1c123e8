/*
 * Turns each line of a font list into a binary BMFont description and one PNG page of glyphs.
 * MakeDemoFonts parses the lines and lends one FreeType library to MakeFont, which rasterises the
 * glyphs, collects kerning, lets Pack place the bitmaps, then draws the page and serialises the
 * blocks. The glyph list keeps code point order throughout, and the kerning step relies on a
 * parallel list of face indexes. The first failure ends the run, leaving files of earlier fonts in
 * place.
 */
#include <algorithm>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "tools/demo/demo.h"
#include "tools/demo/raster.h"

const std::vector<uint32_t>& DemoFontCodePoints() {
    // Built once, on the first call, and shared afterwards. It holds 95 + 96 + 13 = 204 code
    // points, and new ones must keep the order ascending.
    static const std::vector<uint32_t> points = [] {
        std::vector<uint32_t> v;
        for (uint32_t c = 32; c <= 126; ++c)
            v.push_back(c);
        // Starts at 160 because 127 to 159 are control characters.
        for (uint32_t c = 160; c <= 255; ++c)
            v.push_back(c);
        // Œ œ, dashes, typographic quotes, ellipsis, euro, replacement character.
        for (uint32_t c : {0x152u, 0x153u, 0x2013u, 0x2014u, 0x2018u, 0x2019u, 0x201Au, 0x201Cu,
                           0x201Du, 0x201Eu, 0x2026u, 0x20ACu, 0xFFFDu})
            v.push_back(c);
        return v;
    }();
    return points;
}

namespace {

constexpr int kPad = 2; // empty texels around each glyph, so filtering never reaches a neighbour

// One rasterised glyph. `x` and `y` are its place on the page, the offsets run from the pen
// position and the top of the line to the bitmap, and `coverage` holds width * height bytes
// without row padding.
struct PlacedGlyph {
    uint32_t id;
    int x = 0, y = 0, width = 0, height = 0;
    int xOffset = 0, yOffset = 0, advance = 0;
    std::vector<uint8_t> coverage;
};

void PutU8(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
}
// Low byte first, as the format wants: 0x0152 becomes 52 01. Negative values arrive cast through
// int16_t, so -1 becomes FF FF.
void PutU16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int k = 0; k < 4; ++k)
        out.push_back(uint8_t(v >> (8 * k)));
}
// The stored size counts the body alone, without the five bytes of type and length.
void PutBlock(std::vector<uint8_t>& out, uint8_t type, const std::vector<uint8_t>& body) {
    PutU8(out, type);
    PutU32(out, uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
}

// Shelf packing; returns the page height used for the given width.
int Pack(std::vector<PlacedGlyph>& glyphs, int pageWidth) {
    // Sorts indexes, not the glyphs, so that the list keeps its code point order. Tallest first
    // means a shelf's first glyph sets its height and little space is lost below the others.
    std::vector<size_t> order(glyphs.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return glyphs[a].height > glyphs[b].height; });
    int x = kPad, y = kPad, shelf = 0;
    for (size_t i : order) {
        PlacedGlyph& g = glyphs[i];
        // Blank glyphs such as the space take no room and stay at 0, 0.
        if (g.width == 0 || g.height == 0) continue;
        // Starts a new shelf when the glyph and its right margin would cross the page edge. With a
        // first shelf 20 high at y = 2, the next begins at 2 + 20 + 2 = 24.
        if (x + g.width + kPad > pageWidth) {
            x = kPad;
            y += shelf + kPad;
            shelf = 0;
        }
        g.x = x;
        g.y = y;
        x += g.width + kPad;
        shelf = std::max(shelf, g.height);
    }
    return y + shelf + kPad;
}

bool MakeFont(FT_Library library, const std::string& name, const std::string& facePath,
              int pixelSize, Colour colour, const std::string& outRoot, std::string& error) {
    FT_Face face = nullptr;
    if (FT_New_Face(library, facePath.c_str(), 0, &face) != 0) {
        error = "cannot open the face " + facePath;
        return false;
    }
    // A width of 0 tells FreeType to use the height for both.
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize));
    // FreeType metrics are in 1/64 pixel, so 1216 >> 6 gives 19 whole pixels.
    int lineHeight = int(face->size->metrics.height >> 6);
    int base = int(face->size->metrics.ascender >> 6);

    std::vector<PlacedGlyph> glyphs;
    std::vector<FT_UInt> indexes;
    for (uint32_t cp : DemoFontCodePoints()) {
        FT_UInt index = FT_Get_Char_Index(face, cp);
        if (index == 0) continue; // the face lacks it
        if (FT_Load_Glyph(face, index, FT_LOAD_RENDER) != 0) continue;
        FT_GlyphSlot slot = face->glyph;
        PlacedGlyph g;
        g.id = cp;
        g.width = int(slot->bitmap.width);
        g.height = int(slot->bitmap.rows);
        g.xOffset = slot->bitmap_left;
        // bitmap_top counts upwards from the baseline, while the file wants the distance down from
        // the top of the line: base 15 and top 11 give 4.
        g.yOffset = base - slot->bitmap_top;
        g.advance = int(slot->advance.x >> 6);
        g.coverage.resize(size_t(g.width) * g.height);
        // Copied now because the next FT_Load_Glyph reuses the slot. The source rows are `pitch`
        // bytes apart, which may exceed the width.
        for (int r = 0; r < g.height; ++r)
            for (int c = 0; c < g.width; ++c)
                g.coverage[size_t(r) * g.width + c] =
                    slot->bitmap.buffer[r * slot->bitmap.pitch + c];
        glyphs.push_back(std::move(g));
        // Pushed together with the glyph, so both lists share positions even where code points
        // were skipped.
        indexes.push_back(index);
    }

    std::vector<uint8_t> kerning;
    uint32_t pairCount = 0;
    if (FT_HAS_KERNING(face)) {
        // Tries every ordered pair, since A before V and V before A are separate entries. Pairs
        // that round to zero pixels are left out.
        for (size_t a = 0; a < glyphs.size(); ++a) {
            for (size_t b = 0; b < glyphs.size(); ++b) {
                FT_Vector delta{};
                if (FT_Get_Kerning(face, indexes[a], indexes[b], FT_KERNING_DEFAULT, &delta) != 0)
                    continue;
                int amount = int(delta.x >> 6);
                if (amount == 0) continue;
                PutU32(kerning, glyphs[a].id);
                PutU32(kerning, glyphs[b].id);
                PutU16(kerning, uint16_t(int16_t(amount)));
                ++pairCount;
            }
        }
    }
    // Kerning was the last use of the face; the glyphs own copies of their pixels, so the returns
    // below have nothing to release.
    FT_Done_Face(face);

    int pageWidth = 512;
    int used = Pack(glyphs, pageWidth);
    // Doubles the width until the page is no taller than wide, or 4096 is reached. Each Pack call
    // overwrites the previous positions, so the last one must match the final `pageWidth`.
    while (used > pageWidth && pageWidth < 4096) {
        pageWidth *= 2;
        used = Pack(glyphs, pageWidth);
    }
    // Rounds the height up to a power of two: 300 used rows give 512.
    int pageHeight = 16;
    while (pageHeight < used)
        pageHeight *= 2;
    if (used > 4096) {
        error = "font " + name + " does not fit one page";
        return false;
    }

    Canvas page(pageWidth, pageHeight);
    for (const PlacedGlyph& g : glyphs) {
        for (int r = 0; r < g.height; ++r) {
            for (int c = 0; c < g.width; ++c) {
                uint8_t* p = &page.rgba[(size_t(g.y + r) * pageWidth + g.x + c) * 4];
                p[0] = colour.r;
                p[1] = colour.g;
                p[2] = colour.b;
                // Scales coverage by the colour's own alpha: 200 * 128 / 255 = 100.
                p[3] = uint8_t(g.coverage[size_t(r) * g.width + c] * colour.a / 255);
            }
        }
    }
    // Fully transparent texels keep the glyph colour so filtering does not darken the edges.
    for (size_t i = 0; i < page.rgba.size(); i += 4) {
        if (page.rgba[i + 3] == 0) {
            page.rgba[i] = colour.r;
            page.rgba[i + 1] = colour.g;
            page.rgba[i + 2] = colour.b;
        }
    }
    std::string pageName = name + "_0.png";

    std::vector<uint8_t> file = {'B', 'M', 'F', 3};
    std::vector<uint8_t> info;
    PutU16(info, uint16_t(pixelSize));
    PutU8(info, 0x80); // Unicode
    PutU8(info, 0);
    PutU16(info, 100);
    PutU8(info, 1);
    // Padding and spacing are recorded from the same constant that Pack uses.
    for (int k = 0; k < 4; ++k)
        PutU8(info, kPad);
    PutU8(info, kPad);
    PutU8(info, kPad);
    PutU8(info, 0);
    for (char ch : name)
        info.push_back(uint8_t(ch));
    info.push_back(0);
    PutBlock(file, 1, info);
    std::vector<uint8_t> common;
    PutU16(common, uint16_t(lineHeight));
    PutU16(common, uint16_t(base));
    PutU16(common, uint16_t(pageWidth));
    PutU16(common, uint16_t(pageHeight));
    PutU16(common, 1);
    PutU8(common, 0);
    for (int k = 0; k < 4; ++k)
        PutU8(common, 0);
    PutBlock(file, 2, common);
    // Holds the bare file name, so the picture has to lie in the same folder as the .fnt file.
    std::vector<uint8_t> pages(pageName.begin(), pageName.end());
    pages.push_back(0);
    PutBlock(file, 3, pages);
    std::vector<uint8_t> chars;
    // Each record must be exactly 20 bytes, because readers derive the glyph count from the block
    // size.
    for (const PlacedGlyph& g : glyphs) {
        PutU32(chars, g.id);
        PutU16(chars, uint16_t(g.x));
        PutU16(chars, uint16_t(g.y));
        PutU16(chars, uint16_t(g.width));
        PutU16(chars, uint16_t(g.height));
        PutU16(chars, uint16_t(int16_t(g.xOffset)));
        PutU16(chars, uint16_t(int16_t(g.yOffset)));
        PutU16(chars, uint16_t(int16_t(g.advance)));
        PutU8(chars, 1); // pages are counted from 1 in these files
        PutU8(chars, 15);
    }
    PutBlock(file, 4, chars);
    // A font without kerning pairs gets no block 5 at all.
    if (pairCount > 0) PutBlock(file, 5, kerning);

    std::string folder = outRoot + "/fonts/";
    // The description is written first, so a failing PNG leaves the .fnt file behind.
    if (!WriteFile(folder + name + ".fnt", file, error)) return false;
    return WritePng(folder + pageName, pageWidth, pageHeight, page.rgba, error);
}

} // namespace

bool MakeDemoFonts(const std::string& description, const std::string& faceFolder,
                   const std::string& outRoot, std::string& error) {
    std::vector<std::string> lines;
    if (!ReadTextFile(description, lines, error)) return false;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        error = "FreeType does not start";
        return false;
    }
    bool ok = true;
    for (size_t n = 0; n < lines.size() && ok; ++n) {
        std::vector<std::string> w = SplitWords(lines[n]);
        // Blank lines and comments are skipped but still counted, which keeps the line numbers in
        // errors right.
        if (w.empty() || w[0][0] == '#') continue;
        Colour colour{};
        // atoi gives 0 for a word that is no number, which the lower bound of 4 then rejects. The
        // word count is tested first because `w[2]` and `w[3]` may not exist.
        int size = w.size() == 4 ? std::atoi(w[2].c_str()) : 0;
        if (w.size() != 4 || size < 4 || size > 200 || !ParseColour(w[3], colour)) {
            error = description + ":" + std::to_string(n + 1) + ": expected name face size colour";
            ok = false;
            break;
        }
        ok = MakeFont(library, w[0], faceFolder + "/" + w[1], size, colour, outRoot, error);
    }
    // Errors inside the loop set `ok` rather than return, so the library is released on every
    // path.
    FT_Done_FreeType(library);
    return ok;
}
