#pragma once

#include "ui/widget.h"

// A solid rectangle in one colour.
class FillWidget final : public Widget {
public:
    FillWidget(uint32_t id, const Color& color) : Widget(id, kWidgetOther), color(color) {}
    void Draw(const WidgetLayout& layout, bool primary) override;

    Color color;
};
