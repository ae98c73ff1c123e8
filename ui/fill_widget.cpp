/*
 * Draws a layout's rectangle through the "fill" program, as a blend between two colours or, for
 * the widget, as one flat colour.
 */
#include <algorithm>

#include "ui/draw.h"
#include "ui/fill_widget.h"

// The "fill" program between two colours from the window point x0 over a width in pixels.
void DrawFill(const WidgetLayout& layout, const Color& color0, const Color& color1, Vec2 x0,
              Vec2 width) {
    if (g_renderer == nullptr) return;
    Shader* program = g_renderer->UseShader("fill");
    if (program == nullptr) return;
    program->SetQuadMatrix(layout.rect);
    SetBounds(program, layout.outerClip, layout.clip);
    program->SetFloat("f_opacity", std::clamp(layout.opacity, 0.0f, 1.0f));
    program->SetFloat("f_saturation", layout.saturation);
    SetColor(program, "f_color0", color0);
    SetColor(program, "f_color1", color1);
    program->SetPoint("f_x0", x0);
    program->SetSize("f_inv_w", width);
    g_renderer->Draw();
    g_renderer->ResetShader();
}

void FillWidget::Draw(const WidgetLayout& layout, bool) {
    // The same colour goes in at both ends, so the start point and the blend width make no
    // difference to the picture.
    DrawFill(layout, color, color, {0.0f, 0.0f}, {1.0f, 1.0f});
}
