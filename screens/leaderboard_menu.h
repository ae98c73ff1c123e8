#pragma once

// The leaderboard: a framed table of score rows on three pages, paged with left and right. No
// screen opens it and nothing fills its rows, so it shows three empty pages; back leads to the
// options screen.

#include <array>
#include <memory>
#include <vector>

#include "ui/ui.h"

constexpr uint32_t kLeaderboardFrame = 127;
constexpr uint32_t kLeaderboardSelector = 128;
constexpr uint32_t kLeaderboardTitles = 129;
constexpr uint32_t kLeaderboardFirstRow = 130; // 130 to 134
constexpr uint32_t kLeaderboardRows = 5;
constexpr uint32_t kLeaderboardLoading = 135;
constexpr uint32_t kLeaderboardLoadingText = 136;
constexpr uint32_t kLeaderboardPages = 3;

class LeaderboardMenu final : public Menu {
public:
    LeaderboardMenu();

    bool OnPointer(Vec2 point, bool isButtonEvent, bool buttonDown, bool handled) override;
    bool OnAction(MenuAction action, uint32_t scanCode, bool pressed, bool handled) override;
    void Update(float dt) override;
    void OnEnter() override;
    void Layout(uint32_t widgetId, WidgetLayout& layout) override;
    Widget* GetWidget(uint32_t widgetId) override;
    void SetFooterHints(bool instant) override;

    // Makes a page current, sliding to it; a slide under way reverses from where it is.
    void SlideToPage(uint32_t page, MenuAction action);
    // Measures the column widths of the rows and selects each page's local player.
    void FillRows();

    uint32_t CurrentPage() const { return m_currentPage; }
    uint32_t PreviousPage() const { return m_previousPage; }
    MenuAction SlideAction() const { return m_slideAction; }
    const Tween& PageTween() const { return m_slide; }
    bool Loading() const { return !(m_loading > 0.0f); }

private:
    bool Sliding() const { return !m_slide.IsFinished(); }
    // Steps the page selector (part 2 left, 3 right) and slides when it moved.
    void StepPage(uint32_t part, MenuAction action);
    void OpenRow(uint32_t row);

    std::array<std::vector<LeaderboardRow>, kLeaderboardPages> m_rows;
    std::array<uint32_t, kLeaderboardPages> m_selected{};
    Tween m_slide;
    uint32_t m_previousPage = 1;
    uint32_t m_currentPage = 1;
    MenuAction m_slideAction = 0;
    bool m_rowsChanged = false;
    bool m_skipUpdate = false;
    float m_loading = 0.5f; // above 0: not loading

    std::unique_ptr<Box> m_frame;
    std::unique_ptr<Arrows> m_selector;
    std::unique_ptr<Columns> m_titles;
    std::array<std::unique_ptr<Leaderboard_Columns>, kLeaderboardRows> m_tableRows;
    std::unique_ptr<Images> m_loadingAnimation;
    std::unique_ptr<Paragraph> m_loadingText;
};
