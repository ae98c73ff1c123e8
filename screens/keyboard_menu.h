#pragma once

// Screen 13: a read-only card of the keyboard controls of player 1 or player 2, one line per game
// action (a label and the key). The first game shows the radar line, the second the jump and
// slide lines.

#include <array>
#include <memory>
#include <string>

#include "ui/ui.h"

constexpr uint32_t kKeyboardLines = 12;

class KeyboardMenu final : public Menu {
public:
    KeyboardMenu();

    bool OnPointer(Vec2 point, bool isButtonEvent, bool buttonDown, bool handled) override;
    bool OnAction(MenuAction action, uint32_t scanCode, bool pressed, bool handled) override;
    void OnEnter() override;
    void Layout(uint32_t widgetId, WidgetLayout& layout) override;
    Widget* GetWidget(uint32_t widgetId) override;
    void SetFooterHints(bool instant) override { SetSelectBackHints(instant); }

    // Composes the twelve lines of the selected player in the current language.
    void RefreshBindings();
    // The line of row 48 + i for a player (0 or 1), in the current language.
    static std::string BindingLine(uint32_t player, uint32_t i);

    MenuId Origin() const { return m_origin; }

private:
    void BackToOrigin();

    MenuId m_origin = kNoMenu;
    std::unique_ptr<Box> m_frame;
    std::unique_ptr<Arrows> m_player;
    std::array<std::unique_ptr<Text>, kKeyboardLines> m_lines;
};
