#pragma once

#include "game/game.h"
#include "screens/game_widget.h"
#include "ui/ui.h"

// Screen 10, where a game is played: the game picture, and the two games' resume states (the
// settings file's resume blobs, which the exit save writes).
class GameMenu final : public Menu {
public:
    GameMenu();
    ~GameMenu() override;

    bool OnPointer(Vec2 point, bool isButtonEvent, bool buttonDown, bool handled) override;
    bool OnAction(MenuAction action, uint32_t scanCode, bool pressed, bool handled) override;
    // The picture is stepped through the pause screen's list, which holds it too.
    void Update(float) override {}
    void OnEnter() override;
    void OnLeave() override;
    void Layout(uint32_t widgetId, WidgetLayout& layout) override;
    Widget* GetWidget(uint32_t widgetId) override;
    void SetFooterHints(bool instant) override;

    // Takes the resume states read from the settings file; one that cannot be a state of this
    // program is dropped, and its game then has none.
    void LoadResumeStates();
    // Freezes the running game as the resume state of `game`, with its resume word and
    // level-entered byte.
    void SaveResumeState(GameIndex game);

private:
    GameWidget m_picture;
};

// The one in-game screen while it exists.
extern GameMenu* g_gameMenu;
