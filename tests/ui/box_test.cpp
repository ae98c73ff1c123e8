/*
 * Tests the framed box and the widgets related to it, the list with a scroll bar and the volume
 * bar. Each widget gets a rectangle through a layout, and the tests compare either the rectangles
 * it computes or the draws that the renderer recorded. The y axis points up, so a box's deep title
 * band lies at the high end of y.
 */
#include "tests/ui/harness/harness.h"

namespace {

class Boxes : public WidgetTest {
protected:
    static WidgetLayout At(const Rect& r) {
        WidgetLayout l(kOptionsMenu);
        l.rect = r;
        return l;
    }
};

// Allows a thousandth of a unit for rounding; the label tells which rectangle differed.
void ExpectRect(const Rect& a, const Rect& b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-3f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-3f) << what;
    EXPECT_NEAR(a.width, b.width, 1e-3f) << what;
    EXPECT_NEAR(a.height, b.height, 1e-3f) << what;
}

TEST_F(Boxes, ContentRectOfTheDefaultCornersAndTheirMirrors) {
    const Rect r{100, 100, 1000, 600};
    struct Case {
        uint32_t flip;
        Rect content;
    };
    // Unflipped, the content starts at (100 + 32, 100 + 40) and measures 928 x 480. Flipping moves
    // the borders to the opposite side but keeps that size: upside down, y starts at 100 + 80.
    const Case cases[] = {
        {0, {132, 140, 1000 - 72, 600 - 120}}, // 32 left, 40 right, 40 bottom, 80 top
        {1, {140, 140, 1000 - 72, 600 - 120}}, // mirrored: 40 left, 32 right
        {2, {132, 180, 1000 - 72, 600 - 120}}, // upside down: the deep band at the bottom
    };
    for (const Case& c : cases) {
        Box box(60, kDefaultBoxCorners, kNoText, c.flip);
        ExpectRect(box.GetContentRect(r), c.content, "content");
        // A plain box has the same inner and content rectangles; the list box below narrows its
        // inner one for the scroll bar.
        ExpectRect(box.GetInnerRect(r), c.content, "inner");
    }
}

TEST_F(Boxes, FrameCornersSidesAndColour) {
    Box box(60, kDefaultBoxCorners, kNoText, 1);
    WidgetLayout l = At({100, 100, 1000, 600});
    l.saturation = 0.5f;
    l.opacity = 0.7f;
    for (int game : {0, 1}) {
        Settings().currentGame = uint32_t(game);
        std::vector<DrawRecord> d = DrawWidget(box, l);
        ASSERT_EQ(d.size(), 1u);
        const DrawRecord& f = d[0];
        EXPECT_EQ(f.program, "box");
        EXPECT_EQ(f.quad, l.rect);
        // Mirrored: c0 is the table's c1 (0, 0), c1 its c0 (24, 32), c3 its c2 (0, 0) ...
        EXPECT_EQ(f.P("f_outer_bl").x, 100.0f);
        // The bl and br points are measured from y = 700, the rectangle's upper end, and tl and tr
        // from y = 100.
        EXPECT_EQ(f.P("f_outer_bl").y, 700.0f);
        EXPECT_EQ(f.P("f_outer_br").x, 1100.0f - 24.0f);
        EXPECT_EQ(f.P("f_outer_br").y, 700.0f - 32.0f);
        EXPECT_EQ(f.P("f_outer_tl").x, 100.0f + 32.0f);
        EXPECT_EQ(f.P("f_outer_tr").x, 1100.0f);
        EXPECT_EQ(f.P("f_inner_bl").y, 700.0f - 80.0f);
        // Each side divides by its own extent: dx = (br - bl, tr - tl), dy = (bl - tl, br - tr).
        EXPECT_EQ(f.P("f_outer_dx").x, 1000.0f - 24.0f);
        // With the corners above, br - bl is 1076 - 100 = 976 and tr - tl is 1100 - 132 = 968, so
        // the two lengths differ.
        EXPECT_EQ(f.P("f_outer_dx").y, 1000.0f - 32.0f);
        EXPECT_EQ(f.P("f_outer_dy").x, 600.0f - 32.0f);
        EXPECT_EQ(f.P("f_outer_dy").y, 600.0f - 32.0f);
        Color c = BoxColor(game);
        // The expected colour passes through the same adjustment with the layout's saturation;
        // alpha is checked apart, as a constant 0.8.
        AdjustSaturation(c, 0.5f, 1.0f);
        const Color got = f.C("f_box_color");
        EXPECT_NEAR(got.r, c.r, 1e-6f);
        EXPECT_NEAR(got.g, c.g, 1e-6f);
        EXPECT_FLOAT_EQ(got.a, 0.8f);
        EXPECT_FLOAT_EQ(f.F("f_opacity"), 0.7f);
        // The program's default clip, not the layout's.
        EXPECT_EQ(f.P("f_min_pt").x, m_renderer->outerRect.x);
    }
}

TEST_F(Boxes, TitleWithShadowInTheGamesColour) {
    // Without a title only the frame is drawn.
    Box untitled(60, kNoText);
    EXPECT_EQ(DrawWidget(untitled, At({100, 100, 1000, 600})).size(), 1u);

    Box box(60, 28);
    WidgetLayout l = At({100, 100, 1000, 600});
    l.opacity = 0.5f;
    for (int game : {0, 1}) {
        Settings().currentGame = uint32_t(game);
        DrawWidget(box, l);
        std::vector<DrawRecord> g = m_renderer->Of("glyph");
        ASSERT_FALSE(g.empty());
        EXPECT_EQ(box.title.text, GetString(28));
        EXPECT_FLOAT_EQ(g[0].F("f_shadow_opacity"), 0.5f);
        const Texture* page = g[0].texture;
        // The shadow lies 4 page pixels away, converted to texture coordinates: on a page 256 wide
        // that is 0.015625. Its y part is negative.
        EXPECT_FLOAT_EQ(g[0].P("f_shadow_offset").x, 4.0f / float(page->Width()));
        EXPECT_FLOAT_EQ(g[0].P("f_shadow_offset").y, -4.0f / float(page->Height()));
        EXPECT_FLOAT_EQ(g[0].F("f_opacity"), 1.0f); // not the layout's
        EXPECT_NEAR(g[0].C("f_tint_color").b, game == 0 ? 0.05f : 1.0f, 1e-5f);
        // In the band (100, 700 - 88, 1000, 80): every glyph within it.
        for (const DrawRecord& d : g) {
            EXPECT_GE(d.quad.y, 612.0f - 1.0f);
            EXPECT_LE(d.quad.y + d.quad.height, 692.0f + 1.0f);
        }
    }
}

TEST_F(Boxes, ScrollThumbFollowsTheRowsSlide) {
    ListBox list(125, 28);
    list.visibleRows = 4;
    list.totalRows = 20;
    PageSlide rows;
    // With a duration of one second, the seconds passed to Update equal the slide's progress.
    rows.duration = 1.0f;
    list.rows = &rows;
    const Rect track{500, 100, 28, 400};
    struct Case {
        uint32_t from, to, direction;
        float progress;
        float top; // thumb top above the track's bottom, at 20 per row
    };
    // The thumb covers 4 of 20 rows, 80 of the track's 400, and moves down 20 per row. A quarter
    // of the way from row 5 to row 4 puts it at row 4.75, 95 below the top.
    const Case cases[] = {
        {0, 0, kSlideRest, 0.0f, 400.0f},
        {15, 15, kSlideRest, 0.0f, 400.0f - 15 * 20.0f}, // bottom 20 above the track's
        {0, 1, kSlideHigher, 0.25f, 400.0f - 0.25f * 20.0f},
        {5, 4, kSlideLower, 0.25f, 400.0f - 4.75f * 20.0f},
    };
    for (const Case& c : cases) {
        // The first Set parks the slide at the starting row; the second starts the movement from
        // there.
        rows.Set(c.from, kSlideRest);
        rows.Set(c.to, c.direction);
        rows.Update(c.progress);
        const Rect thumb = list.ScrollThumbRect(track);
        // The thumb is inset by 4 on both sides of the 28-wide track.
        EXPECT_FLOAT_EQ(thumb.x, 504.0f);
        EXPECT_FLOAT_EQ(thumb.width, 20.0f);
        EXPECT_NEAR(thumb.height, 80.0f, 1e-4f);
        EXPECT_NEAR(thumb.y + thumb.height, 100.0f + c.top, 1e-3f) << c.from << "->" << c.to;
    }
}

TEST_F(Boxes, ListBoxBarOnlyWhenRowsDoNotFit) {
    ListBox list(125, 28);
    const Rect r{100, 100, 1000, 600};
    const Rect content{132, 140, 928, 480};
    ExpectRect(list.GetInnerRect(r), content, "no rows");
    list.visibleRows = 4;
    list.totalRows = 4;
    // Once rows are set, 28 units are kept free for the bar (928 - 28 = 900), even when the rows
    // fit and no bar is drawn.
    ExpectRect(list.GetInnerRect(r), {132, 140, 900, 480}, "rows that fit");
    WidgetLayout l = At(r);
    l.opacity = 0.3f;
    DrawWidget(list, l);
    EXPECT_TRUE(m_renderer->Of("fill").empty());

    list.totalRows = 20;
    DrawWidget(list, l);
    std::vector<DrawRecord> fills = m_renderer->Of("fill");
    // One fill is the thin line along the track, the other the thumb.
    ASSERT_EQ(fills.size(), 2u);
    // This is 1036: the line is 4 wide, so the thumb begins at 1040.
    const float tx = 132 + 928 - 24;
    EXPECT_EQ(fills[0].quad, (Rect{tx, 140, 4, 480}));
    EXPECT_FLOAT_EQ(fills[0].C("f_color0").g, BoxColor(0).g);
    EXPECT_FLOAT_EQ(fills[0].C("f_color0").a, 1.0f);
    EXPECT_EQ(fills[1].quad.x, tx + 4);
    EXPECT_FLOAT_EQ(fills[1].C("f_color0").r, 1.0f);
    EXPECT_FLOAT_EQ(fills[1].F("f_opacity"), 1.0f); // the screen fade, not the list's opacity
}

TEST_F(Boxes, VolumeMarkerOnlyWithAudio) {
    Volume volume(38, 100);
    const WidgetLayout l = At({200, 300, 800, 60});
    DrawWidget(volume, l);
    // No audio has been set yet, so this counts the title's glyphs alone and serves as the
    // baseline for spotting the marker.
    const size_t titleGlyphs = m_renderer->Of("glyph").size();
    // The volume value is ignored while audio is off, and no marker appears.
    volume.SetAudio(false, 0.5f);
    DrawWidget(volume, l);
    EXPECT_EQ(m_renderer->Of("glyph").size(), titleGlyphs);

    // The marker's centre runs from 32 to w - 32 across the bar.
    float first = 0.0f;
    // 1.5 lies beyond the range and must put the marker where 1.0 does. The zero comes first
    // because the other positions are measured from it.
    for (float v : {0.0f, 0.5f, 1.0f, 1.5f}) {
        volume.SetAudio(true, v);
        DrawWidget(volume, l);
        std::vector<DrawRecord> g = m_renderer->Of("glyph");
        ASSERT_EQ(g.size(), titleGlyphs + 1) << v;
        // The marker is drawn after the title, so it is the last glyph.
        const DrawRecord& marker = g.back();
        const float centre = marker.quad.x + marker.quad.width / 2.0f;
        if (v == 0.0f) first = centre;
        // The bar starts at 200, and 32 further in is 232.
        EXPECT_NEAR(first, 232.0f, 16.0f); // the glyph sits near its line's centre
        // The travel is 800 - 2 * 32 = 736, so half volume moves the marker by 368.
        EXPECT_NEAR(centre - first, 736.0f * std::min(v, 1.0f), 1e-3f) << v;
        EXPECT_FLOAT_EQ(marker.C("f_tint_color").g, BoxColor(0).g);
    }
}

} // namespace
