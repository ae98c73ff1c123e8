#include "game/game.h"
#include "screens/placeholder_menu.h"
#include "screens/screens.h"
#include "ui/ui.h"

namespace {

// Build order of the screens; the other slots stay empty.
constexpr MenuId kBuildOrder[] = {0, 1, 2, 3, 8, 9, 5, 4, 6, 7, 10, 12, 13, 15, 16, 17};

void ShowRequestedScreen(GameScreenRequest request) {
    SetMenu(request == GAME_REQUEST_START_OPTIONS ? kGameOptionsMenu : kGameSelectMenu, true);
}

} // namespace

int CreateMenus() {
    for (MenuId id : kBuildOrder)
        InstallMenu(id, MakePlaceholderMenu(id));
    set_game_screen_handler(ShowRequestedScreen);
    StartMenus();
    return 0;
}
