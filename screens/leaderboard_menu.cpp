/*
 * Shows ranked players on three pages, with a selected row remembered for each page. Input goes
 * through StepPage to SlideToPage, which starts a timed slide; until it ends, rows can be neither
 * selected nor opened. The table rows read m_rows and m_selected through pointers, while the
 * column widths are worked out by FillRows, which Update calls once m_rowsChanged is set. Layout
 * swaps the selector for the loading widgets while Loading() holds.
 */
#include "screens/leaderboard_menu.h"

#include <algorithm>

#include "platform/platform.h"

namespace {

// Used for the selector's own slide and for m_slide, so that the two last equally long.
constexpr float kSlideSeconds = 0.25f;
constexpr float kRowHeight = 96.0f;
const Rect kFrameRect{320.0f, 144.0f, 1280.0f, 696.0f};

// The page titles: "Top 5 Players", "My Position", "Top 5 Friends".
const std::vector<uint32_t> kPageTitles = {57, 58, 59};

// The loading animation: the first game's third player sheet, its four cells 4/60 s each.
std::vector<ImageFrame> LoadingFrames() {
    std::vector<ImageFrame> frames;
    for (uint8_t cell = 0; cell < 4; ++cell)
        frames.push_back(MakeImageFrame(cell, 4, 0, 0));
    return frames;
}

} // namespace

LeaderboardMenu::LeaderboardMenu() : Menu(kLeaderboardMenu) {
    m_frame = std::make_unique<Box>(kLeaderboardFrame, 31);
    m_selector =
        std::make_unique<Arrows>(kLeaderboardSelector, int32_t(kLeaderboardPages) - 1, 1, true);
    m_selector->slide.duration = kSlideSeconds;
    m_titles = std::make_unique<Columns>(kLeaderboardTitles, m_selector.get(), kPageTitles);
    for (uint32_t r = 0; r < kLeaderboardRows; ++r) {
        m_tableRows[r] =
            std::make_unique<Leaderboard_Columns>(kLeaderboardFirstRow + r, m_selector.get());
        // Hands over pointers to the menu's own data, so new rows need no second call, but the
        // storage of both must stay where it is.
        m_tableRows[r]->SetPages(m_rows.data(), m_selected.data(), kLeaderboardPages);
    }
    m_loadingAnimation = std::make_unique<Images>(kLeaderboardLoading, "quovels\\player_3");
    m_loadingAnimation->pages[0].cells = 4;
    m_loadingAnimation->pages[0].frames = LoadingFrames();
    m_loadingText = std::make_unique<Paragraph>(kLeaderboardLoadingText, 203);
    TextObject* text = m_loadingText->GetTextObject();
    text->SetFont("static");
    text->size = 64.0f;
    text->horizontalAlign = 1;
    text->verticalAlign = 2;
    // Relies on the ids from the frame to the loading text being consecutive.
    for (uint32_t id = kLeaderboardFrame; id <= kLeaderboardLoadingText; ++id)
        m_widgetIds.push_back(id);
    m_focus = kLeaderboardSelector;
}

Widget* LeaderboardMenu::GetWidget(uint32_t widgetId) {
    switch (widgetId) {
    case kLeaderboardFrame: return m_frame.get();
    case kLeaderboardSelector: return m_selector.get();
    case kLeaderboardTitles: return m_titles.get();
    case kLeaderboardLoading: return m_loadingAnimation.get();
    case kLeaderboardLoadingText: return m_loadingText.get();
    default: break;
    }
    if (widgetId >= kLeaderboardFirstRow && widgetId < kLeaderboardFirstRow + kLeaderboardRows)
        return m_tableRows[widgetId - kLeaderboardFirstRow].get();
    return nullptr;
}

void LeaderboardMenu::SetFooterHints(bool instant) {
    // An empty page has nothing to select, so it offers the back hint alone.
    if (m_rows[m_currentPage].empty()) {
        SetBackHints(instant);
    } else {
        SetSelectBackHints(instant);
    }
}

void LeaderboardMenu::OnEnter() {
    // Opens on the middle page. The fields here and the selector's index must agree; m_selected is
    // left alone, so the selected rows outlast a visit.
    m_currentPage = 1;
    m_previousPage = 1;
    m_slide = Tween{};
    m_slideAction = 0;
    m_rowsChanged = false;
    m_skipUpdate = false;
    m_selector->SetIndex(1);
    m_selector->slide.Set(1, kSlideRest);
}

void LeaderboardMenu::SlideToPage(uint32_t page, MenuAction action) {
    const bool running = Sliding();
    // Read before Start below, which sets the tween going anew.
    const float p = m_slide.Progress();
    m_previousPage = m_currentPage;
    m_currentPage = page;
    m_slide.Start(true, kSlideSeconds);
    // StepPage lets a running slide be interrupted by the opposite direction, so the new one
    // begins where the old one stands: turned back at 0.25, it starts at 0.75.
    if (running) m_slide.Seek(1.0f - p);
    // Keeps a pending FillRows out of the first Update after the page change.
    m_skipUpdate = true;
    m_slideAction = action;
}

void LeaderboardMenu::FillRows() {
    // The widest rank and score of any page sets the table's columns.
    float rankWidth = 0.0f, scoreWidth = 0.0f;
    for (uint32_t page = 0; page < kLeaderboardPages; ++page) {
        const std::vector<LeaderboardRow>& rows = m_rows[page];
        for (uint32_t r = 0; r < rows.size(); ++r) {
            TextObject text(nullptr, 96.0f, 0, 1);
            text.SetText(FormatString("%u", rows[r].rank));
            rankWidth = std::max(rankWidth, text.Measure(96.0f));
            text.SetText(FormatString("%u", rows[r].score));
            scoreWidth = std::max(scoreWidth, text.Measure(96.0f));
            // Each refill moves the selection to the local player's row, if the page has one.
            if (rows[r].localPlayer) m_selected[page] = r;
        }
        // A selection past the end returns to the top: row 4 of a page now holding three rows
        // becomes 0, as does that of an empty page.
        if (m_selected[page] >= rows.size()) m_selected[page] = 0;
    }
    // All rows get the same widths, so the columns line up and do not jump from page to page.
    for (auto& row : m_tableRows) {
        row->rankWidth = rankWidth;
        row->scoreWidth = scoreWidth;
    }
    SetFooterHints(false);
}

void LeaderboardMenu::Update(float dt) {
    Menu::Update(dt);
    if (Sliding()) {
        m_slide.Update(dt);
        // Tested again after the tween has moved: this is the one frame in which the slide ends,
        // and clearing the action lets the same direction be used again.
        if (!Sliding()) {
            m_previousPage = m_currentPage;
            m_slideAction = 0;
        }
    }
    // The refill is put off and not lost, since m_rowsChanged stays set for the next Update.
    if (m_skipUpdate) {
        m_skipUpdate = false;
    } else if (m_rowsChanged) {
        FillRows();
        m_rowsChanged = false;
    }
    m_loading = 0.5f;
}

void LeaderboardMenu::StepPage(uint32_t part, MenuAction action) {
    // Repeating the direction of a running slide is ignored; the opposite direction gets through
    // and turns it back.
    if (m_slideAction == action && Sliding()) return;
    if (m_selector->Step(part)) SlideToPage(uint32_t(m_selector->index), action);
}

void LeaderboardMenu::OpenRow(uint32_t row) {
    const std::vector<LeaderboardRow>& rows = m_rows[m_currentPage];
    // Confirm passes row 0 even on an empty page, so the bounds test is needed. A rank of 0 marks
    // a row that cannot be opened.
    if (row < rows.size() && rows[row].rank != 0)
        DebugLog("Player page: %s", rows[row].name.c_str());
}

bool LeaderboardMenu::OnAction(MenuAction action, uint32_t, bool pressed, bool handled) {
    // Relies on the enum order: the actions from kActionUp to kActionBack are claimed even when
    // they change nothing, the rest pass through.
    if (handled || !pressed || action < kActionUp || action > kActionBack) return handled;
    const uint32_t rows = uint32_t(m_rows[m_currentPage].size());
    uint32_t& selected = m_selected[m_currentPage];
    switch (action) {
    case kActionUp:
        if (!Sliding() && selected > 0) --selected;
        break;
    case kActionDown:
        // Written as selected + 1 because rows - 1 would wrap on an empty page.
        if (!Sliding() && selected + 1 < rows) ++selected;
        break;
    case kActionLeft: StepPage(kArrowsLeft, action); break;
    case kActionRight: StepPage(kArrowsRight, action); break;
    case kActionConfirm:
        if (!Sliding()) OpenRow(selected);
        break;
    case kActionBack: SetMenu(kOptionsMenu, true); break;
    default: break;
    }
    return true;
}

bool LeaderboardMenu::OnPointer(Vec2 point, bool isButtonEvent, bool buttonDown, bool handled) {
    if (handled || !isButtonEvent || !buttonDown) return handled;
    // The rows come before the selector, whose rectangle runs across the whole table and would
    // take clicks in its middle band.
    static const std::vector<uint32_t> kHitOrder = {
        130, 131, 132, 133, 134, kLeaderboardSelector, kLeaderboardFrame};
    uint32_t part = 0;
    const uint32_t hit = HitTestWidgets(this, kHitOrder, point, part);
    if (hit == kNoWidget) {
        SetMenu(kOptionsMenu, true);
    } else if (hit == kLeaderboardSelector) {
        // Clicks on the selector between its two arrows are claimed without effect.
        if (part == kArrowsLeft || part == kArrowsRight)
            StepPage(part, part == kArrowsLeft ? kActionLeft : kActionRight);
    } else if (hit != kLeaderboardFrame && !Sliding()) {
        const uint32_t row = hit - kLeaderboardFirstRow;
        const std::vector<LeaderboardRow>& rows = m_rows[m_currentPage];
        if (row < rows.size() && rows[row].rank != 0) {
            // The first click selects a row, a click on the selected row opens it.
            if (m_selected[m_currentPage] == row) {
                OpenRow(row);
            } else {
                m_selected[m_currentPage] = row;
            }
        }
    }
    return true;
}

void LeaderboardMenu::Layout(uint32_t widgetId, WidgetLayout& layout) {
    const Rect inner = m_frame->GetInnerRect(kFrameRect);
    // Either 0 or 1, so the selector and the loading widgets are never visible together.
    const float shown = Loading() ? 0.0f : 1.0f;
    switch (widgetId) {
    case kLeaderboardFrame: layout.rect = kFrameRect; break;
    case kLeaderboardSelector:
        layout.rect = Rect{kFrameRect.x - 64.0f, kFrameRect.y + (kFrameRect.height - 96.0f) / 2.0f,
                           kFrameRect.width + 128.0f, 96.0f};
        layout.opacity = shown;
        break;
    case kLeaderboardTitles:
        layout.rect = Rect{inner.x, inner.y + inner.height - 96.0f, inner.width, 76.8f};
        break;
    case kLeaderboardLoading:
        layout.rect = inner;
        layout.opacity = 1.0f - shown;
        break;
    case kLeaderboardLoadingText:
        layout.rect = Rect{inner.x, inner.y + inner.height / 2.0f - 192.0f, inner.width, 96.0f};
        layout.opacity = 1.0f - shown;
        break;
    default:
        if (widgetId < kLeaderboardFirstRow || widgetId >= kLeaderboardFirstRow + kLeaderboardRows)
            return;
        // With y growing upwards, row 130 lies highest, 4 * 96 = 384 above the inner bottom edge,
        // and 134 rests on that edge.
        layout.rect =
            Rect{inner.x, inner.y + float(134 - widgetId) * kRowHeight, inner.width, kRowHeight};
        break;
    }
    // Beside the options screen the table waits above the canvas.
    if (layout.context == kOptionsMenu) layout.rect.y += OffCanvasRise();
}
