// What the screens of a game start have in common: input already taken, releases and pointer
// moves change nothing, and a click beside every widget goes where each screen says.

#include "screens/game_options_menu.h"
#include "screens/game_password_menu.h"
#include "tests/screens/flow_fixture.h"

namespace {

using InputRulesTest = FlowTest;

// Everything these screens can change.
struct Snapshot {
    MenuId current;
    bool transition;
    uint32_t focus[kMenuCount];
    uint32_t startOptions;
    std::string code;
    uint32_t blink;
    uint8_t resumeAllowed, levelEntered, startLevel, players;
    // Only the number of voices is kept, which is enough to notice an input that adds a sound.
    size_t sounds;

    static Snapshot Take() {
        Snapshot s{};
        s.current = CurrentMenuId();
        s.transition = MenuTransitionRunning();
        for (MenuId id = 0; id < kMenuCount; ++id)
            s.focus[id] = FocusOf(id);
        s.startOptions = game_start_options();
        auto* password = static_cast<GamePasswordMenu*>(GetMenu(kGamePasswordMenu));
        s.code = password->Code();
        s.blink = password->BlinkCount();
        s.resumeAllowed = resume_allowed;
        s.levelEntered = level_entered;
        s.startLevel = level_start_params.start_level;
        s.players = level_start_params.player_count;
        s.sounds = g_soundVoices.size();
        return s;
    }
    bool operator==(const Snapshot& o) const {
        return current == o.current && transition == o.transition &&
               std::equal(std::begin(focus), std::end(focus), std::begin(o.focus)) &&
               startOptions == o.startOptions && code == o.code && blink == o.blink &&
               resumeAllowed == o.resumeAllowed && levelEntered == o.levelEntered &&
               startLevel == o.startLevel && players == o.players && sounds == o.sounds;
    }
};

TEST_F(InputRulesTest, TakenActionsReleasesAndPointerMovesChangeNothing) {
    const MenuAction actions[] = {
        kActionOtherPad,   kActionUp,        kActionDown,     kActionLeft, kActionRight,
        kActionConfirm,    kActionSecondary, kActionTertiary, kActionBack, kActionLetterA + 4,
        kActionDigit0 + 3, kActionBackspace, kActionNone,     13u};
    for (MenuId screen : {kGameOptionsMenu, kGamePasswordMenu, kGameMenu, kPauseMenu}) {
        StartNewGame();
        // StartNewGame is relied on to show the game screen, so only the other screens are entered
        // here, the pause screen from the game and the rest from game select.
        if (screen != kGameMenu) Reach(screen, screen == kPauseMenu ? kGameMenu : kGameSelectMenu);
        TakeSounds();
        Menu* menu = GetMenu(screen);
        // Taken once per screen and compared after every input, so a small change made by an early
        // action also fails the later checks.
        const Snapshot before = Snapshot::Take();
        for (MenuAction a : actions) {
            for (uint32_t scan : {0u, 28u, 72u}) {
                // The flags are pressed and already handled. This press is stopped by the second
                // flag; the release below is unhandled, so there the first flag alone must stop
                // it.
                menu->OnAction(a, scan, true, true);
                menu->OnAction(a, scan, false, false);
                EXPECT_TRUE(Snapshot::Take() == before) << screen << " action " << a;
            }
        }
        // A point near the corner, one well inside the canvas and the centre of the focused
        // widget, where an input would be most likely to act.
        for (Vec2 p : {Vec2{20, 20}, Vec2{960, 540}, WidgetCentre(screen, FocusOf(screen))}) {
            menu->OnPointer(p, true, true, true);
            // An unhandled release, then an unhandled move. The move carries a true second flag,
            // so a screen that tests only that flag would take it for a press.
            menu->OnPointer(p, true, false, false);
            menu->OnPointer(p, false, true, false);
            EXPECT_TRUE(Snapshot::Take() == before) << screen << " at " << p.x << "," << p.y;
        }
    }
}

TEST_F(InputRulesTest, AClickBesideEveryWidgetGoesWhereTheScreenSays) {
    struct Case {
        MenuId screen, from, to;
    };
    // The game screen opens the pause screen, the two menus go back, and the pause screen stays
    // where it is.
    for (const Case c : {Case{kGameMenu, kGameOptionsMenu, kPauseMenu},
                         Case{kGameOptionsMenu, kGameSelectMenu, kGameSelectMenu},
                         Case{kGamePasswordMenu, kGameOptionsMenu, kGameOptionsMenu},
                         Case{kPauseMenu, kGameMenu, kPauseMenu}}) {
        StartNewGame();
        Reach(c.screen, c.from);
        ClickAt({8.0f, 8.0f});
        EXPECT_EQ(CurrentScreen(), c.to) << c.screen;
    }
}

} // namespace
