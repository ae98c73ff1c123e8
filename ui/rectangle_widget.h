#pragma once

#include "ui/widget.h"

// A rectangular outline `thickness` canvas units wide, in the layout's colour.
class RectangleWidget final : public Widget {
public:
    RectangleWidget(uint32_t id, float thickness)
        : Widget(id, kWidgetOther), thickness(thickness) {}
    void Draw(const WidgetLayout& layout, bool primary) override;

    float thickness;
};
