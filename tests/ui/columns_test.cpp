#include "tests/ui/harness/harness.h"

namespace {

class ColumnsTest : public WidgetTest {
protected:
    // The horizontal middle of the glyphs drawn, one entry per run of glyphs that the title
    // strip draws (titles are far apart, so a gap of more than a third of the width splits).
    std::vector<float> TitleCentres(const std::vector<DrawRecord>& draws, float width) {
        std::vector<float> centres;
        float left = 0, right = 0;
        bool open = false;
        for (const DrawRecord& d : draws) {
            if (d.program != "glyph") continue;
            if (open && d.quad.x - right > width / 3.0f) {
                centres.push_back((left + right) / 2.0f);
                open = false;
            }
            if (!open) left = d.quad.x;
            right = d.quad.x + d.quad.width;
            open = true;
        }
        if (open) centres.push_back((left + right) / 2.0f);
        return centres;
    }
};

TEST_F(ColumnsTest, DrawsThePagesOfTheSelectorsSlideClippedToItself) {
    Arrows selector(128, 2, 1, true);
    selector.slide.duration = 0.25f;
    selector.slide.Set(1, kSlideRest);
    Columns titles(129, &selector, {57, 58, 59});
    WidgetLayout layout(kNoMenu);
    layout.rect = {100, 200, 1000, 76.8f};

    // At rest on page 1: its title alone, centred, clipped to the widget.
    std::vector<DrawRecord> draws = DrawWidget(titles, layout);
    std::vector<float> centres = TitleCentres(draws, 1000);
    ASSERT_EQ(centres.size(), 1u);
    EXPECT_NEAR(centres[0], 600.0f, 10.0f); // the glyphs' bearings aside
    for (const DrawRecord& d : draws) {
        EXPECT_EQ(d.P("f_min_pt").x, 100.0f);
        EXPECT_EQ(d.P("f_max_pt").x, 1100.0f);
        EXPECT_EQ(d.P("f_low_pt").y, 276.8f);
    }

    // Halfway to page 2 both titles show, half a width to the left of their places.
    ASSERT_TRUE(selector.Step(kArrowsRight));
    selector.Update(0.125f);
    centres = TitleCentres(DrawWidget(titles, layout), 1000);
    ASSERT_EQ(centres.size(), 2u);
    EXPECT_NEAR(centres[0], 100.0f, 10.0f);
    EXPECT_NEAR(centres[1], 1100.0f, 10.0f);

    // A selector with more pages than titles draws the titles it has.
    titles.keys = {57};
    EXPECT_TRUE(TitleCentres(DrawWidget(titles, layout), 1000).empty());
}

} // namespace
