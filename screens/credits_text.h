#pragma once

// The scrolling rows of the credits screen: the cache's rows move up at the chosen speed, the
// first row following the last, logos centred on the panel and text rows in their tints.

#include <vector>

#include "screens/credits_lists.h"
#include "ui/ui.h"

// The tint of a credits style; style 4 is not drawn and styles past 4 are transparent.
Color CreditsStyleColor(uint16_t style);

class CreditsText final : public Widget {
public:
    // The rows scroll inside `frame`, the box laid out over the same rectangle.
    CreditsText(uint32_t id, Box& frame);

    void Update(float dt) override;
    void Draw(const WidgetLayout& layout, bool primary) override;

    // Row tops from the cache: 0, then the running sums of the row heights.
    void RebuildRowTops();
    float TotalHeight() const { return rowTops.back(); }

    std::vector<float> rowTops{0.0f};
    float scroll = 0.0f;     // how far the list has moved up, 0 <= scroll < total height
    float pauseTimer = 0.0f; // seconds the scroll still stands at a pause row
    uint32_t speedStep = 1;  // 0 to 3: 0, 90, 180 or 270 units per second
    int32_t pausedRow = -1;  // the pause row that last stopped the scroll

private:
    Box& m_frame;
    TextObject m_text;
};
