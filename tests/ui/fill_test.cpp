/*
 * Checks the three plain shapes, a flat fill, a gradient and an outline, by the constants that
 * reach their shaders. Each test lays out one widget, draws it through the fixture and expects a
 * single draw record.
 */
#include "tests/ui/harness/harness.h"

namespace {

class Fills : public UiTest {
protected:
    static WidgetLayout At(const Rect& r) {
        WidgetLayout l(kMuseumMenu);
        l.rect = r;
        return l;
    }
};

TEST_F(Fills, FillIsOneColourAtAClampedOpacity) {
    FillWidget fill(140, {0.1f, 0.2f, 0.3f, 0.4f});
    struct Case {
        float opacity, drawn;
    };
    // Opacity is held to 0 to 1, and a fill clamped to 0 is still drawn.
    for (Case c : {Case{1.5f, 1.0f}, Case{0.25f, 0.25f}, Case{-0.5f, 0.0f}}) {
        WidgetLayout l = At({100, 200, 300, 400});
        l.opacity = c.opacity;
        l.saturation = 0.5f;
        l.color = {0, 0, 0, 0}; // not used
        std::vector<DrawRecord> d = DrawWidget(fill, l);
        ASSERT_EQ(d.size(), 1u);
        EXPECT_EQ(d[0].program, "fill");
        EXPECT_EQ(d[0].quad, l.rect);
        EXPECT_FLOAT_EQ(d[0].F("f_opacity"), c.drawn);
        EXPECT_FLOAT_EQ(d[0].F("f_saturation"), 0.5f);
        EXPECT_FLOAT_EQ(d[0].C("f_color0").g, 0.2f);
        EXPECT_FLOAT_EQ(d[0].C("f_color1").a, 0.4f);
        EXPECT_EQ(d[0].P("f_x0").x, 0.0f);
        EXPECT_EQ(d[0].P("f_inv_w").x, 1.0f);
        EXPECT_EQ(d[0].P("f_low_pt").x, l.clip.x);
    }
}

TEST_F(Fills, GradientSpansAFractionOfTheWidth) {
    GradientWidget g(141, 0.25f, 0.5f, {1, 0, 0, 1}, {0, 0, 1, 0.5f});
    std::vector<DrawRecord> d = DrawWidget(g, At({100, 200, 400, 50}));
    ASSERT_EQ(d.size(), 1u);
    // The fractions are a start and a length, not a start and an end: 100 + 0.25 * 400 = 200, then
    // 0.5 * 400 = 200. An end at 0.5 would leave a span of 100.
    EXPECT_EQ(d[0].P("f_x0").x, 200.0f);
    EXPECT_EQ(d[0].P("f_inv_w").x, 200.0f);
    EXPECT_EQ(d[0].P("f_inv_w").y, 0.0f);
    EXPECT_EQ(d[0].C("f_color0").r, 1.0f);
    EXPECT_EQ(d[0].C("f_color1").b, 1.0f);
}

TEST_F(Fills, OutlineThicknessInWindowPixels) {
    ResizeWindow(1280, 720);
    RectangleWidget outline(120, 8.0f);
    WidgetLayout l = At({100, 200, 300, 400});
    l.color = {1, 0.5f, 0, 1};
    l.opacity = 0.5f;
    std::vector<DrawRecord> d = DrawWidget(outline, l);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].program, "rectangle");
    // 8 * 720 / 1080 = 5.3333.
    EXPECT_NEAR(d[0].F("f_thickness"), 5.3333f, 1e-3f);
    // The rectangle stays in layout units whatever the window's size, with y counted from the
    // bottom: 1080 - 200 - 400 = 480.
    EXPECT_EQ(d[0].R("f_rect"), (Rect{100, 1080 - 200 - 400, 300, 400}));
    EXPECT_EQ(d[0].C("f_color").g, 0.5f);
    EXPECT_EQ(d[0].F("f_opacity"), 0.5f);
}

} // namespace
