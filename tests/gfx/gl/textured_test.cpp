#include <map>

#include "gfx/gfx_testing.h"
#include "tests/gfx/gl/gl_fixture.h"
#include "tests/gfx/memory_files.h"

namespace {

class Textured : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        // From here on the loaders find their files in MemoryFiles, so a test must add its entry
        // there before it creates a texture from a file.
        SetDataReader(ReadMemoryFile);
    }
    void TearDown() override { SetDataReader(nullptr); }

    // Gives blending a known background. Both ends of the fill are white, so its gradient is flat.
    // Call it first in the frame, since later draws go on top.
    void WhiteUnderneath() {
        Shader* s = Use("fill");
        s->SetVec4("f_color0", 1, 1, 1, 1);
        s->SetVec4("f_color1", 1, 1, 1, 1);
        DrawAndReset();
    }
};

} // namespace

TEST_F(Textured, ImageShowsAPngTheRightWayUp) {
    // Top row red, green; bottom row blue, white (as a viewer shows the file).
    const uint8_t px[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    // ReadMemoryFile looks names up by exact match, so the key must be what the pattern below
    // makes of "quad", backslash included.
    MemoryFiles()["images\\quad.png"] = EncodePng(2, 2, 4, px);
    std::unique_ptr<Texture> t = CreateTextureFromFile(32, "images\\%s.png", "quad");
    ASSERT_EQ(t->Width(), 2u);
    Shader* s = Use("image");
    s->SetTexture(t.get(), {0, 0, 2, 2});
    DrawAndReset();
    Read();
    ExpectRgb(50, 50, 1, 0, 0, "top left");
    ExpectRgb(300, 50, 0, 1, 0, "top right");
    ExpectRgb(50, 160, 0, 0, 1, "bottom left");
    ExpectRgb(300, 160, 1, 1, 1, "bottom right");

    // Saturation 0 leaves the luma; lightness scales it.
    s_renderer->BeginFrame();
    s = Use("image");
    s->SetTexture(t.get(), {0, 0, 2, 2});
    s->SetFloat("f_saturation", 0.0f);
    s->SetFloat("f_lightness", 0.5f);
    DrawAndReset();
    Read();
    const float y = ref::lum(1, 0, 0) * 0.5f;
    ExpectRgb(50, 50, y, y, y, "grey red");
    // A source rectangle of one texel: the bottom-right (white) of the stored rows' first row.
    s_renderer->BeginFrame();
    // Full white is expected although saturation and lightness are not set again, so the 0 and 0.5
    // of the previous draw must not carry over.
    s = Use("image");
    s->SetTexture(t.get(), {1, 0, 1, 1});
    DrawAndReset();
    Read();
    ExpectRgb(10, 10, 1, 1, 1, "sub-rectangle");
}

TEST_F(Textured, NoTextureOrNoSizeDrawsNothing) {
    WhiteUnderneath();
    GlTexture empty(96);
    GlTexture threeBytes(16 | 64);
    const uint8_t rgb[12] = {};
    threeBytes.Update(2, 2, rgb);
    EXPECT_FALSE(threeBytes.HasSize());
    EXPECT_EQ(threeBytes.Handle(), 0u);
    // The casts give the list a single element type, which range-for needs to deduce it. The three
    // draws share one frame, so one probe afterwards covers them.
    for (Texture* t : {static_cast<Texture*>(&empty), static_cast<Texture*>(&threeBytes),
                       static_cast<Texture*>(nullptr)}) {
        Shader* s = Use("image");
        s->SetTexture(t, {0, 0, 16, 16});
        DrawAndReset();
    }
    Read();
    ExpectRgb(100, 100, 1, 1, 1, "untouched");
}

TEST_F(Textured, OneBytePerPixelIsAlphaWithATightPitch) {
    WhiteUnderneath();
    GlTexture a8(TextureFormatA8);
    // Three wide: rows of 3 bytes, no padding. First row in memory is drawn at the bottom.
    const uint8_t alpha[6] = {0, 100, 200, 50, 150, 250};
    // With GL's default unpack alignment of 4, the second row would be read from byte 4 (150)
    // instead of byte 3 (50), and the upper probes would fail.
    a8.Update(3, 2, alpha);
    ASSERT_EQ(a8.Width(), 3u);
    Shader* s = Use("image");
    s->SetTexture(&a8, {0, 0, 3, 2});
    DrawAndReset();
    Read();
    for (int i = 0; i < 6; ++i) {
        // Centres of a 3 x 2 grid of cells 128 x 108 pixels: i = 4 is the middle column of the
        // second row, probed at (192, 54) in the upper half.
        int x = (i % 3) * 128 + 64;
        int y = i < 3 ? 162 : 54;
        // The texel's colour counts as black, so only its alpha darkens the white: 100 gives 1 -
        // 100 / 255, about 0.61.
        float v = 1.0f - alpha[i] / 255.0f;
        ExpectRgb(x, y, v, v, v, "a8");
    }
}

TEST_F(Textured, UpdateResizesAndSetTextureUsesTheNewSize) {
    GlTexture game(96);
    std::vector<uint8_t> small(256 * 224 * 4, 0x40), big(512 * 448 * 4, 0x80);
    // Opaque alpha makes the pixel read back equal the texel's 0x80, whatever lies underneath.
    for (size_t i = 3; i < big.size(); i += 4)
        big[i] = 0xFF;
    game.Update(256, 224, small.data());
    uint32_t first = game.Handle();
    game.Update(256, 224, small.data()); // same size: no re-creation
    EXPECT_EQ(game.Handle(), first);
    game.Update(512, 448, big.data());
    EXPECT_EQ(game.Width(), 512u);
    EXPECT_EQ(game.Height(), 448u);
    Shader* s = Use("image");
    // The source is a quarter of the enlarged texture, so both scales are 256 / 512 = 224 / 448 =
    // 0.5. A size kept from the first Update would give 1.
    s->SetTexture(&game, {0, 0, 256, 224});
    std::vector<float> m = Get(s, "v_matrix_uvw_0", 6);
    EXPECT_FLOAT_EQ(m[0], 0.5f);
    EXPECT_FLOAT_EQ(m[5], 0.5f);
    DrawAndReset();
    Read();
    ExpectRgb(100, 100, 0x80 / 255.0f, 0x80 / 255.0f, 0x80 / 255.0f, "game");
}

TEST_F(Textured, AvplayerConvertsPlanes) {
    // 2x2 luma over one row of chroma: Cb left, Cr right. Stored first row = bottom of the
    // texture, so the chroma row is the last stored row.
    const uint8_t planes[6] = {100, 160, 60, 200, 64, 230};
    GlTexture video(68);
    // Height 3 counts two luma rows and the chroma row, so the source rectangle below is 3 high as
    // well.
    video.Update(2, 3, planes);
    Shader* s = Use("avplayer");
    s->SetTexture(&video, {0, 0, 2, 3});
    s->SetVec4("f_color", 1.0f, 0.5f, 1.0f, 1.0f);
    s->SetFloat("f_saturation", 0.8f);
    DrawAndReset();
    Read();
    // The texture is point-sampled: each quarter of the window shows one luma texel.
    const float Cb = 64 / 255.0f - 0.5f, Cr = 230 / 255.0f - 0.5f;
    // Saturation scales the chroma and leaves luma alone; f_color multiplies after the clamp,
    // which is why green is halved outside sat. For luma 100, red is 0.392 + 1.402 * 0.402 * 0.8,
    // about 0.84.
    auto expect = [&](int x, int y, uint8_t luma) {
        float Y = luma / 255.0f, cb = Cb * 0.8f, cr = Cr * 0.8f;
        ExpectRgb(x, y, ref::sat(Y + 1.402f * cr),
                  ref::sat(Y - 0.34414f * cb - 0.71414f * cr) * 0.5f, ref::sat(Y + 1.772f * cb),
                  "avplayer");
    };
    expect(96, 162, 100);
    expect(288, 162, 160);
    expect(96, 54, 60);
    expect(288, 54, 200);
}

TEST_F(Textured, GlyphCellTintAndShadow) {
    WhiteUnderneath();
    // Two texels: an opaque white glyph cell on the left and an opaque blue neighbour outside
    // the cell, which neither the glyph nor its shadow may show.
    const uint8_t page[8] = {255, 255, 255, 255, 0, 0, 255, 255};
    GlTexture t(32);
    t.Update(2, 1, page);
    Shader* s = Use("glyph");
    s->SetTexture(&t, {0, 0, 2, 1});
    s->SetVec4("v_uv_bounds", 0.0f, 0.0f, 0.5f, 1.0f);
    const float shadow[2] = {0.25f, 0.0f};
    s->SetFloats("f_shadow_offset", 2, shadow);
    s->SetFloat("f_shadow_opacity", 0.5f);
    s->SetVec4("f_tint_mask", 1, 1, 1, 1);
    s->SetVec4("f_tint_color", 1, 0, 0, 1);
    DrawAndReset();
    Read();
    // The cell ends at u = 0.5. Pixel 50 is at u = 0.13, inside it. Pixel 230 is at 0.60, but 0.25
    // back is 0.35, so half-opaque shadow falls there. Pixel 330 is at 0.86, and 0.61 is still
    // outside.
    ExpectRgb(50, 100, 1, 0, 0, "tinted glyph");
    ExpectRgb(230, 100, 0.5f, 0.5f, 0.5f, "shadow behind, outside the cell");
    ExpectRgb(330, 100, 1, 1, 1, "neighbour texel: no glyph, no shadow");

    // At saturation 0 the tinted glyph is grey.
    s_renderer->BeginFrame();
    // Tint and cell bounds are not set again, so the expected luma of red relies on those
    // constants surviving from the first draw.
    s = Use("glyph");
    s->SetTexture(&t, {0, 0, 2, 1});
    s->SetFloat("f_saturation", 0.0f);
    DrawAndReset();
    Read();
    const float y = ref::lum(1, 0, 0);
    ExpectRgb(50, 100, y, y, y, "glyph at saturation 0");
}

TEST_F(Textured, BackgroundAndChipMatchTheirFormulas) {
    const uint8_t grey[4] = {128, 128, 128, 255};
    GlTexture t(32);
    t.Update(1, 1, grey);
    Shader* s = Use("background");
    s->SetTexture(&t, {0, 0, 1, 1});
    s->SetPoint("f_center", {960, 540});
    s->SetFloat("f_invradius", 1.0f / 40.0f);
    s->SetFloat("f_expansion", 0.3f);
    s->SetVec4("f_rings_color", 0.2f, 0.4f, 0.9f, 0.6f);
    s->SetPoint("f_top_pt", {960, 1000});
    s->SetPoint("f_left_pt", {300, 0});
    s->SetPoint("f_right_pt", {1620, 0});
    s->SetVec4("f_left_color", 1.0f, 0.2f, 0.1f, 1.0f);
    s->SetVec4("f_right_color", 0.1f, 0.9f, 0.3f, 1.0f);
    s->SetFloat("f_stroke_width", 6.0f);
    s->SetFloat("f_gradient_width", 30.0f);
    s->SetFloat("f_merge_width", 20.0f);
    s->SetFloat("f_saturation", 0.7f);
    DrawAndReset();
    Read();
    // Reads the points back as the shader gets them, already in window pixels with y down, so the
    // formula below can work on pixel centres. The centre (960, 540) becomes (192, 108).
    std::vector<float> c = Get(s, "f_center", 2), top = Get(s, "f_top_pt", 2),
                       left = Get(s, "f_left_pt", 2), right = Get(s, "f_right_pt", 2);
    auto background = [&](float px, float py, float out[3]) {
        using namespace ref;
        const float lc[4] = {1.0f, 0.2f, 0.1f, 1.0f}, rc[4] = {0.1f, 0.9f, 0.3f, 1.0f},
                    ring[4] = {0.2f, 0.4f, 0.9f, 0.6f};
        float d = std::hypot(px - c[0], py - c[1]);
        // Taking the floor keeps f in 0..1 where v is negative: near the centre v is about -0.28
        // and f about 0.72. The ring covers the part of each period below w, and w grows with the
        // distance.
        float v = d / 40.0f - 0.3f, f = v - std::floor(v);
        float w = 0.1f + 0.8f * ss(sat(d / 40.0f / 7.0f));
        float Rg = ss(std::min(128 * f, 1.0f)) * (1 - ss(sat(128 * (f - w))));
        float sw = 6, gw = 30, mw = 20;
        // Where the slanted right and left edges cross this row. At py = 108.5, with the top at
        // (192, 16) and the feet at (60, 216) and (324, 216), xr is about 253 and xl about 131.
        float xr = top[0] + (py - top[1]) / (right[1] - top[1]) * (right[0] - top[0]);
        float xl = left[0] + (py - left[1]) / (top[1] - left[1]) * (top[0] - left[0]);
        float K[4];
        float tr = ss(sat((px - (xr - sw - gw)) / gw)), tl = ss(sat((px - (xl + sw)) / gw));
        // The two sides are blended over 2 * mw = 40 pixels centred below the top point, from x =
        // 172 to 212.
        float m = ss(sat((px - (top[0] - mw)) / (2 * mw)));
        for (int i = 0; i < 4; ++i) {
            float black = i == 3 ? 1.0f : 0.0f;
            float Cr = (black + (rc[i] - black) * tr) * (1 - E(xr - sw, px)) +
                       (E(xr - sw, px) - E(xr, px));
            float Cl =
                (lc[i] + (black - lc[i]) * tl) * E(xl + sw, px) + (E(xl, px) - E(xl + sw, px));
            K[i] = Cl + (Cr - Cl) * m;
        }
        // Matters where K[3] is below 1: with K[3] at 0, a full ring (Rg = 1) leaves the plain
        // texture, and Rg = 0 mixes in 0.6 of the ring colour.
        float k = ring[3] * (1 - Rg * (1 - K[3]));
        float rgb[3];
        for (int i = 0; i < 3; ++i) {
            float base = 128 / 255.0f + (ring[i] - 128 / 255.0f) * k;
            rgb[i] = K[i] * K[3] + (1 - K[3]) * base;
        }
        float l = lum(rgb[0], rgb[1], rgb[2]);
        for (int i = 0; i < 3; ++i)
            out[i] = sat(l + 0.7f * (rgb[i] - l));
    };
    for (auto [x, y] :
         {std::pair{10, 10}, {192, 108}, {200, 60}, {60, 150}, {330, 150}, {192, 30}}) {
        float o[3];
        // Half a pixel is added because the shader is evaluated at pixel centres.
        background(x + 0.5f, y + 0.5f, o);
        ExpectRgb(x, y, o[0], o[1], o[2], "background");
    }

    // The chip without an emblem, then with an emblem at alpha 0.5 under a coloured tint.
    for (uint8_t alpha : {uint8_t(0), uint8_t(128)}) {
        s_renderer->BeginFrame();
        const uint8_t emblem[4] = {255, 255, 255, alpha};
        GlTexture e(32);
        e.Update(1, 1, emblem);
        s = Use("chip");
        s->SetTexture(&e, {0, 0, 1, 1});
        s->SetPoint("u_center", {960, 540});
        s->SetFloat("f_inv_radius", 1.0f / 80.0f); // 80 pixels
        s->SetVec4("u_color0", 1, 0, 0, 1);
        s->SetVec4("u_color1", 0, 1, 0, 1);
        s->SetVec4("u_color2", 0, 0, 1, 1);
        s->SetVec4("u_color3", 1, 1, 0, 1);
        const float tint[4] = {1.0f, 0.25f, 0.75f, 0.8f};
        s->SetVec4("f_color", tint);
        DrawAndReset();
        Read();
        const float a = alpha / 255.0f;
        // The probes run from the middle outwards; 300 is at d = 1.36, beyond the rim at 1.
        for (int x : {192, 230, 245, 260, 268, 300}) {
            using namespace ref;
            // Row 108's centre is half a pixel below the disc's centre.
            float d = std::hypot(x + 0.5f - 192.0f, 0.5f) / 80.0f;
            // The clamped ramp starts at edge and is complete 1 / m later: the first runs from 0.5
            // to 0.7, the last from 0.9 to 1.0.
            auto band = [&](float edge, float m) { return ss(sat((d - edge) * m)); };
            float s0 = band(0.5f, 5), s1 = band(0.62f, 5), s2 = band(0.78f, 5), s3 = band(0.9f, 10);
            // The emblem's alpha is taken off each weight, down to zero at the least, and added to
            // the green one. In the middle with a = 0.5, red and green are both about 0.5.
            float b0 = std::max(s0 * (1 - s1) - a, 0.0f), b1 = std::max(s1 * (1 - s2) - a, 0.0f),
                  b2 = std::max(s2 * (1 - s3) - a, 0.0f), centre = std::max(1 - s0 - a, 0.0f);
            float rgb[3] = {centre + b2, std::min(a + b0, 1.0f) + b2, b1};
            // The tint's own alpha weakens the mix: 0.502 * 0.8 is about 0.4. With alpha 0 the
            // tint has no effect.
            const float m = a * tint[3];
            float out = 1 - s3;
            for (int i = 0; i < 3; ++i)
                rgb[i] = sat(rgb[i] + (tint[i] - rgb[i]) * m) * out;
            ExpectRgb(x, 108, rgb[0], rgb[1], rgb[2], alpha ? "chip with emblem" : "chip");
        }
    }
}
