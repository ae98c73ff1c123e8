/*
 * Checks the CPU side of the shader constants without a GPU: where each variable sits in a stage's
 * shadow buffer, and what the setters write there. The packing tests build a Shader from the
 * program table and compare it with the offsets listed here. The ShaderSetters tests need a
 * current renderer, because points, sizes and quads are converted with its canvas scale; they read
 * the results back as floats. The last test makes sure that oversized writes stay inside the
 * shadow.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "gfx/gfx.h"

namespace {

// Expected layout of one stage of one program: the shadow's whole size in bytes and the byte
// offset of each variable within it.
struct Layout {
    const char* program;
    uint8_t stage;
    size_t size;
    std::vector<std::pair<const char*, uint64_t>> offsets;
};

// Offsets of the compiled constant buffers.
const std::vector<Layout>& Layouts() {
    // Gaps in the offsets come from 16-byte registers, which a vector may not straddle. In
    // "brackets", f_min_pt ends at 12, so the 8 bytes of f_max_pt do not fit before 16 and start
    // there. Sizes are rounded up the same way: "rectangle" ends its last float at 84 and takes
    // 96.
    static const std::vector<Layout> layouts = {
        {"glyph",
         ShaderStageVertex,
         128,
         {{"v_uv_bounds", 0},
          {"v_matrix_xyw", 16},
          {"v_matrix_uvw_0", 64},
          {"v_shadow_offset", 112}}},
        {"fill", ShaderStageVertex, 48, {{"v_matrix_xyw", 0}}},
        {"image", ShaderStageVertex, 96, {{"v_matrix_xyw", 0}, {"v_matrix_uvw_0", 48}}},
        {"avplayer",
         ShaderStagePixel,
         64,
         {{"f_opacity", 0},
          {"f_saturation", 4},
          {"f_lightness", 8},
          {"f_min_pt", 16},
          {"f_max_pt", 24},
          {"f_low_pt", 32},
          {"f_high_pt", 40},
          {"f_color", 48}}},
        {"image",
         ShaderStagePixel,
         64,
         {{"f_opacity", 0},
          {"f_saturation", 4},
          {"f_lightness", 8},
          {"f_min_pt", 16},
          {"f_max_pt", 24},
          {"f_low_pt", 32},
          {"f_high_pt", 40},
          {"f_color", 48}}},
        {"background",
         ShaderStagePixel,
         160,
         {{"f_opacity", 0},
          {"f_saturation", 4},
          {"f_min_pt", 8},
          {"f_max_pt", 16},
          {"f_low_pt", 24},
          {"f_high_pt", 32},
          {"f_center", 40},
          {"f_invradius", 48},
          {"f_expansion", 52},
          {"f_rings_color", 64},
          {"f_top_pt", 80},
          {"f_left_pt", 88},
          {"f_right_pt", 96},
          {"f_left_color", 112},
          {"f_right_color", 128},
          {"f_stroke_width", 144},
          {"f_gradient_width", 148},
          {"f_merge_width", 152}}},
        {"bounds", ShaderStagePixel, 32, {{"f_color", 0}, {"f_rect", 16}}},
        {"box",
         ShaderStagePixel,
         160,
         {{"f_opacity", 0},
          {"f_saturation", 4},
          {"f_min_pt", 8},
          {"f_max_pt", 16},
          {"f_low_pt", 24},
          {"f_high_pt", 32},
          {"f_outer_tl", 40},
          {"f_outer_tr", 48},
          {"f_outer_bl", 56},
          {"f_outer_br", 64},
          {"f_inner_tl", 72},
          {"f_inner_tr", 80},
          {"f_inner_bl", 88},
          {"f_inner_br", 96},
          {"f_outer_dx", 104},
          {"f_outer_dy", 112},
          {"f_inner_dx", 120},
          {"f_inner_dy", 128},
          {"f_box_color", 144}}},
        {"brackets",
         ShaderStagePixel,
         96,
         {{"f_opacity", 0},
          {"f_min_pt", 4},
          {"f_max_pt", 16},
          {"f_low_pt", 24},
          {"f_high_pt", 32},
          {"f_color", 48},
          {"f_rect", 64},
          {"f_thickness", 80},
          {"f_side", 84}}},
        {"chip",
         ShaderStagePixel,
         144,
         {{"f_opacity", 0},
          {"f_saturation", 4},
          {"f_min_pt", 8},
          {"f_max_pt", 16},
          {"f_low_pt", 24},
          {"f_high_pt", 32},
          {"u_center", 40},
          {"f_inv_radius", 48},
          {"u_color0", 64},
          {"u_color1", 80},
          {"u_color2", 96},
          {"u_color3", 112},
          {"f_color", 128}}},
        {"fill",
         ShaderStagePixel,
         96,
         {{"f_opacity", 0},
          {"f_saturation", 4},
          {"f_min_pt", 8},
          {"f_max_pt", 16},
          {"f_low_pt", 24},
          {"f_high_pt", 32},
          {"f_color0", 48},
          {"f_color1", 64},
          {"f_x0", 80},
          {"f_inv_w", 88}}},
        {"glyph",
         ShaderStagePixel,
         96,
         {{"f_opacity", 0},
          {"f_saturation", 4},
          {"f_min_pt", 8},
          {"f_max_pt", 16},
          {"f_low_pt", 24},
          {"f_high_pt", 32},
          {"f_shadow_offset", 40},
          {"f_shadow_opacity", 48},
          {"f_tint_mask", 64},
          {"f_tint_color", 80}}},
        {"rectangle",
         ShaderStagePixel,
         96,
         {{"f_opacity", 0},
          {"f_min_pt", 4},
          {"f_max_pt", 16},
          {"f_low_pt", 24},
          {"f_high_pt", 32},
          {"f_color", 48},
          {"f_rect", 64},
          {"f_thickness", 80}}},
    };
    return layouts;
}

// Finds a program's definition by its exact name. An unknown name yields an empty definition,
// static so that the returned reference stays valid.
const ShaderProgramDef& Def(const char* name) {
    for (const ShaderProgramDef& d : ShaderProgramTable()) {
        if (strcmp(d.name, name) == 0) return d;
    }
    static const ShaderProgramDef none{"", "", ""};
    return none;
}

// Copies count floats out of the shadow, starting at the named variable. A missing variable gives
// zeros, so a comparison with zeros does not prove that the name exists. The caller must keep
// count within the shadow, as the copy is not bounded here.
std::vector<float> Floats(Shader& s, const char* name, size_t count) {
    std::vector<float> out(count);
    const uint8_t* p = s.FindVariable(name);
    if (p != nullptr) memcpy(out.data(), p, count * 4);
    return out;
}

// Makes a NullRenderer the current renderer for the length of a test, so that the setters have a
// canvas scale to convert with. The global is cleared in TearDown, before the member it points to
// is destroyed.
class ShaderSetters : public testing::Test {
protected:
    void SetUp() override {
        g_renderer = &m_renderer;
        m_renderer.Resize(1280, 720); // scale 2/3, view = canvas
    }
    void TearDown() override { g_renderer = nullptr; }
    NullRenderer m_renderer;
};

} // namespace

TEST(ShaderPacking, EveryStageMatchesTheCompiledOffsets) {
    for (const Layout& l : Layouts()) {
        Shader s(Def(l.program));
        SCOPED_TRACE(testing::Message() << l.program << " stage " << int(l.stage));
        EXPECT_EQ(s.Shadow(l.stage).size(), l.size);
        for (const auto& [name, offset] : l.offsets) {
            const ShaderVariable* v = s.FindVariableInfo(name);
            // Must be an ASSERT, since the lines below dereference v.
            ASSERT_NE(v, nullptr) << name;
            EXPECT_EQ(v->stage, l.stage) << name;
            EXPECT_EQ(v->offset, offset) << name;
            // The variable's address has to point into the stage's own shadow, which ties lookup
            // by name to the bytes checked by offset.
            EXPECT_EQ(s.FindVariable(name), s.Shadow(l.stage).data() + offset);
        }
    }
}

TEST(ShaderPacking, ProgramTableAndSortedVariables) {
    ASSERT_EQ(ShaderProgramTable().size(), 10u);
    for (const ShaderProgramDef& d : ShaderProgramTable()) {
        Shader s(d);
        EXPECT_FALSE(s.Shadow(ShaderStageVertex).empty()) << d.name;
        EXPECT_FALSE(s.Shadow(ShaderStagePixel).empty()) << d.name;
        for (size_t i = 1; i < s.Variables().size(); ++i) {
            // Strictly less, so two variables of the same name would fail as well as a wrong
            // order.
            EXPECT_LT(s.Variables()[i - 1].name, s.Variables()[i].name);
        }
        for (uint8_t st = 0; st < 2; ++st) {
            // A new shader starts with both shadows zeroed, so a constant that nobody sets reads
            // as 0.
            for (uint8_t b : s.Shadow(st))
                EXPECT_EQ(b, 0);
        }
    }
    Shader image(Def("image"));
    EXPECT_EQ(image.FindVariable("f_colour"), nullptr);
    EXPECT_EQ(image.FindVariable("f_"), nullptr); // a prefix is not a match
    EXPECT_EQ(image.FindVariable(nullptr), nullptr);
}

TEST_F(ShaderSetters, UnitConversions) {
    Shader s(Def("rectangle"));
    // Points are scaled and flipped from y up to y down: 960 * 2/3 = 640 and (1080 - 540) * 2/3 =
    // 360.
    s.SetPoint("f_min_pt", {960.0f, 540.0f});
    EXPECT_EQ(Floats(s, "f_min_pt", 2), (std::vector<float>{640.0f, 360.0f}));
    s.SetPoint("f_max_pt", {0.0f, 1080.0f}); // canvas top left is pixel (0, 0)
    EXPECT_EQ(Floats(s, "f_max_pt", 2), (std::vector<float>{0.0f, 0.0f}));
    s.SetRect("f_rect", {300.0f, 150.0f, 600.0f, 30.0f}); // no flip
    EXPECT_EQ(Floats(s, "f_rect", 4), (std::vector<float>{200.0f, 100.0f, 400.0f, 20.0f}));
    s.SetFloat("f_thickness", 3.0f); // not scaled
    EXPECT_EQ(Floats(s, "f_thickness", 1), (std::vector<float>{3.0f}));
    Shader fill(Def("fill"));
    // Sizes are scaled like points but not flipped: 150 becomes 100 and 300 becomes 200.
    fill.SetSize("f_inv_w", {150.0f, 300.0f});
    EXPECT_EQ(Floats(fill, "f_inv_w", 2), (std::vector<float>{100.0f, 200.0f}));
    const float c[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    fill.SetVec4("f_color0", c);
    EXPECT_EQ(Floats(fill, "f_color0", 4), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
}

TEST_F(ShaderSetters, QuadMatrixCoversTheRectangle) {
    Shader s(Def("image"));
    // The matrix is three rows of four floats, with the scale at m[0] and m[5] and the offset at
    // m[2] and m[6]. It maps a quad spanning -1..1, so the full canvas gives the identity.
    s.SetQuadMatrix({0.0f, 0.0f, 1920.0f, 1080.0f});
    EXPECT_EQ(Floats(s, "v_matrix_xyw", 12),
              (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}));
    s.SetQuadMatrix({960.0f, 0.0f, 480.0f, 540.0f}); // right half's left half, bottom half
    std::vector<float> m = Floats(s, "v_matrix_xyw", 12);
    // The width is 480 / 1920 = 0.25 of the view, and the centre x = 1200 lies at 1200 / 960 - 1 =
    // 0.25. Vertically the scale is 540 / 1080 = 0.5 and the centre 270 / 540 - 1 = -0.5.
    EXPECT_FLOAT_EQ(m[0], 0.25f);
    EXPECT_FLOAT_EQ(m[2], 0.25f); // spans x 0 .. 0.5 in clip space
    EXPECT_FLOAT_EQ(m[5], 0.5f);
    EXPECT_FLOAT_EQ(m[6], -0.5f);
    // A wide window: the canvas is centred in a wider view.
    m_renderer.Resize(2560, 1080);
    s.SetQuadMatrix({0.0f, 0.0f, 1920.0f, 1080.0f});
    m = Floats(s, "v_matrix_xyw", 12);
    // At 2560 x 1080 the canvas takes 1920 / 2560 = 0.75 of the width. Being centred, it keeps an
    // offset of zero, compared with a tolerance for rounding.
    EXPECT_FLOAT_EQ(m[0], 0.75f);
    EXPECT_NEAR(m[2], 0.0f, 1e-6f);
}

TEST_F(ShaderSetters, BoundsAndUseShader) {
    CreateShaderPrograms(m_renderer);
    ASSERT_EQ(m_renderer.programs.size(), 10u);
    for (size_t i = 1; i < m_renderer.programs.size(); ++i) {
        EXPECT_LT(m_renderer.programs[i - 1]->Name(), m_renderer.programs[i]->Name());
    }
    // Selecting a program also fills in its clip constants, which is why the four points below
    // have values that this test never set.
    Shader* fill = m_renderer.UseShader("fill");
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->Name(), "fill");
    // outerRect (-480, -270, 2880, 1620) top left, band (0, 0, 1920, 1080) bottom right.
    EXPECT_EQ(Floats(*fill, "f_min_pt", 2), (std::vector<float>{-320.0f, -180.0f}));
    // The outer rectangle's right edge is -480 + 2880 = 2400, or 1600 pixels. Its bottom, y =
    // -270, becomes (1080 + 270) * 2/3 = 900.
    EXPECT_EQ(Floats(*fill, "f_max_pt", 2), (std::vector<float>{1600.0f, 900.0f}));
    EXPECT_EQ(Floats(*fill, "f_low_pt", 2), (std::vector<float>{0.0f, 0.0f}));
    EXPECT_EQ(Floats(*fill, "f_high_pt", 2), (std::vector<float>{1280.0f, 720.0f}));
    // Unknown names and prefixes keep the current program.
    EXPECT_EQ(m_renderer.UseShader("fil"), fill);
    EXPECT_EQ(m_renderer.UseShader("glyphs"), fill);
    EXPECT_EQ(m_renderer.UseShader(nullptr), fill);
    m_renderer.ResetShader();
    // After the reset there is no current program to fall back on, so an unknown name gives null.
    EXPECT_EQ(m_renderer.UseShader("nothing"), nullptr);
    // "bounds" has no clip constants: SetBounds changes nothing there.
    Shader* bounds = m_renderer.UseShader("bounds");
    ASSERT_NE(bounds, nullptr);
    for (uint8_t b : bounds->Shadow(ShaderStagePixel))
        EXPECT_EQ(b, 0);
    // Comes last because fill and bounds point to programs held by the renderer.
    DestroyShaderPrograms(m_renderer);
}

TEST_F(ShaderSetters, TextureOnlyOnTexturedPrograms) {
    NullTexture t(96);
    // The size is what counts for the matrix below, so no pixels are passed.
    t.Update(256, 224, nullptr);
    Shader fill(Def("fill"));
    // "fill" has no v_matrix_uvw_0, and the texture is expected to be ignored rather than kept.
    fill.SetTexture(&t, {0, 0, 256, 224});
    EXPECT_EQ(fill.GetTexture(), nullptr);
    Shader image(Def("image"));
    image.SetTexture(&t, {64, 56, 128, 112});
    EXPECT_EQ(image.GetTexture(), &t);
    // Scale and offset are fractions of the texture: 128 / 256 = 0.5 and 64 / 256 = 0.25 across,
    // 112 / 224 = 0.5 and 56 / 224 = 0.25 down.
    EXPECT_EQ(Floats(image, "v_matrix_uvw_0", 12),
              (std::vector<float>{0.5f, 0, 0.25f, 0, 0, 0.5f, 0.25f, 0, 0, 0, 1, 0}));
    image.ClearTexture();
    EXPECT_EQ(image.GetTexture(), nullptr);
    // A texture of no size: the matrix stays finite (zero).
    NullTexture empty(96);
    image.SetTexture(&empty, {0, 0, 10, 10});
    // Dividing by a zero width or height would give infinity or NaN. Eight floats cover the two
    // rows that depend on the size.
    for (float f : Floats(image, "v_matrix_uvw_0", 8))
        EXPECT_EQ(f, 0.0f);
}

TEST_F(ShaderSetters, WrongTypeNeverWritesPastTheShadow) {
    // f_merge_width is the last float of a 160-byte shadow; a matrix's worth of floats there
    // must stop at the end.
    Shader bg(Def("background"));
    std::vector<float> many(64, 7.0f);
    // 64 floats are 256 bytes, but from offset 152 only 8 bytes remain, so two floats are written
    // and the rest dropped.
    bg.SetFloats("f_merge_width", uint32_t(many.size()), many.data());
    ASSERT_EQ(bg.Shadow(ShaderStagePixel).size(), 160u);
    EXPECT_EQ(Floats(bg, "f_merge_width", 2), (std::vector<float>{7.0f, 7.0f}));
    Shader rect(Def("rectangle"));
    // Four floats from offset 80 end exactly at 96, so nothing is cut although the variable is a
    // single float.
    rect.SetVec4("f_thickness", 1.0f, 2.0f, 3.0f, 4.0f); // at 80 of 96: fits
    EXPECT_EQ(Floats(rect, "f_thickness", 4), (std::vector<float>{1, 2, 3, 4}));
    Shader glyph(Def("glyph"));
    glyph.SetQuadMatrix({0, 0, 1920, 1080});
    glyph.SetFloats("v_shadow_offset", 64, many.data()); // vertex shadow: 112 of 128
    EXPECT_EQ(glyph.Shadow(ShaderStageVertex).size(), 128u);
    // The matrix lies before v_shadow_offset, at 16, so its first element must still be the 1
    // written by SetQuadMatrix.
    EXPECT_EQ(Floats(glyph, "v_matrix_xyw", 1)[0], 1.0f);
}
