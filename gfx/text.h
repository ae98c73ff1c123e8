#pragma once

// Laid-out text: a string in a font at a size, broken into lines of glyph quads and drawn into a
// canvas rectangle.

#include <cstdint>
#include <string>
#include <vector>

#include "gfx/geometry.h"

class Font;
class Shader;

struct GlyphQuad {
    float x, y, width, height; // font pixels from the line's bottom left, y up
    uint16_t sourceX, sourceY, sourceWidth, sourceHeight; // texels, y from the bottom row
    uint8_t page;
};

struct TextLine {
    std::vector<GlyphQuad> quads;
    uint32_t width = 0;
    float inkLeft = 0.0f, inkRight = 0.0f; // the quads' extent, font pixels; 0 without quads
};

class TextObject final {
public:
    TextObject(const char* fontName, float size, uint8_t horizontalAlign, uint8_t verticalAlign);

    void SetFont(const char* name, bool markDirty = true);
    void SetText(const std::string& text);
    void Layout();
    // Width of the laid-out block in canvas units.
    float Measure(float fallbackSize);
    // Canvas units per font pixel of the text drawn into a rectangle: the size (the rectangle's
    // height when it has none), made smaller when the glyphs, aligned in a rectangle that has a
    // width, would reach past its sides, so that they fit; 0 without a font.
    float DrawScale(const Rect& rect);
    // Draws into the canvas rectangle with the current "glyph" program, at DrawScale.
    void Draw(Shader* program, const Rect& rect);

    const Font* ActiveFont() const;

    Font* font = nullptr;
    float size = 0.0f;
    uint8_t horizontalAlign = 0;
    uint8_t verticalAlign = 0;
    uint32_t maxWidth = 0xFFFFFFFFu;
    uint8_t tinted = 0;
    float tintColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float opacity = 1.0f;
    float saturation = 1.0f;
    float shadowX = 0.0f;
    float shadowY = 0.0f;
    float shadowOpacity = 0.0f;
    uint8_t dirty = 1;
    std::string text;
    std::vector<std::string> lines;
    std::vector<TextLine> laidOut;
    float width = 0.0f;
    float height = 0.0f;
    uint32_t layouts = 0; // times Layout laid the text out anew

private:
    // Lays out; canvas units per font pixel at the size, or at the fallback size without one.
    float Scale(float fallbackSize);
    void LayoutLine(const Font* f, const std::string& line, float spaceAdvance, uint32_t maxPixels);
    const Font* m_laidOutFont = nullptr;
};
