#include "screens/game_menu.h"

#include "audio/audio.h"
#include "game/game.h"

GameMenu::GameMenu() : Menu(kGameMenu) {
    create_game_picture();
    m_widgetIds = {kGameWidgetId};
    check_resume_states();
}

void GameMenu::Update(float dt) {
    // The console runs, and is heard, only while this screen is current and settled: time spent
    // in a transition or on another screen is never caught up.
    const bool settled = CurrentMenuId() == kGameMenu && MenuTransitionProgress() == 1.0f;
    emulation_set_audible(settled);
    if (settled) run_game_frames(dt);
}

void GameMenu::OnEnter() {
    g_musicEnabled = false;
    const GameIndex game = static_cast<GameIndex>(CurrentGame());
    switch (PreviousMenuId()) {
    case kGameSelectMenu: continue_saved_game(game); break;
    case kGameOptionsMenu:
    case kGamePasswordMenu: start_prepared_game(game); break;
    case kPauseMenu: emulation_clear_joypads(); break;
    default: break;
    }
}

void GameMenu::OnLeave() {
    g_musicEnabled = true;
    emulation_set_audible(false);
}

bool GameMenu::OnAction(MenuAction action, uint32_t, bool pressed, bool handled) {
    if (!handled && pressed && action == kActionBack) SetMenu(kPauseMenu, true);
    // Nothing typed in game reaches the background screen.
    return true;
}

bool GameMenu::OnPointer(Vec2 point, bool isButtonEvent, bool buttonDown, bool handled) {
    if (!handled && isButtonEvent && buttonDown) {
        uint32_t part = 0;
        // A press on the picture itself does nothing; one beside it pauses the game.
        if (HitTestWidgets(this, m_widgetIds, point, part) == kNoWidget) SetMenu(kPauseMenu, true);
    }
    return true;
}

void GameMenu::Layout(uint32_t widgetId, WidgetLayout& layout) {
    if (widgetId == kGameWidgetId) LayoutGamePicture(layout);
}

Widget* GameMenu::GetWidget(uint32_t widgetId) {
    return widgetId == kGameWidgetId ? &m_picture : nullptr;
}

void GameMenu::SetFooterHints(bool instant) {
    SetFooterHintKeys({kNoText, kNoText, kNoText, kNoText}, instant);
}
