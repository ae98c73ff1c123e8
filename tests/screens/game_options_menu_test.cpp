// The start options screen: heroes, player 2 joining, Play and Password.

#include "input/input_testing.h"
#include "screens/game_options_menu.h"
#include "tests/screens/flow_fixture.h"

namespace {

using GameOptionsMenuTest = FlowTest;

// Widget ids of this screen. A 1 or 2 in a name is the player whose side the box is on; First and
// Second are the heroes in the pictures.
constexpr uint32_t kUpper1 = 62, kUpper2 = 63, kFirstArt = 64, kSecondArt = 65, kLower2 = 67;
constexpr uint32_t kChoice = 68, kPlay = 69, kPassword = 70, kInvitation = 71, kName = 72;

// Asks the screen for a widget's layout directly, with no transition running. The default context
// gives its place at rest, another one its place towards that screen.
WidgetLayout LaidOut(uint32_t id, MenuId context = kGameOptionsMenu) {
    WidgetLayout layout(context);
    GetMenu(kGameOptionsMenu)->LayoutWidget(id, context, layout);
    return layout;
}

// Shared edges count as inside, so a picture that fills its box exactly passes.
bool Inside(const Rect& inner, const Rect& outer) {
    return inner.x >= outer.x && inner.x + inner.width <= outer.x + outer.width &&
           inner.y >= outer.y && inner.y + inner.height <= outer.y + outer.height;
}

TEST_F(GameOptionsMenuTest, TheUpperBoxesCornersFollowTheirAreasHeight) {
    struct Case {
        float height;
        BoxCorner c2, c3;
    };
    // 13.44 x 800 and 17.684210 x 608 both come to about 10752, so the offset of corner 3 shrinks
    // as the area gets taller. That of corner 2 grows instead, from 3.157895 at 608 to 5.28 at
    // 800.
    for (const Case& c :
         {Case{800, {5.28f, 0}, {13.44f, 0}}, Case{608, {3.157895f, 0}, {17.684210f, 0}}}) {
        const BoxCorners upper = PlayerBoxCorners(c.height, true);
        EXPECT_NEAR(upper[2].dx, c.c2.dx, 1e-5f) << c.height;
        EXPECT_NEAR(upper[3].dx, c.c3.dx, 1e-5f) << c.height;
        EXPECT_EQ(upper[2].dy, 0.0f);
        // The two boxes meet without a band: the upper one has no bottom edge, the lower no top.
        EXPECT_EQ(upper[6].dy, 0.0f);
        EXPECT_EQ(upper[7].dy, 0.0f);
        const BoxCorners lower = PlayerBoxCorners(c.height, false);
        EXPECT_EQ(lower[0].dy, 0.0f);
        EXPECT_EQ(lower[1].dy, 0.0f);
    }
}

TEST_F(GameOptionsMenuTest, FromGameSelectPlayer2LeavesFromGameOverPlayer2Stays) {
    auto* options = static_cast<GameOptionsMenu*>(GetMenu(kGameOptionsMenu));
    Reach(kGameOptionsMenu, kGameSelectMenu);
    Press(kActionRight);
    Press(kActionOtherPad);
    EXPECT_EQ(game_start_options(), 3u);
    // Game over returns here from the game.
    SetMenu(kGameMenu, false);
    hook_leave_game_over(0);
    EXPECT_EQ(CurrentScreen(), kGameOptionsMenu);
    EXPECT_EQ(game_start_options(), 3u);
    Reach(kGameOptionsMenu, kGameSelectMenu);
    EXPECT_EQ(game_start_options(), 1u);
    EXPECT_EQ(static_cast<Arrows*>(options->GetWidget(kChoice))->index, 1);
}

TEST_F(GameOptionsMenuTest, Player2JoinsWithItsDirectionsFacesAndSelectOrAnotherController) {
    // Scan codes of both games' default key sets; the first slot holding a code counts.
    struct Case {
        int game;
        uint32_t scanCode;
        bool joins;
    };
    const Case cases[] = {
        // first game: player 1's W S A D C B 7 space V `, then player 2's keypad keys
        {0, 17, false},
        {0, 31, false},
        {0, 30, false},
        {0, 32, false},
        {0, 46, false},
        {0, 48, false},
        {0, 57, false},
        {0, 47, false},
        {0, 41, false},
        {0, 72, true},
        {0, 76, true},
        {0, 80, true},
        {0, 75, true},
        {0, 77, true},
        {0, 74, true},
        {0, 55, true},
        {0, 284, true},
        {0, 78, true},
        {0, 82, false},   // player 2's R
        {0, 0x10, false}, // a key of no slot
        // second game
        {1, 17, false},
        {1, 50, false},
        {1, 46, false},
        {1, 57, false},
        {1, 49, false},
        {1, 48, false},
        {1, 47, false},
        {1, 72, true},
        {1, 76, true},
        {1, 80, true},
        {1, 75, true},
        {1, 77, true},
        {1, 82, true},
        {1, 74, true},
        {1, 284, true},
        {1, 83, true},
        {1, 78, true},
        {1, 41, false},
        {1, 55, false}, // player 2's L and R
    };
    auto* options = static_cast<GameOptionsMenu*>(GetMenu(kGameOptionsMenu));
    for (const Case& c : cases) {
        SetCurrentGame(c.game);
        Reach(kGameOptionsMenu, kGameSelectMenu);
        const bool taken = options->OnAction(kActionNone, c.scanCode, true, false);
        EXPECT_EQ((game_start_options() & START_TWO_PLAYERS) != 0, c.joins)
            << c.game << " " << c.scanCode;
        EXPECT_EQ(taken, c.joins) << c.game << " " << c.scanCode;
    }
    // A controller that is not player 1's joins with anything; an all-ones code is no key.
    Reach(kGameOptionsMenu, kGameSelectMenu);
    EXPECT_FALSE(options->OnAction(kActionNone, 0xFFFFFFFFu, true, false));
    EXPECT_EQ(game_start_options() & START_TWO_PLAYERS, 0u);
    Press(kActionOtherPad);
    EXPECT_EQ(game_start_options() & START_TWO_PLAYERS, START_TWO_PLAYERS);
    // Not on a release, nor on an action already taken.
    Reach(kGameOptionsMenu, kGameSelectMenu);
    EXPECT_FALSE(options->OnAction(kActionOtherPad, 0, false, false));
    EXPECT_TRUE(options->OnAction(kActionOtherPad, 0, true, true));
    EXPECT_EQ(game_start_options() & START_TWO_PLAYERS, 0u);
}

TEST_F(GameOptionsMenuTest, WithOneInputDevicePlayer2CannotStay) {
    ResetInputDevices();
    RegisterInputDevice(NextDeviceId(), kKeySetNumber1);
    Reach(kGameOptionsMenu, kGameSelectMenu);
    Press(kActionRight);
    Press(kActionOtherPad);
    EXPECT_EQ(game_start_options(), 3u);
    RunFrames(1);
    EXPECT_EQ(game_start_options(), 1u);
}

TEST_F(GameOptionsMenuTest, TheSecondHeroForPlayer1WithTwoPlayersStartsThatGame) {
    Reach(kGameOptionsMenu, kGameSelectMenu);
    Press(kActionLeft); // two heroes: left wraps to the second
    Press(kActionOtherPad);
    EXPECT_EQ(static_cast<Text*>(GetMenu(kGameOptionsMenu)->GetWidget(kName))->String(), "Rulf");
    // The second hero's art stands in player 1's box, the first hero's in player 2's.
    EXPECT_TRUE(Inside(LaidOut(kSecondArt).rect, LaidOut(kUpper1).rect));
    EXPECT_TRUE(Inside(LaidOut(kFirstArt).rect, LaidOut(kUpper2).rect));
    EXPECT_EQ(LaidOut(kUpper2).lightness, 1.0f);
    EXPECT_EQ(LaidOut(kInvitation).opacity, 0.0f);
    // Both flags start at the opposite of what Play has to leave behind, so the checks below
    // cannot pass on untouched values.
    level_entered = 1;
    resume_allowed = 0;
    Press(kActionConfirm);
    EXPECT_EQ(CurrentScreen(), kGameMenu);
    const LevelStartParams& p = level_start_params;
    EXPECT_EQ(p.start_level, 1);
    EXPECT_EQ(p.bonus, 0);
    EXPECT_EQ(p.counter_a, 10);
    EXPECT_EQ(p.counter_b, 10);
    EXPECT_EQ(p.first_hero, 0);
    EXPECT_EQ(p.player_count, 2);
    EXPECT_EQ(level_entered, 0);
    EXPECT_EQ(resume_allowed, 1);
    // The level start put the heroes and players into the game.
    EXPECT_EQ(peek_word(game_ram_maps[0].address[RAM_HERO_P1]) & 0xFF, 2);
    // The game's RAM uses other values than the start parameters: the second hero, for which
    // first_hero is 0, is 2 there, and two players are stored as 1. The mask keeps the low byte of
    // the word that was read.
    EXPECT_EQ(peek_word(game_ram_maps[0].address[RAM_PLAYERS]) & 0xFF, 1);
}

TEST_F(GameOptionsMenuTest, WithoutPlayer2ItsSideIsDimmedAndInvited) {
    SetCurrentGame(1);
    Reach(kGameOptionsMenu, kGameSelectMenu);
    for (uint32_t id : {kUpper2, kLower2, kName})
        EXPECT_EQ(LaidOut(id).lightness, 0.25f) << id;
    EXPECT_EQ(LaidOut(kInvitation).opacity, 1.0f);
    // The name is that of the hero left for player 2: Mirra while player 1 has the first hero,
    // Rulf once player 1 takes the second.
    EXPECT_EQ(static_cast<Text*>(GetMenu(kGameOptionsMenu)->GetWidget(kName))->String(), "Mirra");
    // The second game shows the "_full" pictures.
    EXPECT_EQ(GetMenu(kGameOptionsMenu)->GetWidget(kFirstArt)->GetTexture(),
              FindTexture("rulf_full"));
}

TEST_F(GameOptionsMenuTest, FocusMovesBetweenPlayAndPasswordAndEachLeadsOn) {
    Reach(kGameOptionsMenu, kGameSelectMenu);
    EXPECT_EQ(FocusOf(kGameOptionsMenu), kPlay);
    // The hero choice counts as focused together with Play, although the screen's focus names Play
    // alone.
    EXPECT_TRUE(GetMenu(kGameOptionsMenu)->IsFocused(kChoice));
    // The column does not wrap: Up on Play stays there, and the second Down below stays on
    // Password.
    Press(kActionUp);
    EXPECT_EQ(FocusOf(kGameOptionsMenu), kPlay);
    Press(kActionDown);
    Press(kActionDown);
    EXPECT_EQ(FocusOf(kGameOptionsMenu), kPassword);
    Press(kActionConfirm);
    EXPECT_EQ(CurrentScreen(), kGamePasswordMenu);
    Settle();
    Press(kActionBack);
    Settle();
    EXPECT_EQ(CurrentScreen(), kGameOptionsMenu);
    Press(kActionBack);
    EXPECT_EQ(CurrentScreen(), kGameSelectMenu);
}

TEST_F(GameOptionsMenuTest, ClicksPickHeroesJoinPlayer2FocusAndConfirmOrLeave) {
    Reach(kGameOptionsMenu, kGameSelectMenu);
    const Rect choice = LaidOut(kChoice).rect;
    ClickAt({choice.x + 4.0f, choice.y + choice.height / 2}); // the left arrow
    EXPECT_EQ(game_start_options(), 1u);
    ClickWidget(kGameOptionsMenu, kUpper1);
    EXPECT_EQ(game_start_options(), 1u);
    ClickWidget(kGameOptionsMenu, kLower2);
    EXPECT_EQ(game_start_options(), 3u);
    ClickWidget(kGameOptionsMenu, kPassword);
    EXPECT_EQ(FocusOf(kGameOptionsMenu), kPassword);
    EXPECT_EQ(CurrentScreen(), kGameOptionsMenu);
    ClickWidget(kGameOptionsMenu, kPassword);
    EXPECT_EQ(CurrentScreen(), kGamePasswordMenu);
    Settle();
    Press(kActionBack);
    Settle();
    ClickAt({60.0f, 1000.0f}); // beside every widget
    EXPECT_EQ(CurrentScreen(), kGameSelectMenu);
}

TEST_F(GameOptionsMenuTest, ThePlayersSidesLeaveToTheirOwnSidesTowardsTheGame) {
    Reach(kGameOptionsMenu, kGameSelectMenu);
    for (uint32_t id : {kUpper1, kChoice, kPlay})
        EXPECT_LT(LaidOut(id, kGameMenu).rect.x, LaidOut(id).rect.x) << id;
    // The second hero's picture belongs to the right side here, because player 1 still has the
    // first hero.
    for (uint32_t id : {kUpper2, kLower2, kInvitation, kName, kSecondArt})
        EXPECT_GT(LaidOut(id, kGamePasswordMenu).rect.x, LaidOut(id).rect.x) << id;
    // Towards game select the sides do not part: widgets of both players move to a larger y.
    for (uint32_t id : {kUpper1, kUpper2, kPlay})
        EXPECT_GT(LaidOut(id, kGameSelectMenu).rect.y, LaidOut(id).rect.y) << id;
}

} // namespace
