/*
 * Assembles binary BMFont version 3 files byte by byte, so the parser can be tested without font
 * files on disk. FontWriter appends blocks to one buffer in the order of the calls, and its block
 * methods return the writer for chaining. It does not check that order, so a test can also build
 * files with misplaced blocks. MakeFixtureFont chains the calls into the small font that layout
 * tests calculate with.
 */
#pragma once

// Builds small binary BMFont files in memory for the tests.

#include <cstdint>
#include <string>
#include <vector>

struct FixtureGlyph {
    uint32_t id;
    uint16_t x, y, width, height;
    int16_t xOffset, yOffset, advance;
    uint8_t page; // one-based, as stored
};

// The order matters: a pair (A, V) says nothing about (V, A).
struct FixtureKerning {
    uint32_t first, second;
    int16_t amount;
};

class FontWriter {
public:
    FontWriter& Info() {
        Block(1, std::vector<uint8_t>(14, 0));
        return *this;
    }
    FontWriter& Common(uint16_t lineHeight, uint16_t base, uint16_t pages) {
        std::vector<uint8_t> b;
        U16(b, lineHeight);
        U16(b, base);
        U16(b, 256);
        U16(b, 256);
        U16(b, pages);
        // The flags byte and the four channel bytes complete the 15-byte block.
        b.insert(b.end(), 5, 0);
        Block(2, b);
        return *this;
    }
    FontWriter& Pages(const std::vector<std::string>& names) {
        std::vector<uint8_t> b;
        for (const std::string& n : names) {
            b.insert(b.end(), n.begin(), n.end());
            b.push_back(0);
        }
        Block(3, b);
        return *this;
    }
    // A glyph record is 20 bytes: the id, seven words, the page and the channel mask.
    FontWriter& Chars(const std::vector<FixtureGlyph>& glyphs) {
        std::vector<uint8_t> b;
        for (const FixtureGlyph& g : glyphs) {
            U32(b, g.id);
            U16(b, g.x);
            U16(b, g.y);
            U16(b, g.width);
            U16(b, g.height);
            // The cast keeps the two's complement bits, so -3 is stored as 0xFFFD, bytes FD FF.
            U16(b, uint16_t(g.xOffset));
            U16(b, uint16_t(g.yOffset));
            U16(b, uint16_t(g.advance));
            b.push_back(g.page);
            b.push_back(15);
        }
        Block(4, b);
        return *this;
    }
    FontWriter& Kerning(const std::vector<FixtureKerning>& pairs) {
        std::vector<uint8_t> b;
        for (const FixtureKerning& k : pairs) {
            U32(b, k.first);
            U32(b, k.second);
            U16(b, uint16_t(k.amount));
        }
        Block(5, b);
        return *this;
    }
    // Adds bytes without a block header, which allows malformed content.
    FontWriter& Raw(const std::vector<uint8_t>& bytes) {
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    std::vector<uint8_t> Bytes() const { return m_bytes; }

    static void U16(std::vector<uint8_t>& b, uint16_t v) {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
    }
    static void U32(std::vector<uint8_t>& b, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(uint8_t(v >> (8 * i)));
    }
    void Block(uint8_t type, const std::vector<uint8_t>& body) {
        m_bytes.push_back(type);
        // The size counts the body alone, not the five bytes of type and size before it.
        U32(m_bytes, uint32_t(body.size()));
        m_bytes.insert(m_bytes.end(), body.begin(), body.end());
    }

private:
    // Signature and version come before the first block, so an unused writer already yields four
    // bytes.
    std::vector<uint8_t> m_bytes{'B', 'M', 'F', 3};
};

// Line height 32; 'a', 'b', 'c' advance 10 and 8 wide; space advance 8; 'A' and 'V' advance 20
// with a kerning pair (A, V) of -3; '?' is the fallback. Page 256 x 256 named "page0.png".
inline std::vector<uint8_t> MakeFixtureFont() {
    std::vector<FixtureGlyph> glyphs = {
        {32, 0, 0, 0, 0, 0, 0, 8, 1},     {63, 100, 0, 8, 20, 1, 6, 10, 1},
        {65, 0, 40, 18, 22, 1, 4, 20, 1}, {86, 20, 40, 18, 22, 1, 4, 20, 1},
        {97, 0, 0, 8, 16, 1, 10, 10, 1},  {98, 10, 0, 8, 22, 1, 4, 10, 1},
        {99, 20, 0, 8, 16, 1, 10, 10, 1},
    };
    return FontWriter()
        .Info()
        .Common(32, 26, 1)
        .Pages({"page0.png"})
        .Chars(glyphs)
        .Kerning({{65, 86, -3}})
        .Bytes();
}
