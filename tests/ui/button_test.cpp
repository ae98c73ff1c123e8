/*
 * Checks buttons by what they draw and how they size themselves. All but the placement test build
 * a button, pass it with a rectangle to Draw, which sets the focus on the installed test screen,
 * and get back a list of draw records. Programs reduces that list to the order of shader programs,
 * and Label works back from a glyph to the label's place. The placement test draws nothing and
 * compares rectangles with the measured text width. The current game and the language are global
 * state that the base fixture resets around each test.
 */
#include "tests/ui/harness/harness.h"

namespace {

// Where a single-line label of size 0 was drawn: its rectangle's centre and height, recovered
// from the first glyph quad and the text object's layout.
struct LabelPlace {
    float cx, cy, height;
};

class Buttons : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        m_screen = InstallTestScreen(kGameSelectMenu);
        SetMenu(kGameSelectMenu, false);
    }
    std::vector<DrawRecord> Draw(Button& b, const Rect& r, bool focused) {
        // Focus belongs to the screen, not to the widget, so it is set before the draw, and the
        // layout names the same menu as that screen.
        m_screen->SetFocus(focused ? b.id : kNoWidget);
        WidgetLayout l(kGameSelectMenu);
        l.rect = r;
        return DrawWidget(b, l);
    }
    // Solves for the scale and line origin from one glyph. A quad 40 high in the layout and drawn
    // 80 high gives s = 2; if its x is 3 in the layout and 406 on screen, the line starts at 406 -
    // 2 * 3 = 400. The text must already be laid out, so this comes after Draw.
    static LabelPlace Label(const std::vector<DrawRecord>& draws, TextObject& text) {
        for (const DrawRecord& d : draws) {
            if (d.program != "glyph") continue;
            const GlyphQuad& q = text.laidOut[0].quads[0];
            const float s = d.quad.height / q.height;
            const float lh = float(text.ActiveFont()->lineHeight) * s;
            const float lineX = d.quad.x - s * q.x, lineY = d.quad.y - s * q.y;
            return {lineX + float(text.laidOut[0].width) * s / 2.0f, lineY + lh / 2.0f, lh};
        }
        return {0, 0, 0};
    }
    // Only neighbouring repeats are merged: a label of many glyphs is one entry, but a program
    // that returns after another one is listed again.
    static std::vector<std::string> Programs(const std::vector<DrawRecord>& draws) {
        std::vector<std::string> out;
        for (const DrawRecord& d : draws) {
            if (out.empty() || out.back() != d.program) out.push_back(d.program);
        }
        return out;
    }
    // Borrowed: InstallTestScreen hands the ownership to the menus.
    TestScreen* m_screen = nullptr;
};

using Steps = std::vector<std::string>;

TEST_F(Buttons, AnUnfocusedSelectButtonDrawsOnlyItsLabelInTheWholeRectangle) {
    SelectButton b(15, 18); // "Play"
    const Rect r{400, 300, 600, 96};
    std::vector<DrawRecord> d = Draw(b, r, false);
    EXPECT_EQ(Programs(d), (Steps{"glyph"}));
    const LabelPlace p = Label(d, *b.GetTextObject());
    // The rectangle's centre: 400 + 600 / 2 = 700 and 300 + 96 / 2 = 348.
    EXPECT_NEAR(p.cx, 700.0f, 0.01f);
    EXPECT_NEAR(p.cy, 348.0f, 0.01f);
    EXPECT_NEAR(p.height, 96.0f, 0.01f);
    // The font's own colours show.
    EXPECT_EQ(d[0].C("f_tint_mask").r, 0.0f);
    EXPECT_EQ(d[0].C("f_tint_color").g, 1.0f);
}

TEST_F(Buttons, AFocusedButtonDrawsBracketsOnItsRectangleAndInsetsItsLabel) {
    ResizeWindow(1280, 720); // scale 2/3
    Button b(25, 24);        // "Settings"
    const Rect r{400, 300, 600, 96};
    for (int game : {0, 1}) {
        Settings().currentGame = uint32_t(game);
        std::vector<DrawRecord> d = Draw(b, r, true);
        ASSERT_EQ(Programs(d), (Steps{"brackets", "glyph"})) << game;
        const DrawRecord& br = d[0];
        EXPECT_EQ(br.quad, r);
        // The shader's rectangle counts y from the bottom: 1080 - 300 - 96 = 684.
        EXPECT_EQ(br.R("f_rect"), (Rect{400, 1080 - 300 - 96, 600, 96}));
        // Positions stay in layout units, but line sizes shrink with the window: 4 becomes 2.67
        // and 16 becomes 10.67.
        EXPECT_NEAR(br.F("f_thickness"), 4.0f * 2.0f / 3.0f, 1e-5f);
        EXPECT_NEAR(br.F("f_side"), 16.0f * 2.0f / 3.0f, 1e-5f);
        const Color c = br.C("f_color");
        EXPECT_EQ(c.b, game == 0 ? 0.05f : 1.0f);
        EXPECT_EQ(c.r, game == 0 ? 0.9f : 1.0f);
        EXPECT_EQ(br.P("f_min_pt").x, 400.0f); // clip bounds both the rectangle
        EXPECT_EQ(br.P("f_low_pt").y, 396.0f);
        // Label inset by h/4 on each side: the same centre, pulsed to 105 %.
        const LabelPlace p = Label(d, *b.GetTextObject());
        EXPECT_NEAR(p.cx, 700.0f, 0.01f);
        EXPECT_NEAR(p.height, 96.0f * 1.05f, 0.01f);
    }
    b.decorated = 0;
    EXPECT_EQ(Programs(Draw(b, r, true)), (Steps{"glyph"}));
}

TEST_F(Buttons, GunAndHeroPicturesOfTheContinueButtons) {
    const Rect r{400, 300, 800, 96};
    struct Case {
        uint32_t id;
        int game;
        const char* hero;
        float gunX, heroX, labelCx;
    };
    // The rectangle runs from 400 to 1200 and a picture is a square of 96. With the gun on the
    // right it starts at 1200 - 96 = 1104, and the heroes start h/4 = 24 in, at 424. The heroes'
    // side takes 24 + 96 + 24 = 144 and the gun's 96 + 24 = 120, which leaves 536 for the label,
    // centred at 812. Mirrored, the heroes start at 1200 - 24 - 96 = 1080 and the label's centre
    // is 788.
    const Case cases[] = {
        // Id 19 flips: gun on the right, heroes on the left, the label between.
        {19, 0, "rulf_mirra", 1104, 424, 400 + 144 + (800 - 264) / 2.0f},
        // Otherwise the gun is on the left and the heroes on the right.
        {16, 1, "rulf_mirra_head", 400, 1080, 400 + 120 + (800 - 264) / 2.0f},
    };
    for (const Case& c : cases) {
        Settings().currentGame = uint32_t(c.game);
        ContinueButton b(c.id, 16);
        b.SetHeroes(2);
        std::vector<DrawRecord> d = Draw(b, r, true);
        ASSERT_EQ(Programs(d), (Steps{"image", "brackets", "image", "glyph"})) << c.id;
        const DrawRecord& gun = d[0];
        EXPECT_EQ(gun.texture, FindTexture("guns"));
        EXPECT_EQ(gun.quad, (Rect{c.gunX, 300, 96, 96}));
        // The gun sheet is two cells wide; id 19 is expected to show the second one.
        const float cw = float(FindTexture("guns")->Width() / 2);
        EXPECT_EQ(gun.source.x, c.id == 19 ? cw : 0.0f);
        // The brackets leave out the gun's square.
        EXPECT_EQ(d[1].quad.width, 800 - 96);
        const DrawRecord& hero = d[2];
        EXPECT_EQ(hero.texture, FindTexture(c.hero));
        EXPECT_EQ(hero.quad, (Rect{c.heroX, 300, 96, 96}));
        EXPECT_EQ(hero.source.width, float(FindTexture(c.hero)->Width()));
        EXPECT_NEAR(Label(d, *b.GetTextObject()).cx, c.labelCx, 0.01f) << c.id;
    }
    // A stored word outside 0-3 shows no heroes.
    ContinueButton b(19, 16);
    b.SetHeroes(7);
    EXPECT_EQ(b.Heroes(), kNoHeroes);
    EXPECT_EQ(Programs(Draw(b, r, true)), (Steps{"image", "brackets", "glyph"}));
    // Without focus the gun goes as well as the brackets.
    EXPECT_EQ(Programs(Draw(b, r, false)), (Steps{"glyph"}));
}

TEST_F(Buttons, PlaceTextFitsTheRectangleToTheLabel) {
    Button button(25, 24);
    SelectButton select(15, 24);
    ContinueButton cont(19, 24);
    const float h = 96.0f;
    // One measured width serves every case, because the three buttons share text 24.
    const float tw = button.GetTextObject()->Measure(h);
    ASSERT_GT(tw, 0.0f);
    struct Case {
        const char* what;
        Rect placed;
        float x, width;
    };
    // PlaceText changes its argument, so each case gets a fresh rectangle from 100 to 1100,
    // centred on 600.
    auto place = [&](auto f) {
        Rect r{100, 50, 1000, h};
        f(r);
        return r;
    };
    // The 48 is two insets of h/4, the 96 an icon's square and the 120 a hero picture with its gap
    // of 24. The icon does not shift the text: with tw = 200 a plain button is 248 wide from 476,
    // an icon on the left makes it 344 wide from 380, and one on the right makes it 344 wide from
    // 476.
    const Case cases[] = {
        {"button", place([&](Rect& r) { button.PlaceText(r, true); }), 600 - (tw + 48) / 2,
         tw + 48},
        {"button bare", place([&](Rect& r) { button.PlaceText(r, false); }), 600 - tw / 2, tw},
        {"select icon left", place([&](Rect& r) { select.PlaceText(r, false, true); }),
         600 - (tw + 48) / 2 - 96, tw + 48 + 96},
        {"select icon right", place([&](Rect& r) { select.PlaceText(r, true, true); }),
         600 - (tw + 48) / 2, tw + 48 + 96},
        {"continue heroes", place([&](Rect& r) { cont.PlaceText(r, true, 2, true); }),
         600 - (tw + 120 + 48) / 2, tw + 120 + 48 + 96},
        {"continue none", place([&](Rect& r) { cont.PlaceText(r, true, kNoHeroes, false); }),
         600 - tw / 2, tw},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.placed.x, c.x, 1e-3f) << c.what;
        EXPECT_NEAR(c.placed.width, c.width, 1e-3f) << c.what;
        EXPECT_EQ(c.placed.height, h) << c.what;
    }
}

TEST_F(Buttons, LabelsFollowTheLanguageAndTheGamesFont) {
    Button b(25, 18);
    SetTestLanguage(3);
    EXPECT_EQ(b.Label(), "Play");
    // The label keeps its old string until an update, and an update of no duration is enough.
    b.Update(0.0f);
    EXPECT_EQ(b.Label(), "Spielen");
    // No font of its own: drawn from the current game's font pages.
    const Rect r{400, 300, 600, 96};
    for (int game : {0, 1}) {
        Settings().currentGame = uint32_t(game);
        std::vector<DrawRecord> d = Draw(b, r, false);
        ASSERT_FALSE(d.empty());
        EXPECT_EQ(d[0].texture, FindFont(game == 0 ? "quovels" : "tovik")->Page(0)) << game;
    }
}

} // namespace
