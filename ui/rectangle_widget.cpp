/*
 * Outlines the layout's rectangle with the "rectangle" shader, soft-clipped by the layout's
 * bounds; without a renderer or that shader it draws nothing.
 */
#include "ui/rectangle_widget.h"
#include "ui/draw.h"

void RectangleWidget::Draw(const WidgetLayout& layout, bool) {
    if (g_renderer == nullptr) return;
    Shader* program = g_renderer->UseShader("rectangle");
    if (program == nullptr) return;
    program->SetQuadMatrix(layout.rect);
    SetBounds(program, layout.outerClip, layout.clip);
    program->SetRect("f_rect", FromCanvasTop(layout.rect));
    program->SetFloat("f_opacity", layout.opacity);
    SetColor(program, "f_color", layout.color);
    // The shader receives the thickness scaled to window pixels: 2 units at scale 1.5 become 3.
    program->SetFloat("f_thickness", thickness * RendererScale());
    g_renderer->Draw();
    g_renderer->ResetShader();
}
