#pragma once

// The rows of the achievements screen: a panel, the icon, the name and the description of each
// achievement, four rows at a time, scrolling with a page slide; locked rows are grey.

#include <vector>

#include "ui/tween.h"
#include "ui/widget.h"

// What one row shows; the screen fills them from the game's achievement table.
struct AchievementRow {
    uint32_t nameKey = kNoText;
    uint32_t descriptionKey = kNoText;
    Texture* icon = nullptr;
};

class AchievementsList final : public Widget {
public:
    explicit AchievementsList(uint32_t id) : Widget(id, kWidgetOther) {}

    void Update(float dt) override { rows.Update(dt); }
    void Draw(const WidgetLayout& layout, bool primary) override;
    // Row i (unlocked when bit i of the settings' achievement mask is set) in rectangle r.
    void DrawRow(uint32_t i, const Rect& r, const Rect& outerClip, const Rect& clip);

    // The first visible row; its duration is the screen's.
    PageSlide rows;
    uint32_t visibleRows = 4;
    std::vector<AchievementRow> entries;
};
