#include "ui/columns.h"
#include "ui/arrows.h"
#include "ui/draw.h"

Columns::Columns(uint32_t id, const Arrows* selectorArg, const std::vector<uint32_t>& keysArg)
    : Widget(id, kWidgetOther), selector(selectorArg), keys(keysArg), m_text("static", 0.0f, 1, 1) {
    SetTint(m_text, Color{0.2f, 0.5f, 0.15f, 1.0f});
}

void Columns::Draw(const WidgetLayout& layout, bool) {
    if (selector == nullptr || g_renderer == nullptr) return;
    const Rect& r = layout.rect;
    m_text.size = r.height;
    m_text.opacity = layout.opacity;
    m_text.saturation = layout.saturation;
    // Each title is clipped to the widget itself.
    WidgetLayout clips = layout;
    clips.clip = r;
    clips.outerClip = r;
    for (int32_t i = 0; i <= selector->maxIndex && size_t(i) < keys.size(); ++i) {
        const float o = selector->slide.Offset(uint32_t(i));
        if (!(o > -1.0f && o < 1.0f)) continue;
        m_text.SetText(GetString(keys[size_t(i)]));
        DrawText(m_text, Rect{r.x + r.width * o + r.width / 2.0f, r.y, 0.0f, 80.0f}, clips);
    }
}
