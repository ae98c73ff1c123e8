#include <gtest/gtest.h>

#include "screens/keyboard_menu.h"
#include "tests/screens/options_fixture.h"

namespace {

class KeyboardMenuTest : public OptionsTest {
protected:
    static Arrows& Player() { return *static_cast<Arrows*>(GetMenu(kKeyboardMenu)->GetWidget(47)); }
    static Text& Line(uint32_t id) {
        return *static_cast<Text*>(GetMenu(kKeyboardMenu)->GetWidget(id));
    }
    // The order is fixed by the ids: 48 to 51 are the directions and 52 to 59 the actions, so an
    // expected list can be compared as a whole.
    static std::vector<std::string> Lines() {
        std::vector<std::string> lines;
        for (uint32_t id = 48; id <= 59; ++id)
            lines.push_back(Line(id).String());
        return lines;
    }
    // Uses the screen itself as context, which gives the opacity at rest, free of any transition.
    static float OpacityOf(uint32_t id) {
        WidgetLayout layout(kKeyboardMenu);
        GetMenu(kKeyboardMenu)->LayoutWidget(id, kKeyboardMenu, layout);
        return layout.opacity;
    }
};

TEST_F(KeyboardMenuTest, TheTwelveLinesOfEachPlayerInEnglish) {
    const std::vector<std::string> player1 = {"Up: W",
                                              "Down: S",
                                              "Left: A",
                                              "Right: D",
                                              "Use Weapon: Space",
                                              "Change Weapon: C",
                                              "Use Item: V",
                                              "Change Item: B",
                                              "Pause Game: ESC",
                                              "Radar On / Off: ~",
                                              "Jump: M",
                                              "Slide: N"};
    const std::vector<std::string> player2 = {
        "Up: NumPad 8",       "Down: NumPad 5 / 2",       "Left: NumPad 4",
        "Right: NumPad 6",    "Use Weapon: NumPad Enter", "Change Weapon: NumPad -",
        "Use Item: NumPad +", "Change Item: NumPad *",    "Pause Game: ESC",
        "Radar On / Off: ~",  "Jump: NumPad 0",           "Slide: NumPad ."};
    Reach(kKeyboardMenu);
    EXPECT_EQ(Player().index, 0);
    EXPECT_EQ(Lines(), player1);
    EXPECT_TRUE(Act(kKeyboardMenu, kActionRight));
    EXPECT_EQ(Lines(), player2);
    // The selector stops at both ends, and a refused step must leave the lines as they were.
    EXPECT_FALSE(Act(kKeyboardMenu, kActionRight)) << "right on Player 2";
    EXPECT_EQ(Lines(), player2);
    EXPECT_TRUE(Act(kKeyboardMenu, kActionLeft));
    EXPECT_FALSE(Act(kKeyboardMenu, kActionLeft)) << "left on Player 1";
    EXPECT_EQ(Lines(), player1);
    for (MenuAction a : {kActionUp, kActionDown, kActionConfirm})
        EXPECT_FALSE(Act(kKeyboardMenu, a)) << a;
    // Up and down had nowhere to go: the player selector keeps the focus throughout.
    EXPECT_EQ(FocusOf(kKeyboardMenu), 47u);
}

TEST_F(KeyboardMenuTest, LinesAreComposedInTheLanguageOfTheEntryAndStayAsComposed) {
    SetTestLanguage(3);
    Reach(kKeyboardMenu);
    Act(kKeyboardMenu, kActionRight);
    // Player 2's weapon line is joined from three strings, in English "Use Weapon: " and the two
    // parts of "NumPad Enter".
    EXPECT_EQ(Line(52).String(), GetString(178) + GetString(188) + GetString(189));
    EXPECT_EQ(Line(52).Key(), kNoText) << "a literal";
    SetTestLanguage(0);
    RunFrames(1);
    // The language is now 0, yet the line still holds the strings of language 3; a drawn frame
    // does not compose it again.
    EXPECT_EQ(Line(52).String(), GetString(178, 3) + GetString(188, 3) + GetString(189, 3));
    // Entering again composes the lines anew, now in language 0, and returns to player 1.
    Reach(kKeyboardMenu);
    EXPECT_EQ(Player().index, 0) << "every entry starts with player 1";
    EXPECT_EQ(Line(52).String(), "Use Weapon: Space");
}

TEST_F(KeyboardMenuTest, TheGameDecidesWhichActionLinesShow) {
    const struct {
        int game;
        float radar, jump, slide;
    } cases[] = {{0, 1.0f, 0.0f, 0.0f}, {1, 0.0f, 1.0f, 1.0f}};
    for (const auto& c : cases) {
        SetCurrentGame(c.game);
        Reach(kKeyboardMenu);
        EXPECT_EQ(OpacityOf(57), c.radar) << c.game;
        EXPECT_EQ(OpacityOf(58), c.jump) << c.game;
        EXPECT_EQ(OpacityOf(59), c.slide) << c.game;
    }
    // The jump line takes the radar line's place, the slide line the one below.
    EXPECT_EQ(RectOf(kKeyboardMenu, 58).y, RectOf(kKeyboardMenu, 57).y);
    // Y grows upwards, so 48 less is one row further down.
    EXPECT_EQ(RectOf(kKeyboardMenu, 59).y, RectOf(kKeyboardMenu, 57).y - 48.0f);
    EXPECT_EQ(Line(56).String(), "Pause Game: ESC");
    Act(kKeyboardMenu, kActionRight);
    EXPECT_EQ(Line(56).String(), "Pause Game: ESC") << "the same for both players";
    // Game 1 is still current here and hides this line, but its string is composed all the same;
    // only the opacity differs.
    EXPECT_EQ(Line(57).String(), "Radar On / Off: ~");
}

TEST_F(KeyboardMenuTest, EveryLineFitsItsColumnInEveryLanguage) {
    Reach(kKeyboardMenu);
    Box& box = static_cast<Box&>(*GetMenu(kKeyboardMenu)->GetWidget(46));
    const Rect content = box.GetContentRect(RectOf(kKeyboardMenu, 46));
    for (int language = 0; language < 5; ++language) {
        SetTestLanguage(language);
        // In the first round left is refused, as player 1 is already shown; in later rounds it
        // steps back from player 2. The result is therefore not checked.
        for (MenuAction player : {kActionLeft, kActionRight}) {
            Act(kKeyboardMenu, player);
            // The directions end before the other column starts; those end inside the frame.
            const float rightColumn = RectOf(kKeyboardMenu, 52).x;
            for (uint32_t id = 48; id <= 59; ++id) {
                const Rect row = RectOf(kKeyboardMenu, id);
                const float width = Line(id).GetTextObject()->Measure(45.0f);
                // The columns start 528 apart, so a direction line may be up to 512 wide; an
                // action line may run to the edge of the box's content.
                const float end = id < 52 ? rightColumn - 16.0f : content.x + content.width;
                // Measures the text itself, because the row rectangles are 792 wide and overlap
                // the other column.
                EXPECT_LE(row.x + width, end) << language << " " << id << " " << Line(id).String();
            }
        }
    }
}

TEST_F(KeyboardMenuTest, PressesStepThePlayerTheFrameTakesOneAndBackGoesToTheOrigin) {
    Reach(kKeyboardMenu);
    const Rect player = RectOf(kKeyboardMenu, 47);
    ClickAt({player.x + player.width - 10.0f, player.y + 48.0f});
    EXPECT_EQ(Player().index, 1);
    EXPECT_EQ(Line(48).String(), "Up: NumPad 8");
    // The middle of the selector is neither arrow, so the player must not change.
    ClickAt({player.x + player.width / 2.0f, player.y + 48.0f});
    EXPECT_EQ(Player().index, 1);
    const Rect frame = RectOf(kKeyboardMenu, 46);
    ClickAt({frame.x + 30.0f, frame.y + 30.0f});
    EXPECT_EQ(CurrentScreen(), kKeyboardMenu);
    ClickAt({frame.x - 10.0f, frame.y + 30.0f});
    EXPECT_EQ(CurrentScreen(), kOptionsMenu);

    // Entered from the pause screen this time, to show that back follows the origin and is not
    // fixed to the options.
    Reach(kKeyboardMenu, kPauseMenu);
    Press(kActionBack);
    EXPECT_EQ(CurrentScreen(), kPauseMenu);
}

TEST_F(KeyboardMenuTest, LayoutPutsTheDirectionsLeftAndTheActionsRight) {
    Reach(kKeyboardMenu);
    const Rect& safe = m_renderer->safeRect;
    // Centres the 716 high panel in the safe area; the next line does the same for the 792 wide
    // rows.
    const float py = safe.y + (safe.height - 716.0f) / 2.0f;
    const float cx = safe.x + (safe.width - 792.0f) / 2.0f;
    EXPECT_EQ(RectOf(kKeyboardMenu, 46), (Rect{safe.x + 252.0f, py, 1320.0f, 716.0f}));
    EXPECT_EQ(RectOf(kKeyboardMenu, 47),
              (Rect{cx, safe.y + (safe.height - 96.0f) / 2.0f + 0.3f * 716.0f, 792.0f, 96.0f}));
    const float lefts[] = {394, 346, 298, 250};
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(RectOf(kKeyboardMenu, 48 + i), (Rect{cx - 132.0f, py + lefts[i], 792.0f, 96.0f}));
    // Rows are 48 apart, and 154 appears twice because the radar and jump lines share a place; the
    // game shows one of them.
    const float rights[] = {394, 346, 298, 250, 202, 154, 154, 106};
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(RectOf(kKeyboardMenu, 52 + i),
                  (Rect{cx + 396.0f, py + rights[i], 792.0f, 96.0f}));
    // From the options and the pause screens the panel drops in from above.
    const float rise = m_renderer->outerRect.height + m_renderer->outerRect.y;
    for (MenuId context : {kOptionsMenu, kPauseMenu}) {
        WidgetLayout layout(context);
        GetMenu(kKeyboardMenu)->LayoutWidget(46, context, layout);
        EXPECT_FLOAT_EQ(layout.rect.y, py + rise);
    }
}

} // namespace
