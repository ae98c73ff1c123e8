/*
 * Draws shapes and text into an RGBA byte picture held in memory. Fill and VerticalGradient
 * overwrite pixels, while the other shapes and the glyphs pass through Canvas::Blend, which clips
 * to the picture and composites with straight alpha. Ellipse, Triangle and the glyphs hand it
 * partial coverage for soft edges. TextPen needs a successful Open first; DrawCentred then decodes
 * the text, sets the size, measures, shrinks if needed and renders glyph by glyph.
 */
#include <algorithm>
#include <cmath>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "tools/demo/demo.h"
#include "tools/demo/raster.h"

// Gathers the digits into one 32-bit number with red in the top byte. Six digits get an opaque
// alpha appended: "FF8000" becomes 0xFF8000FF. On failure out keeps its old value.
bool ParseColour(const std::string& text, Colour& out) {
    if (text.size() != 6 && text.size() != 8) return false;
    uint32_t v = 0;
    for (char ch : text) {
        int d = ch >= '0' && ch <= '9'   ? ch - '0'
                : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                         : -1;
        if (d < 0) return false;
        v = v * 16 + uint32_t(d);
    }
    if (text.size() == 6) v = (v << 8) | 0xFF;
    out = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    return true;
}

// Colours are stored unmultiplied, so the weighted sum is divided by the resulting alpha. White at
// coverage 128 on an empty pixel gives sa 128, da 0 and oa 128, and the stored colour stays 255
// with alpha 128.
void Canvas::Blend(int x, int y, Colour c, int coverage) {
    if (x < 0 || y < 0 || x >= width || y >= height || coverage <= 0) return;
    uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
    int sa = c.a * std::min(coverage, 255) / 255;
    int da = p[3];
    int oa = sa + da * (255 - sa) / 255;
    // Both source and target are fully transparent here, and the division below would be by zero.
    if (oa == 0) return;
    const uint8_t src[3] = {c.r, c.g, c.b};
    for (int k = 0; k < 3; ++k) {
        // Truncation in oa can push the quotient past 255, hence the clamp: with sa 1, da 1 and
        // both colours 255, oa is 1 and v is 509.
        int v = (src[k] * sa + p[k] * da * (255 - sa) / 255) / oa;
        p[k] = uint8_t(std::clamp(v, 0, 255));
    }
    p[3] = uint8_t(oa);
}

void Canvas::Fill(Colour c) {
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = c.r;
        rgba[i + 1] = c.g;
        rgba[i + 2] = c.b;
        rgba[i + 3] = c.a;
    }
}

void Canvas::VerticalGradient(Colour top, Colour bottom) {
    for (int y = 0; y < height; ++y) {
        // t runs from 0 in the top row to 255 in the bottom row. A picture one row high takes the
        // top colour, which also avoids dividing by zero.
        int t = height > 1 ? y * 255 / (height - 1) : 0;
        auto mix = [t](uint8_t a, uint8_t b) { return uint8_t((a * (255 - t) + b * t) / 255); };
        Colour c{mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b),
                 mix(top.a, bottom.a)};
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
        }
    }
}

// Clips the loop bounds first, so a large box outside the picture costs little; a zero or negative
// size draws nothing.
void Canvas::Rect(int x, int y, int w, int h, Colour c) {
    for (int j = std::max(y, 0); j < std::min(y + h, height); ++j)
        for (int i = std::max(x, 0); i < std::min(x + w, width); ++i)
            Blend(i, j, c, 255);
}

// The side strips start below the top strip and end above the bottom one, so a translucent colour
// is not blended twice in the corners. With h 10 and t 2 they cover rows 2 to 7.
void Canvas::Frame(int x, int y, int w, int h, int t, Colour c) {
    Rect(x, y, w, t, c);
    Rect(x, y + h - t, w, t, c);
    Rect(x, y + t, t, h - 2 * t, c);
    Rect(x + w - t, y + t, t, h - 2 * t, c);
}

void Canvas::Ellipse(double x, double y, double w, double h, double thickness, Colour c) {
    double cx = x + w / 2, cy = y + h / 2, rx = w / 2, ry = h / 2;
    if (rx <= 0 || ry <= 0) return;
    // Distances are measured in units of the radius and scaled by the smaller one. That is exact
    // for a circle; on a stretched ellipse the soft edge and the ring grow wider along the long
    // axis.
    double scale = std::min(rx, ry);
    for (int j = std::max(int(y) - 1, 0); j < std::min(int(y + h) + 1, height); ++j) {
        for (int i = std::max(int(x) - 1, 0); i < std::min(int(x + w) + 1, width); ++i) {
            double dx = (i + 0.5 - cx) / rx, dy = (j + 0.5 - cy) / ry;
            double d = (std::sqrt(dx * dx + dy * dy) - 1.0) * scale; // pixels outside the edge
            double cover;
            if (thickness <= 0) {
                cover = std::clamp(0.5 - d, 0.0, 1.0);
            } else {
                double inner = d + thickness; // pixels outside the inner edge
                // The product keeps the band between both edges. With thickness 3, a pixel at d =
                // -1 gets 1 x 1, while one at d = -4 has inner = -1 and gets 0.
                cover = std::clamp(0.5 - d, 0.0, 1.0) * std::clamp(0.5 + inner, 0.0, 1.0);
            }
            Blend(i, j, c, int(cover * 255 + 0.5));
        }
    }
}

void Canvas::Triangle(double x0, double y0, double x1, double y1, double x2, double y2, Colour c) {
    int minX = std::max(int(std::floor(std::min({x0, x1, x2}))), 0);
    int maxX = std::min(int(std::ceil(std::max({x0, x1, x2}))), width - 1);
    int minY = std::max(int(std::floor(std::min({y0, y1, y2}))), 0);
    int maxY = std::min(int(std::ceil(std::max({y0, y1, y2}))), height - 1);
    // Twice the signed area; its sign tells the winding, so the corners may come in either order.
    // Corners on one line draw nothing.
    double area = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
    if (area == 0) return;
    for (int j = minY; j <= maxY; ++j) {
        for (int i = minX; i <= maxX; ++i) {
            // 4x4 samples per pixel for a soft edge.
            int inside = 0;
            for (int s = 0; s < 16; ++s) {
                double px = i + (s % 4 + 0.5) / 4, py = j + (s / 4 + 0.5) / 4;
                // Each w is the signed area spanned by the sample and one side. The sample is
                // inside when all three agree with the sign of area or are zero.
                double w0 = (x1 - px) * (y2 - py) - (x2 - px) * (y1 - py);
                double w1 = (x2 - px) * (y0 - py) - (x0 - px) * (y2 - py);
                double w2 = (x0 - px) * (y1 - py) - (x1 - px) * (y0 - py);
                bool in =
                    area > 0 ? (w0 >= 0 && w1 >= 0 && w2 >= 0) : (w0 <= 0 && w1 <= 0 && w2 <= 0);
                inside += in ? 1 : 0;
            }
            // Eight of the sixteen samples inside give coverage 127.
            Blend(i, j, c, inside * 255 / 16);
        }
    }
}

TextPen::~TextPen() {
    // The face goes before the library, because FT_Done_FreeType also destroys the faces that
    // belong to it.
    if (m_face != nullptr) FT_Done_Face(static_cast<FT_Face>(m_face));
    if (m_library != nullptr) FT_Done_FreeType(static_cast<FT_Library>(m_library));
}

bool TextPen::Open(const std::string& facePath, std::string& error) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        error = "FreeType does not start";
        return false;
    }
    // Stored before the face is opened, so the destructor releases the library even when the face
    // fails.
    m_library = library;
    FT_Face face = nullptr;
    if (FT_New_Face(library, facePath.c_str(), 0, &face) != 0) {
        error = "cannot open the face " + facePath;
        return false;
    }
    m_face = face;
    return true;
}

// Works at the face's current pixel size, so that must be set first. Advances are in 1/64 pixel
// and are cut to whole pixels just as the drawing loop does, which keeps the measured width equal
// to the pen's travel.
int TextPen::Measure(const std::vector<uint32_t>& text) {
    auto face = static_cast<FT_Face>(m_face);
    int width = 0;
    for (uint32_t cp : text) {
        if (FT_Load_Char(face, cp, FT_LOAD_DEFAULT) == 0) width += int(face->glyph->advance.x >> 6);
    }
    return width;
}

void TextPen::DrawCentred(Canvas& canvas, const std::string& text, double cx, double cy, int size,
                          Colour c, int maxWidth) {
    auto face = static_cast<FT_Face>(m_face);
    if (face == nullptr || size <= 0) return;
    std::vector<uint32_t> cps = DecodeUtf8(text);
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(size));
    int width = Measure(cps);
    if (maxWidth > 0 && width > maxWidth && width > 0) {
        // Scales in proportion: size 40 with width 300 and maxWidth 200 becomes 26. The floor of 4
        // pixels takes precedence over maxWidth.
        size = std::max(4, size * maxWidth / width);
        FT_Set_Pixel_Sizes(face, 0, FT_UInt(size));
        width = Measure(cps);
    }
    int ascender = int(face->size->metrics.ascender >> 6);
    int descender = int(face->size->metrics.descender >> 6);
    // The descender is negative, so this centres the line's full height on cy. Ascender 30 and
    // descender -8 put the baseline 11 below cy, and the line reaches 19 to either side.
    int baseline = int(std::lround(cy + (ascender + descender) / 2.0));
    int shadow = std::max(1, size / 24);
    Colour dark{0, 0, 0, uint8_t(c.a * 3 / 5)};
    // The whole shadow is drawn before the text, so no letter's shadow falls on its neighbour.
    for (int pass = 0; pass < 2; ++pass) {
        int pen = int(std::lround(cx - width / 2.0));
        int off = pass == 0 ? shadow : 0;
        for (uint32_t cp : cps) {
            if (FT_Load_Char(face, cp, FT_LOAD_RENDER) != 0) continue;
            FT_GlyphSlot g = face->glyph;
            const FT_Bitmap& bm = g->bitmap;
            for (unsigned row = 0; row < bm.rows; ++row) {
                for (unsigned col = 0; col < bm.width; ++col) {
                    // Rows are pitch bytes apart, which may be more than the glyph's width.
                    int cover = bm.buffer[row * bm.pitch + col];
                    canvas.Blend(pen + g->bitmap_left + int(col) + off,
                                 baseline - g->bitmap_top + int(row) + off, pass == 0 ? dark : c,
                                 cover);
                }
            }
            pen += int(g->advance.x >> 6);
        }
    }
}
