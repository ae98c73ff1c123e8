/*
 * Builds the program's screens and puts each into its menu slot. CreateMenus walks the build
 * order, passes every id through the factory, and connects the game's screen requests before it
 * starts the menu system. A request from the game later arrives at ShowRequestedScreen, which
 * picks the screen to switch to.
 */
#include "game/game.h"
#include "museum/museum.h"
#include "screens/achievements_menu.h"
#include "screens/background_menu.h"
#include "screens/game_menu.h"
#include "screens/game_options_menu.h"
#include "screens/game_password_menu.h"
#include "screens/game_select_menu.h"
#include "screens/joystick_menu.h"
#include "screens/keyboard_menu.h"
#include "screens/leaderboard_menu.h"
#include "screens/options_menu.h"
#include "screens/pause_menu.h"
#include "screens/quit_menu.h"
#include "screens/screens.h"
#include "screens/settings_menu.h"
#include "screens/splash_menu.h"
#include "ui/ui.h"

namespace {

// Build order of the screens; the other slots (11, 14, 18) stay empty.
constexpr MenuId kBuildOrder[] = {0, 1, 2, 3, 8, 9, 5, 4, 6, 7, 10, 12, 13, 15, 16, 17};

std::unique_ptr<Menu> BuildMenu(MenuId id) {
    switch (id) {
    case kBackgroundMenu: return std::make_unique<BackgroundMenu>();
    case kSplashMenu: return std::make_unique<SplashMenu>();
    case kGameSelectMenu: return std::make_unique<GameSelectMenu>();
    case kGameOptionsMenu: return std::make_unique<GameOptionsMenu>();
    case kGamePasswordMenu: return std::make_unique<GamePasswordMenu>();
    case kGameMenu: return std::make_unique<GameMenu>();
    case kQuitMenu: return std::make_unique<QuitMenu>();
    case kMuseumMenu: return CreateMuseumMenu();
    case kLeaderboardMenu: return std::make_unique<LeaderboardMenu>();
    case kPauseMenu: return std::make_unique<PauseMenu>();
    case kOptionsMenu: return std::make_unique<OptionsMenu>();
    case kJoystickMenu: return std::make_unique<JoystickMenu>();
    case kAchievementsMenu: return std::make_unique<AchievementsMenu>();
    case kSettingsMenu: return std::make_unique<SettingsMenu>();
    case kKeyboardMenu: return std::make_unique<KeyboardMenu>();
    case kCreditsMenu: return CreateCreditsMenu();
    // An id without a case yields null, so a new screen needs both a case here and a place in
    // kBuildOrder.
    default: return nullptr;
    }
}

void ShowRequestedScreen(GameScreenRequest request) {
    // Any request other than the start options one leads to game selection.
    SetMenu(request == GAME_REQUEST_START_OPTIONS ? kGameOptionsMenu : kGameSelectMenu, true);
}

} // namespace

int CreateMenus() {
    // Each screen is installed before the next is constructed, so a constructor can find the
    // earlier ones in their slots, the background first of all.
    for (MenuId id : kBuildOrder)
        InstallMenu(id, BuildMenu(id));
    set_game_screen_handler(ShowRequestedScreen);
    StartMenus();
    return 0;
}

void ShutdownMenus() {
    // Only the museum video is stopped here; the installed screens are not released.
    StopMuseumVideo();
}
