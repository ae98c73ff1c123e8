// Draws a small scene (image, box, fill, outline, a line of text) and writes it as a PNG into the
// build tree for a person to look at.

#include <map>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_easy_font.h>
#pragma GCC diagnostic pop

#include "gfx/gfx_testing.h"
#include "tests/gfx/font_fixture.h"
#include "tests/gfx/gl/gl_fixture.h"
#include "tests/gfx/memory_files.h"

namespace {

// A bitmap font of printable ASCII drawn from stb_easy_font's strokes, twice their size, on a
// 256 x 128 page of 16 x 20 cells.
void MakeEasyFont() {
    // The 95 characters fill six rows of 16 cells, 120 of the page's 128 pixel rows.
    const int cw = 16, ch = 20, pw = 256, ph = 128;
    std::vector<uint8_t> page(size_t(pw) * ph * 4, 0);
    std::vector<FixtureGlyph> glyphs;
    for (int c = 32; c < 127; ++c) {
        // For example 'A' is 65, so index 33: column 1, row 2, with its cell at (16, 40).
        int cx = ((c - 32) % 16) * cw, cy = ((c - 32) / 16) * ch;
        char text[2] = {char(c), 0};
        static char buffer[4096];
        // Each quad takes 64 bytes, four vertices of 16 bytes, so the buffer has room for 64
        // quads.
        int quads = stb_easy_font_print(0, 0, text, nullptr, buffer, sizeof(buffer));
        for (int q = 0; q < quads; ++q) {
            const float* v = reinterpret_cast<const float*>(buffer + q * 64);
            // Floats 0 and 1 are the first vertex's x and y; 8 and 9 are those of the third, the
            // opposite corner. Everything is doubled to match the glyph size.
            int x0 = int(v[0] * 2), y0 = int(v[1] * 2), x1 = int(v[8] * 2), y1 = int(v[9] * 2);
            for (int y = std::min(y0, y1); y < std::max(y0, y1); ++y) {
                for (int x = std::min(x0, x1); x < std::max(x0, x1); ++x) {
                    int px = cx + x + 1, py = cy + y + 3;
                    // Keeps the write inside the page vector.
                    if (px < 0 || py < 0 || px >= pw || py >= ph) continue;
                    uint8_t* p = &page[(size_t(py) * pw + px) * 4];
                    p[0] = p[1] = p[2] = p[3] = 255;
                }
            }
        }
        // Doubled like the strokes. A space has no strokes but still gets an entry, so it moves
        // the text along.
        int16_t advance = int16_t(stb_easy_font_width(text) * 2);
        glyphs.push_back({uint32_t(c), uint16_t(cx), uint16_t(cy), uint16_t(cw), uint16_t(ch), 0, 0,
                          advance, 1});
    }
    // These keys must match the paths the font asks for, built from the "fonts\\%s" pattern and
    // the name "easy" in the test below.
    MemoryFiles()["fonts\\easy.png"] = EncodePng(pw, ph, 4, page.data());
    MemoryFiles()["fonts\\easy.fnt"] =
        FontWriter().Common(22, 18, 1).Pages({"easy.png"}).Chars(glyphs).Bytes();
}

} // namespace

TEST_F(GlTest, ScreenshotOfASmallScene) {
    // The reader and the files must be in place before the font is created, as its data exists
    // only in memory.
    SetDataReader(ReadMemoryFile);
    MakeEasyFont();
    ClearFontRegistry();
    RegisterFont(std::make_unique<Font>(CreateFontTexture, "fonts\\%s", "easy"));
    Font* font = FindFont("easy");
    ASSERT_NE(font, nullptr);
    ASSERT_EQ(font->pages.size(), 1u);
    ASSERT_TRUE(font->Page(0) && font->Page(0)->HasSize());

    // Backdrop gradient.
    Shader* s = Use("fill");
    s->SetVec4("f_color0", 0.05f, 0.1f, 0.3f, 1);
    s->SetVec4("f_color1", 0.3f, 0.05f, 0.2f, 1);
    s->SetPoint("f_x0", {0, 0});
    s->SetSize("f_inv_w", {1920, 0});
    DrawAndReset();
    // An image: four coloured texels.
    const uint8_t px[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    GlTexture image(32);
    image.Update(2, 2, px);
    s = Use("image", {120, 420, 480, 480});
    // The source rectangle is in texels and takes in the whole 2 x 2 image.
    s->SetTexture(&image, {0, 0, 2, 2});
    DrawAndReset();
    // A panel.
    s = Use("box", {800, 300, 1000, 640});
    // Cuts the panel into a parallelogram: the upper side starts cut units further right and the
    // lower side ends cut units earlier. Both are w - cut long, 940 for the outer shape.
    auto corners = [&](const char* prefix, float x, float y, float w, float h, float cut) {
        std::string p = prefix;
        s->SetPoint((p + "_bl").c_str(), {x + cut, y + h});
        s->SetPoint((p + "_br").c_str(), {x + w, y + h});
        s->SetPoint((p + "_tl").c_str(), {x, y});
        s->SetPoint((p + "_tr").c_str(), {x + w - cut, y});
        s->SetSize((p + "_dx").c_str(), {w - cut, w - cut});
        s->SetSize((p + "_dy").c_str(), {h, h});
    };
    corners("f_outer", 800, 300, 1000, 640, 60);
    corners("f_inner", 830, 330, 940, 580, 40);
    s->SetVec4("f_box_color", 0.333f, 0.659f, 0.0f, 0.8f);
    DrawAndReset();
    // An outline around the image.
    s = Use("rectangle", {100, 400, 520, 520});
    // The quad's y is measured from the bottom and f_rect's from the top, so the top edge at 400 +
    // 520 = 920 becomes 1080 - 920 = 160. The quad hugs the rectangle because the outline formula
    // has no outer limit.
    s->SetRect("f_rect", {100, 1080 - 920, 520, 520});
    s->SetFloat("f_thickness", 3.0f);
    s->SetVec4("f_color", 1, 0.8f, 0.2f, 1);
    DrawAndReset();
    // A line of text with a shadow.
    TextObject text("easy", 120.0f, 1, 1);
    text.SetText("Harrowmoor 1234");
    text.shadowX = 2.0f;
    text.shadowY = -2.0f;
    text.shadowOpacity = 0.8f;
    s = Use("glyph");
    // The text issues its own drawing, so only the shader reset follows.
    text.Draw(s, {800, 80, 1000, 180});
    s_renderer->ResetShader();
    Read();

    // The text's strokes are white somewhere inside its rectangle.
    int white = 0;
    // The text rectangle covers columns 160 to 359 and rows 164 to 199, and the scan takes the
    // lower part of it. The dark backdrop cannot reach 240 in red or blue, so only text counts.
    for (int y = 180; y < 198; ++y) {
        for (int x = 160; x < 360; ++x)
            white += Px(x, y)[0] > 240 && Px(x, y)[2] > 240;
    }
    EXPECT_GT(white, 20);
    std::string path = std::string(HD_TEST_OUTPUT_DIR) + "/gfx_screenshot.png";
    EXPECT_TRUE(WritePngFile(path, kTestWidth, kTestHeight, 4, m_pixels.data()));
    // The font registry and the reader are shared by the whole process, so they are cleared to
    // keep this font out of later tests.
    ClearFontRegistry();
    SetDataReader(nullptr);
}
