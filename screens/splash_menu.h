#pragma once

// Screen 1: the publisher's logo, the maker's logo, then the title picture with a blinking
// "PRESS ANY BUTTON"; the first press on the title fades everything out and goes on to game
// select.

#include <memory>

#include "ui/ui.h"

class SplashMenu final : public Menu {
public:
    SplashMenu();

    bool OnPointer(Vec2 point, bool isButtonEvent, bool buttonDown, bool handled) override;
    bool OnAction(MenuAction action, uint32_t scanCode, bool pressed, bool handled) override;
    void Update(float dt) override;
    void OnEnter() override;
    void OnHidden() override;
    void Layout(uint32_t widgetId, WidgetLayout& layout) override;
    Widget* GetWidget(uint32_t widgetId) override;
    void SetFooterHints(bool instant) override;

    // States 0 to 9: 1-3 the publisher's logo, 4-6 the maker's, 7-9 the title; 8 waits for a
    // press.
    static constexpr uint32_t kWaiting = 8;
    uint32_t State() const { return m_state; }
    // Seconds a state lasts; 0 for the waiting state, which ends by a press.
    static float StateDuration(uint32_t state);

private:
    // A press, a click or a move with the button held: ends the waiting state.
    bool Press(bool down);

    uint32_t m_state = 0;
    bool m_entered = false;
    Tween m_timer;
    Tween m_blink;
    std::unique_ptr<Image> m_picture;
    std::unique_ptr<Image> m_characters;
    std::unique_ptr<Image> m_logos;
    std::unique_ptr<Text> m_press;
    std::unique_ptr<Text> m_rights;
};
