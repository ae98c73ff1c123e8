#include <set>

#include "screens/background_menu.h"
#include "screens/game_select_menu.h"
#include "tests/screens/screens_fixture.h"

namespace {

// The resume word of a game with nothing to continue. Zero would not do, since it is a valid word
// that makes Continue available.
constexpr uint32_t kNone = ~0u;

class GameSelectTest : public ScreensTest {
protected:
    // The cast is static and unchecked, so it holds only while this id belongs to a
    // GameSelectMenu.
    static GameSelectMenu& Select() {
        return *static_cast<GameSelectMenu*>(GetMenu(kGameSelectMenu));
    }
};

// Up, down, left and right from a starting focus, with the answer of the screen and the focus
// after each step.
struct Step {
    MenuAction action;
    bool handled;
    uint32_t focus;
};
// One scenario: a resume word for each game, then steps taken in order from the first game's Play
// button, each starting at the focus the last one left.
struct Walk {
    const char* name;
    uint32_t resume0, resume1;
    std::vector<Step> steps;
};

TEST_F(GameSelectTest, FocusWalksTheColumnsAndFollowsASwitch) {
    const uint32_t U = kActionUp, D = kActionDown, L = kActionLeft, R = kActionRight;
    // A sideways move keeps the row, so QUIT (18) goes to QUIT (23). The exception is a Continue
    // whose partner is unavailable: 14 then lands on Play (20), and 19 on Play (15). Going past
    // the end of a column returns false, while moving up onto an unavailable Continue returns true
    // and leaves the focus where it is.
    const Walk walks[] = {
        {"no resume state: Play is the top, the columns end at QUIT",
         kNone,
         kNone,
         {{U, true, 15}, // onto an unavailable Continue: refused, but handled
          {D, true, 16},
          {D, true, 17},
          {D, true, 18},
          {D, false, 18},
          {R, true, 23},
          {D, false, 23},
          {U, true, 22},
          {U, true, 21},
          {U, true, 20},
          {U, true, 20},
          {L, true, 15}}},
        {"a resume state of the second game only",
         kNone,
         2,
         {{R, true, 20}, {U, true, 19}, {U, false, 19}, {L, true, 15}, {R, true, 20}}},
        {"the first game's Continue row lands on the second game's Play",
         0,
         kNone,
         {{U, true, 14}, {U, false, 14}, {R, true, 20}, {U, true, 20}, {L, true, 15}}},
        {"both Continue buttons",
         1,
         3,
         {{U, true, 14}, {R, true, 19}, {D, true, 20}, {L, true, 15}}},
        {"left on the first game and right on the second are refused",
         kNone,
         kNone,
         {{L, false, 15}, {R, true, 20}, {R, false, 20}}},
    };
    for (const Walk& w : walks) {
        SCOPED_TRACE(w.name);
        // A fresh front end for each walk, so that the focus and current game left by the last one
        // do not carry over.
        ASSERT_TRUE(StartFrontEnd());
        EnterGameSelect(w.resume0, w.resume1);
        ASSERT_EQ(FocusOf(kGameSelectMenu), 15u);
        for (size_t i = 0; i < w.steps.size(); ++i) {
            const Step& s = w.steps[i];
            EXPECT_EQ(Act(kGameSelectMenu, s.action), s.handled) << "step " << i;
            EXPECT_EQ(FocusOf(kGameSelectMenu), s.focus) << "step " << i;
            RunSeconds(0.5f); // the carousel comes to rest
        }
    }
}

TEST_F(GameSelectTest, EverySwitchSlidesTheThemeAndStoresTheCurrentGame) {
    EnterGameSelect();
    Background* background =
        &static_cast<BackgroundMenu*>(GetMenu(kBackgroundMenu))->GetBackground();
    Press(kActionRight);
    EXPECT_EQ(Settings().currentGame, 1u);
    EXPECT_EQ(background->theme.target, 1u);
    EXPECT_EQ(background->theme.direction, kSlideHigher);
    // A switch back half way reverses the slide from where it is.
    RunSeconds(0.125f);
    Press(kActionLeft);
    EXPECT_EQ(Settings().currentGame, 0u);
    EXPECT_EQ(background->theme.direction, kSlideLower);
    EXPECT_NEAR(background->theme.tween.Progress(), 0.5f, 0.05f);
    RunSeconds(0.5f);
    EXPECT_EQ(background->theme.direction, kSlideRest);
    ClickWidget(kGameSelectMenu, 10); // the arrow to the second game
    EXPECT_EQ(Settings().currentGame, 1u);
    RunSeconds(0.5f);
    ClickWidget(kGameSelectMenu, 13);
    EXPECT_EQ(Settings().currentGame, 0u);
}

// Both ways to switch, the key and the arrow, must be ignored while the screen is still coming in.
// The same key works once the transition has settled.
TEST_F(GameSelectTest, NoSwitchWhileAScreenTransitionRuns) {
    EnterGameSelect();
    // The first change is immediate and the second is animated, which makes this the current
    // screen while its transition still runs.
    SetMenu(kQuitMenu, false);
    SetMenu(kGameSelectMenu, true);
    ASSERT_TRUE(MenuTransitionRunning());
    Press(kActionRight);
    ClickWidget(kGameSelectMenu, 10);
    EXPECT_EQ(Settings().currentGame, 0u);
    EXPECT_EQ(FocusOf(kGameSelectMenu), 15u);
    Settle();
    Press(kActionRight);
    EXPECT_EQ(Settings().currentGame, 1u);
}

TEST_F(GameSelectTest, ConfirmOpensTheFocusedButtonsScreen) {
    const struct {
        uint32_t button;
        MenuId screen;
    } cases[] = {{14, kGameMenu},        {15, kGameOptionsMenu}, {16, kMuseumMenu},
                 {17, kOptionsMenu},     {18, kQuitMenu},        {19, kGameMenu},
                 {20, kGameOptionsMenu}, {23, kQuitMenu}};
    for (const auto& c : cases) {
        // Confirm leaves the screen with a transition running, so each case needs a new front end.
        ASSERT_TRUE(StartFrontEnd());
        // Neither 5 nor 6 is all ones, so both Continue buttons can be used. Ids from 19 belong to
        // the second game, which has to be the current one for them.
        EnterGameSelect(5, 6, c.button >= 19 ? 1 : 0);
        GetMenu(kGameSelectMenu)->SetFocus(c.button);
        EXPECT_TRUE(Act(kGameSelectMenu, kActionConfirm));
        EXPECT_EQ(CurrentScreen(), c.screen) << c.button;
        EXPECT_TRUE(MenuTransitionRunning());
    }
}

TEST_F(GameSelectTest, AClickFocusesThenActivates) {
    EnterGameSelect(kNone, kNone);
    // An unavailable Continue takes no click.
    ClickWidget(kGameSelectMenu, 14);
    EXPECT_EQ(FocusOf(kGameSelectMenu), 15u);
    // The first click only moves the focus; the second, on the button that now has it, opens the
    // screen.
    ClickWidget(kGameSelectMenu, 17);
    EXPECT_EQ(FocusOf(kGameSelectMenu), 17u);
    EXPECT_EQ(CurrentScreen(), kGameSelectMenu);
    ClickWidget(kGameSelectMenu, 17);
    EXPECT_EQ(CurrentScreen(), kOptionsMenu);

    // Beside every widget a press is not taken and changes nothing; a move over a button is
    // taken and does nothing.
    ASSERT_TRUE(StartFrontEnd());
    EnterGameSelect();
    Menu& select = *GetMenu(kGameSelectMenu);
    EXPECT_FALSE(select.OnPointer({300, 100}, true, true, false));
    // This button is not the focused one, so if one of the three calls below acted, the focus
    // would leave 15 or the screen would change.
    const Vec2 play = WidgetCentre(kGameSelectMenu, 16);
    EXPECT_TRUE(select.OnPointer(play, false, false, false));
    EXPECT_TRUE(select.OnPointer(play, true, false, false));
    EXPECT_TRUE(select.OnPointer(play, true, true, true)); // already handled: passed on
    EXPECT_EQ(FocusOf(kGameSelectMenu), 15u);
    EXPECT_EQ(CurrentScreen(), kGameSelectMenu);
}

// The return value tells the caller whether the action was used. This screen has nowhere to go
// back to and answers false, leaving the action to the background layer.
TEST_F(GameSelectTest, BackAndOtherKeysDoNothing) {
    EnterGameSelect();
    for (MenuAction a : {kActionBack, kActionSecondary, kActionTertiary, kActionLetterA,
                         kActionDigit0, kActionBackspace, kActionOtherPad, kActionNone}) {
        EXPECT_FALSE(Act(kGameSelectMenu, a)) << a;
        // The background layer reports it handled.
        EXPECT_TRUE(GetMenu(kBackgroundMenu)->OnAction(a, 0, true, false));
    }
    // Releases and actions already handled are passed on untouched.
    for (MenuAction a : {kActionUp, kActionDown, kActionRight, kActionConfirm}) {
        // With the third argument false the call is a release and is not taken. With the last one
        // true the action was handled earlier, and that answer is returned unchanged.
        EXPECT_FALSE(Act(kGameSelectMenu, a, false));
        EXPECT_TRUE(Act(kGameSelectMenu, a, true, true));
    }
    EXPECT_EQ(CurrentScreen(), kGameSelectMenu);
    EXPECT_EQ(FocusOf(kGameSelectMenu), 15u);
    EXPECT_EQ(Settings().currentGame, 0u);
}

// Coming from the splash puts the focus on Play of the current game, here 20 for the second one.
// Coming back from another screen keeps the button that was left.
TEST_F(GameSelectTest, OnlyTheEntryFromTheSplashResetsTheFocusAndStartsTheMusic) {
    SetCurrentGame(1);
    EnterGameSelect(kNone, kNone, 1);
    EXPECT_EQ(FocusOf(kGameSelectMenu), 20u);
    EXPECT_TRUE(g_musicEnabled);

    // Cleared by hand, so that starting the music again on the way back would show up in the last
    // check.
    g_musicEnabled = false;
    Press(kActionDown);
    Press(kActionDown);
    ASSERT_EQ(FocusOf(kGameSelectMenu), 22u);
    Press(kActionConfirm); // Options
    Settle();
    Press(kActionBack); // the stand-in goes back
    Settle();
    ASSERT_EQ(CurrentScreen(), kGameSelectMenu);
    EXPECT_EQ(FocusOf(kGameSelectMenu), 22u);
    EXPECT_FALSE(g_musicEnabled);
}

TEST_F(GameSelectTest, ContinueShowsTheHeroesOfTheSavedGame) {
    // Only the two bits the program writes pick the picture; a stray word cannot reach past
    // the picture names. All ones means no resume state.
    const struct {
        // The low two bits are the heroes: 0x7FFFFFFD ends in binary 01 and gives 1, 0xFFFFFFFE
        // ends in 10 and gives 2. The latter is one bit away from all ones and must still count as
        // a resume state.
        uint32_t word;
        bool available;
        int32_t heroes;
    } cases[] = {{0, true, 0},          {3, true, 3},          {2, true, 2},
                 {0x7FFFFFFD, true, 1}, {0xFFFFFFFE, true, 2}, {kNone, false, kNoHeroes}};
    for (const auto& c : cases) {
        EnterGameSelect(c.word, c.word);
        // Both games were given the same word, so both Continue buttons must agree.
        for (uint32_t id : {14u, 19u}) {
            auto* button = static_cast<ContinueButton*>(GetMenu(kGameSelectMenu)->GetWidget(id));
            EXPECT_EQ(button->Heroes(), c.heroes) << std::hex << c.word;
        }
        EXPECT_EQ(Select().ContinueAvailable(0), c.available);
        // An unavailable Continue is drawn grey.
        EXPECT_EQ(LayoutOf(kGameSelectMenu, 14).saturation, c.available ? 1.0f : 0.0f);
    }
    // The resume words are read again on each entry.
    EnterGameSelect(kNone, kNone);
    // Written after the screen was entered, so it takes effect only through the leaving and
    // entering below.
    Settings().resumeWord[0] = 1;
    SetMenu(kOptionsMenu, false);
    SetMenu(kGameSelectMenu, false);
    EXPECT_TRUE(Select().ContinueAvailable(0));
    EXPECT_TRUE(Act(kGameSelectMenu, kActionUp));
    EXPECT_EQ(FocusOf(kGameSelectMenu), 14u);
}

TEST_F(GameSelectTest, DuringTheSlideEachContinueShowsItsOwnGamesHeroes) {
    // The two words differ, so a button that used the other game's word would draw one of the two
    // textures expected to be absent.
    EnterGameSelect(2, 1);
    Press(kActionRight);
    // Half way through the slide both pages are in view and both Continue buttons are drawn in the
    // same frame.
    RunSeconds(0.125f);
    std::set<const Texture*> shown;
    for (const DrawRecord& d : DrawFrame())
        shown.insert(d.texture);
    EXPECT_TRUE(shown.count(FindTexture("rulf_mirra")));
    EXPECT_TRUE(shown.count(FindTexture("mirra_head")));
    EXPECT_FALSE(shown.count(FindTexture("rulf_mirra_head")));
    EXPECT_FALSE(shown.count(FindTexture("mirra")));
}

TEST_F(GameSelectTest, PagesSitOnTheCanvasAndSlideOffWhenLeft) {
    EnterGameSelect();
    const Renderer& g = *m_renderer;
    const Texture* logo = FindTexture("quovels_logo");
    WidgetLayout l = LayoutOf(kGameSelectMenu, 8);
    // The logo fills the upper right corner of the 1920 by 1080 canvas; y grows upwards, so its
    // lower edge is at 1080 minus its height.
    EXPECT_EQ(l.rect, (Rect{1920.0f - float(logo->Width()), 1080.0f - float(logo->Height()),
                            float(logo->Width()), float(logo->Height())}));
    EXPECT_FLOAT_EQ(l.opacity, 1.0f);
    // The arrow to the second game at the safe area's right edge; the other one hidden.
    l = LayoutOf(kGameSelectMenu, 10);
    EXPECT_EQ(l.rect, (Rect{g.safeRect.x + g.safeRect.width - 128.0f,
                            (g.safeRect.y + g.safeRect.height - 192.0f) / 2.0f, 128.0f, 192.0f}));
    EXPECT_FLOAT_EQ(l.opacity, 1.0f);
    EXPECT_FLOAT_EQ(LayoutOf(kGameSelectMenu, 13).opacity, 0.0f);
    // The first game's buttons below its logo, left of the arrow, inside the canvas; the
    // second game's out of view.
    const float column = Select().MeasureColumn();
    for (uint32_t id = 15; id <= 18; ++id) {
        l = LayoutOf(kGameSelectMenu, id);
        // Rows are 96 high and counted down from the logo. Continue (14) takes the first, so the
        // lower edge of Play (15) is 2 * 96 = 192 below the logo and that of QUIT (18) 480.
        EXPECT_FLOAT_EQ(l.rect.y, 1080.0f - float(logo->Height()) - 96.0f * float(id - 13));
        EXPECT_FLOAT_EQ(l.rect.height, 96.0f);
        EXPECT_LE(l.rect.x + l.rect.width, g.safeRect.x + g.safeRect.width - 128.0f + 1e-3f);
        // The column's width is measured from the arrow's left edge, so a button may not reach
        // further left than that. The small margin allows for float rounding.
        EXPECT_GE(l.rect.x, g.safeRect.x + g.safeRect.width - 128.0f - column - 1e-3f);
        EXPECT_FLOAT_EQ(l.opacity, 1.0f) << id;
        EXPECT_FLOAT_EQ(LayoutOf(kGameSelectMenu, id + 5).opacity, 0.0f) << id;
    }

    // Leaving: the current page moves a canvas width out and fades with it; the focused
    // button gives up the icon's room.
    const Rect playAtRest = LayoutOf(kGameSelectMenu, 15).rect;
    // At 1/64 s a frame, 0.125 s is exactly 8 frames, so the transition stands at exactly one half
    // and the checks below need no wide tolerance.
    SetFramePeriod(1.0f / 64.0f);
    SetMenu(kOptionsMenu, true);
    RunSeconds(0.125f); // half way
    l = LayoutOf(kGameSelectMenu, 8);
    // Half of the canvas width of 1920 is 960, and the opacity has fallen by the same half.
    EXPECT_FLOAT_EQ(l.rect.x, 1920.0f - float(logo->Width()) + 960.0f);
    EXPECT_FLOAT_EQ(l.opacity, 0.5f);
    WidgetLayout play(kGameSelectMenu);
    // Asked of the menu directly, the layout comes without the page's slide, so only the button's
    // own change shows. Its left edge moves in by the full 96 although the transition is half way,
    // and its right edge stays where it was.
    GetMenu(kGameSelectMenu)->LayoutWidget(15, kGameSelectMenu, play);
    EXPECT_FLOAT_EQ(play.rect.x, playAtRest.x + 96.0f);
    EXPECT_FLOAT_EQ(play.rect.width, playAtRest.width - 96.0f);
}

TEST_F(GameSelectTest, TheColumnFitsTheWidestLabel) {
    EnterGameSelect();
    float widest = 0.0f;
    // Labels are measured at 96, the height of a row, as the buttons show them; another size would
    // give a different width.
    for (uint32_t id = 14; id <= 18; ++id)
        widest =
            std::max(widest, GetMenu(kGameSelectMenu)->GetWidget(id)->GetTextObject()->Measure(96));
    EXPECT_GT(widest, 0.0f);
    // The widest label gets 48 of extra room and 96 for the icon beside the focused button: a
    // label of 300 makes a column of 444.
    EXPECT_FLOAT_EQ(Select().MeasureColumn(), widest + 48.0f + 96.0f);
    // Labels in the games' own fonts.
    EXPECT_EQ(GetMenu(kGameSelectMenu)->GetWidget(15)->GetTextObject()->font, FindFont("quovels"));
    EXPECT_EQ(GetMenu(kGameSelectMenu)->GetWidget(20)->GetTextObject()->font, FindFont("tovik"));
}

// While shown, the arrow's tween bounces back and forth without end. Leaving must turn it round
// and stop the looping, or the arrow could flash again as it goes.
TEST_F(GameSelectTest, ArrowsFlashWhileShownAndNeverOnTheirWayOut) {
    EnterGameSelect();
    auto* arrow = static_cast<Game_Arrow*>(GetMenu(kGameSelectMenu)->GetWidget(10));
    EXPECT_TRUE(arrow->tween.looping && arrow->tween.pingPong);
    EXPECT_FLOAT_EQ(arrow->tween.duration, 3.0f);
    // Leaving at this moment is the hard case, because a colour taken from the bounce alone would
    // still be white.
    RunSeconds(2.9f); // the last third of the bounce: white
    SetMenu(kOptionsMenu, true);
    EXPECT_FALSE(arrow->tween.forward);
    EXPECT_FALSE(arrow->tween.looping);
    // Drawn on the way out in its own colour.
    RunFrames(2);
    // Empties the record so that the first draw read below comes from this arrow and not from the
    // frames just run.
    m_renderer->draws.clear();
    WidgetLayout l(kOptionsMenu);
    l.rect = {1000, 400, 128, 192};
    const std::vector<DrawRecord> draws = DrawWidget(*arrow, l);
    ASSERT_FALSE(draws.empty());
    // The expected red of 0.1 and green of 0.55 are far from white, where both would be 1.
    const Color tint = draws[0].C("f_tint_color");
    EXPECT_NEAR(tint.r, 0.1f, 1e-4f);
    EXPECT_NEAR(tint.g, 0.55f, 1e-4f);
}

TEST_F(GameSelectTest, AClickOnTheOtherGamesColumnDuringTheSlideIsTakenAndIgnored) {
    EnterGameSelect();
    Press(kActionRight);
    RunSeconds(0.125f);
    ASSERT_EQ(Settings().currentGame, 1u);
    // A button of the first game, whose page is sliding out while the second game is already
    // current.
    const Vec2 museum = WidgetCentre(kGameSelectMenu, 16);
    // Makes sure the point is still on the canvas; off it, the click would prove nothing about the
    // sliding column.
    ASSERT_GT(museum.x, 0.0f);
    ASSERT_LT(museum.x, 1920.0f);
    // The press counts as taken, but the focus stays on the second game's Play (20) and no screen
    // opens.
    EXPECT_TRUE(GetMenu(kGameSelectMenu)->OnPointer(museum, true, true, false));
    EXPECT_EQ(FocusOf(kGameSelectMenu), 20u);
    EXPECT_EQ(CurrentScreen(), kGameSelectMenu);
}

} // namespace
