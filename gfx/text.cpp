#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "gfx/font.h"
#include "gfx/renderer.h"
#include "gfx/shader.h"
#include "gfx/text.h"
#include "gfx/texture.h"

namespace {

struct LayoutItem {
    const Glyph* glyph;
    // Adjustment against the preceding code point, even if that one had no glyph.
    int32_t kerning;
    uint32_t codePoint;
};

// Decodes UTF-8 without validating followers; a cut-short sequence reads 0 for missing bytes.
void DecodeUtf8(const std::string& s, std::vector<uint32_t>& out) {
    out.clear();
    const size_t n = s.size();
    // Yields the low six bits of a follower, or 0 past the end, so a cut-short sequence never
    // reads outside the string.
    auto at = [&](size_t i) -> uint32_t { return i < n ? uint8_t(s[i]) & 0x3F : 0; };
    size_t i = 0;
    while (i < n) {
        uint32_t c = uint8_t(s[i]);
        if (c >= 0xF0) {
            out.push_back(((c & 0x07) << 18) | (at(i + 1) << 12) | (at(i + 2) << 6) | at(i + 3));
            i += 4;
        } else if (c >= 0xE0) {
            // The bytes E2 82 AC give 0x2000 | 0x80 | 0x2C = 0x20AC.
            out.push_back(((c & 0x0F) << 12) | (at(i + 1) << 6) | at(i + 2));
            i += 3;
        } else if (c >= 0xC0) {
            out.push_back(((c & 0x1F) << 6) | at(i + 1));
            i += 2;
        } else if (c >= 0x80) {
            ++i; // stray continuation byte
        } else {
            out.push_back(c);
            ++i;
        }
    }
}

// Converts the maximum width into font pixels, the unit of the glyph advances. A line height of
// 40, a width of 300 and a size of 20 give 600. All bits set means no limit.
uint32_t WrapPixels(uint16_t lineHeight, uint32_t maxWidth, float size) {
    if (maxWidth == 0xFFFFFFFFu) return 0xFFFFFFFFu;
    // line height x maximum width / size: a width of 0 is 0 at any size (a word per line), and
    // a size of 0 divides to infinity (no wrapping).
    const double m = double(lineHeight) * double(maxWidth);
    if (m <= 0.0) return 0u;
    if (!(size > FLT_EPSILON)) return 0xFFFFFFFFu;
    const double pixels = m / double(size);
    // Checked before the cast, since converting a double too large for uint32_t is undefined.
    return pixels >= 4294967295.0 ? 0xFFFFFFFFu : uint32_t(pixels);
}

} // namespace

TextObject::TextObject(const char* fontName, float textSize, uint8_t hAlign, uint8_t vAlign)
    : size(textSize), horizontalAlign(hAlign), verticalAlign(vAlign) {
    lines.emplace_back();
    SetFont(fontName, true);
}

const Font* TextObject::ActiveFont() const {
    return font != nullptr ? font : GetDefaultFont();
}

// A null name drops the object's own font, so ActiveFont falls back to the default one.
void TextObject::SetFont(const char* fontName, bool markDirty) {
    Font* next = nullptr;
    if (fontName != nullptr) {
        next = FindFont(fontName);
        if (next == nullptr) return; // unknown name: keep the font
    }
    bool changed = next != font || font == nullptr;
    font = next;
    if (markDirty && changed) dirty = 1;
}

void TextObject::SetText(const std::string& value) {
    if (value == text) return;
    text = value;
    lines.clear();
    size_t start = 0;
    for (;;) {
        size_t lf = text.find('\n', start);
        if (lf == std::string::npos) {
            // The rest after the last line feed is a line even when empty, so "a\n" makes two
            // lines.
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, lf - start));
        start = lf + 1;
    }
    dirty = 1;
}

void TextObject::Layout() {
    const Font* f = ActiveFont();
    // A text without a font of its own is laid out again in the next game's font.
    if (!dirty && f == m_laidOutFont) return;
    laidOut.clear();
    width = 0.0f;
    height = 0.0f;
    if (f != nullptr) {
        const Glyph* space = Font::FindGlyph(f, 32);
        float sa = space != nullptr ? float(space->advance) : 0.0f;
        const uint32_t maxPixels = WrapPixels(f->lineHeight, maxWidth, size);
        for (const std::string& line : lines)
            LayoutLine(f, line, sa, maxPixels);
    }
    m_laidOutFont = f;
    dirty = 0;
    ++layouts;
}

void TextObject::LayoutLine(const Font* f, const std::string& line, float spaceAdvance,
                            uint32_t maxPixels) {
    std::vector<uint32_t> codes;
    DecodeUtf8(line, codes);
    std::vector<LayoutItem> items;
    items.reserve(codes.size());
    uint32_t prev = 0;
    for (uint32_t cp : codes) {
        int32_t k = f->Kerning(prev, cp);
        const Glyph* g = Font::FindGlyph(f, cp);
        prev = cp;
        if (g == nullptr) continue;
        items.push_back({g, k, cp});
    }

    auto emit = [&](size_t from, size_t to) {
        TextLine out;
        float x = 0.0f;
        float lastRight = 0.0f;
        for (size_t i = from; i < to; ++i) {
            const Glyph& g = *items[i].glyph;
            const float k = float(items[i].kerning);
            if (g.width != 0 && g.height != 0) {
                GlyphQuad q{};
                q.x = x + k + float(g.xOffset);
                q.y = float(f->lineHeight) - float(g.yOffset) - float(g.height);
                q.width = float(g.width);
                q.height = float(g.height);
                q.page = g.page;
                q.sourceX = g.sourceX;
                q.sourceWidth = g.sourceWidth;
                q.sourceHeight = g.sourceHeight;
                const Texture* page = f->Page(g.page);
                int64_t flipped = (page != nullptr ? int64_t(page->Height()) : 0) -
                                  int64_t(g.sourceY) - int64_t(g.sourceHeight);
                q.sourceY = uint16_t(flipped > 0 ? (flipped < 0xFFFF ? flipped : 0xFFFF) : 0);
                out.inkLeft = out.quads.empty() ? q.x : std::min(out.inkLeft, q.x);
                out.inkRight =
                    out.quads.empty() ? q.x + q.width : std::max(out.inkRight, q.x + q.width);
                out.quads.push_back(q);
            }
            // The pen position of the last glyph plus its width.
            lastRight = x + float(g.width);
            x += float(g.advance) + k;
        }
        // A line without a visible glyph (only spaces) is 0 wide.
        out.width = (!out.quads.empty() && lastRight > 0.0f) ? uint32_t(lastRight) : 0u;
        width = std::max(width, float(out.width));
        height += float(f->lineHeight);
        laidOut.push_back(std::move(out));
    };

    const int64_t M = maxPixels;
    const int64_t sa = int64_t(spaceAdvance);
    size_t L = 0, B = 0, W = 0;
    int64_t C = 0, w = 0, P = 0;
    for (size_t n = 0; n < items.size(); ++n) {
        if (items[n].codePoint == 32) {
            if (w > 0) {
                C += w;
                if (C < M) {
                    B = n;
                    w = 0;
                } else {
                    if (B > L) emit(L, B);
                    L = W;
                    C = w - P;
                    B = n;
                    w = 0;
                }
            }
            w -= sa;
        } else {
            if (w < 0) {
                P = -w;
                W = n;
            }
            w = int64_t(items[n].glyph->advance) + items[n].kerning + std::llabs(w);
        }
    }
    size_t from = L;
    if (w > 0 && C + w > M) {
        if (B > L) emit(L, B);
        from = W;
    }
    emit(from, items.size());
}

float TextObject::Scale(float fallbackSize) {
    Layout();
    const Font* f = ActiveFont();
    if (f == nullptr || f->lineHeight == 0) return 0.0f;
    return (size > FLT_EPSILON ? size : fallbackSize) / float(f->lineHeight);
}

float TextObject::Measure(float fallbackSize) {
    const float s = Scale(fallbackSize); // lays out first
    return width * s;
}

float TextObject::DrawScale(const Rect& rect) {
    const float s = Scale(rect.height);
    if (!(rect.width > FLT_EPSILON)) return s; // nothing to fit
    // The room each line's glyphs need, in font pixels, placed as Draw aligns the line: from the
    // left side, about the centre, or from the right side.
    float room = 0.0f;
    for (const TextLine& line : laidOut) {
        if (line.quads.empty()) continue;
        const float w = float(line.width);
        switch (horizontalAlign) {
        case 1:
            room =
                std::max(room, 2.0f * std::max(w / 2.0f - line.inkLeft, line.inkRight - w / 2.0f));
            break;
        case 2: room = std::max(room, w - line.inkLeft); break;
        default: room = std::max(room, line.inkRight); break;
        }
    }
    // Too wide for the rectangle: the largest size that fits it.
    if (room * s > rect.width) return rect.width / room;
    return s;
}

void TextObject::Draw(Shader* program, const Rect& rect) {
    if (program == nullptr) return;
    program->SetFloat("f_opacity", opacity);
    program->SetFloat("f_saturation", saturation);
    if (tinted) {
        program->SetVec4("f_tint_mask", 1.0f, 1.0f, 1.0f, 1.0f);
        program->SetVec4("f_tint_color", tintColor);
    } else {
        program->SetVec4("f_tint_mask", 0.0f, 0.0f, 0.0f, 1.0f);
        program->SetVec4("f_tint_color", 1.0f, 1.0f, 1.0f, 1.0f);
    }
    program->SetFloat("f_shadow_opacity", shadowOpacity);

    const float s = DrawScale(rect);
    const Font* f = ActiveFont();
    if (f == nullptr || f->lineHeight == 0) return;
    const float H = s * height;
    float y = 0.0f;
    switch (verticalAlign) {
    case 0: y = rect.y + rect.height; break;
    case 1: y = rect.y + (rect.height + H) / 2.0f; break;
    case 2: y = rect.y + H; break;
    default: y = 0.0f; break;
    }
    float x = 0.0f;
    int lastPage = -1;
    Texture* page = nullptr;
    for (const TextLine& line : laidOut) {
        y -= float(f->lineHeight) * s;
        switch (horizontalAlign) {
        case 0: x = rect.x; break;
        case 1: x = rect.x + (rect.width - float(line.width) * s) / 2.0f; break;
        case 2: x = rect.x + rect.width - float(line.width) * s; break;
        default: break;
        }
        for (const GlyphQuad& q : line.quads) {
            if (!(q.width > FLT_EPSILON && q.height > FLT_EPSILON)) continue;
            if (int(q.page) != lastPage) {
                page = f->Page(q.page);
                lastPage = q.page;
            }
            // A page of no size draws nothing and nothing divides by its size.
            if (page == nullptr || !page->HasSize()) continue;
            program->SetQuadMatrix({x + s * q.x, y + s * q.y, s * q.width, s * q.height});
            program->SetTexture(page, {float(q.sourceX), float(q.sourceY), float(q.sourceWidth),
                                       float(q.sourceHeight)});
            if (program->GetTexture() != nullptr) {
                const float tw = float(page->Width());
                const float th = float(page->Height());
                program->SetVec4("v_uv_bounds", float(q.sourceX) / tw, float(q.sourceY) / th,
                                 float(q.sourceWidth) / tw, float(q.sourceHeight) / th);
                const float shadow[2] = {shadowX / tw, shadowY / th};
                program->SetFloats("f_shadow_offset", 2, shadow);
                if (g_renderer != nullptr) g_renderer->Draw();
                program->ClearTexture();
            }
        }
    }
}
