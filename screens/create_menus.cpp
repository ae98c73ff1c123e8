#include "game/game.h"
#include "screens/achievements_menu.h"
#include "screens/background_menu.h"
#include "screens/credits_menu.h"
#include "screens/game_menu.h"
#include "screens/game_options_menu.h"
#include "screens/game_password_menu.h"
#include "screens/game_select_menu.h"
#include "screens/joystick_menu.h"
#include "screens/keyboard_menu.h"
#include "screens/leaderboard_menu.h"
#include "screens/museum_menu.h"
#include "screens/options_menu.h"
#include "screens/pause_menu.h"
#include "screens/quit_menu.h"
#include "screens/screens.h"
#include "screens/settings_menu.h"
#include "screens/splash_menu.h"
#include "ui/ui.h"

namespace {

void ShowRequestedScreen(GameScreenRequest request) {
    // Any request other than the start options one leads to game selection.
    SetMenu(request == GAME_REQUEST_START_OPTIONS ? kGameOptionsMenu : kGameSelectMenu, true);
}

} // namespace

int CreateMenus() {
    // In this order (the other slots, 11, 14 and 18, stay empty). The screens that share an
    // object are handed it here: the background's theme slide and the in-game screen's picture.
    auto background = std::make_unique<BackgroundMenu>();
    PageSlide& theme = background->GetBackground().theme;
    InstallMenu(kBackgroundMenu, std::move(background));
    InstallMenu(kSplashMenu, std::make_unique<SplashMenu>());
    InstallMenu(kGameSelectMenu, std::make_unique<GameSelectMenu>(theme));
    InstallMenu(kGameOptionsMenu, std::make_unique<GameOptionsMenu>());
    InstallMenu(kMuseumMenu, std::make_unique<MuseumMenu>());
    InstallMenu(kOptionsMenu, std::make_unique<OptionsMenu>());
    InstallMenu(kJoystickMenu, std::make_unique<JoystickMenu>());
    InstallMenu(kGamePasswordMenu, std::make_unique<GamePasswordMenu>());
    InstallMenu(kAchievementsMenu, std::make_unique<AchievementsMenu>());
    InstallMenu(kLeaderboardMenu, std::make_unique<LeaderboardMenu>());
    auto game = std::make_unique<GameMenu>();
    GameWidget& picture = game->Picture();
    InstallMenu(kGameMenu, std::move(game));
    InstallMenu(kSettingsMenu, std::make_unique<SettingsMenu>());
    InstallMenu(kKeyboardMenu, std::make_unique<KeyboardMenu>());
    InstallMenu(kCreditsMenu, std::make_unique<CreditsMenu>());
    InstallMenu(kQuitMenu, std::make_unique<QuitMenu>());
    InstallMenu(kPauseMenu, std::make_unique<PauseMenu>(picture));
    set_game_screen_handler(ShowRequestedScreen);
    StartMenus();
    return 0;
}
