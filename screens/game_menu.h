#pragma once

#include "screens/game_widget.h"
#include "ui/ui.h"

// Screen 10, where a game is played: the game picture, and the one place the running game is
// stepped (its update, while the screen is current and settled).
class GameMenu final : public Menu {
public:
    GameMenu();

    bool OnPointer(Vec2 point, bool isButtonEvent, bool buttonDown, bool handled) override;
    bool OnAction(MenuAction action, uint32_t scanCode, bool pressed, bool handled) override;
    void Update(float dt) override;
    void OnEnter() override;
    void OnLeave() override;
    void Layout(uint32_t widgetId, WidgetLayout& layout) override;
    Widget* GetWidget(uint32_t widgetId) override;
    void SetFooterHints(bool instant) override;

    // The picture, which the pause screen shows too.
    GameWidget& Picture() { return m_picture; }

private:
    GameWidget m_picture;
};
