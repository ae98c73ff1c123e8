#include <algorithm>

#include "store/store.h"
#include "ui/box.h"
#include "ui/draw.h"
#include "ui/fill_widget.h"

// In each group of four the order is top left, top right, bottom left, bottom right, with y
// pointing up. Bit 0 of the index picks the side, bit 1 top or bottom and bit 2 outer or inner;
// the flip in the constructor relies on this.
const BoxCorners kDefaultBoxCorners = {
    {{24, 32}, {0, 0}, {0, 0}, {32, 32}, {32, 80}, {40, 80}, {32, 40}, {40, 40}}};

Color BoxColor(int game) {
    return game == 1 ? Color{0.49803922f, 1.0f, 0.49803922f, 1.0f}
                     : Color{0.33333334f, 0.65882355f, 0.0f, 1.0f};
}

Box::Box(uint32_t id, const BoxCorners& cornerTable, uint32_t titleKeyArg, uint32_t flip)
    : Widget(id, kWidgetBox), title("static", 0.0f, 1, 1), titleKey(titleKeyArg) {
    // Masking flip to two bits keeps bit 2 of the index, so outer corners never swap with inner
    // ones. With flip 1, corner 4 takes entry 5.
    for (uint32_t i = 0; i < 8; ++i)
        corners[i] = cornerTable[i ^ (flip & 3)];
}

// Takes the deeper inner corner on each side. The default corners give insets of 32 left, 40
// right, 40 bottom and 80 top, so a 400 x 300 box at the origin yields x 32, y 40, 328 x 180.
// Nothing is clamped: a box smaller than its insets gives a negative size.
Rect Box::GetContentRect(const Rect& rect) {
    const BoxCorners& c = corners;
    Rect r = rect;
    const float left = std::max(c[6].dx, c[4].dx);
    const float right = std::max(c[7].dx, c[5].dx);
    const float bottom = std::max(c[7].dy, c[6].dy);
    const float top = std::max(c[5].dy, c[4].dy);
    r.x += left;
    r.width -= left + right;
    r.y += bottom;
    r.height -= bottom + top;
    return r;
}

void Box::DrawFrame(const WidgetLayout& layout) {
    if (g_renderer == nullptr) return;
    Shader* program = g_renderer->UseShader("box");
    if (program == nullptr) return;
    const Rect& q = layout.rect;
    const float top = q.y + q.height, right = q.x + q.width;
    const BoxCorners& c = corners;
    // Named after window pixel rows, which count downwards: "bl" is the canvas top left.
    const Vec2 outerBl{q.x + c[0].dx, top - c[0].dy}, outerBr{right - c[1].dx, top - c[1].dy};
    const Vec2 outerTl{q.x + c[2].dx, q.y + c[2].dy}, outerTr{right - c[3].dx, q.y + c[3].dy};
    const Vec2 innerBl{q.x + c[4].dx, top - c[4].dy}, innerBr{right - c[5].dx, top - c[5].dy};
    const Vec2 innerTl{q.x + c[6].dx, q.y + c[6].dy}, innerTr{right - c[7].dx, q.y + c[7].dy};
    program->SetQuadMatrix(q);
    program->SetPoint("f_outer_bl", outerBl);
    program->SetPoint("f_outer_br", outerBr);
    program->SetPoint("f_outer_tl", outerTl);
    program->SetPoint("f_outer_tr", outerTr);
    program->SetPoint("f_inner_bl", innerBl);
    program->SetPoint("f_inner_br", innerBr);
    program->SetPoint("f_inner_tl", innerTl);
    program->SetPoint("f_inner_tr", innerTr);
    // Each side is interpolated between its own two corners: the bl-br side divides by its own
    // width (dx.x), the tl-tr side by its own (dx.y), the left side by its height (dy.x) and the
    // right side by its own (dy.y).
    program->SetSize("f_outer_dx", {outerBr.x - outerBl.x, outerTr.x - outerTl.x});
    program->SetSize("f_outer_dy", {outerBl.y - outerTl.y, outerBr.y - outerTr.y});
    program->SetSize("f_inner_dx", {innerBr.x - innerBl.x, innerTr.x - innerTl.x});
    program->SetSize("f_inner_dy", {innerBl.y - innerTl.y, innerBr.y - innerTr.y});
    Color color = BoxColor(CurrentGame());
    AdjustSaturation(color, layout.saturation, layout.lightness);
    // Set after the saturation change, so the panel's alpha is 0.8 whatever BoxColor holds; the
    // layout's opacity goes to the shader separately.
    color.a = 0.8f;
    SetColor(program, "f_box_color", color);
    program->SetFloat("f_opacity", layout.opacity);
    g_renderer->Draw();
    g_renderer->ResetShader();
}

void Box::Draw(const WidgetLayout& layout, bool) {
    DrawFrame(layout);
    if (titleKey == kNoText) return;
    const Rect& q = layout.rect;
    // At scale 1 the title's rectangle runs from 88 to 8 units below the box's top edge. The scale
    // moves it but leaves its height at 80.
    const Rect r{q.x, q.y + q.height - scale * 80.0f * 1.1f, q.width, 80.0f};
    title.SetText(GetString(titleKey));
    title.shadowX = 4.0f;
    title.shadowY = -4.0f;
    title.shadowOpacity = 0.5f;
    Color tint =
        CurrentGame() == 1 ? Color{1.0f, 1.0f, 1.0f, 1.0f} : Color{0.9f, 1.0f, 0.05f, 1.0f};
    AdjustSaturation(tint, layout.saturation, layout.lightness);
    SetTint(title, tint);
    DrawText(title, r, layout);
}

Rect ListBox::GetInnerRect(const Rect& rect) {
    Rect r = GetContentRect(rect);
    // Reserves the track's width whenever there are rows, even if they all fit and no bar is
    // drawn, so the content keeps its width as the list grows.
    if (totalRows != 0) r.width -= 28.0f;
    return r;
}

// The thumb's height is the visible share of the rows, and its top lies as far down as the first
// visible row. With 10 rows, 4 visible and a 300 high track at y 0, row 2 at rest gives height 120
// and y = 300 - 6 * 30 = 120. A null slide counts as row 0.
Rect ListBox::ScrollThumbRect(const Rect& T) const {
    Rect thumb{T.x + 4.0f, T.y, T.width - 8.0f, T.height};
    if (totalRows == 0) return thumb; // nothing to scroll: the whole track
    float row = 0.0f, f = 0.0f;
    if (rows != nullptr) {
        const float p = rows->tween.Progress();
        // Mid-slide the position is fractional: it falls towards the target when going lower and
        // rises from the current row when going higher. The one-row shift matches slides that move
        // by a single row.
        if (rows->direction == kSlideLower) {
            row = float(rows->target);
            f = 1.0f - p;
        } else if (rows->direction == kSlideHigher) {
            row = float(rows->current);
            f = p;
        } else {
            row = float(rows->target);
        }
    }
    const float total = float(totalRows);
    thumb.height = float(visibleRows) * T.height / total;
    thumb.y = T.y + T.height - (row + f + float(visibleRows)) * T.height / total;
    return thumb;
}

void ListBox::Draw(const WidgetLayout& layout, bool primary) {
    Box::Draw(layout, primary);
    const Rect C = GetContentRect(layout.rect);
    if (visibleRows >= totalRows || C.height <= 0.0f) return;
    // The track overhangs the content by 4 units on the right; the thumb, inset by 4 on each side,
    // therefore ends flush with the content's edge.
    const Rect T{C.x + C.width - 24.0f, C.y, 28.0f, C.height};
    // The bar follows the screen fades, not the list box's own layout.
    WidgetLayout bar(layout.context);
    bar.rect = Rect{T.x, T.y, 4.0f, T.height};
    FillWidget(kNoWidget, BoxColor(CurrentGame())).Draw(bar, false);
    bar.rect = ScrollThumbRect(T);
    FillWidget(kNoWidget, Color{1.0f, 0.0f, 0.0f, 1.0f}).Draw(bar, false);
}

Volume::Volume(uint32_t id, uint32_t titleKeyArg)
    : Box(id, titleKeyArg), marker("static", 0.0f, 1, 1) {
    marker.SetText("|");
}

void Volume::SetAudio(bool available, float masterVolume) {
    m_audioAvailable = available;
    // Clamping keeps the marker between the bar's two insets.
    m_masterVolume = std::clamp(masterVolume, 0.0f, 1.0f);
}

void Volume::Draw(const WidgetLayout& layout, bool primary) {
    Box::Draw(layout, primary);
    if (!m_audioAvailable) return;
    SetTint(marker, BoxColor(CurrentGame()));
    marker.opacity = layout.opacity;
    marker.saturation = layout.saturation;
    const Rect& q = layout.rect;
    // The marker has no width, only a position: in a 464 wide bar, volume 0.25 puts it at 32 + 400
    // * 0.25 = 132 from the left. It is half again as high as the bar and starts below it.
    const Rect M{q.x + 32.0f + (q.width - 64.0f) * m_masterVolume, q.y - 0.15f * 1.5f * q.height,
                 0.0f, 1.5f * q.height};
    DrawText(marker, M, layout);
}
