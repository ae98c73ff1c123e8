/*
 * Tests the animated backdrop through the values it hands to its drawing program. The current
 * game, the theme slide and the menu transition together place the apex and choose the colours,
 * while Update advances the rings. Each test sets that state, draws once and reads the recorded
 * parameters; others check the scale for a smaller window and how the clouds picture is cropped.
 */
#include "tests/ui/harness/harness.h"

namespace {

class Backdrop : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        for (MenuId id : {kSplashMenu, kGameSelectMenu, kOptionsMenu, kGameMenu})
            InstallTestScreen(id);
        // Tests begin at rest on this screen; false asks for the change without a transition.
        SetMenu(kGameSelectMenu, false);
    }
    // The backdrop must be a single draw. If nothing was drawn, an empty record is returned, so
    // the caller's checks fail instead of indexing an empty vector.
    DrawRecord Draw(Background& b) {
        WidgetLayout l(CurrentMenuId());
        l.rect = m_renderer->outerRect;
        std::vector<DrawRecord> d = DrawWidget(b, l);
        EXPECT_EQ(d.size(), 1u);
        return d.empty() ? DrawRecord{} : d[0];
    }
};

TEST_F(Backdrop, AtRestTheApexIsAtTheGamesEdgeAndThatSideTurnsBlack) {
    for (int game : {0, 1}) {
        Settings().currentGame = uint32_t(game);
        Background b(1);
        const DrawRecord d = Draw(b);
        EXPECT_EQ(d.program, "background");
        // The first game's apex rests on the right edge and the second's on the left; the side
        // beyond it is the one that turns black.
        EXPECT_FLOAT_EQ(d.P("f_top_pt").x, game == 0 ? 1920.0f : 0.0f);
        const Color right = d.C("f_right_color"), left = d.C("f_left_color");
        if (game == 0) {
            EXPECT_EQ(right.r, 0.0f);
            EXPECT_EQ(right.a, 1.0f);
            EXPECT_FLOAT_EQ(left.r, 0.8f);
        } else {
            EXPECT_EQ(left.r, 0.0f);
            EXPECT_FLOAT_EQ(right.b, 0.5f);
        }
        const Color rings = d.C("f_rings_color");
        EXPECT_FLOAT_EQ(rings.r, game == 0 ? 0.8f : 0.6f);
        EXPECT_FLOAT_EQ(rings.a, 0.75f);
    }
}

TEST_F(Backdrop, AChangeOfGameBlendsTheRingsAndMovesTheApexAcross) {
    Background b(1);
    Settings().currentGame = 1;
    b.theme.Set(1, kSlideHigher);
    // Half way through the slide: the apex is midway between 0 and 1920, and the rings' red is the
    // mean of 0.8 and 0.6.
    b.Update(0.125f);
    const DrawRecord d = Draw(b);
    EXPECT_FLOAT_EQ(d.P("f_top_pt").x, 960.0f);
    EXPECT_NEAR(d.C("f_rings_color").r, 0.7f, 1e-6f);
    // Away from the edges both chevron colours are the games' own.
    EXPECT_FLOAT_EQ(d.C("f_left_color").r, 0.8f);
    EXPECT_FLOAT_EQ(d.C("f_right_color").r, 0.6f);
}

TEST_F(Backdrop, InnerScreensMoveTheApexAsideOverTheTransition) {
    // Two frames of this length complete the move, so the first covers 640 of the 1280 units.
    SetFramePeriod(0.125f);
    for (int game : {0, 1}) {
        Settings().currentGame = uint32_t(game);
        Background b(1);
        SetMenu(kGameSelectMenu, false);
        SetMenu(kOptionsMenu, true);
        // The sign points away from the canvas: right for the first game, left for the second.
        const float edge = game == 0 ? 1920.0f : 0.0f, sign = game == 0 ? 1.0f : -1.0f;
        EXPECT_FLOAT_EQ(Draw(b).P("f_top_pt").x, edge);
        RunFrames(1);
        EXPECT_FLOAT_EQ(Draw(b).P("f_top_pt").x, edge + sign * 640.0f);
        RunFrames(1);
        EXPECT_FLOAT_EQ(Draw(b).P("f_top_pt").x, edge + sign * 1280.0f);
        const DrawRecord d = Draw(b);
        const Rect& O = m_renderer->outerRect;
        // The chevron's sides run from the apex, 1.1 heights up, down to the outer rectangle's
        // lower edge and spread 1.2 units for each unit of height. With a height of 1080 that is
        // 1188 up and 1425.6 to each side.
        const float d12 = 1.2f * (1.1f * O.height);
        EXPECT_FLOAT_EQ(d.P("f_top_pt").y, O.y + 1.1f * O.height);
        EXPECT_NEAR(d.P("f_left_pt").x, edge + sign * 1280.0f - d12, 1e-2f);
        EXPECT_NEAR(d.P("f_right_pt").x, edge + sign * 1280.0f + d12, 1e-2f);
        EXPECT_FLOAT_EQ(d.P("f_right_pt").y, O.y);
    }
}

TEST_F(Backdrop, RingsStandStillDuringPlay) {
    Background b(1);
    b.Update(0.1f);
    const float before = Draw(b).F("f_expansion");
    // The expansion grows by 2 a second, so 0.1 s gives 0.2.
    EXPECT_NEAR(before, 0.2f, 1e-5f);
    SetMenu(kGameMenu, false);
    // These 0.2 s add nothing, because the game menu is current.
    b.Update(0.2f);
    EXPECT_FLOAT_EQ(Draw(b).F("f_expansion"), before);
    SetMenu(kGameSelectMenu, false);
    b.Update(0.1f);
    EXPECT_NEAR(Draw(b).F("f_expansion"), 0.4f, 1e-5f); // continues where it was
    // 0.35 s adds 0.7 to 0.4, and 1.1 wraps round to 0.1.
    b.Update(0.35f);
    EXPECT_NEAR(Draw(b).F("f_expansion"), 0.1f, 1e-4f); // and loops
}

TEST_F(Backdrop, ConstantsInWindowScale) {
    ResizeWindow(1280, 720);
    Background b(1);
    const DrawRecord d = Draw(b);
    // 1280 / 1920. Lengths shrink with the window, so the stroke of 32 becomes 21.33 and the
    // inverse radius grows, while the centre stays in canvas units.
    const float m = 2.0f / 3.0f;
    EXPECT_FLOAT_EQ(d.F("f_stroke_width"), 32.0f * m);
    EXPECT_FLOAT_EQ(d.F("f_gradient_width"), 704.0f * m);
    EXPECT_FLOAT_EQ(d.F("f_merge_width"), 128.0f * m);
    EXPECT_FLOAT_EQ(d.F("f_invradius"), 1.0f / (128.0f * m));
    EXPECT_FLOAT_EQ(d.P("f_center").x, 960.0f);
    EXPECT_FLOAT_EQ(d.P("f_center").y, 540.0f);
    // Soft clip from the outer rectangle to the picture band above 320.
    const Rect& O = m_renderer->outerRect;
    EXPECT_FLOAT_EQ(d.P("f_min_pt").x, O.x);
    EXPECT_FLOAT_EQ(d.P("f_min_pt").y, O.y + O.height);
    EXPECT_FLOAT_EQ(d.P("f_high_pt").y, 320.0f);
    EXPECT_FLOAT_EQ(d.P("f_low_pt").y, 1080.0f);
    // The 16:9 clouds fill the 16:9 rectangle whole.
    const Texture* clouds = FindTexture("clouds");
    EXPECT_EQ(d.texture, clouds);
    EXPECT_EQ(d.source, (Rect{0, 0, float(clouds->Width()), float(clouds->Height())}));
}

TEST_F(Backdrop, CloudsOfAnotherAspectGiveACentredBand) {
    CpuTexture square(96), wide(96);
    square.Update(400, 400, nullptr);
    wide.Update(800, 200, nullptr);
    const Rect canvas{0, 0, 1920, 1080};
    // A 16:9 band of a picture 400 wide is 225 high, and (400 - 225) / 2 leaves 87.5 below it.
    EXPECT_EQ(Background::CloudsSource(square, canvas), (Rect{0, 87.5f, 400, 225}));
    const Rect band = Background::CloudsSource(wide, canvas);
    // The band is 355.56 wide, so it starts at (800 - 355.56) / 2 = 222.22.
    EXPECT_NEAR(band.x, 400.0f - 800.0f / 9.0f * 2.0f, 1e-3f);
    EXPECT_NEAR(band.width, 200.0f * 16.0f / 9.0f, 1e-3f);
    EXPECT_EQ(band.height, 200.0f);
    // A picture that did not load is left out; the backdrop still draws.
    CpuTexture* clouds = static_cast<CpuTexture*>(FindTexture("clouds"));
    const uint32_t w = clouds->Width(), h = clouds->Height();
    // Copied before the texture is emptied, since the pixels are put back at the end.
    std::vector<uint8_t> kept = clouds->pixels;
    clouds->Update(0, 0, nullptr);
    Background b(1);
    const DrawRecord d = Draw(b);
    EXPECT_EQ(d.texture, nullptr);
    // The texture was found by name and is not owned by this test, so it is restored for later
    // users.
    clouds->Update(w, h, kept.data());
}

} // namespace
