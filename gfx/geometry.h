#pragma once

// Canvas geometry: rectangles and points of the 1920 x 1080 design canvas and the helpers that
// blend and shrink rectangles.

#include <cstdint>

// A rectangle of the design canvas (origin bottom left, y up), or of window pixels.
struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;
};

inline bool operator==(const Rect& a, const Rect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// The rectangle t of the way from a to b, each field in a straight line.
inline Rect LerpRect(const Rect& a, const Rect& b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.width + (b.width - a.width) * t,
            a.height + (b.height - a.height) * t};
}

// The rectangle moved in by dx on the left and right and dy at the bottom and top.
inline Rect InsetRect(const Rect& r, float dx, float dy) {
    return {r.x + dx, r.y + dy, r.width - 2.0f * dx, r.height - 2.0f * dy};
}

constexpr uint32_t kCanvasWidth = 1920;
constexpr uint32_t kCanvasHeight = 1080;
