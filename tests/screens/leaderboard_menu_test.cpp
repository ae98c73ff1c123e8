// The leaderboard shell on the recording renderer with the demo archive: built, drawn with its
// three empty pages, paged, left.

#include <gtest/gtest.h>

#include "screens/leaderboard_menu.h"
#include "tests/ui/harness/harness.h"

namespace {

class LeaderboardTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_TRUE(StartFrontEnd());
        m_board = dynamic_cast<LeaderboardMenu*>(GetMenu(kLeaderboardMenu));
        ASSERT_NE(m_board, nullptr);
        SetMenu(kOptionsMenu, false);
        SetMenu(kLeaderboardMenu, false);
    }
    WidgetLayout LayoutOf(uint32_t id, MenuId context = kLeaderboardMenu) {
        WidgetLayout layout(context);
        m_board->Layout(id, layout);
        return layout;
    }
    Arrows& Selector() { return *static_cast<Arrows*>(m_board->GetWidget(kLeaderboardSelector)); }

    LeaderboardMenu* m_board = nullptr;
};

TEST_F(LeaderboardTest, DrawsItsFrameAndEmptyPagesWithTheSelectorShown) {
    for (uint32_t id : m_board->WidgetIds())
        EXPECT_NE(m_board->GetWidget(id), nullptr) << id;
    EXPECT_EQ(m_board->WidgetIds().front(), kLeaderboardFrame);
    EXPECT_EQ(m_board->WidgetIds().back(), kLeaderboardLoadingText);
    EXPECT_EQ(FocusOf(kLeaderboardMenu), kLeaderboardSelector);
    EXPECT_EQ(m_board->CurrentPage(), 1u);
    EXPECT_EQ(FooterKeys(), (FooterHintKeys{kNoText, 8, kNoText, kNoText})) << "no rows to select";

    EXPECT_FALSE(m_board->Loading());
    EXPECT_EQ(LayoutOf(kLeaderboardSelector).opacity, 1.0f);
    EXPECT_EQ(LayoutOf(kLeaderboardLoading).opacity, 0.0f);
    EXPECT_EQ(LayoutOf(kLeaderboardLoadingText).opacity, 0.0f);
    const Rect frame = LayoutOf(kLeaderboardFrame).rect;
    EXPECT_EQ(frame.x, 320.0f);
    EXPECT_EQ(frame.y, 144.0f);
    EXPECT_EQ(LayoutOf(kLeaderboardSelector).rect.y, 144.0f + 300.0f);
    // The rows top to bottom, 96 high, the first one under the titles.
    for (uint32_t r = 0; r + 1 < kLeaderboardRows; ++r) {
        EXPECT_EQ(LayoutOf(kLeaderboardFirstRow + r).rect.y,
                  LayoutOf(kLeaderboardFirstRow + r + 1).rect.y + 96.0f);
    }
    EXPECT_LE(LayoutOf(kLeaderboardFirstRow).rect.y + 96.0f, LayoutOf(kLeaderboardTitles).rect.y);

    // A frame draws; the rows have nothing to show, the titles show page 1's.
    EXPECT_FALSE(DrawFrame().empty());
    for (uint32_t r = 0; r < kLeaderboardRows; ++r) {
        const uint32_t id = kLeaderboardFirstRow + r;
        EXPECT_TRUE(DrawWidget(*m_board->GetWidget(id), LayoutOf(id)).empty()) << id;
    }
    EXPECT_FALSE(
        DrawWidget(*m_board->GetWidget(kLeaderboardTitles), LayoutOf(kLeaderboardTitles)).empty());

    // Beside the options screen the whole table waits above the canvas.
    const Renderer& g = *g_renderer;
    EXPECT_EQ(LayoutOf(kLeaderboardFrame, kOptionsMenu).rect.y,
              144.0f + g.outerRect.height - (g.canvasRect.y - g.outerRect.y));
}

TEST_F(LeaderboardTest, PagesWrapAndASlideReversesSmoothly) {
    const struct {
        MenuAction action;
        // The page expected after each press, starting from 1: right gives 2, then wraps to 0;
        // left wraps back to 2, then gives 1.
        uint32_t page;
    } steps[] = {{kActionRight, 2}, {kActionRight, 0}, {kActionLeft, 2}, {kActionLeft, 1}};
    for (const auto& s : steps) {
        Press(s.action);
        EXPECT_EQ(m_board->CurrentPage(), s.page);
        EXPECT_EQ(uint32_t(Selector().index), s.page);
        EXPECT_EQ(m_board->SlideAction(), s.action);
        RunSeconds(0.3f);
        // While a slide runs the previous page is the one being left; once it ends, both page
        // numbers agree and the action is cleared.
        EXPECT_EQ(m_board->PreviousPage(), s.page);
        EXPECT_EQ(m_board->SlideAction(), 0u);
    }

    // Coarse frames make the progress easy to predict: one frame of 0.1 is 0.4 of a quarter-second
    // slide.
    SetFramePeriod(0.1f);
    Press(kActionRight);
    RunFrames(1);
    Press(kActionRight); // the same direction while it slides
    // The repeated press is ignored, since a second step would already have wrapped to page 0.
    EXPECT_EQ(m_board->CurrentPage(), 2u);
    Press(kActionLeft); // the other reverses from where it is
    EXPECT_EQ(m_board->CurrentPage(), 1u);
    EXPECT_EQ(m_board->PreviousPage(), 2u);
    // The reversed slide starts with the remainder, 1 - 0.4 = 0.6, so nothing jumps; the
    // selector's own slide must agree with the page's.
    EXPECT_NEAR(m_board->PageTween().Progress(), 0.6f, 1e-5f);
    EXPECT_NEAR(Selector().slide.tween.Progress(), 0.6f, 1e-5f);
    RunFrames(5);
    EXPECT_EQ(m_board->PreviousPage(), 1u);
}

TEST_F(LeaderboardTest, BackAndAClickOutsideLeadToTheOptions) {
    Press(kActionUp);
    Press(kActionDown);
    Press(kActionConfirm); // nothing to select or open on an empty page
    EXPECT_EQ(CurrentScreen(), kLeaderboardMenu);
    const Rect frame = LayoutOf(kLeaderboardFrame).rect;
    ClickAt({frame.x + 40.0f, frame.y + 40.0f});
    EXPECT_EQ(CurrentScreen(), kLeaderboardMenu) << "the frame takes the click";
    ClickWidget(kLeaderboardMenu, kLeaderboardFirstRow + 2);
    EXPECT_EQ(CurrentScreen(), kLeaderboardMenu) << "an empty row";
    const Rect selector = LayoutOf(kLeaderboardSelector).rect;
    ClickAt({selector.x + 10.0f, selector.y + 48.0f});
    EXPECT_EQ(m_board->CurrentPage(), 0u) << "the left arrow";
    RunSeconds(0.3f);

    Press(kActionBack);
    EXPECT_EQ(CurrentScreen(), kOptionsMenu);
    // Lets the transition end before the screen is entered again. It was left on page 0, so
    // showing page 1 proves the reset.
    RunSeconds(0.5f);
    SetMenu(kLeaderboardMenu, false);
    EXPECT_EQ(m_board->CurrentPage(), 1u) << "every entry starts on page 1";
    ClickAt({10.0f, 10.0f});
    EXPECT_EQ(CurrentScreen(), kOptionsMenu);
}

TEST_F(LeaderboardTest, ActsOnlyOnUnhandledPresses) {
    // Walks the action values from up to back as consecutive numbers. For a handled press the
    // result stays true, for a release it stays false: the screen passes the flag on unchanged.
    for (MenuAction a = kActionUp; a <= kActionBack; ++a) {
        EXPECT_TRUE(m_board->OnAction(a, 0, true, true));
        EXPECT_FALSE(m_board->OnAction(a, 0, false, false));
    }
    EXPECT_FALSE(m_board->OnPointer({10, 10}, true, false, false));
    EXPECT_TRUE(m_board->OnPointer({10, 10}, true, true, true));
    EXPECT_EQ(CurrentScreen(), kLeaderboardMenu);
    EXPECT_EQ(m_board->CurrentPage(), 1u);
}

} // namespace
