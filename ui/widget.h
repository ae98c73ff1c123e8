#pragma once

// The widget base: widget kinds and ids, the per-draw layout record a screen fills, colours, and
// the drawing helpers the widgets and screens share (images, focus pulse, canvas scale).

#include <cstdint>

#include "gfx/gfx.h"

struct Color {
    float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;
};

using WidgetKind = int32_t;
constexpr WidgetKind kWidgetSelector = 0;
constexpr WidgetKind kWidgetButton = 1;
constexpr WidgetKind kWidgetBox = 2;
constexpr WidgetKind kWidgetImage = 3;
constexpr WidgetKind kWidgetOther = -1;

// Widget ids are unique across all screens and stay below this bound.
constexpr uint32_t kMaxWidgetId = 153;

constexpr uint32_t kNoWidget = ~0u;
constexpr uint32_t kNoText = ~0u;

using MenuId = uint32_t;

// The per-draw record a screen fills for one of its widgets.
struct WidgetLayout {
    MenuId context; // the screen being composed
    Rect rect{};
    Rect clip;      // inner soft-clip bounds
    Rect outerClip; // outer soft-clip bounds
    Color color;
    float opacity;
    float saturation;
    float lightness = 1.0f;

    // Defaults: the renderer's picture band and outer rectangle as clips, opacity fade A,
    // saturation fade B.
    explicit WidgetLayout(MenuId context);
};

class Widget {
public:
    Widget(uint32_t id, WidgetKind kind) : id(id), kind(kind) {}
    virtual ~Widget() = default;

    /** Whether a point inside the laid-out rect hits the widget; part names the piece hit. */
    virtual bool HitTest(Vec2 point, const Rect& rect, uint32_t& part);
    /** The texture the widget shows, if any. */
    virtual Texture* GetTexture() { return nullptr; }
    /** Replaces the texture the widget shows. */
    virtual void SetTexture(Texture*) {}
    /** The text object the widget draws, if any. */
    virtual TextObject* GetTextObject() { return nullptr; }
    /** Per-frame step. */
    virtual void Update(float) {}
    /** Draws the widget as laid out; primary is false when drawn as part of another widget. */
    virtual void Draw(const WidgetLayout& layout, bool primary) = 0;

    const uint32_t id;
    const WidgetKind kind;
};

// The colour t of the way from a to b, each channel in a straight line.
Color LerpColor(const Color& a, const Color& b, float t);

// Changes r, g, b through full-range BT.601 luma and chroma; alpha is untouched.
void AdjustSaturation(Color& color, float saturation, float lightness);

// The constants of one "image" draw.
struct ImageLook {
    float opacity = 1.0f;
    float saturation = 1.0f;
    float lightness = 1.0f;
    bool setLightness = true; // false keeps the value the program holds from the draw before
    Color color;
    const WidgetLayout* clips = nullptr; // the layout's soft clip; null keeps the program's default
};

// Draws the source rectangle (texels, rows from the first stored row) of a texture into a canvas
// quad through "image"; nothing for a texture that cannot be drawn.
void DrawImage(Texture* texture, const Rect& source, const Rect& quad, const ImageLook& look);

// Progress 0..1 of the focus pulse (a 0.25 s ping-pong).
float FocusPulse();
// Scale of a focused text-bearing widget's rectangle about its centre: 1.05 - 0.1 * pulse.
Rect PulseRect(const Rect& rect, float pulse);
// Whether the current screen has this widget focused.
bool IsWidgetFocused(uint32_t widgetId);

// The smaller of the renderer's two scale factors (window pixels per canvas unit); 1 without one.
float RendererScale();
// The renderer's canvas geometry, or that of a window of the canvas size when there is none.
const Renderer& CanvasGeometry();
