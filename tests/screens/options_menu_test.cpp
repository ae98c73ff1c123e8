/*
 * Checks the options screen: five buttons in a frame, each opening one screen, and the legal
 * notices at the side. Focus, actions and clicks are tested by the screen that is current
 * afterwards, with transitions run to their end before the next input. The layout tests ask for a
 * widget's place in the context of another screen, which tells where it waits before it slides in.
 * The last test measures all labels in both games' fonts and five languages.
 */
#include <gtest/gtest.h>

#include "screens/options_menu.h"
#include "tests/screens/options_fixture.h"

namespace {

using OptionsMenuTest = OptionsTest;

TEST_F(OptionsMenuTest, UpAndDownWalkTheFiveButtonsAndStopAtTheEnds) {
    Reach(kOptionsMenu, kGameSelectMenu);
    EXPECT_EQ(FocusOf(kOptionsMenu), 25u);
    // The first button is the end of the list: the step is refused and does not wrap to the last.
    EXPECT_FALSE(Act(kOptionsMenu, kActionUp)) << "up on Settings";
    EXPECT_EQ(FocusOf(kOptionsMenu), 25u);
    // The ids follow the order on screen, so each step down raises the focused id by one.
    for (uint32_t id = 26; id <= 29; ++id) {
        EXPECT_TRUE(Act(kOptionsMenu, kActionDown));
        EXPECT_EQ(FocusOf(kOptionsMenu), id);
    }
    EXPECT_FALSE(Act(kOptionsMenu, kActionDown)) << "down on CREDITS";
    EXPECT_EQ(FocusOf(kOptionsMenu), 29u);
    EXPECT_TRUE(Act(kOptionsMenu, kActionUp));
    EXPECT_EQ(FocusOf(kOptionsMenu), 28u);
}

TEST_F(OptionsMenuTest, ConfirmOpensTheFocusedButtonsScreenAndItsFocusStaysForTheWayBack) {
    const struct {
        uint32_t button;
        MenuId target;
    } cases[] = {{25, kSettingsMenu},
                 {26, kJoystickMenu},
                 {27, kKeyboardMenu},
                 {28, kAchievementsMenu},
                 {29, kCreditsMenu}};
    Reach(kOptionsMenu, kGameSelectMenu);
    for (const auto& c : cases) {
        // Sets the focus directly, so each case stands apart from the walking tested above.
        GetMenu(kOptionsMenu)->SetFocus(c.button);
        Press(kActionConfirm);
        EXPECT_EQ(CurrentScreen(), c.target) << c.button;
        EXPECT_TRUE(MenuTransitionRunning());
        // The transition has to end before the next press, both here and on the way back.
        Settle();
        Press(kActionBack);
        Settle();
        EXPECT_EQ(CurrentScreen(), kOptionsMenu) << c.button;
        // The focus has to survive the visit; a reset on entry would put it back on 25.
        EXPECT_EQ(FocusOf(kOptionsMenu), c.button) << "the button that led there";
    }
    Press(kActionBack);
    EXPECT_EQ(CurrentScreen(), kGameSelectMenu);
}

TEST_F(OptionsMenuTest, PressesFocusThenOpenInsideTheFrameDoNothingAndBesideItGoBack) {
    Reach(kOptionsMenu, kGameSelectMenu);
    // Between the fitted buttons, inside the frame.
    const Rect frame = RectOf(kOptionsMenu, 24);
    // At the height of button 27 but only 40 from the frame's left edge. The buttons are as narrow
    // as their labels, so the press lands on the frame alone.
    ClickAt({frame.x + 40.0f, RectOf(kOptionsMenu, 27).y + 48.0f});
    EXPECT_EQ(CurrentScreen(), kOptionsMenu);
    EXPECT_EQ(FocusOf(kOptionsMenu), 25u);

    ClickWidget(kOptionsMenu, 28);
    EXPECT_EQ(CurrentScreen(), kOptionsMenu) << "the first press only focuses";
    EXPECT_EQ(FocusOf(kOptionsMenu), 28u);
    // The same press opens the screen now, because the button already has the focus.
    ClickWidget(kOptionsMenu, 28);
    EXPECT_EQ(CurrentScreen(), kAchievementsMenu);
    Settle();
    Press(kActionBack);
    Settle();

    ClickAt({frame.x - 20.0f, frame.y + 10.0f});
    EXPECT_EQ(CurrentScreen(), kGameSelectMenu);
}

TEST_F(OptionsMenuTest, LayoutFitsTheButtonsAndPutsTheNoticesAtTheSafeAreasRightEdge) {
    Reach(kOptionsMenu, kGameSelectMenu);
    const Rect& safe = m_renderer->safeRect;
    const Rect frame = RectOf(kOptionsMenu, 24);
    EXPECT_EQ(frame, (Rect{safe.x + 464.0f, safe.y + 203.0f + 100.0f, 896.0f, 620.0f}));
    // Half of the frame's width of 896.
    const float centre = frame.x + 448.0f;
    for (uint32_t id = 25; id <= 29; ++id) {
        const Rect r = RectOf(kOptionsMenu, id);
        // Y grows upwards, and the rows are 96 high: button 25 lies 4.5 * 96 = 432 above the
        // frame's lower edge, button 29 at 0.5 * 96 = 48.
        EXPECT_FLOAT_EQ(r.y, frame.y + (29.0f - float(id) + 0.5f) * 96.0f) << id;
        EXPECT_FLOAT_EQ(r.x + r.width / 2.0f, centre) << id;
        EXPECT_GT(r.width, 96.0f) << id;
    }
    const Rect legal = RectOf(kOptionsMenu, 30);
    EXPECT_FLOAT_EQ(legal.x + legal.width, safe.width);
    EXPECT_EQ(legal.y, safe.y);
    EXPECT_EQ(legal.height, safe.height);
    // As wide as the notices at size 40, so the text at 25 leaves room.
    TextObject* text =
        static_cast<Paragraph*>(GetMenu(kOptionsMenu)->GetWidget(30))->GetTextObject();
    EXPECT_EQ(text->size, 25.0f);
    // The factor is 40 / 25 = 1.6, so notices that measure 500 at size 25 get an area 800 wide.
    EXPECT_FLOAT_EQ(legal.width, text->Measure(25.0f) * 40.0f / 25.0f);
}

TEST_F(OptionsMenuTest, ThePanelDropsInFromAboveAndTheNoticesSlideInFromTheRight) {
    Reach(kOptionsMenu, kGameSelectMenu);
    // The distances that take a widget off the visible area, upwards here and to the right in the
    // next line.
    const float rise = m_renderer->outerRect.height - (0.0f - m_renderer->outerRect.y);
    const float shift = m_renderer->outerRect.width - (0.0f - m_renderer->outerRect.x);
    Menu* menu = GetMenu(kOptionsMenu);
    // Gives the place of a widget as seen from another screen; with the options screen as context
    // it is the place at rest.
    auto rectIn = [&](uint32_t id, MenuId context) {
        WidgetLayout layout(context);
        menu->LayoutWidget(id, context, layout);
        return layout.rect;
    };
    const struct {
        MenuId context;
        // The expected offsets from rest. Seen from game select the panel is above, seen from the
        // five screens it opens it is below, and the notices are off to the right for all six. The
        // last two contexts move nothing.
        float panelDy, legalDx;
    } cases[] = {{kGameSelectMenu, rise, shift},    {kSettingsMenu, -rise, shift},
                 {kJoystickMenu, -rise, shift},     {kKeyboardMenu, -rise, shift},
                 {kAchievementsMenu, -rise, shift}, {kCreditsMenu, -rise, shift},
                 {kPauseMenu, 0.0f, 0.0f},          {kMuseumMenu, 0.0f, 0.0f}};
    for (const auto& c : cases) {
        // The frame and its five buttons must shift by the same amount, or the panel would come
        // apart on the way.
        for (uint32_t id = 24; id <= 29; ++id) {
            const Rect at = rectIn(id, kOptionsMenu), off = rectIn(id, c.context);
            EXPECT_FLOAT_EQ(off.y - at.y, c.panelDy) << c.context << " " << id;
            EXPECT_EQ(off.x, at.x);
        }
        const Rect at = rectIn(30, kOptionsMenu), off = rectIn(30, c.context);
        EXPECT_FLOAT_EQ(off.x - at.x, c.legalDx) << c.context;
        EXPECT_EQ(off.y, at.y);
    }
    // Half way in from game select the panel is between the two.
    SetMenu(kGameSelectMenu, false);
    SetMenu(kOptionsMenu, true);
    RunSeconds(0.125f);
    const float p = MenuTransitionProgress();
    // Makes sure the transition really is near its middle, since at either end the checks below
    // would say little about the blend.
    ASSERT_GT(p, 0.25f);
    ASSERT_LT(p, 0.75f);
    // What is left of the way shrinks with the progress: at 0.5 the panel is still half the rise
    // above its place.
    EXPECT_NEAR(RectOf(kOptionsMenu, 24).y, rectIn(24, kOptionsMenu).y + rise * (1.0f - p), 0.5f);
    EXPECT_NEAR(RectOf(kOptionsMenu, 30).x, rectIn(30, kOptionsMenu).x + shift * (1.0f - p), 0.5f);
}

TEST_F(OptionsMenuTest, EveryLabelFitsInsideTheFrameInEveryLanguageAndBothGamesFonts) {
    Reach(kOptionsMenu, kGameSelectMenu);
    Menu* menu = GetMenu(kOptionsMenu);
    Box& box = static_cast<Box&>(*menu->GetWidget(24));
    const Rect frame = RectOf(kOptionsMenu, 24);
    const Rect content = box.GetContentRect(frame);
    // Compares the sides only; the height does not depend on the language.
    auto inside = [](const Rect& r, const Rect& area) {
        return r.x >= area.x && r.x + r.width <= area.x + area.width;
    };
    for (int game = 0; game < 2; ++game) {
        SetCurrentGame(game);
        for (int language = 0; language < 5; ++language) {
            SetTestLanguage(language);
            RunFrames(1); // the labels follow the language
            for (uint32_t id = 25; id <= 29; ++id) {
                // The label inside the frame's content; with the focus brackets inside the frame.
                menu->SetFocus(id == 25 ? 26 : 25);
                // Another button has the focus at this point, so this one is measured without its
                // brackets and has to fit the narrower content area.
                EXPECT_TRUE(inside(RectOf(kOptionsMenu, id), content)) << game << language << id;
                menu->SetFocus(id);
                // With the focus its brackets count too, and only the outer frame limits them.
                EXPECT_TRUE(inside(RectOf(kOptionsMenu, id), frame)) << game << language << id;
            }
        }
    }
}

} // namespace
