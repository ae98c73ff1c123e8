#pragma once

#include <array>

#include "screens/game_widget.h"
#include "ui/ui.h"

// One key of the pause box's drop: `frames` console frames moving `offset` console pixels each.
struct ShakeKey {
    uint32_t frames;
    float offset;
};

// The drop and bounce of the pause box: 48 frames whose offsets add up to the 224 lines of the
// console picture.
extern const std::array<ShakeKey, 27> kShakeKeys;
// The frames of all keys, counted once.
uint32_t ShakeFrames();

// Screen 17, over the frozen game picture: Resume, Settings, QUIT (SAVE), QUIT (NO SAVE).
class PauseMenu final : public Menu {
public:
    // `picture` is the in-game screen's, shown greyed behind the box.
    explicit PauseMenu(GameWidget& picture);

    bool OnPointer(Vec2 point, bool isButtonEvent, bool buttonDown, bool handled) override;
    bool OnAction(MenuAction action, uint32_t scanCode, bool pressed, bool handled) override;
    void OnEnter() override;
    void Layout(uint32_t widgetId, WidgetLayout& layout) override;
    Widget* GetWidget(uint32_t widgetId) override;
    void SetFooterHints(bool instant) override { SetSelectBackHints(instant); }
    float TransitionDuration(MenuId from) override;
    Rect InterpolateRect(uint32_t widgetId, const Rect& a, const Rect& b, float t) override;

private:
    // Carries out the focused button, as a confirm or a click on it does.
    void Activate(uint32_t button, bool byPointer);
    // The box in the layout of a context screen.
    Rect BoxRect(MenuId context);
    // The next button up (-1) or down (+1) of the column, or kNoWidget at its end.
    uint32_t Neighbour(uint32_t button, int direction) const;

    GameWidget& m_picture;
    Box m_box;
    std::array<Button, 4> m_buttons;
};
