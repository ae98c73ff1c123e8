#include "ui/columns.h"
#include "store/store.h"
#include "ui/arrows.h"
#include "ui/draw.h"
#include "ui/gradient_widget.h"

namespace {

// The clip of a layout narrowed to a rectangle.
WidgetLayout ClippedTo(const WidgetLayout& layout, const Rect& r) {
    WidgetLayout clipped = layout;
    clipped.clip = r;
    clipped.outerClip = r;
    return clipped;
}

// Offsets are in page widths, so at exactly -1 or 1 a page lies wholly outside and is skipped.
bool Visible(float offset) {
    return offset > -1.0f && offset < 1.0f;
}

} // namespace

// The selector is kept as a plain pointer and must outlive this widget; the keys are copied.
Columns::Columns(uint32_t id, const Arrows* selectorArg, const std::vector<uint32_t>& keysArg)
    : Widget(id, kWidgetOther), selector(selectorArg), keys(keysArg), m_text("static", 0.0f, 1, 1) {
}

void Columns::Draw(const WidgetLayout& layout, bool) {
    if (selector == nullptr) return;
    const Rect& q = layout.rect;
    m_text.SetFont("static");
    m_text.size = q.height;
    m_text.horizontalAlign = 1;
    m_text.verticalAlign = 1;
    SetTint(m_text, Color{0.2f, 0.5f, 0.15f, 1.0f});
    m_text.shadowOpacity = 0.0f;
    m_text.opacity = layout.opacity;
    m_text.saturation = layout.saturation;
    const WidgetLayout clipped = ClippedTo(layout, q);
    for (int32_t i = 0; i <= selector->maxIndex; ++i) {
        const float o = selector->slide.Offset(uint32_t(i));
        if (!Visible(o)) continue;
        m_text.SetText(size_t(i) < keys.size() ? GetString(keys[size_t(i)]) : std::string());
        // Centred on its page, and no wider.
        DrawText(m_text, Rect{q.x + q.width * o, q.y, q.width, 80.0f}, clipped);
    }
}

Leaderboard_Columns::Leaderboard_Columns(uint32_t id, const Arrows* selectorArg)
    : Widget(id, kWidgetOther), selector(selectorArg) {}

// Both arrays are borrowed, not copied: they must stay alive while this widget draws and hold at
// least count elements. Null rows set the count to 0, and null selections mean no row is
// highlighted.
void Leaderboard_Columns::SetPages(const std::vector<LeaderboardRow>* pageRows,
                                   const uint32_t* selectedRows, uint32_t count) {
    m_pages = pageRows;
    m_selected = selectedRows;
    m_pageCount = pageRows != nullptr ? count : 0;
}

void Leaderboard_Columns::Draw(const WidgetLayout& layout, bool) {
    // The widget's id selects its row, with 130 as row 0. Smaller ids are rejected because the
    // unsigned subtraction below would wrap around.
    if (selector == nullptr || m_pages == nullptr || id < 130) return;
    const uint32_t r = id - 130;
    const Rect& q = layout.rect;
    for (uint32_t i = 0; i < m_pageCount && int32_t(i) <= selector->maxIndex; ++i) {
        const float o = selector->slide.Offset(i);
        if (!Visible(o)) continue;
        const std::vector<LeaderboardRow>& rows = m_pages[i];
        // Rank 0 marks an empty row; it is skipped just like a row past the end of a short page.
        if (r >= rows.size() || rows[r].rank == 0) continue;
        const LeaderboardRow& row = rows[r];
        const Rect R{q.x + q.width * o, q.y, q.width, q.height};
        // The clip moves with the page, so long text cannot spill into the neighbouring page
        // during a slide.
        WidgetLayout l = ClippedTo(layout, R);
        l.rect = Rect{R.x + 32.0f, R.y + 8.0f, R.width - 64.0f, R.height - 16.0f};
        GradientWidget(kNoWidget, 0.0f, 1.0f, Color{1.0f, 0.0f, 0.0f, 1.0f},
                       Color{0.0f, 0.0f, 0.0f, 0.8f})
            .Draw(l, false);

        const bool selected = m_selected != nullptr && m_selected[i] == r;
        // The selected row's text swings around normal size: a pulse of 0 gives 1.05, 0.5 gives
        // 1.0 and 1 gives 0.95.
        const float grow = selected ? 1.05f - 0.1f * FocusPulse() : 1.0f;
        const float size = 0.9f * R.height * grow;
        auto cell = [&](const std::string& text, float x, float width, uint8_t align,
                        const Color& color) {
            TextObject t(nullptr, size, align, 1);
            t.SetText(text);
            SetTint(t, color);
            t.opacity = layout.opacity;
            t.saturation = layout.saturation;
            DrawText(t, Rect{x, R.y, width, R.height}, ClippedTo(layout, R));
        };
        const Color black{0.0f, 0.0f, 0.0f, 1.0f}, white{1.0f, 1.0f, 1.0f, 1.0f};
        const float left = R.x + 64.0f, right = R.x + R.width - 64.0f;
        cell(FormatString("%u", row.rank), left, rankWidth, 0, black);
        // The name gets what rank and score leave, with a gap of 32 on both sides. With left 64,
        // right 936, rank width 100 and score width 200, it starts at 196 and is 508 wide, ending
        // at 704, while the score starts at 736.
        cell(row.name, left + rankWidth + 32.0f, right - scoreWidth - left - rankWidth - 64.0f, 0,
             white);
        cell(FormatString("%u", row.score), right - scoreWidth, scoreWidth, 2, white);
    }
}
