#pragma once

// Drawing into an RGBA picture, with text rendered by FreeType.

#include <cstdint>
#include <string>
#include <vector>

struct Colour {
    uint8_t r, g, b, a;
};

// RRGGBB or RRGGBBAA; false when malformed.
bool ParseColour(const std::string& text, Colour& out);

struct Canvas {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba; // rows from the top

    Canvas(int w, int h) : width(w), height(h), rgba(size_t(w) * h * 4, 0) {}
    // Source-over blend of `c` with coverage 0..255.
    void Blend(int x, int y, Colour c, int coverage);
    void Fill(Colour c);
    void VerticalGradient(Colour top, Colour bottom);
    void Rect(int x, int y, int w, int h, Colour c);
    void Frame(int x, int y, int w, int h, int thickness, Colour c);
    // Anti-aliased ellipse inscribed in the box; `thickness` 0 fills it.
    void Ellipse(double x, double y, double w, double h, double thickness, Colour c);
    void Triangle(double x0, double y0, double x1, double y1, double x2, double y2, Colour c);
};

// A FreeType face for drawing text into canvases.
class TextPen final {
public:
    TextPen() = default;
    ~TextPen();
    TextPen(const TextPen&) = delete;
    TextPen& operator=(const TextPen&) = delete;

    [[nodiscard]] bool Open(const std::string& facePath, std::string& error);
    // Draws the UTF-8 text centred on (cx, cy) with the given pixel size, shrunk to fit
    // `maxWidth` when it is above 0, with a dark drop shadow.
    void DrawCentred(Canvas& canvas, const std::string& text, double cx, double cy, int size,
                     Colour c, int maxWidth);

private:
    int Measure(const std::vector<uint32_t>& text);
    void* m_library = nullptr;
    void* m_face = nullptr;
};
