#include <algorithm>
#include <cstring>

#include "gfx/data.h"
#include "gfx/font.h"
#include "gfx/gfx_testing.h"
#include "gfx/texture.h"
#include "platform/platform.h"

namespace {

// `entries` is the sorted view and `owned` holds the fonts' lifetimes. Entries point at the
// heap-allocated Font and into its name, so a registered font's name must not be changed.
struct FontStore {
    std::vector<FontEntry> entries;
    std::vector<std::unique_ptr<Font>> owned;
};

// Built on first use, so it is ready even if called during static initialisation.
FontStore& Store() {
    static FontStore store;
    return store;
}

uint16_t ReadU16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}
uint32_t ReadU32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
// Reinterprets the 16 bits as two's complement: 0xFFFE becomes -2, as offsets and kerning may be
// negative.
int16_t ReadS16(const uint8_t* p) {
    return int16_t(ReadU16(p));
}

// A page file name names a file in the font folder and nothing else.
bool IsSafePageName(const std::string& name) {
    if (name.empty()) return false;
    if (name.find_first_of("/\\:") != std::string::npos) return false;
    if (name.find("..") != std::string::npos) return false;
    return true;
}

// The glyph of exactly this code point in a list sorted by code point, or null.
const Glyph* FindExact(const std::vector<Glyph>& glyphs, uint32_t codePoint) {
    auto it = std::lower_bound(glyphs.begin(), glyphs.end(), codePoint,
                               [](const Glyph& g, uint32_t c) { return g.codePoint < c; });
    return it != glyphs.end() && it->codePoint == codePoint ? &*it : nullptr;
}

} // namespace

// Failure throws nothing: a missing or refused file leaves a named font with no glyphs or pages.
// Without a loader the metrics are still usable, but Page returns null for every index.
Font::Font(PageLoader loader, const char* pathFormat, const char* fontName)
    : name(fontName != nullptr ? fontName : "") {
    std::string path =
        FormatPath(pathFormat != nullptr ? pathFormat : "%s", (name + ".fnt").c_str());
    std::vector<uint8_t> bytes;
    if (!ReadDataFile(path, bytes)) {
        DebugLog("Font '%s' is missing.", path.c_str());
        return;
    }
    if (!Parse(bytes.data(), bytes.size())) return; // Parse says why
    if (loader == nullptr) return;
    // Sized to match pageNames, so a page that is skipped leaves a null slot and later pages keep
    // their index.
    pages.resize(pageNames.size());
    // Glyphs name their page in one byte: pages past 256 can never be drawn.
    for (size_t i = 0; i < pageNames.size() && i < 256; ++i) {
        if (!IsSafePageName(pageNames[i])) {
            // An empty name means the file gave none for this slot, so it is skipped without a
            // message.
            if (!pageNames[i].empty()) {
                DebugLog("Font '%s': page name refused.", name.c_str());
            }
            continue;
        }
        pages[i] = loader("fonts\\%s", pageNames[i].c_str());
    }
}

// Clears old contents before any check, so a refusal leaves the font empty. True means the
// signature and version were accepted; a file cut short keeps the blocks read up to that point.
bool Font::Parse(const uint8_t* data, size_t size) {
    lineHeight = 0;
    base = 0;
    pageNames.clear();
    pages.clear();
    glyphs.clear();
    kerning.clear();
    fallback = nullptr;
    // Nine bytes are the four-byte signature and version plus one five-byte block header.
    if (data == nullptr || size < 9) {
        DebugLog("Font '%s' refused: too short (%zu bytes).", name.c_str(), data ? size : 0);
        return false;
    }
    // The binary form of version 3 is the only one whose blocks are laid out as read below.
    if (memcmp(data, "BMF", 3) != 0 || data[3] != 3) {
        DebugLog("Font '%s' refused: not a binary BMFont file of version 3.", name.c_str());
        return false;
    }

    bool haveCommon = false;
    size_t pos = 4;
    // `pos` never passes `size`, so the unsigned subtraction cannot wrap. Comparing blockSize with
    // the bytes left, rather than adding it to pos, avoids overflow on a huge size.
    while (size - pos >= 5) {
        uint8_t type = data[pos];
        uint32_t blockSize = ReadU32(data + pos + 1);
        pos += 5;
        if (blockSize > size - pos) break;
        const uint8_t* b = data + pos;
        switch (type) {
        case 2:
            if (blockSize >= 10) {
                lineHeight = ReadU16(b);
                base = ReadU16(b + 2);
                // Creates one empty slot per page; the page block only fills existing slots, so it
                // is ignored when it comes before this one.
                pageNames.assign(ReadU16(b + 8), std::string());
                haveCommon = true;
            }
            break;
        case 3: {
            if (!haveCommon) break;
            size_t at = 0;
            for (std::string& page : pageNames) {
                if (at >= blockSize) break;
                // The search stops at the block's end. For "a.png" the length is 5, and `at` moves
                // 6 bytes to step over the terminator.
                const void* end = memchr(b + at, 0, blockSize - at);
                if (end == nullptr) break; // unterminated name: refused
                size_t len = static_cast<const uint8_t*>(end) - (b + at);
                page.assign(reinterpret_cast<const char*>(b + at), len);
                at += len + 1;
            }
            break;
        }
        case 4:
            // Takes whole 20-byte records only: a block of 50 bytes yields two glyphs and the last
            // 10 bytes are ignored.
            for (uint32_t i = 0; i + 20 <= blockSize; i += 20) {
                const uint8_t* r = b + i;
                Glyph g{};
                g.codePoint = ReadU32(r);
                g.sourceX = ReadU16(r + 4);
                g.sourceY = ReadU16(r + 6);
                g.width = ReadU16(r + 8);
                g.height = ReadU16(r + 10);
                g.sourceWidth = g.width;
                g.sourceHeight = g.height;
                g.xOffset = ReadS16(r + 12);
                g.yOffset = ReadS16(r + 14);
                g.advance = ReadS16(r + 16);
                g.page = uint8_t(r[18] - 1); // the page byte is one-based
                glyphs.push_back(g);
            }
            break;
        case 5:
            for (uint32_t i = 0; i + 10 <= blockSize; i += 10) {
                const uint8_t* r = b + i;
                // Packs the pair so one comparison orders by first, then second code point: 65 and
                // 86 give 0x0000004100000056.
                uint64_t key = (uint64_t(ReadU32(r)) << 32) | ReadU32(r + 4);
                kerning.push_back({key, ReadS16(r + 8)});
            }
            break;
        default: break;
        }
        pos += blockSize;
    }
    // Lookups are binary searches: keep both lists ordered even when the file is not.
    std::stable_sort(glyphs.begin(), glyphs.end(),
                     [](const Glyph& a, const Glyph& b) { return a.codePoint < b.codePoint; });
    std::stable_sort(kerning.begin(), kerning.end(),
                     [](const KerningPair& a, const KerningPair& b) { return a.key < b.key; });
    // Tries the replacement character, then '?', then space. This must follow the sort, because
    // `fallback` points into `glyphs` and any later reordering or growth would leave it wrong.
    for (uint32_t cp : {0xFFFDu, 63u, 32u}) {
        fallback = FindExact(glyphs, cp);
        if (fallback != nullptr) break;
    }
    return true;
}

// Can still return null: for a null font, or when the code point and all three fallback candidates
// are absent.
const Glyph* Font::FindGlyph(const Font* font, uint32_t codePoint) {
    if (font == nullptr) return nullptr;
    const Glyph* glyph = FindExact(font->glyphs, codePoint);
    return glyph != nullptr ? glyph : font->fallback;
}

// The pair is ordered, so swapping the arguments looks up a different entry; a pair not listed
// gives 0.
int16_t Font::Kerning(uint32_t first, uint32_t second) const {
    uint64_t key = (uint64_t(first) << 32) | second;
    auto it = std::lower_bound(kerning.begin(), kerning.end(), key,
                               [](const KerningPair& p, uint64_t k) { return p.key < k; });
    if (it != kerning.end() && it->key == key) return it->amount;
    return 0;
}

// Null covers both an index past the end and a page that was skipped.
Texture* Font::Page(uint32_t index) const {
    if (index >= pages.size()) return nullptr;
    return pages[index].get();
}

std::unique_ptr<Texture> CreateFontTexture(const char* pathFormat, const char* pageName) {
    return CreateTextureFromFile(TextureMipmaps | TextureFormatRGBA | TextureLinearMin |
                                     TextureLinearMag,
                                 pathFormat, pageName);
}

const std::vector<FontEntry>& FontRegistry() {
    return Store().entries;
}

Font* FindFont(const char* fontName) {
    if (fontName == nullptr) return nullptr;
    const std::vector<FontEntry>& e = Store().entries;
    auto it = std::lower_bound(e.begin(), e.end(), fontName, [](const FontEntry& f, const char* n) {
        return NameLess(f.font->name, n);
    });
    // The lower bound may land on the next greater name, so equality is checked separately.
    if (it == e.end() || it->font->name != fontName) return nullptr;
    return it->font;
}

void RegisterFont(std::unique_ptr<Font> font) {
    if (!font) return;
    FontStore& s = Store();
    // Raw pointers are taken before the move below, which leaves `font` null. The Font object
    // itself stays where it is.
    s.entries.push_back({font->name.c_str(), font.get()});
    s.owned.push_back(std::move(font));
    // Uses the same NameLess order as FindFont. With equal names the font registered first stays
    // in front and is the one found.
    std::stable_sort(s.entries.begin(), s.entries.end(),
                     [](const FontEntry& a, const FontEntry& b) {
                         return NameLess(a.font->name, b.font->name.c_str());
                     });
}

// Entries go first so none is left pointing at a destroyed font.
void ClearFontRegistry() {
    Store().entries.clear();
    Store().owned.clear();
}

// A font whose file is missing is registered all the same, so FindFont returns an empty font for
// it, not null.
void LoadFonts(PageLoader loader) {
    for (const char* n : {"quovels", "tovik", "static", "arial"}) {
        RegisterFont(std::make_unique<Font>(loader, "fonts\\%s", n));
    }
}
