/*
 * Checks how a renderer fits the fixed 1920 x 1080 canvas into windows of different shapes. A
 * table pairs each window size with the rectangles and scales that Resize must leave in the
 * renderer's public fields: wide windows widen the view and tall ones heighten it, both around the
 * canvas centre. A second test covers Resize's return value and windows with an empty side.
 */
#include <gtest/gtest.h>

#include "gfx/gfx.h"

namespace {

struct GeometryCase {
    uint32_t w, h;
    Rect view, picture, safe, outer;
    float scaleX, scaleY;
};

// The tolerance is in canvas units and absorbs float rounding in values such as 3413.33. The
// scales are too small for it, 1/1920 being about 0.0005, so they are compared separately at 1e-6.
void ExpectRect(const Rect& got, const Rect& want, const char* what) {
    const float tol = 0.02f;
    EXPECT_NEAR(got.x, want.x, tol) << what;
    EXPECT_NEAR(got.y, want.y, tol) << what;
    EXPECT_NEAR(got.width, want.width, tol) << what;
    EXPECT_NEAR(got.height, want.height, tol) << what;
}

} // namespace

TEST(CanvasGeometry, WindowSizes) {
    // About 3413.33, which puts the y of the portrait view at (1080 - 3413.33) / 2, about
    // -1166.67.
    const float tall = 1920.0f * 16.0f / 9.0f; // view height of a 9:16 window
    const GeometryCase cases[] = {
        // 16:9
        {1280,
         720,
         {0, 0, 1920, 1080},
         {240, 0, 1440, 1080},
         {48, 27, 1824, 1026},
         {-480, -270, 2880, 1620},
         2.0f / 3.0f,
         2.0f / 3.0f},
        {1920,
         1080,
         {0, 0, 1920, 1080},
         {240, 0, 1440, 1080},
         {48, 27, 1824, 1026},
         {-480, -270, 2880, 1620},
         1.0f,
         1.0f},
        // 21:9
        {2560,
         1080,
         {-320, 0, 2560, 1080},
         {240, 0, 1440, 1080},
         {48, 27, 1824, 1026},
         {-480, -270, 2880, 1620},
         1.0f,
         1.0f},
        // 4:3: the view is exactly 4:3 and becomes the picture
        {1024,
         768,
         {0, -180, 1920, 1440},
         {0, -180, 1920, 1440},
         {48, -144, 1824, 1368},
         {-480, -540, 2880, 2160},
         1024.0f / 1920.0f,
         768.0f / 1440.0f},
        // portrait
        {720,
         1280,
         {0, (1080 - tall) / 2, 1920, tall},
         {0, -180, 1920, 1440},
         {48, -144, 1824, 1368},
         {-480, -540, 2880, 2160},
         0.375f,
         0.375f},
        // 1x1: square view
        {1,
         1,
         {0, -420, 1920, 1920},
         {0, -180, 1920, 1440},
         {48, -144, 1824, 1368},
         {-480, -540, 2880, 2160},
         1.0f / 1920.0f,
         1.0f / 1920.0f},
        // 0x0: the canvas, scale 0
        {0,
         0,
         {0, 0, 1920, 1080},
         {240, 0, 1440, 1080},
         {48, 27, 1824, 1026},
         {-480, -270, 2880, 1620},
         0.0f,
         0.0f},
    };
    for (const GeometryCase& c : cases) {
        // A new renderer per case keeps one size from affecting the next. The margins go in before
        // Resize because the safe rectangle depends on them: 0.025 * 1920 = 48 at each side.
        NullRenderer r;
        r.marginX = 0.025f;
        r.marginY = 0.025f;
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        r.Resize(c.w, c.h);
        ExpectRect(r.canvasRect, {0, 0, 1920, 1080}, "canvas");
        ExpectRect(r.viewRect, c.view, "view");
        ExpectRect(r.pictureRect, c.picture, "picture");
        ExpectRect(r.safeRect, c.safe, "safe");
        ExpectRect(r.outerRect, c.outer, "outer");
        ExpectRect(r.windowRect, {0, 0, float(c.w), float(c.h)}, "window");
        EXPECT_NEAR(r.scaleX, c.scaleX, 1e-6f);
        EXPECT_NEAR(r.scaleY, c.scaleY, 1e-6f);
    }
}

TEST(CanvasGeometry, ChangedFlagAndOneEmptySide) {
    NullRenderer r;
    EXPECT_FALSE(r.Resize(0, 0)); // the stored size starts at 0x0
    EXPECT_TRUE(r.Resize(1280, 720));
    EXPECT_FALSE(r.Resize(1280, 720));
    // Going back to empty counts as a change, since the stored size is now 1280 x 720.
    EXPECT_TRUE(r.Resize(0, 0));
    // One empty side divides by nothing: the view stays the canvas.
    EXPECT_TRUE(r.Resize(640, 0));
    ExpectRect(r.viewRect, {0, 0, 1920, 1080}, "view");
    EXPECT_EQ(r.scaleY, 0.0f);
}
