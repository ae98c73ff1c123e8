#include "ui/ui.h"

WidgetLayout::WidgetLayout(MenuId contextArg)
    : context(contextArg), opacity(FadeValueA()), saturation(FadeValueB()) {
    if (g_renderer) {
        clip = g_renderer->PictureBand();
        outerClip = g_renderer->outerRect;
    } else {
        // The geometry of a 16:9 window when no renderer exists (headless runs).
        clip = Rect{0.0f, 0.0f, 1920.0f, 1080.0f};
        outerClip = Rect{-480.0f, -270.0f, 2880.0f, 1620.0f};
    }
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
