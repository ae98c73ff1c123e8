#pragma once

// Screen 9: the options panel with its five buttons (settings, how to play, keyboard,
// achievements, credits) and the legal notices at the side of the canvas.

#include <memory>

#include "ui/ui.h"

class OptionsMenu final : public Menu {
public:
    OptionsMenu();

    bool OnPointer(Vec2 point, bool isButtonEvent, bool buttonDown, bool handled) override;
    bool OnAction(MenuAction action, uint32_t scanCode, bool pressed, bool handled) override;
    void Layout(uint32_t widgetId, WidgetLayout& layout) override;
    Widget* GetWidget(uint32_t widgetId) override;
    void SetFooterHints(bool instant) override { SetSelectBackHints(instant); }

    // The screen a button leads to; kNoMenu for any other id.
    static MenuId Target(uint32_t buttonId);

private:
    std::unique_ptr<Box> m_frame;
    std::unique_ptr<Button> m_buttons[5];
    std::unique_ptr<Paragraph> m_legal;
};
