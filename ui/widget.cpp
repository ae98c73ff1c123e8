#include <algorithm>

#include "ui/draw.h"
#include "ui/menu.h"
#include "ui/tween.h"
#include "ui/widget.h"

const Renderer& CanvasGeometry() {
    if (g_renderer) return *g_renderer;
    // Without a renderer (headless runs): a window of the canvas size.
    static const NullRenderer s_canvas = [] {
        NullRenderer r;
        r.Resize(kCanvasWidth, kCanvasHeight);
        return r;
    }();
    return s_canvas;
}

// The fades and clips are copied at construction, so a layout kept across frames would not follow
// them.
WidgetLayout::WidgetLayout(MenuId contextArg)
    : context(contextArg), opacity(FadeValueA()), saturation(FadeValueB()) {
    const Renderer& geometry = CanvasGeometry();
    clip = geometry.PictureBand();
    outerClip = geometry.outerRect;
}

// The base ignores both point and rectangle and reports a hit on part 1; widgets needing a real
// test must override it.
bool Widget::HitTest(Vec2, const Rect&, uint32_t& part) {
    part = 1;
    return true;
}

Color LerpColor(const Color& a, const Color& b, float t) {
    return Color{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
                 a.a + (b.a - a.a) * t};
}

void AdjustSaturation(Color& color, float saturation, float lightness) {
    float r = color.r, g = color.g, b = color.b;
    // Lightness scales luma alone and saturation chroma alone. Pure red at saturation 0 and
    // lightness 1 becomes a grey of 0.299. Results are not clamped and may leave 0..1.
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
    // Half the size change goes to each side to hold the centre: a width of 100 at x 0 becomes 105
    // at -2.5 for pulse 0, and 95 at 2.5 for pulse 1.
    return Rect{rect.x + (rect.width - w) * 0.5f, rect.y + (rect.height - h) * 0.5f, w, h};
}

float RendererScale() {
    if (g_renderer == nullptr) return 1.0f;
    return std::min(g_renderer->scaleX, g_renderer->scaleY);
}

bool Drawable(const Texture* texture) {
    return texture != nullptr && texture->HasSize();
}

Rect FromCanvasTop(const Rect& rect) {
    // Turns a lower edge measured from the bottom into an upper edge measured from the top; y 10
    // with height 20 gives the canvas height minus 30.
    return Rect{rect.x, float(kCanvasHeight) - rect.y - rect.height, rect.width, rect.height};
}

void SetColor(Shader* program, const char* name, const Color& color) {
    program->SetVec4(name, color.r, color.g, color.b, color.a);
}

void DrawImage(Texture* texture, const Rect& source, const Rect& quad, const ImageLook& look) {
    if (!Drawable(texture) || g_renderer == nullptr) return;
    Shader* program = g_renderer->UseShader("image");
    if (program == nullptr) return;
    program->SetQuadMatrix(quad);
    if (look.clips != nullptr) SetBounds(program, look.clips->outerClip, look.clips->clip);
    program->SetFloat("f_opacity", look.opacity);
    program->SetFloat("f_saturation", look.saturation);
    if (look.setLightness) program->SetFloat("f_lightness", look.lightness);
    SetColor(program, "f_color", look.color);
    program->SetTexture(texture, source);
    g_renderer->Draw();
    program->ClearTexture();
    g_renderer->ResetShader();
}

void DrawText(TextObject& text, const Rect& rect, const WidgetLayout& layout) {
    if (g_renderer == nullptr) return;
    Shader* program = g_renderer->UseShader("glyph");
    if (program == nullptr) return;
    SetBounds(program, layout.outerClip, layout.clip);
    text.Draw(program, rect);
    g_renderer->ResetShader();
}

void SetTint(TextObject& text, const Color& color) {
    text.tinted = 1;
    text.tintColor[0] = color.r;
    text.tintColor[1] = color.g;
    text.tintColor[2] = color.b;
    text.tintColor[3] = color.a;
}

Rect CentredInSafeArea(float width, float height) {
    const Rect& safe = CanvasGeometry().safeRect;
    // A panel larger than the safe area gets a negative margin and overhangs equally on both
    // sides.
    return Rect{safe.x + (safe.width - width) / 2.0f, safe.y + (safe.height - height) / 2.0f, width,
                height};
}

float OffCanvasRise() {
    const Renderer& g = CanvasGeometry();
    // Distance from the canvas's lower edge to the top of the outer rectangle: with outer y -50,
    // outer height 1200 and canvas y 0 it is 1150.
    return g.outerRect.height - (g.canvasRect.y - g.outerRect.y);
}

float OffCanvasShift() {
    const Renderer& g = CanvasGeometry();
    return g.outerRect.width - (g.canvasRect.x - g.outerRect.x);
}
