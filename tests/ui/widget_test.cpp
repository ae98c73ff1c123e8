/*
 * Checks the defaults of a widget layout, the saturation and lightness adjustment of a colour, and
 * the rectangle of the focus pulse. The layout test replaces the global renderer with a null one
 * and moves fade A, because the defaults are read from both, and restores them at its end. The
 * other tests work on plain values.
 */
#include <gtest/gtest.h>

#include "ui/ui.h"

namespace {

void ExpectRectNear(const Rect& a, const Rect& b) {
    EXPECT_NEAR(a.x, b.x, 1e-3f);
    EXPECT_NEAR(a.y, b.y, 1e-3f);
    EXPECT_NEAR(a.width, b.width, 1e-3f);
    EXPECT_NEAR(a.height, b.height, 1e-3f);
}

TEST(WidgetLayout, DefaultsFollowTheRendererAndTheFades) {
    NullRenderer renderer;
    renderer.Resize(1280, 720);
    // The replacement lives on this test's stack, so the old pointer must be back before the test
    // returns. The EXPECT checks carry on after a failure and so reach the restoring line; an
    // ASSERT would return before it.
    Renderer* saved = g_renderer;
    g_renderer = &renderer;

    FadeStartA(0.0f, 1.0f);
    // A quarter of the way from 1 to 0: 0.75, provided fade A stood at 1 before.
    UpdateFades(0.25f);
    WidgetLayout layout(5);
    EXPECT_EQ(layout.context, 5u);
    EXPECT_EQ(layout.rect, (Rect{0, 0, 0, 0}));
    ExpectRectNear(layout.clip, Rect{0, 0, 1920, 1080});
    // The outer clip adds a quarter of the clip's size on each side: 1920 / 4 = 480 and 1080 / 4 =
    // 270.
    ExpectRectNear(layout.outerClip, Rect{-480, -270, 2880, 1620});
    EXPECT_NEAR(layout.opacity, 0.75f, 1e-6f);
    EXPECT_FLOAT_EQ(layout.saturation, FadeValueB());
    EXPECT_FLOAT_EQ(layout.lightness, 1.0f);
    EXPECT_FLOAT_EQ(layout.color.a, 1.0f);

    renderer.Resize(1024, 768); // a 4:3 view: the picture band is taller than the canvas
    WidgetLayout tall(5);
    // At 4:3 the full width of 1920 needs a height of 1440. The 360 beyond 1080 are split evenly,
    // hence y = -180; the outer clip then starts at -180 - 1440 / 4 = -540.
    ExpectRectNear(tall.clip, Rect{0, -180, 1920, 1440});
    ExpectRectNear(tall.outerClip, Rect{-480, -540, 2880, 2160});

    // Headless: the clips of a 16:9 window.
    g_renderer = nullptr;
    WidgetLayout headless(5);
    ExpectRectNear(headless.clip, Rect{0, 0, 1920, 1080});
    ExpectRectNear(headless.outerClip, Rect{-480, -270, 2880, 1620});

    // Back to 1 for tests that run later in the same program.
    FadeStartA(1.0f, 0.0f);
    g_renderer = saved;
}

TEST(AdjustSaturation, IdentityAtFullSaturationAndGreyAtZero) {
    const Color colors[] = {{1, 0, 0, 0.5f}, {0, 1, 0, 1}, {0.2f, 0.4f, 0.9f, 1}, {1, 1, 1, 0}};
    for (Color c : colors) {
        Color same = c;
        AdjustSaturation(same, 1.0f, 1.0f);
        EXPECT_NEAR(same.r, c.r, 1e-4f);
        EXPECT_NEAR(same.g, c.g, 1e-4f);
        EXPECT_NEAR(same.b, c.b, 1e-4f);
        EXPECT_FLOAT_EQ(same.a, c.a);

        // The weights sum to 1, so white stays 1 at zero saturation. Lightness then scales the
        // grey.
        float y = 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
        Color grey = c;
        AdjustSaturation(grey, 0.0f, 1.0f);
        EXPECT_NEAR(grey.r, y, 1e-6f);
        EXPECT_NEAR(grey.g, y, 1e-6f);
        EXPECT_NEAR(grey.b, y, 1e-6f);

        Color dark = c;
        AdjustSaturation(dark, 0.0f, 0.5f);
        EXPECT_NEAR(dark.g, 0.5f * y, 1e-6f);
    }
}

TEST(FocusPulse, ScalesAboutTheCentre) {
    const Rect r{100, 200, 100, 40};
    // Pulse 0 is the largest size, 105 %, and pulse 1 the smallest, 95 %. The extra width of 5 is
    // shared by both sides, so x moves from 100 to 97.5 and the centre stays at (150, 220).
    Rect big = PulseRect(r, 0.0f);
    EXPECT_NEAR(big.width, 105.0f, 1e-4f);
    EXPECT_NEAR(big.height, 42.0f, 1e-4f);
    EXPECT_NEAR(big.x, 97.5f, 1e-4f);
    EXPECT_NEAR(big.y, 199.0f, 1e-4f);
    Rect small = PulseRect(r, 1.0f);
    EXPECT_NEAR(small.width, 95.0f, 1e-4f);
    EXPECT_NEAR(small.height, 38.0f, 1e-4f);
    EXPECT_NEAR(small.x + small.width / 2, 150.0f, 1e-4f);
    EXPECT_NEAR(small.y + small.height / 2, 220.0f, 1e-4f);
}

} // namespace
