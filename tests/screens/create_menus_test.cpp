#include <gtest/gtest.h>

#include "game/game.h"
#include "screens/screens.h"
#include "ui/ui.h"
#include "ui/ui_testing.h"

namespace {

TEST(CreateMenus, BuildsEveryScreenAndShowsTheSplash) {
    ResetMenusForTest();
    ASSERT_EQ(CreateMenus(), 0);
    for (MenuId id = 0; id < kMenuCount; ++id) {
        const bool empty = id == 11 || id == 14 || id == 18;
        EXPECT_EQ(GetMenu(id) == nullptr, empty) << id;
    }
    EXPECT_EQ(CurrentMenuId(), kSplashMenu);
    EXPECT_FALSE(MenuTransitionRunning());

    // Without a renderer, fonts or pictures every screen still updates and draws.
    for (MenuId id : {kSplashMenu, kGameSelectMenu, kQuitMenu, kGameOptionsMenu, kMuseumMenu,
                      kLeaderboardMenu, kOptionsMenu, kSettingsMenu, kJoystickMenu, kKeyboardMenu,
                      kAchievementsMenu, kCreditsMenu}) {
        SetMenu(id, false);
        UpdateMenus();
        DrawMenus();
    }
    ResetMenusForTest();
}

TEST(CreateMenus, GameOverAndTheEndingSwitchScreens) {
    ResetMenusForTest();
    ASSERT_EQ(CreateMenus(), 0);
    struct Case {
        void (*hook)(uint32_t);
        MenuId screen;
    };
    for (const Case& c :
         {Case{hook_leave_game_over, kGameOptionsMenu}, Case{hook_end_game, kGameSelectMenu}}) {
        SetMenu(kGameMenu, false);
        // The hook of the round before has left the game, so each round has to enter it again.
        ASSERT_TRUE(IsInGame());
        c.hook(0);
        EXPECT_EQ(CurrentMenuId(), c.screen);
    }
    ResetMenusForTest();
}

} // namespace
