#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/ui.h"
#include "ui/ui_testing.h"

namespace {

// Each entry is the callback followed by the screen's number, such as "leave2". Hints add the
// instant flag ("hints3:0"), and actions add the action and the handled flag ("action2:31:0").
std::vector<std::string> g_log;

// The unnamed namespace keeps this type apart from the harness's DrawRecord, which has other
// members.
struct DrawRecord {
    MenuId owner;
    uint32_t widget;
    WidgetLayout layout;
};
std::vector<DrawRecord> g_draws;

class TestWidget final : public Widget {
public:
    TestWidget(MenuId owner, uint32_t id) : Widget(id, kWidgetOther), m_owner(owner) {}
    // Ignores the point and the rectangle: the manager has to test the rectangle itself before it
    // asks the widget. The part is written even when the widget refuses.
    bool HitTest(Vec2, const Rect&, uint32_t& part) override {
        part = 7;
        return accepts;
    }
    void Draw(const WidgetLayout& layout, bool) override {
        g_draws.push_back({m_owner, id, layout});
    }
    bool accepts = true;

private:
    MenuId m_owner;
};

// Lays each widget at x = 10 * id in its own context and 1000 further right elsewhere, opaque
// only at home; the clip's x tells the context.
class TestMenu final : public Menu {
public:
    // The loop runs over m_widgetIds because ids has been moved from by then.
    TestMenu(MenuId id, std::vector<uint32_t> ids) : Menu(id) {
        m_widgetIds = std::move(ids);
        for (uint32_t w : m_widgetIds)
            m_widgets[w] = std::make_unique<TestWidget>(id, w);
    }

    // Passes an earlier handled flag on, so a screen that does not consume cannot undo it.
    bool OnAction(MenuAction action, uint32_t, bool, bool handled) override {
        g_log.push_back("action" + std::to_string(m_id) + ":" + std::to_string(action) + ":" +
                        std::to_string(handled));
        return consume || handled;
    }
    void OnEnter() override { Log("enter"); }
    void OnShown() override { Log("shown"); }
    void OnLeave() override { Log("leave"); }
    void OnHidden() override { Log("hidden"); }
    void Layout(uint32_t widgetId, WidgetLayout& layout) override {
        // Widget 15 sits at 150 in its own context and at 1150 in another one. The distance of
        // 1000 makes the blend factor readable from x.
        float x = 10.0f * static_cast<float>(widgetId) + (layout.context == m_id ? 0.0f : 1000.0f);
        layout.rect = Rect{x, 100.0f, 100.0f, 50.0f};
        layout.clip.x = 10.0f * static_cast<float>(layout.context);
        layout.opacity = layout.context == m_id ? 1.0f : 0.0f;
    }
    Widget* GetWidget(uint32_t widgetId) override {
        auto it = m_widgets.find(widgetId);
        return it == m_widgets.end() ? nullptr : it->second.get();
    }
    void SetFooterHints(bool instant) override {
        g_log.push_back("hints" + std::to_string(m_id) + ":" + std::to_string(instant));
    }
    // One second, so eight frames of the fixture's 0.125 s complete a transition.
    float TransitionDuration(MenuId) override { return 1.0f; }

    // The id must belong to this screen; the map's operator[] would otherwise add an empty entry
    // and return null.
    TestWidget* Test(uint32_t widgetId) { return m_widgets[widgetId].get(); }
    bool consume = false;

private:
    void Log(const char* what) { g_log.push_back(what + std::to_string(m_id)); }
    std::map<uint32_t, std::unique_ptr<TestWidget>> m_widgets;
};

using Log = std::vector<std::string>;

class MenuManager : public ::testing::Test {
protected:
    void SetUp() override {
        ResetMenusForTest();
        // 0.125 is exact in binary, so eight steps add up to exactly 1 with no rounding.
        g_framePeriod = 0.125f;
        Add(kBackgroundMenu, {1, 2});
        Add(kSplashMenu, {});
        Add(kGameSelectMenu, {10, 15});
        // Widget 15 is on this screen and on the game select screen, which the transition test
        // needs for its shared widget.
        Add(kGameOptionsMenu, {15, 30});
        Add(kGameMenu, {73});
        Add(kPauseMenu, {73, 80});
        // Starts without a transition; the log is then cleared of the callbacks this causes.
        SetMenu(kGameSelectMenu, false);
        g_log.clear();
        g_draws.clear();
    }
    void TearDown() override { ResetMenusForTest(); }

    // The screen table takes ownership. The returned pointer and the one in m_menus are borrowed,
    // and end with the slot's content.
    TestMenu* Add(MenuId id, std::vector<uint32_t> ids) {
        auto menu = std::make_unique<TestMenu>(id, std::move(ids));
        TestMenu* raw = menu.get();
        InstallMenu(id, std::move(menu));
        m_menus[id] = raw;
        return raw;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            UpdateMenus();
    }
    std::map<MenuId, TestMenu*> m_menus;
};

TEST_F(MenuManager, AnimatedSwitchEndsWithHiddenAndShown) {
    SetMenu(kGameOptionsMenu, true);
    // The old screen leaves before the new one gets its footer hints and is entered. OnHidden and
    // OnShown wait for the end of the transition.
    EXPECT_EQ(g_log, (Log{"leave2", "hints3:0", "enter3"}));
    EXPECT_EQ(CurrentMenuId(), kGameOptionsMenu);
    EXPECT_EQ(PreviousMenuId(), kGameSelectMenu);
    Frames(4);
    EXPECT_FLOAT_EQ(MenuTransitionProgress(), 0.5f);
    g_log.clear();
    Frames(4);
    EXPECT_EQ(g_log, (Log{"hidden2", "shown3"}));
    EXPECT_FLOAT_EQ(MenuTransitionProgress(), 1.0f);
    EXPECT_EQ(PreviousMenuId(), kGameSelectMenu); // stays set after the end
}

TEST_F(MenuManager, RequestBackToThePreviousScreenReversesTheTransition) {
    SetMenu(kGameOptionsMenu, true);
    Frames(2); // progress 0.25
    g_log.clear();
    SetMenu(kGameSelectMenu, true);
    EXPECT_EQ(g_log, (Log{"leave3", "hints2:0", "enter2"}));
    EXPECT_EQ(CurrentMenuId(), kGameSelectMenu);
    EXPECT_EQ(PreviousMenuId(), kGameOptionsMenu);
    // The roles of the screens are swapped and the progress becomes 1 - 0.25 = 0.75, so the
    // picture does not jump and two more frames finish the way back.
    EXPECT_FLOAT_EQ(MenuTransitionProgress(), 0.75f);
    g_log.clear();
    Frames(2);
    EXPECT_EQ(g_log, (Log{"hidden3", "shown2"}));
}

TEST_F(MenuManager, DuringATransitionOnlyUnanimatedRequestsForOtherScreensAreTaken) {
    SetMenu(kGameOptionsMenu, true);
    Frames(1);
    g_log.clear();
    // Dropped without any callback, and not kept for later.
    SetMenu(kPauseMenu, true);
    EXPECT_TRUE(g_log.empty());
    EXPECT_EQ(CurrentMenuId(), kGameOptionsMenu);

    SetMenu(kPauseMenu, false);
    // With no animation, OnShown follows OnEnter within the same call.
    EXPECT_EQ(g_log, (Log{"leave3", "hints17:0", "enter17", "shown17"}));
    EXPECT_FALSE(MenuTransitionRunning());
    g_log.clear();
    Frames(10);
    EXPECT_TRUE(g_log.empty()); // no OnHidden for the screen cut short
}

TEST_F(MenuManager, NoReturnIntoTheGameDuringATransition) {
    SetMenu(kGameMenu, false);
    SetMenu(kPauseMenu, true);
    Frames(1);
    // Going back to the previous screen would normally reverse the transition; the game screen is
    // the exception.
    SetMenu(kGameMenu, true);
    EXPECT_EQ(CurrentMenuId(), kPauseMenu);
    EXPECT_FALSE(IsInGame());
}

TEST_F(MenuManager, InGameOnlyOnceTheTransitionHasCompleted) {
    EXPECT_FALSE(IsInGame());
    SetMenu(kGameMenu, true);
    // Progress is 7 / 8 = 0.875 here; the eighth frame completes it.
    Frames(7);
    EXPECT_FALSE(IsInGame());
    Frames(1);
    EXPECT_TRUE(IsInGame());
    SetMenu(kGameSelectMenu, false);
    EXPECT_FALSE(IsInGame());
}

TEST_F(MenuManager, FooterHintsAreInstantOnlyAfterTheSplash) {
    SetMenu(kSplashMenu, false);
    g_log.clear();
    SetMenu(kGameSelectMenu, true);
    // Entry 0 is the leave callback, so the hints are entry 1. The flag depends on coming from the
    // splash, not on the animation: here the switch is animated and the flag is 1, below it is
    // unanimated and the flag is 0.
    EXPECT_EQ(g_log[1], "hints2:1");
    Frames(8);
    g_log.clear();
    SetMenu(kGameOptionsMenu, false);
    EXPECT_EQ(g_log[1], "hints3:0");
}

TEST_F(MenuManager, ActionsGoToTheCurrentScreenThenTheBackground) {
    m_menus[kGameSelectMenu]->consume = true;
    SendMenuAction(kActionConfirm, true, 28);
    // The background gets the action even after the screen consumed it, but with the handled flag
    // set.
    EXPECT_EQ(g_log, (Log{"action2:31:0", "action0:31:1"}));
    g_log.clear();
    m_menus[kGameSelectMenu]->consume = false;
    SendMenuAction(kActionBack, false, 1);
    EXPECT_EQ(g_log, (Log{"action2:34:0", "action0:34:0"}));

    SetMenu(kNoMenu, false);
    // Having no current screen is what UpdateMenus reports as the end of the program. Neither
    // actions nor draws reach the background then.
    EXPECT_TRUE(UpdateMenus());
    g_log.clear();
    SendMenuAction(kActionConfirm, true, 28);
    DrawMenus();
    EXPECT_TRUE(g_log.empty());
    EXPECT_TRUE(g_draws.empty());
}

TEST_F(MenuManager, DrawListAndLayoutsWithoutATransition) {
    DrawMenus();
    ASSERT_EQ(g_draws.size(), 4u);
    // The background's widgets enclose those of the screen: widget 1 is drawn first and widget 2
    // last.
    const std::pair<MenuId, uint32_t> order[] = {{0, 1}, {2, 10}, {2, 15}, {0, 2}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(g_draws[i].owner, order[i].first);
        EXPECT_EQ(g_draws[i].widget, order[i].second);
        EXPECT_EQ(g_draws[i].layout.context, kGameSelectMenu);
    }
    // Only the current context: the screen's own widgets sit at home.
    EXPECT_FLOAT_EQ(g_draws[1].layout.rect.x, 100.0f);
    EXPECT_FLOAT_EQ(g_draws[1].layout.opacity, 1.0f);
    // The background's widgets are laid out in the context of screen 2.
    EXPECT_FLOAT_EQ(g_draws[0].layout.rect.x, 1010.0f);
}

TEST_F(MenuManager, TransitionBlendsBothContexts) {
    SetMenu(kGameOptionsMenu, true);
    Frames(2); // t = 0.25
    DrawMenus();
    ASSERT_EQ(g_draws.size(), 5u);
    // Widget 15 is on both screens: drawn once, by the current screen, in its order.
    const std::pair<MenuId, uint32_t> order[] = {{0, 1}, {2, 10}, {3, 15}, {3, 30}, {0, 2}};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(g_draws[i].owner, order[i].first) << i;
        EXPECT_EQ(g_draws[i].widget, order[i].second) << i;
        EXPECT_EQ(g_draws[i].layout.context, kGameOptionsMenu);
    }
    // A widget of the leaving screen alone is still drawn by its owner. It is laid out in both
    // contexts and blended: x = 100 + 0.25 * 1000 = 350, opacity 1 - 0.25 = 0.75, clip 20 + 0.25 *
    // 10 = 22.5.
    const DrawRecord& leaving = g_draws[1]; // 100 at home (context 2) -> 1100
    EXPECT_FLOAT_EQ(leaving.layout.rect.x, 100.0f + 1000.0f * 0.25f);
    EXPECT_FLOAT_EQ(leaving.layout.opacity, 0.75f);
    EXPECT_FLOAT_EQ(leaving.layout.clip.x, 20.0f + 10.0f * 0.25f);
    const DrawRecord& entering = g_draws[3]; // 1300 (context 2) -> 300 at home
    EXPECT_FLOAT_EQ(entering.layout.rect.x, 1300.0f - 1000.0f * 0.25f);
    EXPECT_FLOAT_EQ(entering.layout.opacity, 0.25f);

    // LayoutMenuWidget blends the same way but keeps the current context's clips.
    WidgetLayout probe(kGameOptionsMenu);
    // x blends to 1300 - 250 = 1050 as in the draw, while the clip stays at 30 instead of 22.5.
    LayoutMenuWidget(kGameOptionsMenu, 30, probe);
    EXPECT_FLOAT_EQ(probe.rect.x, 1050.0f);
    EXPECT_FLOAT_EQ(probe.clip.x, 30.0f);
}

TEST_F(MenuManager, HitTestTakesTheFirstWidgetInListOrder) {
    // Widget 10 covers x 100..200, widget 15 covers 150..250, both y 100..150.
    Menu* menu = GetMenu(kGameSelectMenu);
    const std::vector<uint32_t>& ids = menu->WidgetIds();
    struct Case {
        Vec2 point;
        uint32_t widget;
    };
    // Left and lower edges belong to a widget, right and upper ones do not: (100, 100) hits widget
    // 10, while x = 250 or y = 150 hits nothing. At (160, 120) both widgets match and the one
    // listed first wins.
    const Case cases[] = {
        {{160, 120}, 10},        {{100, 100}, 10},        {{210, 149}, 15},
        {{250, 120}, kNoWidget}, {{160, 150}, kNoWidget}, {{99, 120}, kNoWidget},
    };
    for (const Case& c : cases) {
        uint32_t part = 0;
        EXPECT_EQ(HitTestWidgets(menu, ids, c.point, part), c.widget)
            << c.point.x << "," << c.point.y;
        if (c.widget != kNoWidget) {
            EXPECT_EQ(part, 7u);
        }
    }
    // A widget that refuses the point passes it on.
    m_menus[kGameSelectMenu]->Test(10)->accepts = false;
    uint32_t part = 0;
    EXPECT_EQ(HitTestWidgets(menu, ids, Vec2{160, 120}, part), 15u);
}

// Runs without the fixture, so it empties the screen table itself before and after.
TEST(StartMenus, ShowsTheSplashAndStartsTheFocusPulse) {
    ResetMenusForTest();
    for (MenuId id : {kBackgroundMenu, kSplashMenu, kOptionsMenu})
        InstallMenu(id, std::make_unique<TestMenu>(id, std::vector<uint32_t>{}));
    StartMenus();
    // The cast shows that StartMenus left the screen installed above in its slot.
    EXPECT_NE(dynamic_cast<TestMenu*>(GetMenu(kOptionsMenu)), nullptr);
    EXPECT_EQ(CurrentMenuId(), kSplashMenu);
    EXPECT_EQ(PreviousMenuId(), kNoMenu);
    EXPECT_FALSE(MenuTransitionRunning());

    // The focus pulse runs from the start.
    float before = FocusPulse();
    UpdateMenus();
    EXPECT_GT(FocusPulse(), before);
    ResetMenusForTest();
}

} // namespace
