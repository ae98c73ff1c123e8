#pragma once

#include "ui/widget.h"

// A horizontal two-colour gradient: color0 up to `start` (a fraction of the width), blending to
// color1 over `length`, color1 beyond.
class GradientWidget final : public Widget {
public:
    GradientWidget(uint32_t id, float start, float length, const Color& color0, const Color& color1)
        : Widget(id, kWidgetOther), start(start), length(length), color0(color0), color1(color1) {}
    void Draw(const WidgetLayout& layout, bool primary) override;

    float start;
    float length;
    Color color0;
    Color color1;
};
