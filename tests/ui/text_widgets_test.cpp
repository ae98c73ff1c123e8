#include "tests/gfx/font_fixture.h"
#include "tests/ui/harness/harness.h"

namespace {

class TextWidgets : public WidgetTest {
protected:
    // The glyph draws of a widget drawn in a layout.
    std::vector<DrawRecord> Glyphs(Widget& w, const WidgetLayout& layout) {
        // The counts below hold only if a draw starts from an empty record list: a paragraph drawn
        // with two bands and then with one merged band is expected to show one fill, not three.
        DrawWidget(w, layout);
        return m_renderer->Of("glyph");
    }
    // Only the context and rectangle are set. Clips, colour, opacity and saturation keep the
    // constructor's defaults, which follow the renderer and the fades, so a test overrides just
    // what it checks.
    static WidgetLayout At(const Rect& r) {
        WidgetLayout l(kGameSelectMenu);
        l.rect = r;
        return l;
    }
};

TEST_F(TextWidgets, KeyedTextFollowsTheLanguageAndALiteralDoesNot) {
    Text keyed(30, 2);
    Text literal(31, 2);
    literal.SetString("Harrowmoor");
    EXPECT_EQ(keyed.String(), "Quit");
    SetTestLanguage(3);
    EXPECT_EQ(keyed.String(), "Quit"); // fetched again only by the next update
    keyed.Update(0.0f);
    literal.Update(0.0f);
    EXPECT_EQ(keyed.String(), "Beenden");
    EXPECT_EQ(keyed.GetTextObject()->text, "Beenden");
    EXPECT_EQ(literal.String(), "Harrowmoor");
    EXPECT_EQ(literal.Key(), kNoText);
    // Key 0 shows nothing; a key outside the table too.
    for (uint32_t key : {0u, kStringCount}) {
        Text empty(32, key);
        EXPECT_TRUE(Glyphs(empty, At({0, 0, 400, 80})).empty()) << key;
    }
}

TEST_F(TextWidgets, TheColourIsTheLayoutsAfterSaturationAndLightness) {
    Text text(30, 18); // "Play"
    WidgetLayout l = At({100, 100, 400, 80});
    l.color = {1.0f, 0.5f, 0.25f, 0.75f};
    l.saturation = 0.5f;
    l.lightness = 0.8f;
    l.opacity = 0.6f;
    std::vector<DrawRecord> g = Glyphs(text, l);
    // One glyph draw for each letter of "Play".
    ASSERT_EQ(g.size(), 4u);
    Color expected = l.color;
    // Saturation and lightness end up in the tint's red, green and blue. Alpha passes through as
    // 0.75, and the layout's opacity of 0.6 travels separately in f_opacity instead of being
    // multiplied in.
    AdjustSaturation(expected, 0.5f, 0.8f);
    const Color tint = g[0].C("f_tint_color");
    EXPECT_NEAR(tint.r, expected.r, 1e-6f);
    EXPECT_NEAR(tint.g, expected.g, 1e-6f);
    EXPECT_NEAR(tint.b, expected.b, 1e-6f);
    EXPECT_FLOAT_EQ(tint.a, 0.75f);
    EXPECT_FLOAT_EQ(g[0].C("f_tint_mask").r, 1.0f);
    EXPECT_FLOAT_EQ(g[0].F("f_opacity"), 0.6f);
    EXPECT_FLOAT_EQ(g[0].F("f_saturation"), 1.0f); // the text object's own saturation
    EXPECT_EQ(g[0].P("f_min_pt").x, l.outerClip.x);
    EXPECT_EQ(g[0].P("f_low_pt").x, l.clip.x);
}

TEST_F(TextWidgets, SaturationOfTheTextObjectPerKind) {
    Text text(30, 18);
    Paragraph paragraph(31, 18);
    Title title(32, 18);
    struct Case {
        Widget* widget;
        float saturation;
    };
    // Only the paragraph hands the layout's 0.25 on to its text object. Text keeps 1.0 there, its
    // tint already carrying the saturation, as the colour test shows.
    for (Case c : {Case{&text, 1.0f}, Case{&paragraph, 0.25f}, Case{&title, 1.0f}}) {
        WidgetLayout l = At({100, 100, 800, 80});
        l.saturation = 0.25f;
        std::vector<DrawRecord> g = Glyphs(*c.widget, l);
        ASSERT_FALSE(g.empty());
        EXPECT_FLOAT_EQ(g[0].F("f_saturation"), c.saturation) << c.widget->id;
    }
}

TEST_F(TextWidgets, AFocusedTextPulsesAboutTheCentreOfItsRectangle) {
    Text text(30, 18);
    TestScreen* screen = InstallTestScreen(kGameSelectMenu);
    screen->Add(&text, {450, 280, 100, 40});
    SetMenu(kGameSelectMenu, false);
    const WidgetLayout l = At({450, 280, 100, 40});
    const std::vector<DrawRecord> plain = Glyphs(text, l);
    // SetFocus names the widget by the id 30 from its constructor. The plain draw is taken before
    // this call so that there is an unscaled quad to compare with.
    screen->SetFocus(30);
    const std::vector<DrawRecord> focused = Glyphs(text, l); // pulse 0: 105 %
    ASSERT_EQ(plain.size(), focused.size());
    ASSERT_FALSE(plain.empty());
    const Rect a = plain[0].quad, b = focused[0].quad;
    // A quad starting at x = 480, 20 left of the centre, would move to 500 - 20 * 1.05 = 479.
    // Scaling about the glyph's own corner would leave it at 480.
    EXPECT_NEAR(b.height, a.height * 1.05f, 1e-3f);
    // Both glyphs scale about the rectangle's centre (500, 300).
    EXPECT_NEAR(b.x - 500.0f, (a.x - 500.0f) * 1.05f, 1e-3f);
    EXPECT_NEAR(b.y - 300.0f, (a.y - 300.0f) * 1.05f, 1e-3f);
}

TEST_F(TextWidgets, ParagraphBandsPerLineAndMerged) {
    Paragraph p(40, kNoText);
    p.SetString("Harrow moor\nDusk");
    const WidgetLayout l = At({100, 200, 800, 300});
    EXPECT_TRUE(Glyphs(p, l).empty() == false);
    EXPECT_TRUE(m_renderer->Of("fill").empty()); // band alpha 0: no bands

    p.bandColor = {0.0f, 0.0f, 0.0f, 0.5f};
    DrawWidget(p, l);
    const std::vector<DrawRecord> fills = m_renderer->Of("fill");
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(m_renderer->draws.front().program, "fill"); // under the text
    // Size 64, two lines centred in the rectangle: block top 200 + (300 + 128) / 2 = 414.
    TextObject* t = p.GetTextObject();
    // Brings the font's own units to canvas units, so the expected line widths come from the
    // laid-out glyphs and not from the band code under test.
    const float s = 64.0f / float(t->ActiveFont()->lineHeight);
    float right[2];
    for (int i = 0; i < 2; ++i) {
        const GlyphQuad& last = t->laidOut[size_t(i)].quads.back();
        right[i] = (last.x + last.width) * s;
    }
    const Rect first = fills[0].quad, second = fills[1].quad;
    // A band reaches 32 past the text on both sides: 100 - 32 = 68 at the left, and 64 added to
    // the width.
    EXPECT_FLOAT_EQ(first.x, 68.0f);
    EXPECT_NEAR(first.width, right[0] + 64.0f, 1e-3f);
    // y grows upwards. The first line spans 414 - 64 = 350 to 414 and its band ends at 422; the
    // second spans 286 to 350 and its band starts at 278. The bands meet at 350 without
    // overlapping, where half-transparent fills would show a darker strip.
    EXPECT_NEAR(first.y, 350.0f, 1e-3f);
    EXPECT_NEAR(first.height, 72.0f, 1e-3f); // 8 taller at the top
    EXPECT_NEAR(second.y, 278.0f, 1e-3f);    // 8 lower at the bottom
    EXPECT_NEAR(second.height, 72.0f, 1e-3f);
    EXPECT_NEAR(second.width, right[1] + 64.0f, 1e-3f);
    EXPECT_FLOAT_EQ(fills[0].C("f_color0").a, 0.5f);

    p.mergeBands = 1;
    DrawWidget(p, l);
    const std::vector<DrawRecord> merged = m_renderer->Of("fill");
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_FLOAT_EQ(merged[0].quad.x, 68.0f);
    EXPECT_NEAR(merged[0].quad.width, std::max(right[0], right[1]) + 64.0f, 1e-3f);
    // The merged band covers both, from 278 to 422, and is as wide as the wider line needs.
    EXPECT_NEAR(merged[0].quad.y, 278.0f, 1e-3f);
    EXPECT_NEAR(merged[0].quad.height, 128.0f + 16.0f, 1e-3f);
}

// A band reaches the right edge of its line's ink, which the last glyph need not hold: here a
// full stop kerned back under the A before it.
TEST_F(TextWidgets, AParagraphBandCoversInkBeforeItsLastGlyph) {
    const std::vector<FixtureGlyph> glyphs = {{65, 0, 0, 18, 22, 1, 4, 20, 1},
                                              {46, 20, 0, 4, 4, 1, 22, 6, 1}};
    const std::vector<uint8_t> bytes = FontWriter()
                                           .Info()
                                           .Common(32, 26, 1)
                                           .Pages({"page0.png"})
                                           .Chars(glyphs)
                                           .Kerning({{65, 46, -16}})
                                           .Bytes();
    auto font = std::make_unique<Font>();
    ASSERT_TRUE(font->Parse(bytes.data(), bytes.size()));
    font->name = "overhang";
    RegisterFont(std::move(font));

    Paragraph p(40, kNoText);
    p.GetTextObject()->SetFont("overhang");
    p.SetString("A.");
    p.bandColor = {0.0f, 0.0f, 0.0f, 0.5f};
    DrawWidget(p, At({100, 200, 800, 300}));
    const std::vector<DrawRecord> fills = m_renderer->Of("fill");
    ASSERT_EQ(fills.size(), 1u);
    const TextLine& line = p.GetTextObject()->laidOut.at(0);
    ASSERT_EQ(line.quads.size(), 2u);
    EXPECT_LT(line.quads[1].x + line.quads[1].width, line.quads[0].x + line.quads[0].width);
    const float s = 64.0f / 32.0f;
    EXPECT_FLOAT_EQ(fills[0].quad.x, 68.0f);
    EXPECT_NEAR(fills[0].quad.width, (1.0f + 18.0f) * s + 64.0f, 1e-3f);
}

TEST_F(TextWidgets, AnEmptyLineHasNoBand) {
    Paragraph p(40, kNoText);
    p.SetString("Dusk\n\nvigil");
    p.bandColor = {0.0f, 0.0f, 0.0f, 0.75f};
    DrawWidget(p, At({100, 200, 800, 300}));
    // Three lines, of which the middle one has no glyphs: two bands.
    EXPECT_EQ(m_renderer->Of("fill").size(), 2u);
}

TEST_F(TextWidgets, GameArrowFlashesWhiteInTheLastThirdOfItsTween) {
    struct Case {
        uint32_t id;
        bool started;
        float progress;
        Color color;
    };
    // Ids 10 and 13 have base colours of their own. Past progress 2/3 they blend to white by
    // (progress - 2/3) * 3: at 5/6 that is 0.5, so red goes from 0.1 to 0.1 + 0.9 * 0.5 = 0.55 and
    // green from 0.55 to 0.775.
    const Case cases[] = {
        {10, true, 0.5f, {0.1f, 0.55f, 0.0f, 1.0f}},
        {10, true, 1.0f, {1.0f, 1.0f, 1.0f, 1.0f}},
        {10, true, 5.0f / 6.0f, {0.55f, 0.775f, 0.5f, 1.0f}},
        {13, true, 0.5f, {0.95f, 0.4f, 0.0f, 1.0f}},
        {13, true, 1.0f, {1.0f, 1.0f, 1.0f, 1.0f}},
        {10, false, 1.0f, {0.1f, 0.55f, 0.0f, 1.0f}}, // never started: no flash
        {11, true, 1.0f, {0.2f, 0.3f, 0.4f, 1.0f}},   // other ids keep the layout's colour
    };
    for (const Case& c : cases) {
        Game_Arrow arrow(c.id, ">");
        if (c.started) {
            // With a duration of 1 the time passed to Update is also the progress reached.
            arrow.tween.Start(true, 1.0f);
            arrow.Update(c.progress);
        }
        WidgetLayout l = At({0, 0, 60, 60});
        l.color = {0.2f, 0.3f, 0.4f, 1.0f};
        std::vector<DrawRecord> g = Glyphs(arrow, l);
        ASSERT_EQ(g.size(), 1u);
        const Color tint = g[0].C("f_tint_color");
        EXPECT_NEAR(tint.r, c.color.r, 1e-5f) << c.id << " " << c.progress;
        EXPECT_NEAR(tint.g, c.color.g, 1e-5f) << c.id << " " << c.progress;
        EXPECT_NEAR(tint.b, c.color.b, 1e-5f) << c.id << " " << c.progress;
    }
}

} // namespace
