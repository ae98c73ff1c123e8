#pragma once

// Screen 6: the collection's achievements in a framed list, four rows at a time; up and down
// scroll one row per press. Every action counts as handled while the screen is current.

#include <memory>
#include <vector>

#include "ui/ui.h"

class AchievementsMenu final : public Menu {
public:
    AchievementsMenu();

    bool OnPointer(Vec2 point, bool isButtonEvent, bool buttonDown, bool handled) override;
    bool OnAction(MenuAction action, uint32_t scanCode, bool pressed, bool handled) override;
    void OnEnter() override;
    void Layout(uint32_t widgetId, WidgetLayout& layout) override;
    Widget* GetWidget(uint32_t widgetId) override;
    void SetFooterHints(bool instant) override { SetBackHints(instant); }

    // The achievement icons, one row per achievement of the game's table.
    static const std::vector<ImageDef>& Images();

    const PageSlide& Scroll() const { return m_list->rows; }

private:
    std::unique_ptr<ListBox> m_frame;
    std::unique_ptr<AchievementsList> m_list;
};
