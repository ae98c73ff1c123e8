#pragma once

// A value selector: a left arrow, the current entry's text and a right arrow. Entries are text
// keys or literal strings; a numeric selector has only an index and a highest index.

#include <string>
#include <vector>

#include "ui/tween.h"
#include "ui/widget.h"

// Parts of a selector that a point can hit.
constexpr uint32_t kArrowsValue = 1;
constexpr uint32_t kArrowsLeft = 2;
constexpr uint32_t kArrowsRight = 3;

class Arrows final : public Widget {
public:
    // Keyed: one entry per text key, wrapping, at the first entry.
    Arrows(uint32_t id, const std::vector<uint32_t>& keys);
    // Numeric: no value text until the owner gives literals.
    Arrows(uint32_t id, int32_t maxIndex, int32_t index, bool wrap);

    bool HitTest(Vec2 point, const Rect& rect, uint32_t& part) override;
    TextObject* GetTextObject() override { return &textObject; }
    void Update(float dt) override;
    void Draw(const WidgetLayout& layout, bool primary) override;
    // Steps left (part 2) or right (part 3); false when refused.
    bool Step(uint32_t part);

    void SetIndex(int32_t i);
    void SetCount(int32_t maxIndex);

    TextObject textObject;
    uint8_t keyed;
    std::vector<uint32_t> keys;
    std::vector<std::string> literals;
    PageSlide slide;
    int32_t index = 0;
    int32_t maxIndex = 0;
    uint8_t wrap = 1;

private:
    // The entry's text; false when the index names no entry.
    bool EntryText(int32_t i, std::string& out) const;
};
