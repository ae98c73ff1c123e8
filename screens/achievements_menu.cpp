/*
 * Shows the achievement table as a scrolling list inside a frame. The constructor loads the icons
 * and fills the list's entries. Up and Down then retarget the list's row slide, which the frame
 * shares through a pointer. Back, or a press outside both widgets, leads to the options screen.
 * Both input handlers return true whatever arrives.
 */
#include "screens/achievements_menu.h"

#include "game/game.h"
#include "input/input.h"

namespace {

constexpr uint32_t kFrame = 125, kList = 126;
constexpr uint32_t kVisibleRows = 4;
// The scroll bar's scale: 4 rows of 20, with the first row at 0 to 15.
constexpr uint32_t kScrollRows = 20;
// The highest first row that still fills the view: a table of 10 would give 6, showing rows 6 to
// 9.
constexpr uint32_t kLastFirstRow = ACHIEVEMENT_COUNT - kVisibleRows;
constexpr float kPanelWidth = 1344.0f, kPanelHeight = 620.0f;

const std::vector<uint32_t> kHitOrder = {kList, kFrame};

} // namespace

const std::vector<ImageDef>& AchievementsMenu::Images() {
    static const std::vector<ImageDef> s_images = [] {
        std::vector<ImageDef> images;
        for (const AchievementDef& a : achievement_table)
            images.push_back({96, "achievements\\%s.png", a.image});
        return images;
    }();
    return s_images;
}

AchievementsMenu::AchievementsMenu() : Menu(kAchievementsMenu) {
    // Comes before the entries are filled, since they look their icons up by the same image names.
    LoadTextures(Images());
    m_widgetIds = {kFrame, kList};
    m_list = std::make_unique<AchievementsList>(kList);
    m_list->visibleRows = kVisibleRows;
    for (const AchievementDef& a : achievement_table)
        m_list->entries.push_back({a.title_key, a.description_key, FindTexture(a.image)});
    m_frame = std::make_unique<ListBox>(kFrame, 28);
    m_frame->visibleRows = kVisibleRows;
    m_frame->totalRows = kScrollRows;
    // Points into the list, so m_list must exist first and must not be replaced on its own.
    m_frame->rows = &m_list->rows;
    m_focus = kList;
}

Widget* AchievementsMenu::GetWidget(uint32_t widgetId) {
    if (widgetId == kFrame) return m_frame.get();
    if (widgetId == kList) return m_list.get();
    return nullptr;
}

void AchievementsMenu::OnEnter() {
    // A held key scrolls one row per repeat, each slide lasting one repeat.
    m_list->rows.duration = GetKeyRepeatPeriod();
}

bool AchievementsMenu::OnAction(MenuAction action, uint32_t, bool pressed, bool handled) {
    if (handled || !pressed) return true;
    PageSlide& rows = m_list->rows;
    switch (action) {
    case kActionUp:
        // A repeat press is dropped while the direction is still kSlideLower, but the opposite key
        // is accepted: from target 3, Up sets 2, a second Up is ignored and Down returns to 3.
        if (rows.direction != kSlideLower && rows.target > 0)
            rows.Set(rows.target - 1, kSlideLower);
        break;
    case kActionDown:
        if (rows.direction != kSlideHigher && rows.target < kLastFirstRow) {
            rows.Set(rows.target + 1, kSlideHigher);
        }
        break;
    case kActionBack: SetMenu(kOptionsMenu, true); break;
    default: break;
    }
    return true;
}

bool AchievementsMenu::OnPointer(Vec2 point, bool isButtonEvent, bool buttonDown, bool handled) {
    if (handled || !isButtonEvent || !buttonDown) return true;
    uint32_t part = 0;
    // The rows and the frame take a press; the scroll bar cannot be dragged.
    if (HitTestWidgets(this, kHitOrder, point, part) == kNoWidget) SetMenu(kOptionsMenu, true);
    return true;
}

void AchievementsMenu::Layout(uint32_t widgetId, WidgetLayout& layout) {
    const Rect P = CentredInSafeArea(kPanelWidth, kPanelHeight);
    const bool dropIn = layout.context == kOptionsMenu;
    if (widgetId == kFrame) {
        layout.rect = P;
    } else if (widgetId == kList) {
        layout.rect = m_frame->GetInnerRect(P);
        // Rows sliding in and out are cut at the list's edges, where it rests.
        layout.clip = layout.rect;
        layout.outerClip = layout.rect;
    } else {
        return;
    }
    // Moves the rectangle after the clips were copied from it, so the list's clips stay at the
    // resting place while its rows drop in.
    if (dropIn) layout.rect.y += OffCanvasRise();
}
