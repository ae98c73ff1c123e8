#include <map>

#include "screens/background_menu.h"
#include "tests/screens/screens_fixture.h"

namespace {

class BackgroundLayerTest : public ScreensTest {};

TEST_F(BackgroundLayerTest, EveryListedWidgetResolvesAndIdsAreUniqueAcrossScreens) {
    // An id listed by two screens (the game picture behind the pause box) is one widget.
    std::map<uint32_t, Widget*> seen;
    for (MenuId id = 0; id < kMenuCount; ++id) {
        Menu* menu = GetMenu(id);
        // An id without a menu is a gap in the range and not a failure.
        if (menu == nullptr) continue;
        for (uint32_t widget : menu->WidgetIds()) {
            EXPECT_LT(widget, kMaxWidgetId) << "screen " << id;
            Widget* w = menu->GetWidget(widget);
            EXPECT_NE(w, nullptr) << "screen " << id << " widget " << widget;
            // emplace keeps an entry that is already there, so at->second is the widget of the
            // first screen that listed the id, and a second listing has to give the same pointer.
            const auto [at, added] = seen.emplace(widget, w);
            EXPECT_TRUE(added || at->second == w) << "widget " << widget << " listed twice";
            // EXPECT_NE above does not end the test, so a null widget is let through here before
            // its id is read.
            EXPECT_TRUE(w == nullptr || w->id == widget) << "screen " << id << " widget " << widget;
        }
    }
    EXPECT_EQ(GetMenu(kPauseMenu)->GetWidget(73), GetMenu(kGameMenu)->GetWidget(73));
    EXPECT_EQ(GetMenu(kBackgroundMenu)->WidgetIds(), (std::vector<uint32_t>{1, 2}));
}

TEST_F(BackgroundLayerTest, TheFooterSitsOnTheSafeAreaAndDropsBelowViewForTheSplashAndTheGame) {
    const Rect& safe = m_renderer->safeRect;
    Menu& layer = *GetMenu(kBackgroundMenu);
    for (MenuId context : {kGameSelectMenu, kQuitMenu, kPauseMenu, kSplashMenu, kGameMenu}) {
        WidgetLayout l(context);
        layer.LayoutWidget(2, context, l);
        const bool below = context == kSplashMenu || context == kGameMenu;
        EXPECT_EQ(l.rect, (Rect{safe.x, below ? m_renderer->outerRect.y - safe.height : safe.y,
                                safe.width, 60.0f}))
            << context;
        EXPECT_FLOAT_EQ(l.saturation, 1.0f);
        WidgetLayout b(context);
        layer.LayoutWidget(1, context, b);
        EXPECT_EQ(b.rect, m_renderer->outerRect);
    }

    // From the game to the pause screen the footer slides back in over the transition (the
    // pause box's drop of 47 frames).
    SetFramePeriod(1.0f / 120.0f);
    SetMenu(kGameMenu, false);
    // The strip is 60 high, so a y under viewRect.y - 60 leaves its upper edge outside the view as
    // well.
    EXPECT_LT(LayoutOf(kBackgroundMenu, 2).rect.y, m_renderer->viewRect.y - 60.0f);
    SetMenu(kPauseMenu, true);
    RunFrames(47);
    const float below = m_renderer->outerRect.y - safe.height;
    EXPECT_NEAR(LayoutOf(kBackgroundMenu, 2).rect.y, (below + safe.y) / 2.0f, 0.5f);
    RunFrames(48);
    EXPECT_FALSE(MenuTransitionRunning());
    EXPECT_FLOAT_EQ(LayoutOf(kBackgroundMenu, 2).rect.y, safe.y);
}

TEST_F(BackgroundLayerTest, ScreensPutTheirHintsIntoTheFooter) {
    Footer& footer = MenuFooter();
    EXPECT_EQ(footer.current[0].key, kNoText); // the splash has none
    // Entered from the splash: at once.
    EnterGameSelect();
    EXPECT_EQ(footer.current[0].key, 7u);
    EXPECT_EQ(footer.current[1].key, kNoText);
    EXPECT_TRUE(footer.crossfade.IsFinished());
    // Otherwise cross-faded.
    GetMenu(kGameSelectMenu)->SetFocus(18);
    Press(kActionConfirm);
    EXPECT_EQ(footer.current[0].key, 7u);
    EXPECT_EQ(footer.current[1].key, 8u);
    EXPECT_FALSE(footer.crossfade.IsFinished());
}

TEST_F(BackgroundLayerTest, FooterIconsFollowThePlugsAndItsColourTheGame) {
    EnterGameSelect();
    const Texture* icons = FindTexture("windows.icons");
    // The row of the icon sheet tells which set is drawn. The -1 for no icon matches neither 256
    // nor 0.
    auto iconRow = [&] {
        for (const DrawRecord& d : DrawFrame()) {
            if (d.texture == icons) return d.source.y;
        }
        return -1.0f;
    };
    RunFrames(1);
    EXPECT_EQ(iconRow(), 256.0f); // keys
    g_padSlots.push_back(PadSlot{});
    RunFrames(1);
    EXPECT_EQ(iconRow(), 0.0f); // buttons
    g_padSlots.clear();
    RunFrames(1);
    EXPECT_EQ(iconRow(), 256.0f);

    // The hint text turns from green to yellow with the carousel.
    auto hintColour = [&] {
        for (const DrawRecord& d : DrawFrame()) {
            // The limit of 100 keeps to the strip at the bottom, so text further up is not picked.
            if (d.program == "glyph" && d.quad.y < 100.0f) return d.C("f_tint_color");
        }
        return Color{};
    };
    EXPECT_NEAR(hintColour().r, 0.33f, 1e-4f);
    Press(kActionRight);
    RunSeconds(0.5f);
    EXPECT_NEAR(hintColour().r, 1.0f, 1e-4f);
    EXPECT_NEAR(hintColour().b, 0.0f, 1e-4f);
}

} // namespace
