#pragma once

// Screen 0: the backdrop under every screen and the footer of button hints over them. It is
// never current, is always updated and drawn, and takes every action no screen handled.

#include <memory>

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

    Background& GetBackground() { return *m_background; }
    Footer& GetFooter() { return *m_footer; }

private:
    std::unique_ptr<Background> m_background;
    std::unique_ptr<Footer> m_footer;
};

// The background layer's backdrop, whose theme slide the game select screen moves; null when
// slot 0 holds another screen.
Background* SharedBackground();
