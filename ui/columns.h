#pragma once

#include <vector>

#include "ui/ui.h"

class Arrows;

// Page titles side by side that slide with a selector's pages: page i's title sits centred on
// the widget while the selector rests on page i.
class Columns final : public Widget {
public:
    Columns(uint32_t id, const Arrows* selector, const std::vector<uint32_t>& keys);
    void Draw(const WidgetLayout& layout, bool primary) override;

    const Arrows* selector; // not owned
    std::vector<uint32_t> keys;

private:
    TextObject m_text;
};
