#pragma once

// Column tables that follow a selector's page slide: page titles sliding sideways, and one row
// of the leaderboard's pages.

#include <string>
#include <vector>

#include "ui/widget.h"

class Arrows;

// One title per page of the selector, each centred on its page, clipped to the widget.
class Columns final : public Widget {
public:
    Columns(uint32_t id, const Arrows* selector, const std::vector<uint32_t>& keys);
    void Draw(const WidgetLayout& layout, bool primary) override;

    const Arrows* selector;
    std::vector<uint32_t> keys;

private:
    TextObject m_text;
};

// A row of a leaderboard page; a rank of 0 marks a row that cannot be opened.
struct LeaderboardRow {
    uint32_t rank = 0;
    std::string name;
    uint32_t score = 0;
    uint8_t localPlayer = 0;
};

// Row (id - 130) of every page the selector shows.
class Leaderboard_Columns final : public Widget {
public:
    Leaderboard_Columns(uint32_t id, const Arrows* selector);
    void Draw(const WidgetLayout& layout, bool primary) override;

    // The leaderboard screen's pages and the selected row of each, owned by the screen.
    void SetPages(const std::vector<LeaderboardRow>* pageRows, const uint32_t* selectedRows,
                  uint32_t count);

    const Arrows* selector;
    // Widths of the rank and score columns in canvas units (the screen measures them).
    float rankWidth = 96.0f;
    float scoreWidth = 192.0f;

private:
    const std::vector<LeaderboardRow>* m_pages = nullptr;
    const uint32_t* m_selected = nullptr;
    uint32_t m_pageCount = 0;
};
