#pragma once

// Screen 0: the backdrop under every screen and the footer of button hints over them. It is
// never current, is always updated and drawn, and takes every action no screen handled.

#include "ui/ui.h"

class BackgroundMenu final : public Menu {
public:
    BackgroundMenu();
    ~BackgroundMenu() override;

    bool OnAction(MenuAction action, uint32_t scanCode, bool pressed, bool handled) override;
    void Update(float dt) override;
    void Layout(uint32_t widgetId, WidgetLayout& layout) override;
    Widget* GetWidget(uint32_t widgetId) override;
    void SetFooterHints(bool) override {}

    // The backdrop, whose theme slide the game select screen moves.
    Background& GetBackground() { return m_background; }

private:
    Background m_background;
};
