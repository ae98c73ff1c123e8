/*
 * Converts the gradient's fractions of the width into canvas units for DrawFill.
 */
#include "ui/gradient_widget.h"
#include "ui/draw.h"

void GradientWidget::Draw(const WidgetLayout& layout, bool) {
    const Rect& r = layout.rect;
    DrawFill(layout, color0, color1, {r.x + r.width * start, 0.0f}, {r.width * length, 0.0f});
}
