#pragma once

#include "ui/ui.h"

// Corner table of one of the two boxes that frame a player's area of height `areaHeight`: the
// upper box (448 high) or the lower one below it.
BoxCorners PlayerBoxCorners(float areaHeight, bool upper);

// Screen 3: the hero player 1 plays, whether player 2 joins, then Play or Password.
class GameOptionsMenu final : public Menu {
public:
    GameOptionsMenu();

    bool OnPointer(Vec2 point, bool isButtonEvent, bool buttonDown, bool handled) override;
    bool OnAction(MenuAction action, uint32_t scanCode, bool pressed, bool handled) override;
    void Update(float dt) override;
    void OnEnter() override;
    void Layout(uint32_t widgetId, WidgetLayout& layout) override;
    Widget* GetWidget(uint32_t widgetId) override;
    bool IsFocused(uint32_t widgetId) override;
    void SetFooterHints(bool instant) override { SetSelectBackHints(instant); }

    // The game session's start options word = (word & mask) | bits; the player-2 name follows
    // bit 0.
    uint32_t UpdateOptionText(uint32_t mask, uint32_t bits);

private:
    // Play: a new game from level 1 with the chosen heroes and players.
    void StartGame();
    void ShowSecondName();
    void Confirm();
    // The key action (1-24, or the action itself for controllers) behind an action; 0 for none.
    uint32_t KeyAction(MenuAction action, uint32_t scanCode) const;
    // Player 2's invitation to join: the content of its upper box, clear of the sides.
    Rect InvitationRect();
    // A player's area, moved for a context screen by `side` (-1 player 1's, +1 player 2's).
    Rect Moved(Rect r, MenuId context, float side) const;

    Box m_upper1;
    Box m_upper2;
    Image m_firstHero;
    Image m_secondHero;
    Box m_lower1;
    Box m_lower2;
    Arrows m_hero;
    Button m_play;
    Button m_password;
    Paragraph m_invitation;
    Text m_secondName;
};
