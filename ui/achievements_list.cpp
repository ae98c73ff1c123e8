#include "ui/achievements_list.h"
#include "store/store.h"
#include "ui/gradient_widget.h"
#include "ui/image.h"
#include "ui/menu.h"
#include "ui/text.h"

namespace {

// A name or description drawn as a paragraph of the row's text area.
void DrawRowText(uint32_t key, float size, uint8_t verticalAlign, const WidgetLayout& layout) {
    Paragraph text(kNoWidget, key);
    TextObject* t = text.GetTextObject();
    t->size = size;
    t->horizontalAlign = 0;
    t->verticalAlign = verticalAlign;
    t->saturation = layout.saturation;
    // The qualified call runs Text's own Draw, bypassing virtual dispatch.
    text.Text::Draw(layout, false);
}

} // namespace

void AchievementsList::Draw(const WidgetLayout& layout, bool) {
    const Rect& q = layout.rect;
    if (visibleRows == 0) return;
    const float rh = q.height / float(visibleRows);
    const float top = q.y + q.height;
    uint32_t first = rows.target;
    float f = 0.0f;
    if (rows.direction == kSlideLower) {
        f = 1.0f - rows.tween.Progress();
    } else if (rows.direction == kSlideHigher) {
        first = rows.current;
        f = rows.tween.Progress();
    }
    // The shift f runs 1 to 0 when sliding lower and 0 to 1 when sliding higher. With height 400,
    // four rows and q.y 0, halfway gives y0 = 400 - 100 + 50 = 350.
    const float y0 = top - rh + f * rh;
    // While sliding, both end rows are partly outside, so one more row is needed to fill the
    // window.
    const uint32_t count = visibleRows + (rows.direction == kSlideRest ? 0 : 1);
    for (uint32_t k = 0; k < count; ++k) {
        const Rect r{q.x, y0 - float(k) * rh, q.width, rh};
        DrawRow(first + k, r, layout.outerClip, layout.clip);
    }
}

void AchievementsList::DrawRow(uint32_t i, const Rect& r, const Rect& outerClip, const Rect& clip) {
    if (i >= entries.size()) return;
    const AchievementRow& row = entries[i];
    WidgetLayout l(kNoMenu);
    l.outerClip = outerClip;
    l.clip = clip;
    l.color = Color{1.0f, 1.0f, 1.0f, 1.0f};
    l.opacity = FadeValueA();
    // The i < 32 test comes first so the mask is not shifted by 32 or more; rows from 32 up draw
    // grey.
    l.saturation = i < 32 && (g_settings.achievementMask >> i & 1u) != 0 ? 1.0f : 0.0f;
    l.lightness = 1.0f;

    l.rect = Rect{r.x + 16.0f, r.y + 16.0f, r.width - 32.0f, r.height - 32.0f};
    GradientWidget(kNoWidget, 0.0f, 1.0f, Color{1.0f, 0.0f, 0.0f, 1.0f},
                   Color{0.0f, 0.0f, 0.0f, 0.8f})
        .Draw(l, false);

    l.rect = Rect{r.x + 8.0f, r.y + 8.0f, r.height - 16.0f, r.height - 16.0f};
    Image(kNoWidget, row.icon).Draw(l, false);

    l.rect = Rect{r.x + r.height + 16.0f, r.y + 16.0f, r.width - r.height, r.height - 32.0f};
    DrawRowText(row.nameKey, 0.4f * r.height, 0, l);
    DrawRowText(row.descriptionKey, r.height / 3.0f, 2, l);
}
