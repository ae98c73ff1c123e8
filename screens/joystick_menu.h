#pragma once

// Screen 5: how to play the current game, one page at a time: a controller picture with halos
// on the buttons the page speaks of, and the page's instruction text; left and right turn the
// pages (7 for the first game, 9 for the second).

#include <memory>
#include <vector>

#include "ui/ui.h"

class JoystickMenu final : public Menu {
public:
    JoystickMenu();

    bool OnPointer(Vec2 point, bool isButtonEvent, bool buttonDown, bool handled) override;
    bool OnAction(MenuAction action, uint32_t scanCode, bool pressed, bool handled) override;
    void OnEnter() override;
    void Layout(uint32_t widgetId, WidgetLayout& layout) override;
    Widget* GetWidget(uint32_t widgetId) override;
    void SetFooterHints(bool instant) override { SetBackHints(instant); }

    // A game's page texts (one key per page), halo lists and halo tint.
    static const std::vector<int32_t>& PageTexts(int game);
    static const std::vector<std::vector<Halo>>& PageHalos(int game);
    static Color HaloTint(int game);

private:
    Texture* m_picture = nullptr;
    Texture* m_haloSheet = nullptr;
    std::unique_ptr<Box> m_frame;
    std::unique_ptr<Arrows> m_pages;
    std::unique_ptr<Joystick_Image> m_image;
    std::unique_ptr<Joystick_Text> m_text;
};
