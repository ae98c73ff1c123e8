#pragma once

// The instruction texts of the how-to-play screen, one per page, sliding sideways with the page
// selector.

#include <vector>

#include "ui/widget.h"

class Arrows;

class Joystick_Text final : public Widget {
public:
    Joystick_Text(uint32_t id, const Arrows* selector)
        : Widget(id, kWidgetOther), selector(selector) {}
    void Update(float dt) override;
    void Draw(const WidgetLayout& layout, bool primary) override;

    // One page per key, each text wrapped at 1024 units in the current language.
    void SetItems(const std::vector<int32_t>& keyList);

    std::vector<int32_t> keys;
    std::vector<TextObject> texts;
    const Arrows* selector;
};
