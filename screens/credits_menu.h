#pragma once

// Screen 15: the current game's credits scrolling in one framed panel. Confirm or a press on
// the panel cycles the speed (one step stands still); back or a press beside it returns to the
// options screen.

#include <memory>

#include "screens/credits_text.h"
#include "ui/ui.h"

class CreditsMenu final : public Menu {
public:
    CreditsMenu();

    bool OnPointer(Vec2 point, bool isButtonEvent, bool buttonDown, bool handled) override;
    bool OnAction(MenuAction action, uint32_t scanCode, bool pressed, bool handled) override;
    void OnEnter() override;
    void Layout(uint32_t widgetId, WidgetLayout& layout) override;
    Widget* GetWidget(uint32_t widgetId) override;
    void SetFooterHints(bool instant) override { SetBackHints(instant); }

    CreditsText& Text() { return *m_text; }

private:
    void NextSpeed();

    std::unique_ptr<Box> m_frame;
    std::unique_ptr<CreditsText> m_text;
};
