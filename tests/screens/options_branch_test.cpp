// What every screen of the options branch shares: its widgets resolve, it ignores input that is
// not its own, and a press beside its panel goes back.

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "tests/screens/options_fixture.h"

namespace {

constexpr MenuId kBranch[] = {kOptionsMenu,  kSettingsMenu,     kJoystickMenu,
                              kKeyboardMenu, kAchievementsMenu, kCreditsMenu};

using OptionsBranch = OptionsTest;

TEST_F(OptionsBranch, EveryListedWidgetResolvesAndIdsAreUniqueAndDrawn) {
    // Shared by all the screens, so a widget number may be used only once in the whole branch, not
    // just once per screen.
    std::set<uint32_t> seen;
    for (MenuId id : kBranch) {
        Menu* menu = GetMenu(id);
        ASSERT_NE(menu, nullptr) << id;
        for (uint32_t w : menu->WidgetIds()) {
            EXPECT_NE(menu->GetWidget(w), nullptr) << id << " " << w;
            EXPECT_LT(w, kMaxWidgetId);
            // Insert reports false in second when the number was already there.
            EXPECT_TRUE(seen.insert(w).second) << "widget " << w << " listed twice";
        }
        // The limit itself is outside the valid range and has to give null, not a read past the
        // end of a table.
        EXPECT_EQ(menu->GetWidget(kMaxWidgetId), nullptr);
    }
    // Each screen draws, in both games' looks, settled and half way into it.
    for (int game : {0, 1}) {
        SetCurrentGame(game);
        for (MenuId id : kBranch) {
            Reach(id);
            EXPECT_FALSE(DrawFrame().empty()) << id;
            // The screen has to be left before it can be entered with a transition; the options
            // screen cannot come from itself, so it is entered from game select.
            SetMenu(id == kOptionsMenu ? kGameSelectMenu : kOptionsMenu, false);
            SetMenu(id, true);
            // Half of a quarter-second transition, so the frame below is drawn with the widgets on
            // their way.
            RunSeconds(0.125f);
            EXPECT_FALSE(DrawFrame().empty()) << id;
            // Finishes the transition so that the next screen starts from rest.
            Settle();
        }
    }
}

TEST_F(OptionsBranch, ReleasesAndActionsAlreadyHandledChangeNothing) {
    std::vector<MenuAction> actions;
    // Goes through every value up to the last one named here, including numbers that have no name
    // in these tests.
    for (MenuAction a = 0; a <= kActionBackspace; ++a)
        actions.push_back(a);
    actions.push_back(kActionNone);
    for (MenuId id : kBranch) {
        Reach(id);
        const MenuId previous = PreviousScreen();
        const uint32_t focus = FocusOf(id);
        // Needs to be a copy: a reference would compare the live settings with themselves below.
        const SettingsRecord settings = Settings();
        Menu* menu = GetMenu(id);
        // The achievements screen reports everything handled.
        const bool always = id == kAchievementsMenu;
        for (MenuAction a : actions) {
            // The call stands before the &&, so it is made for the achievements screen too; only
            // its result is excused there.
            EXPECT_FALSE(menu->OnAction(a, 0, false, false) && !always) << id << " " << a;
            EXPECT_TRUE(menu->OnAction(a, 0, true, true)) << id << " " << a;
        }
        // One point beside the panel, where an unhandled press would go back, and one on the
        // widget listed last.
        for (const Vec2 point : {Vec2{5.0f, 5.0f}, WidgetCentre(id, menu->WidgetIds().back())}) {
            EXPECT_TRUE(menu->OnPointer(point, true, true, true)) << id;
            EXPECT_FALSE(menu->OnPointer(point, true, false, false) && !always) << id;
            EXPECT_FALSE(menu->OnPointer(point, false, true, false) && !always) << id;
        }
        EXPECT_EQ(CurrentScreen(), id);
        EXPECT_EQ(PreviousScreen(), previous);
        EXPECT_EQ(FocusOf(id), focus);
        // Compares the raw bytes of the whole record, so a setting added later is covered without
        // a change here.
        EXPECT_EQ(std::memcmp(&settings, &Settings(), sizeof settings), 0) << id;
        EXPECT_FALSE(MenuTransitionRunning());
    }
}

TEST_F(OptionsBranch, APressBesideThePanelGoesBack) {
    const struct {
        // The screen to open, the one it is reached from and the one expected afterwards. Settings
        // appears twice because it returns to either origin.
        MenuId screen, from, back;
    } cases[] = {{kOptionsMenu, kGameSelectMenu, kGameSelectMenu},
                 {kSettingsMenu, kOptionsMenu, kOptionsMenu},
                 {kSettingsMenu, kPauseMenu, kPauseMenu},
                 {kJoystickMenu, kOptionsMenu, kOptionsMenu},
                 {kKeyboardMenu, kOptionsMenu, kOptionsMenu},
                 {kAchievementsMenu, kOptionsMenu, kOptionsMenu},
                 {kCreditsMenu, kOptionsMenu, kOptionsMenu}};
    for (const auto& c : cases) {
        Reach(c.screen, c.from);
        ClickAt({5.0f, 5.0f});
        EXPECT_EQ(CurrentScreen(), c.back) << c.screen;
        // Going back by a press runs a transition, while Reach switches at once.
        EXPECT_TRUE(MenuTransitionRunning());
        Settle();
    }
}

TEST_F(OptionsBranch, AStepSetsTheScreensHintsAgainWithTheCrossFade) {
    const FooterHintKeys back{kNoText, 8, kNoText, kNoText}, selectBack{7, 8, kNoText, kNoText};
    const struct {
        MenuId screen;
        MenuAction action;
        bool taken;
        FooterHintKeys keys;
    } cases[] = {{kSettingsMenu, kActionDown, true, back},
                 {kSettingsMenu, kActionUp, true, back},
                 {kSettingsMenu, kActionUp, false, back},
                 {kSettingsMenu, kActionLeft, true, back},
                 {kKeyboardMenu, kActionRight, true, selectBack},
                 {kKeyboardMenu, kActionRight, false, selectBack},
                 {kJoystickMenu, kActionRight, true, back}};
    for (const auto& c : cases) {
        if (CurrentScreen() != c.screen) Reach(c.screen);
        RunSeconds(0.3f); // the last cross-fade has ended
        ASSERT_TRUE(MenuFooter().crossfade.IsFinished());
        Act(c.screen, c.action);
        // Hints set again start a cross-fade of 0.25 s (an instant one would have ended).
        EXPECT_EQ(!MenuFooter().crossfade.IsFinished(), c.taken) << c.screen << " " << c.action;
        EXPECT_EQ(FooterKeys(), c.keys) << c.screen;
    }
}

} // namespace
