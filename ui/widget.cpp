#include "ui/ui.h"

WidgetLayout::WidgetLayout(MenuId contextArg)
    : context(contextArg), opacity(FadeValueA()), saturation(FadeValueB()) {
    if (g_renderer) {
        clip = g_renderer->PictureBand();
        outerClip = g_renderer->outerRect;
        return;
    }
    // Without a renderer (headless runs): the clips of a window of the canvas size.
    static const NullRenderer s_canvas = [] {
        NullRenderer r;
        r.Resize(kCanvasWidth, kCanvasHeight);
        return r;
    }();
    clip = s_canvas.PictureBand();
    outerClip = s_canvas.outerRect;
}

bool Widget::HitTest(Vec2, const Rect&, uint32_t& part) {
    part = 1;
    return true;
}

void AdjustSaturation(Color& color, float saturation, float lightness) {
    float r = color.r, g = color.g, b = color.b;
    float y = (0.299f * r + 0.587f * g + 0.114f * b) * lightness;
    float cb = (0.5f * b - (0.16874f * r + 0.33126f * g)) * saturation;
    float cr = (0.5f * r - 0.41869f * g - 0.08131f * b) * saturation;
    color.r = y + 1.402f * cr;
    color.g = y - 0.34414f * cb - 0.71414f * cr;
    color.b = y + 1.772f * cb;
}

Rect PulseRect(const Rect& rect, float pulse) {
    float k = 1.05f - 0.1f * pulse;
    float w = rect.width * k;
    float h = rect.height * k;
    return Rect{rect.x + (rect.width - w) * 0.5f, rect.y + (rect.height - h) * 0.5f, w, h};
}
