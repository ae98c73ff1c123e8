/*
 * Runs the UI test harness against the front end: demo assets must land on CPU textures, draws
 * must be recorded with their constants, and clicks, frames and transitions must go through the
 * menu manager. The fixture gives each test a new recording renderer and a reset menu state, while
 * fonts and textures stay loaded from one test to the next. A test that alters a registered
 * texture therefore has to put it back. Clicks and composed frames act on the current screen, so a
 * test installs a screen and calls SetMenu before it uses them.
 */
#include <cmath>

#include "tests/ui/harness/harness.h"

namespace {

class Harness : public WidgetTest {};

TEST_F(Harness, DemoFontsAndPicturesArriveOnCpuTextures) {
    for (const char* name : {"static", "arial", "quovels", "tovik"}) {
        const Font* f = FindFont(name);
        ASSERT_NE(f, nullptr) << name;
        // The cast gives null for any other texture class, so this also checks which kind of
        // texture the page was loaded onto.
        const auto* page = dynamic_cast<const CpuTexture*>(f->Page(0));
        ASSERT_NE(page, nullptr) << name;
        EXPECT_EQ(page->pixels.size(), size_t(page->Width()) * page->Height() * 4) << name;
    }
    for (const ImageDef& def : WidgetImages()) {
        const auto* t = dynamic_cast<const CpuTexture*>(FindTexture(def.id));
        ASSERT_NE(t, nullptr) << def.id;
        EXPECT_TRUE(t->HasSize()) << def.id;
        ASSERT_NE(t->Pixel(0, 0), nullptr) << def.id;
    }
}

TEST_F(Harness, ProgramsKeepTheirConstantsFromDrawToDraw) {
    Shader* s = m_renderer->UseShader("image");
    s->SetFloat("f_lightness", 0.5f);
    s->SetFloat("f_no_such_constant", 2.0f);
    m_renderer->Draw();
    m_renderer->ResetShader();
    // Selecting the program again sets its default clip but leaves f_lightness at 0.5. The first
    // Draw started a new list of names set, which is how SetNow tells a kept value from a fresh
    // one.
    s = m_renderer->UseShader("image");
    s->SetQuadMatrix({1, 2, 3, 4});
    m_renderer->Draw();
    ASSERT_EQ(m_renderer->draws.size(), 2u);
    const DrawRecord& second = m_renderer->draws[1];
    EXPECT_EQ(second.F("f_lightness"), 0.5f);
    EXPECT_FALSE(second.SetNow("f_lightness"));
    EXPECT_TRUE(second.SetNow("f_min_pt")); // UseShader's default clip
    EXPECT_FALSE(second.Has("f_no_such_constant"));
    EXPECT_EQ(second.quad, (Rect{1, 2, 3, 4}));
}

TEST_F(Harness, DriverClicksAWidgetAtItsCentreAndComposesFrames) {
    FillWidget a(40, {1, 0, 0, 1}), b(41, {0, 1, 0, 1});
    TestScreen* screen = InstallTestScreen(kOptionsMenu);
    screen->Add(&a, {100, 100, 200, 100});
    screen->Add(&b, {400, 100, 200, 100});
    SetMenu(kOptionsMenu, false);
    EXPECT_EQ(CurrentScreen(), kOptionsMenu);
    // 400 + 200 / 2 = 500; the unanimated switch leaves no transition to shift it.
    EXPECT_EQ(WidgetCentre(kOptionsMenu, 41).x, 500.0f);
    ClickWidget(kOptionsMenu, 41);
    // Left of and below both rectangles, which start at 100 on each axis, so the press is recorded
    // with kNoWidget.
    ClickAt({50, 50});
    ASSERT_EQ(screen->hits.size(), 2u); // presses only
    EXPECT_EQ(screen->hits[0].widget, 41u);
    EXPECT_EQ(screen->hits[1].widget, kNoWidget);
    std::vector<DrawRecord> frame = DrawFrame();
    ASSERT_EQ(frame.size(), 2u);
    EXPECT_EQ(frame[0].quad.x, 100.0f);
    EXPECT_EQ(frame[1].quad.x, 400.0f);

    InstallTestScreen(kCreditsMenu);
    SetFramePeriod(0.05f);
    SetMenu(kCreditsMenu, true);
    // Two frames of 0.05 s. Progress 0.4 after 0.1 s corresponds to a transition of 0.25 s.
    RunSeconds(0.1f);
    EXPECT_NEAR(MenuTransitionProgress(), 0.4f, 1e-5f);
    EXPECT_EQ(PreviousScreen(), kOptionsMenu);
    EXPECT_EQ(FocusOf(kOptionsMenu), kNoWidget);
}

} // namespace

namespace {

// Every widget that draws a picture by name leaves out a picture that is missing or did not
// decode (a texture of no size): no draw, nothing divided by its size.
TEST_F(Harness, WidgetsLeaveOutPicturesWithoutASize) {
    const char* names[] = {"guns", "arrows", "windows.icons", "rulf_mirra", "clouds"};
    struct Kept {
        CpuTexture* texture;
        uint32_t w, h;
        std::vector<uint8_t> pixels;
    };
    std::vector<Kept> kept;
    for (const char* n : names) {
        auto* t = dynamic_cast<CpuTexture*>(FindTexture(n));
        ASSERT_NE(t, nullptr) << n;
        // The pixels are copied here because the update to 0 x 0 below drops them.
        kept.push_back({t, t->Width(), t->Height(), t->pixels});
        t->Update(0, 0, nullptr);
    }
    SelectButton select(15, 18);
    ContinueButton cont(19, 16);
    cont.SetHeroes(2);
    Arrows arrows(35, {104, 105});
    Footer footer(2);
    footer.SetHints({7, 8, 0, 0}, true);
    Background background(1);
    TestScreen* screen = InstallTestScreen(kGameSelectMenu);
    SetMenu(kGameSelectMenu, false);
    WidgetLayout l(kGameSelectMenu);
    l.rect = {100, 100, 800, 96};
    for (Widget* w :
         std::initializer_list<Widget*>{&select, &cont, &arrows, &footer, &background}) {
        screen->SetFocus(w->id);
        for (const DrawRecord& d : DrawWidget(*w, l)) {
            EXPECT_NE(d.program, "image") << w->id;
            // Only glyph draws may carry a texture, since the font pages were not emptied.
            EXPECT_EQ(d.texture == nullptr, d.program != "glyph") << w->id;
            for (const auto& [name, values] : d.constants) {
                // A division by a picture's zero width or height would show up here as infinity or
                // NaN.
                for (float v : values)
                    EXPECT_TRUE(std::isfinite(v)) << w->id << " " << name;
            }
        }
    }
    // Pictures that are already registered are not loaded again, so textures left empty would stay
    // empty for later tests in this process.
    for (Kept& k : kept)
        k.texture->Update(k.w, k.h, k.pixels.data());
}

} // namespace

namespace {

TEST_F(Harness, StartFrontEndBuildsEveryScreenOnTheSplash) {
    ASSERT_TRUE(StartFrontEnd());
    EXPECT_EQ(CurrentScreen(), kSplashMenu);
    EXPECT_EQ(PreviousScreen(), kNoMenu);
    for (MenuId id : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 12u, 13u, 15u, 16u, 17u})
        EXPECT_NE(GetMenu(id), nullptr) << id;
    // Slot 11 has to stay empty; slot 14 is in neither check.
    EXPECT_EQ(GetMenu(11), nullptr);
    EXPECT_FALSE(RunFrames(3));
}

} // namespace
