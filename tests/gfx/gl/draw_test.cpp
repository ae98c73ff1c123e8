#include "tests/gfx/gl/gl_fixture.h"

TEST(GlRenderer, WithoutAContextItIsNotOk) {
    // The renderer below affects this global, so the old value is kept and put back for whatever
    // runs next.
    Renderer* before = g_renderer;
    {
        GlRenderer r(nullptr);
        EXPECT_FALSE(r.ok);
        r.BeginFrame(); // harmless
        r.Draw();
        EXPECT_FALSE(r.Present());
    }
    // The block has ended and r is destroyed, so the global must not still point at it.
    EXPECT_EQ(g_renderer, nullptr);
    g_renderer = before;
}

TEST_F(GlTest, EveryProgramLinks) {
    // The count is exact: adding or removing a program means changing it here.
    ASSERT_EQ(s_renderer->programs.size(), 10u);
    for (Shader* s : s_renderer->programs) {
        auto* gl = dynamic_cast<GlShader*>(s);
        ASSERT_NE(gl, nullptr);
        // In GL, program name 0 means no program, while a location of 0 is valid and -1 means the
        // name was not found. That is why these checks differ.
        EXPECT_NE(gl->Program(), 0u) << s->Name();
        EXPECT_GE(gl->PixelLocation(), 0) << s->Name();
        EXPECT_GE(gl->VertexLocation(), 0) << s->Name();
    }
}

TEST_F(GlTest, PresentReportsTheFullScreenState) {
    EXPECT_FALSE(s_renderer->Present());
    // The same size again changes nothing.
    EXPECT_FALSE(s_renderer->Resize(kTestWidth, kTestHeight));
}

TEST_F(GlTest, FillSolidGradientAndSoftClip) {
    Shader* s = Use("fill", {0, 0, 960, 1080}); // left half only
    s->SetVec4("f_color0", 1.0f, 0.5f, 0.25f, 1.0f);
    s->SetVec4("f_color1", 1.0f, 0.5f, 0.25f, 1.0f);
    // Full opacity from canvas x 480 (pixel 96): a ramp over the first 96 pixels.
    SetBounds(s, {0, 0, 1920, 1080}, {480, 0, 960, 1080});
    DrawAndReset();
    Read();
    for (int x : {10, 50, 100, 150}) {
        // At x = 10 the factor is 10.5 / 96, about 0.11, so red should read about 28 of 255. From
        // x = 96 on it is held at 1.
        float F = ref::ramp(x + 0.5f, 96.0f);
        ExpectRgb(x, 100, F, 0.5f * F, 0.25f * F, "fill ramp");
    }
    ExpectRgb(250, 100, 0, 0, 0, "outside the quad");

    s_renderer->BeginFrame();
    s = Use("fill");
    s->SetVec4("f_color0", 1, 0, 0, 1);
    s->SetVec4("f_color1", 0, 0, 1, 1);
    // The gradient runs from canvas x 0 over 1920 units and ignores y. Pixel 96 gives t = 96.5 /
    // 384, about 0.25, so three quarters red and one quarter blue.
    s->SetPoint("f_x0", {0, 0});
    s->SetSize("f_inv_w", {1920, 0});
    s->SetFloat("f_saturation", 1.0f);
    DrawAndReset();
    Read();
    for (int x : {0, 96, 300, 383}) {
        float t = ref::sat((x + 0.5f) / 384.0f);
        ExpectRgb(x, 50, 1 - t, 0, t, "gradient");
    }
}

TEST_F(GlTest, SoftClipRampsOnAllFourSides) {
    // Inner pixels x 40..320, y 36..196 inside the whole window: ramps of 40, 64, 36 and 20
    // pixels on the left, right, top and bottom.
    Shader* s = Use("fill");
    // Canvas y grows upward, so the inner bottom edge at 100 is pixel row 216 - 20 = 196 and the
    // top edge at 900 is row 216 - 180 = 36.
    SetBounds(s, {0, 0, 1920, 1080}, {200, 100, 1400, 800});
    s->SetVec4("f_color0", 1, 1, 1, 1);
    s->SetVec4("f_color1", 1, 1, 1, 1);
    DrawAndReset();
    Read();
    struct Probe {
        int x, y;
        float F;
        const char* side;
    };
    // Each side probe sits where the other three ramps have reached 1, so it measures one ramp
    // alone, by the distance from the window edge to the pixel centre. The four widths differ, so
    // swapped sides would show: the left probe expects 20.5 / 40 = 0.51, but would give 0.32 with
    // the right side's 64.
    const Probe probes[] = {
        {20, 108, ref::ramp(20.5f, 40.0f), "left"},
        {352, 108, ref::ramp(384.0f - 352.5f, 64.0f), "right"},
        {192, 18, ref::ramp(18.5f, 36.0f), "top"},
        {192, 206, ref::ramp(216.0f - 206.5f, 20.0f), "bottom"},
        {192, 108, 1.0f, "inside"},
    };
    for (const Probe& p : probes)
        ExpectRgb(p.x, p.y, p.F, p.F, p.F, p.side);
}

// With no gap between quad and clip the ramps have zero width. Such a ramp must count as 1 for any
// positive distance, as ref::ramp does, so the outermost pixels of the quad keep their full
// colour.
TEST_F(GlTest, ClipEqualToTheQuadIsOneOnEveryInsidePixel) {
    const Rect r = {300, 200, 600, 400}; // pixels x 60..179, y 96..175
    Shader* s = Use("fill", r);
    SetBounds(s, r, r);
    s->SetVec4("f_color0", 0, 1, 0, 1);
    s->SetVec4("f_color1", 0, 1, 0, 1);
    DrawAndReset();
    Read();
    for (auto [x, y] : {std::pair{60, 96}, {179, 175}, {60, 175}, {120, 130}}) {
        ExpectRgb(x, y, 0, 1, 0, "inside");
    }
    // One pixel beyond each of the four sides.
    for (auto [x, y] : {std::pair{59, 130}, {180, 130}, {120, 95}, {120, 176}}) {
        ExpectRgb(x, y, 0, 0, 0, "outside");
    }
}

TEST_F(GlTest, RectangleAndBracketsOutlines) {
    for (const char* name : {"rectangle", "brackets"}) {
        s_renderer->BeginFrame();
        Shader* s = Use(name);
        // Pixels (40, 20) to (240, 140): canvas y measured down from the top.
        s->SetRect("f_rect", {200, 100, 1000, 600});
        // Thickness and side length are in window pixels, unlike the rectangle, which is in canvas
        // units.
        s->SetFloat("f_thickness", 4.0f);
        s->SetFloat("f_side", 20.0f);
        s->SetVec4("f_color", 1, 1, 0, 1);
        DrawAndReset();
        Read();
        const float R[4] = {40, 20, 200, 120};
        for (auto [x, y] : {std::pair{41, 80},
                            {43, 80},
                            {44, 80},
                            {140, 21},
                            {140, 80},
                            {41, 22},
                            {239, 139},
                            {238, 130},
                            {30, 80}}) {
            float px = x + 0.5f, py = y + 0.5f, T = 4.0f, S = 20.0f;
            // Each sum is 1 beyond an inner edge of the outline and 0 between the two. The left
            // inner edge is at 40 + 4 = 44, so column 43 is lit and column 44 is dark. There is no
            // outer limit: the whole-canvas quad lets the band run on, and the rectangle is
            // expected to be lit at (30, 80) too.
            float bx = (1 - ref::e2(R[0] + T, px)) + ref::e2(R[0] + R[2] - T, px);
            float by = (1 - ref::e2(R[1] + T, py)) + ref::e2(R[1] + R[3] - T, py);
            float a = ref::sat(bx + by);
            if (std::string(name) == "brackets") {
                // Brackets keep only the parts within 20 pixels of a corner along both axes. (41,
                // 22) stays lit, while (41, 80) goes dark because row 80 is far from both the top
                // and the bottom.
                float cx = (1 - ref::e2(R[0] + S, px)) + ref::e2(R[0] + R[2] - S, px);
                float cy = (1 - ref::e2(R[1] + S, py)) + ref::e2(R[1] + R[3] - S, py);
                a *= ref::sat(cx * cy);
            }
            ExpectRgb(x, y, a, a, 0, name);
        }
    }
}

// The outline is one pixel wide: column 40 is lit and column 41 is already black. The rectangle
// covers columns 40 to 239 and rows 20 to 139, with its y measured down from the top.
TEST_F(GlTest, BoundsOutline) {
    Shader* s = Use("bounds");
    s->SetRect("f_rect", {200, 100, 1000, 600});
    s->SetVec4("f_color", 0, 1, 1, 1);
    DrawAndReset();
    Read();
    ExpectRgb(40, 80, 0, 1, 1, "left edge");
    ExpectRgb(239, 80, 0, 1, 1, "right edge");
    ExpectRgb(100, 20, 0, 1, 1, "top edge");
    ExpectRgb(41, 80, 0, 0, 0, "inside");
    ExpectRgb(100, 138, 0, 0, 0, "inside");
}

TEST_F(GlTest, BoxFrame) {
    // White underneath, then a frame: band in box colour, inside black at the box alpha.
    Shader* s = Use("fill");
    s->SetVec4("f_color0", 1, 1, 1, 1);
    s->SetVec4("f_color1", 1, 1, 1, 1);
    DrawAndReset();
    s = Use("box");
    // Corner names follow window pixel rows: "bl" is the canvas top left.
    auto corners = [&](const char* prefix, float x, float y, float w, float h) {
        std::string p = prefix;
        s->SetPoint((p + "_bl").c_str(), {x, y + h});
        s->SetPoint((p + "_br").c_str(), {x + w, y + h});
        s->SetPoint((p + "_tl").c_str(), {x, y});
        s->SetPoint((p + "_tr").c_str(), {x + w, y});
        // Both widths are equal because this box is upright; slanted sides need two different
        // values.
        s->SetSize((p + "_dx").c_str(), {w, w});
        s->SetSize((p + "_dy").c_str(), {h, h});
    };
    corners("f_outer", 200, 100, 1000, 600); // pixels x 40..240, y 76..196
    corners("f_inner", 300, 200, 800, 400);  // pixels x 60..220, y 96..176
    s->SetVec4("f_box_color", 0.5f, 0.25f, 1.0f, 0.5f);
    DrawAndReset();
    Read();
    // Coverage is the product of four soft edges, each 1.6 pixels wide and centred on its side. A
    // pixel centre half a pixel outside gets about 0.09 and one half a pixel inside about 0.91.
    auto quad = [](float px, float py, float left, float right, float first, float last) {
        return ref::E(left, px) * (1 - ref::E(right, px)) * ref::E(first, py) *
               (1 - ref::E(last, py));
    };
    for (auto [x, y] :
         {std::pair{50, 136}, {120, 136}, {39, 136}, {41, 136}, {120, 80}, {120, 200}}) {
        float px = x + 0.5f, py = y + 0.5f;
        float O = quad(px, py, 40, 240, 76, 196);
        float I = quad(px, py, 60, 220, 96, 176);
        float a = ref::sat(O - I * 0.5f);
        float rgb[3] = {(1 - I) * 0.5f, (1 - I) * 0.25f, (1 - I) * 1.0f};
        ExpectRgb(x, y, rgb[0] * a + (1 - a), rgb[1] * a + (1 - a), rgb[2] * a + (1 - a), "box");
    }
}

TEST_F(GlTest, BoxWithSlantedSidesFollowsItsFormula) {
    struct P {
        float x, y;
    };
    // Corners in window pixels (names follow pixel rows: "bl" is at the top left), every side
    // slanted and the top and bottom sides of different widths.
    const P obl{60, 20}, obr{300, 40}, otl{20, 190}, otr{340, 170};
    const P ibl{100, 60}, ibr{260, 70}, itl{80, 150}, itr{280, 140};
    const float k = 0.2f; // window pixels per canvas unit
    Shader* s = Use("fill");
    s->SetVec4("f_color0", 1, 1, 1, 1);
    s->SetVec4("f_color1", 1, 1, 1, 1);
    DrawAndReset();
    s = Use("box");
    // Turns window pixels into canvas units and flips y: (60, 20) becomes (300, 980). Sizes are
    // only divided by k, since a length has no origin to flip.
    auto point = [&](const char* name, P p) { s->SetPoint(name, {p.x / k, 1080.0f - p.y / k}); };
    auto size = [&](const char* name, float a, float b) { s->SetSize(name, {a / k, b / k}); };
    point("f_outer_bl", obl);
    point("f_outer_br", obr);
    point("f_outer_tl", otl);
    point("f_outer_tr", otr);
    point("f_inner_bl", ibl);
    point("f_inner_br", ibr);
    point("f_inner_tl", itl);
    point("f_inner_tr", itr);
    // dx: the bl-br side's width, then the tl-tr side's; dy: the left side's height, the right's.
    size("f_outer_dx", obr.x - obl.x, otr.x - otl.x);
    size("f_outer_dy", otl.y - obl.y, otr.y - obr.y);
    size("f_inner_dx", ibr.x - ibl.x, itr.x - itl.x);
    size("f_inner_dy", itl.y - ibl.y, itr.y - ibr.y);
    s->SetVec4("f_box_color", 0.2f, 0.6f, 0.4f, 0.5f);
    DrawAndReset();
    Read();
    // Finds where each side crosses the pixel's own row or column, then applies the soft edge
    // along that axis, not at right angles to the side. On row 100 the outer left side lies at 60
    // - 40 * 80.5 / 170, about 41.1. The two ends of a side must differ along the axis divided by.
    auto cover = [](float px, float py, P tl, P tr, P bl, P br) {
        const float xL = bl.x + (py - bl.y) / (tl.y - bl.y) * (tl.x - bl.x);
        const float xR = br.x + (py - br.y) / (tr.y - br.y) * (tr.x - br.x);
        const float yB = bl.y + (px - bl.x) / (br.x - bl.x) * (br.y - bl.y);
        const float yT = tl.y + (px - tl.x) / (tr.x - tl.x) * (tr.y - tl.y);
        return ref::E(xL, px) * (1 - ref::E(xR, px)) * ref::E(yB, py) * (1 - ref::E(yT, py));
    };
    std::vector<std::pair<int, int>> probes;
    // Across the four slanted outer sides and the four inner ones, on row 100 and column 200.
    for (int x : {39, 41, 43, 89, 91, 93, 267, 269, 271, 317, 319, 321})
        probes.push_back({x, 100});
    // Each group of three brackets one crossing. On column 200 the first outer side is at about
    // 31.7, between rows 31 and 33.
    for (int y : {29, 31, 33, 65, 66, 68, 142, 144, 146, 177, 179, 181})
        probes.push_back({200, y});
    for (auto [x, y] : probes) {
        const float px = x + 0.5f, py = y + 0.5f;
        // All four corners have the same type, so a wrong order would still compile: the tl-tr
        // pair comes first, then bl-br.
        const float O = cover(px, py, otl, otr, obl, obr);
        const float I = cover(px, py, itl, itr, ibl, ibr);
        const float a = ref::sat(O - I * 0.5f);
        const float rgb[3] = {(1 - I) * 0.2f, (1 - I) * 0.6f, (1 - I) * 0.4f};
        ExpectRgb(x, y, rgb[0] * a + (1 - a), rgb[1] * a + (1 - a), rgb[2] * a + (1 - a), "box");
    }
}
