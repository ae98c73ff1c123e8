/*
 * Checks the achievements screen through the same calls the running menu uses: actions, pointer
 * presses, layout and draw records. Tests that need the screen open call Reach first, then drive
 * it and read back the scroll state, the current screen or the drawn panels. Widget 125 is the
 * frame and list box, widget 126 the list inside it. The scroll state belongs to the screen and
 * outlives a visit, and time moves only when a test runs frames or seconds.
 */
#include <gtest/gtest.h>

#include "game/game.h"
#include "input/input.h"
#include "screens/achievements_menu.h"
#include "tests/screens/options_fixture.h"

namespace {

class AchievementsMenuTest : public OptionsTest {
protected:
    static AchievementsMenu& Screen() {
        // The cast is unchecked, so the menu registered under this id must really be an
        // AchievementsMenu.
        return *static_cast<AchievementsMenu*>(GetMenu(kAchievementsMenu));
    }
    // This is the row the list is heading for, so it changes at the press, before the slide has
    // finished.
    static uint32_t Row() { return Screen().Scroll().target; }
    // Scrolls to a row at once.
    static void ScrollTo(uint32_t row) {
        // The row must lie between 0 and 15. Presses beyond either end leave the target alone, so
        // ScrollTo(16) would loop forever.
        while (Row() != row) {
            Act(kAchievementsMenu, Row() < row ? kActionDown : kActionUp);
            // Lets the slide end first, because another press the same way during a slide is
            // refused.
            RunSeconds(0.2f);
        }
    }
    // The saturation of the panels drawn for the list as it is laid out now.
    std::vector<float> PanelSaturations() {
        Widget& list = *GetMenu(kAchievementsMenu)->GetWidget(126);
        WidgetLayout layout(kAchievementsMenu);
        LayoutMenuWidget(kAchievementsMenu, 126, layout);
        std::vector<float> out;
        for (const DrawRecord& d : DrawWidget(list, layout)) {
            // Keeps one value per panel in draw order, so index 0 is the first visible row.
            if (d.program == "fill") out.push_back(d.F("f_saturation"));
        }
        return out;
    }
};

TEST_F(AchievementsMenuTest, TheIconsAreTheAchievementTablesAndAllDecode) {
    const std::vector<ImageDef>& images = AchievementsMenu::Images();
    ASSERT_EQ(images.size(), ACHIEVEMENT_COUNT);
    EXPECT_STREQ(images[0].id, "01_friendly_township");
    // The number in an id counts from 1 and the index from 0, hence 19 at index 18.
    EXPECT_STREQ(images[18].id, "19_quovels_starvation");
    for (const ImageDef& def : images) {
        EXPECT_EQ(def.flags, 96u);
        EXPECT_STREQ(def.pathFormat, "achievements\\%s.png");
        const Texture* icon = FindTexture(def.id);
        EXPECT_TRUE(icon && icon->HasSize()) << def.id;
    }
}

TEST_F(AchievementsMenuTest, UpAndDownScrollOneRowBetweenRowZeroAndFifteen) {
    Reach(kAchievementsMenu);
    ASSERT_EQ(Row(), 0u);
    EXPECT_TRUE(Act(kAchievementsMenu, kActionUp));
    EXPECT_EQ(Row(), 0u);
    // The direction is checked as well as the row, since a slide that started and went nowhere
    // would leave the row unchanged.
    EXPECT_EQ(Screen().Scroll().direction, kSlideRest) << "up at row 0 does nothing";
    // With four rows visible, row 15 shows rows 15 to 18.
    ScrollTo(15);
    EXPECT_TRUE(Act(kAchievementsMenu, kActionDown));
    EXPECT_EQ(Row(), 15u);
    EXPECT_EQ(Screen().Scroll().direction, kSlideRest) << "down at row 15 does nothing";
}

TEST_F(AchievementsMenuTest, AHeldKeyScrollsOneRowPerRepeatAndTheOtherWayIsTakenAtOnce) {
    Reach(kAchievementsMenu);
    const float period = GetKeyRepeatPeriod();
    EXPECT_FLOAT_EQ(Screen().Scroll().duration, period);
    // Two frames now make one repeat period, which is also the slide's duration. One frame after a
    // press the slide is half done, and after the second it is over.
    SetFramePeriod(period / 2.0f);
    for (uint32_t repeat = 1; repeat <= 5; ++repeat) {
        Press(kActionDown);
        EXPECT_EQ(Row(), repeat);
        RunFrames(1);
        Press(kActionDown); // a second press during the slide is refused
        EXPECT_EQ(Row(), repeat);
        RunFrames(1);
    }
    // The target becomes 6, and the opposite press in mid-slide takes it back to 5 without waiting
    // for the slide to end.
    Press(kActionDown);
    RunFrames(1);
    ASSERT_EQ(Screen().Scroll().direction, kSlideHigher);
    Press(kActionUp);
    EXPECT_EQ(Row(), 5u);
    EXPECT_EQ(Screen().Scroll().direction, kSlideLower);
}

TEST_F(AchievementsMenuTest, EveryActionIsHandledWhileTheScreenIsCurrent) {
    Reach(kAchievementsMenu);
    // None of these may scroll or leave the screen; the row and screen checks further down would
    // show it if one did.
    for (MenuAction a : {kActionLeft, kActionRight, kActionConfirm, kActionSecondary,
                         kActionOtherPad, kActionLetterA, MenuAction(3), kActionNone}) {
        EXPECT_TRUE(Act(kAchievementsMenu, a)) << a;
        EXPECT_TRUE(Act(kAchievementsMenu, a, false)) << a;
    }
    EXPECT_TRUE(Act(kAchievementsMenu, kActionDown, true, true));
    EXPECT_EQ(Row(), 0u) << "an action already handled does nothing";
    EXPECT_TRUE(Act(kAchievementsMenu, kActionBack, false));
    EXPECT_EQ(CurrentScreen(), kAchievementsMenu);
    EXPECT_TRUE(Act(kAchievementsMenu, kActionBack));
    EXPECT_EQ(CurrentScreen(), kOptionsMenu);
}

TEST_F(AchievementsMenuTest, TheScrollPositionSurvivesLeavingAndComingBack) {
    Reach(kAchievementsMenu);
    // Any row other than 0 will do, so that a reset on reopening would be noticed.
    ScrollTo(7);
    Press(kActionBack);
    Settle();
    SetMenu(kAchievementsMenu, true);
    Settle();
    EXPECT_EQ(Row(), 7u);
}

TEST_F(AchievementsMenuTest, UnlockingAnAchievementColoursItsRowAtTheNextFrame) {
    // Starts with nothing unlocked, so the single 1.0 at the end can only come from the Achieve
    // call.
    Settings().achievementMask = 0;
    Reach(kAchievementsMenu);
    ScrollTo(2);
    EXPECT_EQ(PanelSaturations(), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
    // The list starts at row 2, so achievement 3 is at index 3 - 2 = 1 of the saturations.
    Achieve(3, ~0u); // the second row shown
    ASSERT_EQ(Settings().achievementMask, 1u << 3);
    RunFrames(1);
    EXPECT_EQ(PanelSaturations(), (std::vector<float>{0.0f, 1.0f, 0.0f, 0.0f}));
}

TEST_F(AchievementsMenuTest, APressBesideThePanelGoesBackAndOnItDoesNothing) {
    Reach(kAchievementsMenu);
    const Rect frame = RectOf(kAchievementsMenu, 125);
    Menu* menu = GetMenu(kAchievementsMenu);
    EXPECT_TRUE(menu->OnPointer({frame.x - 10.0f, frame.y}, true, true, true));
    EXPECT_EQ(CurrentScreen(), kAchievementsMenu) << "already handled";
    // This must not leave the screen either; the screen check after the two clicks below covers
    // it.
    EXPECT_TRUE(menu->OnPointer({frame.x - 10.0f, frame.y}, false, false, false));
    ClickWidget(kAchievementsMenu, 126);
    // The scroll bar at the right edge takes a press and does not drag.
    ClickAt({frame.x + frame.width - 50.0f, frame.y + frame.height / 2.0f});
    EXPECT_EQ(CurrentScreen(), kAchievementsMenu);
    EXPECT_EQ(Row(), 0u);
    ClickAt({frame.x - 10.0f, frame.y});
    EXPECT_EQ(CurrentScreen(), kOptionsMenu);
}

TEST_F(AchievementsMenuTest, TheListFillsTheFrameBesideTheScrollBarAndIsClippedThere) {
    Reach(kAchievementsMenu);
    const Rect& safe = m_renderer->safeRect;
    const Rect frame = RectOf(kAchievementsMenu, 125);
    // The expected position is relative to the safe rectangle, while the size is fixed.
    EXPECT_EQ(frame, (Rect{safe.x + 240.0f, safe.y + 203.0f, 1344.0f, 620.0f}));
    // Inside the default corners (32 left, 40 right, 40 bottom, 80 top), 28 narrower.
    const Rect list{frame.x + 32.0f, frame.y + 40.0f, 1344.0f - 72.0f - 28.0f, 620.0f - 120.0f};
    Menu* menu = GetMenu(kAchievementsMenu);
    // Laid out for the options menu, the list moves by the outer rectangle's height plus its y,
    // while both clips stay put. The rows therefore slide through a fixed window.
    for (MenuId context : {kAchievementsMenu, kOptionsMenu}) {
        WidgetLayout layout(context);
        menu->LayoutWidget(126, context, layout);
        EXPECT_EQ(layout.clip, list);
        EXPECT_EQ(layout.outerClip, list);
        const float rise =
            context == kOptionsMenu ? m_renderer->outerRect.height + m_renderer->outerRect.y : 0.0f;
        EXPECT_EQ(layout.rect, (Rect{list.x, list.y + rise, list.width, list.height})) << context;
    }
    const ListBox& box = static_cast<const ListBox&>(*menu->GetWidget(125));
    EXPECT_EQ(box.visibleRows, 4u);
    EXPECT_EQ(box.totalRows, 20u);
    // Compares addresses: the list box must point at the screen's own scroll state, not at a copy
    // that could fall out of step.
    EXPECT_EQ(box.rows, &Screen().Scroll());
}

TEST_F(AchievementsMenuTest, EveryNameAndDescriptionFitsItsRowInEveryLanguage) {
    Reach(kAchievementsMenu);
    const Rect list = RectOf(kAchievementsMenu, 126);
    const float h = list.height / 4.0f;
    // For a list of 1244 by 500, h is 125 and the room is 1244 - 125 - 32 = 1087. Titles are
    // measured at size 50 and descriptions at about 41.7.
    const float room = list.width - h - 32.0f; // from the text's left edge to the panel's right
    for (uint32_t language = 0; language < 5; ++language) {
        for (const AchievementDef& a : achievement_table) {
            for (const auto& [key, size] :
                 {std::pair{a.title_key, 0.4f * h}, std::pair{a.description_key, h / 3.0f}}) {
                TextObject text("static", size, 0, 0);
                text.SetText(GetString(key, language));
                EXPECT_LE(text.Measure(size), room) << language << " " << text.text;
            }
        }
    }
}

} // namespace
