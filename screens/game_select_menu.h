#pragma once

// Screen 2, the main menu: the two games as a two-page carousel, each page with its logo, key
// art, an arrow to the other page and a column of buttons (Continue, Play, Museum, Options,
// QUIT). The carousel follows the background's theme slide.

#include <memory>

#include "ui/ui.h"

class GameSelectMenu final : public Menu {
public:
    // `theme` is the background's theme slide, which the carousel moves and follows.
    explicit GameSelectMenu(PageSlide& theme);

    bool OnPointer(Vec2 point, bool isButtonEvent, bool buttonDown, bool handled) override;
    bool OnAction(MenuAction action, uint32_t scanCode, bool pressed, bool handled) override;
    void OnEnter() override;
    void OnLeave() override;
    void Layout(uint32_t widgetId, WidgetLayout& layout) override;
    Widget* GetWidget(uint32_t widgetId) override;
    void SetFooterHints(bool instant) override;

    // The width of both button columns, in canvas units.
    float MeasureColumn();
    // Whether a game's Continue button may take the focus: the game has a resume state.
    bool ContinueAvailable(int game) const;
    // The hero picture a game's Continue button shows (kNoHeroes without a resume state).
    int32_t Heroes(int game) const;

private:
    // Slides the carousel to a game and makes it current; false when refused.
    bool SwitchGame(int game);
    // Opens the screen of a button.
    void Activate(uint32_t button);
    // Whether a widget is a Continue button that cannot take the focus.
    bool Unavailable(uint32_t widgetId) const;
    // The share of the first game's page in view: 1 at rest on it, 0 on the second.
    float FirstPageShare() const;
    // A widget's rectangle on the page before fitting and sliding.
    Rect PageRect(uint32_t widgetId, float share);
    // The pixel size of a widget's picture, or that of an arrow for widgets without one.
    Vec2 PictureSize(uint32_t widgetId);

    PageSlide& m_theme;
    std::unique_ptr<Widget> m_widgets[16]; // ids 8 to 23
    uint32_t m_resumeWord[2];
};
