#include "screens/credits_text.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kUnitsPerStep = 90.0f;
constexpr float kPauseSeconds = 2.0f;

} // namespace

Color CreditsStyleColor(uint16_t style) {
    switch (style) {
    case 0: return {1.0f, 1.0f, 1.0f, 1.0f};
    case 1: return {1.0f, 0.0f, 0.0f, 1.0f};
    case 2: return {0.0f, 1.0f, 0.0f, 1.0f};
    case 3: return {0.0f, 0.0f, 1.0f, 1.0f};
    default: return {0.0f, 0.0f, 0.0f, 0.0f};
    }
}

CreditsText::CreditsText(uint32_t id, Box& frame)
    : Widget(id, kWidgetOther), m_frame(frame), m_text("static", 0.0f, 1, 0) {}

void CreditsText::RebuildRowTops() {
    rowTops.assign(1, 0.0f);
    rowTops.reserve(g_creditsCache.size() + 1);
    for (const CreditsEntry& row : g_creditsCache)
        rowTops.push_back(rowTops.back() + float(row.height));
}

void CreditsText::Update(float dt) {
    if (pauseTimer > kEpsilon) {
        pauseTimer -= dt;
        if (pauseTimer > kEpsilon) return;
        pauseTimer = 0.0f;
    }
    // Before the first entry there are no rows: nothing to scroll, and no remainder by 0.
    const float total = TotalHeight();
    if (!(total > 0.0f)) return;
    scroll += float(speedStep) * kUnitsPerStep * dt;
    if (scroll >= total) {
        pausedRow = -1;
        scroll = std::fmod(scroll, total);
    }
}

void CreditsText::Draw(const WidgetLayout& layout, bool) {
    const size_t rows = std::min(g_creditsCache.size(), rowTops.size() - 1);
    if (rows == 0 || !(rowTops[rows] > 0.0f)) return;
    const Rect& q = layout.rect;
    // The last row whose top has scrolled past the top edge.
    const auto after = std::upper_bound(rowTops.begin(), rowTops.begin() + long(rows), scroll);
    size_t k = after == rowTops.begin() ? 0 : size_t(after - rowTops.begin()) - 1;
    float top = q.y + q.height + (scroll - rowTops[k]);

    // The rows are drawn inside the frame laid out over the same rectangle.
    const Rect I = m_frame.GetInnerRect(q);
    const float centreX = q.x + q.width / 2.0f;
    m_text.SetFont("static");
    m_text.horizontalAlign = 1;
    m_text.verticalAlign = 0;
    m_text.maxWidth = 0xFFFFFFFFu;

    // Each pass of the whole list lowers top by the total height, so the loop ends.
    for (size_t i = k; top + float(g_creditsCache[i].height) > q.y; i = (i + 1) % rows) {
        const CreditsEntry& row = g_creditsCache[i];
        const float h = float(row.height);
        if (!row.text.empty() && row.text[0] == '#') {
            Texture* logo = FindTexture(row.text.c_str() + 1);
            if (logo != nullptr && logo->HasSize()) {
                // The fades of the screen, not the panel's own: the logos do not fade with it.
                WidgetLayout record(layout.context);
                record.clip = I;
                record.outerClip = I;
                const float w = h * float(logo->Width()) / float(logo->Height());
                record.rect = Rect{centreX - w / 2.0f, top - h / 2.0f, w, h};
                Image(kNoWidget, logo).Draw(record, false);
            }
        } else if (!row.text.empty() && row.text[0] == '$') {
            if (int32_t(i) != pausedRow && pauseTimer == 0.0f) {
                pausedRow = int32_t(i);
                pauseTimer = kPauseSeconds;
            }
        } else if (row.style != kCreditsBlankStyle) {
            m_text.size = h;
            m_text.SetText(row.text);
            const Color tint = CreditsStyleColor(row.style);
            m_text.tinted = 1;
            m_text.tintColor[0] = tint.r;
            m_text.tintColor[1] = tint.g;
            m_text.tintColor[2] = tint.b;
            m_text.tintColor[3] = tint.a;
            m_text.opacity = layout.opacity;
            m_text.saturation = layout.saturation;
            if (Shader* program = g_renderer ? g_renderer->UseShader("glyph") : nullptr) {
                SetBounds(program, I, I);
                m_text.Draw(program, Rect{I.x, top + h, I.width, 80.0f});
                g_renderer->ResetShader();
            }
        }
        top -= h;
    }
}
