#pragma once

// Drawing steps the widgets share: one quad through a named program, following the draw contract
// (use the program, set the quad and constants, bind the texture, draw, clear, reset).

#include "ui/widget.h"

// Something can be drawn from the texture: it exists and neither side is zero.
bool Drawable(const Texture* texture);

// A canvas rectangle with y measured down from the canvas top, as rectangle constants take it.
Rect FromCanvasTop(const Rect& rect);

void SetColor(Shader* program, const char* name, const Color& color);

// Draws a text object into a canvas rectangle through "glyph" within the layout's soft clip.
void DrawText(TextObject& text, const Rect& rect, const WidgetLayout& layout);

// The "fill" program on the layout's rectangle and clips: color0 up to the canvas point x0,
// blending to color1 over a canvas width.
void DrawFill(const WidgetLayout& layout, const Color& color0, const Color& color1, Vec2 x0,
              Vec2 width);

// Draws a text object in one colour from now on.
void SetTint(TextObject& text, const Color& color);
