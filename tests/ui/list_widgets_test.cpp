// The achievements list and the leaderboard rows on the recording renderer.

#include "tests/ui/harness/harness.h"

namespace {

// Gives each test a list of 19 rows at rest in a rectangle whose numbers are easy to follow. The
// rows are recognised in the recorded draws by the address of their icon texture, so no two rows
// may share one.
class ListWidgets : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        // One icon per row, so that the draws tell the rows apart.
        for (uint32_t i = 0; i < 19; ++i) {
            m_icons.push_back(std::make_unique<CpuTexture>(96));
            m_icons.back()->Update(64, 64, nullptr);
            // Row 0 gets the numbers 60 and 61, row 18 gets 96 and 97. The entry holds a plain
            // pointer; m_icons owns the texture and must outlive the draws.
            m_list.entries.push_back({60 + 2 * i, 61 + 2 * i, m_icons.back().get()});
        }
    }
    static WidgetLayout At(const Rect& r) {
        WidgetLayout l(kAchievementsMenu);
        l.rect = r;
        return l;
    }
    // The rows drawn, in drawing order, told by their icons.
    std::vector<uint32_t> RowsIn(const std::vector<DrawRecord>& draws) const {
        std::vector<uint32_t> rows;
        for (const DrawRecord& d : draws) {
            for (uint32_t i = 0; i < m_icons.size(); ++i) {
                // Checking the program as well as the texture keeps panels and glyphs out, so a
                // row appears once for each icon drawn.
                if (d.program == "image" && d.texture == m_icons[i].get()) rows.push_back(i);
            }
        }
        return rows;
    }
    // The panels (gradient fills) of a draw list: one per row, in drawing order.
    static std::vector<DrawRecord> Panels(const std::vector<DrawRecord>& draws) {
        std::vector<DrawRecord> out;
        for (const DrawRecord& d : draws) {
            if (d.program == "fill") out.push_back(d);
        }
        return out;
    }

    std::vector<std::unique_ptr<CpuTexture>> m_icons;
    AchievementsList m_list{126};
    // Four rows share the height: 400 / 4 = 100.
    const Rect m_rect{100.0f, 100.0f, 1000.0f, 400.0f}; // rows 100 high
};

TEST_F(ListWidgets, AtRestFourRowsFromTheFirstVisibleOneTopDown) {
    m_list.rows.Set(3, kSlideRest);
    const std::vector<DrawRecord> draws = DrawWidget(m_list, At(m_rect));
    EXPECT_EQ(RowsIn(draws), (std::vector<uint32_t>{3, 4, 5, 6}));
    const std::vector<DrawRecord> panels = Panels(draws);
    ASSERT_EQ(panels.size(), 4u);
    // y grows upwards, so the top row spans 400 to 500 and its panel starts at 400 + 16 = 416. The
    // panel measures 1000 - 32 = 968 by 100 - 32 = 68, and each further row lies 100 lower.
    for (size_t k = 0; k < 4; ++k) // panel inset by 16 in a row of 100
        EXPECT_EQ(panels[k].quad, (Rect{116.0f, 416.0f - 100.0f * float(k), 968.0f, 68.0f})) << k;
}

TEST_F(ListWidgets, WhileSlidingFiveRowsMoveUpByOneRowOverTheSlide) {
    m_list.rows.duration = 0.2f;
    m_list.rows.Set(3, kSlideRest);
    m_list.rows.Set(4, kSlideHigher);
    // The first pass draws before any update and the second after 0.1 s of the 0.2 s slide, when
    // row 3 has risen from 416 to 466 and row 7 is coming in below.
    for (float progress : {0.0f, 0.5f}) {
        const std::vector<DrawRecord> draws = DrawWidget(m_list, At(m_rect));
        EXPECT_EQ(RowsIn(draws), (std::vector<uint32_t>{3, 4, 5, 6, 7}));
        const std::vector<DrawRecord> panels = Panels(draws);
        ASSERT_EQ(panels.size(), 5u) << progress;
        EXPECT_FLOAT_EQ(panels[0].quad.y, 416.0f + 100.0f * progress) << progress;
        m_list.Update(0.1f);
    }
    // The loop has already used up the 0.2 s; this further update goes past the end, after which
    // the fifth row is gone and the top row is back at 416.
    m_list.Update(0.1f);
    EXPECT_EQ(Panels(DrawWidget(m_list, At(m_rect))).size(), 4u);
    EXPECT_FLOAT_EQ(Panels(DrawWidget(m_list, At(m_rect)))[0].quad.y, 416.0f);

    // Up from 4 to 3: the rows come down from a row higher.
    m_list.rows.Set(3, kSlideLower);
    // Halfway through, row 3 has come down from 516 to 466, on its way to 416.
    m_list.Update(0.1f);
    const std::vector<DrawRecord> panels = Panels(DrawWidget(m_list, At(m_rect)));
    ASSERT_EQ(panels.size(), 5u);
    EXPECT_NEAR(panels[0].quad.y, 416.0f + 50.0f, 1e-3f);
}

TEST_F(ListWidgets, RowsPastTheListAreNotDrawn) {
    m_list.rows.duration = 0.2f;
    m_list.rows.Set(15, kSlideRest);
    // The 19 entries end at index 18, so the fifth row of this slide has no entry behind it and
    // must be skipped.
    m_list.rows.Set(16, kSlideHigher); // a clamp that failed: rows 15 to 19
    EXPECT_EQ(RowsIn(DrawWidget(m_list, At(m_rect))), (std::vector<uint32_t>{15, 16, 17, 18}));
}

TEST_F(ListWidgets, ALockedRowIsGreyAndItsTextsStayWhite) {
    // Bit i of the mask stands for row i. The record is shared, but the fixture resets it before
    // each test.
    Settings().achievementMask = 1u << 1; // row 1 unlocked, row 0 locked
    m_list.rows.Set(0, kSlideRest);
    const std::vector<DrawRecord> draws = DrawWidget(m_list, At(m_rect));
    // The draws come in row order, so index 0 is the locked row and index 1 the unlocked one in
    // both lists.
    std::vector<float> panelSaturation, iconSaturation;
    for (const DrawRecord& d : draws) {
        if (d.program == "fill") panelSaturation.push_back(d.F("f_saturation"));
        if (d.program == "image") iconSaturation.push_back(d.F("f_saturation"));
        if (d.program == "glyph") {
            const Color tint = d.C("f_tint_color");
            EXPECT_NEAR(tint.r, 1.0f, 1e-5f);
            EXPECT_NEAR(tint.g, 1.0f, 1e-5f);
            EXPECT_NEAR(tint.b, 1.0f, 1e-5f);
        }
    }
    ASSERT_GE(panelSaturation.size(), 2u);
    EXPECT_EQ(panelSaturation[0], 0.0f);
    EXPECT_EQ(panelSaturation[1], 1.0f);
    ASSERT_GE(iconSaturation.size(), 2u);
    EXPECT_EQ(iconSaturation[0], 0.0f);
    EXPECT_EQ(iconSaturation[1], 1.0f);
    // The icon is the row's height less 16, at its bottom left.
    EXPECT_EQ(m_renderer->Of("image")[0].quad, (Rect{108.0f, 408.0f, 84.0f, 84.0f}));
}

TEST_F(ListWidgets, LeaderboardRowsDrawOnlyRowsWithARank) {
    Arrows selector(128, 2, 1, true);
    selector.slide.Set(1, kSlideRest);
    Leaderboard_Columns row(131, &selector); // table row 1
    const Rect r{200.0f, 400.0f, 1200.0f, 96.0f};
    EXPECT_TRUE(DrawWidget(row, At(r)).empty()) << "no pages: nothing";

    std::vector<LeaderboardRow> pages[3];
    // The selector rests on page 1, so the widget shows the second line of this page.
    pages[1] = {{1, "Ada", 500, 0}, {2, "Bo", 400, 1}};
    const uint32_t selected[3] = {0, 1, 0};
    row.SetPages(pages, selected, 3);
    const std::vector<DrawRecord> draws = DrawWidget(row, At(r));
    ASSERT_FALSE(draws.empty());
    EXPECT_EQ(draws[0].program, "fill");
    // The panel is inset by 32 at the sides and 8 above and below: 1200 - 64 = 1136 and 96 - 16 =
    // 80.
    EXPECT_EQ(draws[0].quad, (Rect{232.0f, 408.0f, 1136.0f, 80.0f}));

    // SetPages is not called again: the test counts on the row reading the caller's pages at each
    // draw, so they must outlive the widget.
    pages[1][1].rank = 0; // a row that cannot be opened
    EXPECT_TRUE(DrawWidget(row, At(r)).empty());
    // Widget 131 is table row 1, so 134 is row 4, beyond the two lines of the page.
    Leaderboard_Columns beyond(134, &selector);
    beyond.SetPages(pages, selected, 3);
    EXPECT_TRUE(DrawWidget(beyond, At(r)).empty());
}

} // namespace
