#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "gfx/gfx.h"
#include "gfx/gfx_testing.h"
#include "store/store.h"
#include "tests/gfx/font_fixture.h"
#include "tests/gfx/memory_files.h"

namespace {

std::vector<std::string> s_pageRequests;

// Page textures of 256 x 256 without a GPU.
std::unique_ptr<Texture> FakePage(const char* pattern, const char* name) {
    s_pageRequests.push_back(std::string(pattern) + "|" + name);
    auto t = std::make_unique<NullTexture>(225);
    t->Update(256, 256, nullptr);
    return t;
}

class Fonts : public testing::Test {
protected:
    void SetUp() override {
        MemoryFiles().clear();
        s_pageRequests.clear();
        ClearFontRegistry();
        SetDataReader(ReadMemoryFile);
        MemoryFiles()["fonts\\quovels.fnt"] = MakeFixtureFont();
        LoadFonts(FakePage);
        g_settings.currentGame = 0;
    }
    void TearDown() override {
        ClearFontRegistry();
        SetDataReader(nullptr);
    }
};

// Records the quad of every draw from the glyph program.
class RecordingRenderer final : public Renderer {
public:
    void BeginFrame() override {}
    bool Present() override { return false; }
    int CheckShader(Shader*) override { return 0; }
    void Draw() override {
        float m[12];
        memcpy(m, currentProgram->FindVariable("v_matrix_xyw"), sizeof(m));
        // Back from clip space to canvas units (1920 x 1080 window: scale 1).
        float w = m[0] * 1920.0f, h = m[5] * 1080.0f;
        quads.push_back({(m[2] - m[0] + 1.0f) * 960.0f, (m[6] - m[5] + 1.0f) * 540.0f, w, h});
        float uv[4];
        memcpy(uv, currentProgram->FindVariable("v_uv_bounds"), sizeof(uv));
        bounds.push_back({uv[0], uv[1], uv[2], uv[3]});
    }
    std::vector<Rect> quads;
    std::vector<Rect> bounds;
};

std::vector<size_t> QuadCounts(const TextObject& t) {
    std::vector<size_t> out;
    for (const TextLine& l : t.laidOut)
        out.push_back(l.quads.size());
    return out;
}

} // namespace

TEST_F(Fonts, ParseFixture) {
    // Missing files register empty fonts; the registry is sorted by name.
    ASSERT_EQ(FontRegistry().size(), 4u);
    EXPECT_STREQ(FontRegistry()[0].name, "arial");
    EXPECT_STREQ(FontRegistry()[3].name, "tovik");
    EXPECT_TRUE(FindFont("arial")->glyphs.empty());
    Font* f = FindFont("quovels");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->lineHeight, 32);
    EXPECT_EQ(f->base, 26);
    ASSERT_EQ(f->pageNames, (std::vector<std::string>{"page0.png"}));
    EXPECT_EQ(s_pageRequests, (std::vector<std::string>{"fonts\\%s|page0.png"}));
    ASSERT_EQ(f->glyphs.size(), 7u);
    const Glyph* a = Font::FindGlyph(f, 'A');
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->advance, 20);
    EXPECT_EQ(a->xOffset, 1);
    EXPECT_EQ(a->yOffset, 4);
    EXPECT_EQ(a->sourceY, 40);
    EXPECT_EQ(a->sourceWidth, 18);
    EXPECT_EQ(a->page, 0); // page byte 1 is the first page
    EXPECT_EQ(f->Kerning('A', 'V'), -3);
    EXPECT_EQ(f->Kerning('V', 'A'), 0);
    // Fallback: '?' (no U+FFFD in the font).
    EXPECT_EQ(Font::FindGlyph(f, 0x263A), Font::FindGlyph(f, '?'));
    EXPECT_EQ(FindFont("quovel"), nullptr);
    EXPECT_EQ(GetDefaultFont(), f);
    g_settings.currentGame = 1;
    EXPECT_EQ(GetDefaultFont(), FindFont("tovik"));
    g_settings.currentGame = 2; // counts as the first game
    EXPECT_EQ(GetDefaultFont(), f);
}

TEST_F(Fonts, BadFilesGiveEmptyFontsWithoutReadingOutOfBounds) {
    const std::vector<uint8_t> good = MakeFixtureFont();
    for (size_t n = 0; n <= good.size(); ++n) {
        Font f;
        bool parsed = f.Parse(good.data(), n);
        EXPECT_EQ(parsed, n >= 9);
        for (const Glyph& g : f.glyphs)
            EXPECT_LT(g.codePoint, 0x110000u);
    }
    // Block size past the end stops parsing; pages before a common block are ignored; an
    // unterminated page name is refused.
    std::vector<uint8_t> b = FontWriter().Pages({"x.png"}).Common(10, 8, 2).Bytes();
    b.push_back(3);
    FontWriter::U32(b, 4);
    b.insert(b.end(), {'a', 'b', 'c', 'd'});
    b.push_back(4);
    FontWriter::U32(b, 1000);
    Font f;
    ASSERT_TRUE(f.Parse(b.data(), b.size()));
    EXPECT_EQ(f.lineHeight, 10);
    EXPECT_EQ(f.pageNames, (std::vector<std::string>{"", ""}));
    EXPECT_TRUE(f.glyphs.empty());
    EXPECT_EQ(f.fallback, nullptr);
    EXPECT_EQ(Font::FindGlyph(&f, 'a'), nullptr);
}

TEST_F(Fonts, FilesThatAreNotVersion3BinaryFontsAreRefused) {
    std::vector<uint8_t> random(200);
    std::mt19937 numbers(7);
    for (uint8_t& b : random)
        b = uint8_t(numbers());
    auto withHead = [](std::vector<uint8_t> head) {
        std::vector<uint8_t> file = MakeFixtureFont();
        std::copy(head.begin(), head.end(), file.begin());
        return file;
    };
    const std::string text = "info face=\"Arial\" size=32\ncommon lineHeight=32 base=26\n";
    const std::vector<uint8_t> cases[] = {
        random,
        withHead({'B', 'M', 'F', 2}),
        withHead({'B', 'M', 'F', 4}),
        withHead({'b', 'm', 'f', 3}),
        std::vector<uint8_t>(text.begin(), text.end()),
    };
    for (const std::vector<uint8_t>& file : cases) {
        Font f;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(f.Parse(file.data(), file.size()));
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_TRUE(f.glyphs.empty());
        EXPECT_TRUE(f.pageNames.empty());
        EXPECT_EQ(f.lineHeight, 0);
    }
    // Through the loader too: the font registers empty and asks for no pages.
    MemoryFiles()["fonts\\tovik.fnt"] = random;
    ClearFontRegistry();
    s_pageRequests.clear();
    LoadFonts(FakePage);
    EXPECT_TRUE(FindFont("tovik")->glyphs.empty());
    EXPECT_EQ(s_pageRequests.size(), 1u); // quovels' page only
}

TEST_F(Fonts, PageNamesThatLeaveTheFontFolderAreRefused) {
    MemoryFiles()["fonts\\tovik.fnt"] =
        FontWriter()
            .Common(32, 26, 6)
            .Pages({"../secret.png", "a/b.png", "c:\\d.png", "e\\f.png", "..", "ok.png"})
            .Bytes();
    ClearFontRegistry();
    s_pageRequests.clear();
    LoadFonts(FakePage);
    Font* f = FindFont("tovik");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(s_pageRequests,
              (std::vector<std::string>{"fonts\\%s|page0.png", "fonts\\%s|ok.png"}));
    ASSERT_EQ(f->pages.size(), 6u);
    EXPECT_EQ(f->Page(0), nullptr);
    EXPECT_NE(f->Page(5), nullptr);
    EXPECT_EQ(f->Page(6), nullptr);
    EXPECT_EQ(f->Page(255), nullptr);
}

TEST_F(Fonts, LinesAndBlockHeight) {
    TextObject t("quovels", 0.0f, 0, 0);
    struct Case {
        const char* text;
        std::vector<size_t> quads;
    };
    const Case cases[] = {
        {"", {0}},
        {"a\nb", {1, 1}},
        {"a\n", {1, 0}},
        {"\n\n", {0, 0, 0}},
        {"   ", {0}},
        {"\x80"
         "A",
         {1}},
        {"\xE2\x82", {1}}, // cut short: a code point the font lacks, drawn as '?'
        {"a\xF0\x9F\x98\x80"
         "b",
         {3}}, // four bytes, then the next letter
    };
    for (const Case& c : cases) {
        t.SetText(c.text);
        t.Layout();
        EXPECT_EQ(QuadCounts(t), c.quads) << c.text;
        EXPECT_EQ(t.height, 32.0f * c.quads.size()) << c.text;
    }
    t.SetText("a\xF0\x9F\x98\x80"
              "b");
    t.Layout();
    EXPECT_EQ(t.laidOut[0].quads[1].sourceX, 100); // U+1F600 falls back to '?'
    t.SetText("   ");
    t.Layout();
    EXPECT_EQ(t.laidOut[0].width, 0u);
    t.SetText("\x80"
              "A");
    t.Layout();
    EXPECT_EQ(t.laidOut[0].quads[0].x, 1.0f); // A at the line start
}

TEST_F(Fonts, GlyphQuadsAndKerning) {
    TextObject t("quovels", 0.0f, 0, 0);
    t.SetText("AV");
    t.Layout();
    ASSERT_EQ(t.laidOut.size(), 1u);
    const std::vector<GlyphQuad>& q = t.laidOut[0].quads;
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0].x, 1.0f); // x offset; no pair with code point 0
    EXPECT_EQ(q[0].y, 32.0f - 4.0f - 22.0f);
    EXPECT_EQ(q[1].x, 20.0f - 3.0f + 1.0f);
    EXPECT_EQ(q[0].sourceY, 256 - 40 - 22); // counted from the bottom row
    // The pen position of the last glyph (before its kerning) plus its width.
    EXPECT_EQ(t.laidOut[0].width, uint32_t(20 + 18));
    t.SetText("ab  ");
    t.Layout();
    EXPECT_EQ(t.laidOut[0].width, uint32_t(10 + 10 + 8 + 0));
    t.SetText("VA"); // no pair (V, A)
    t.Layout();
    EXPECT_EQ(t.laidOut[0].quads[1].x, 21.0f);
    EXPECT_EQ(t.Measure(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(t.Measure(64.0f), 2.0f * t.width);
}

TEST_F(Fonts, WordWrap) {
    // Words of 30 pixels, spaces of 8; size = line height so the width is in font pixels.
    TextObject t("quovels", 32.0f, 0, 0);
    struct Case {
        uint32_t maxWidth;
        const char* text;
        std::vector<size_t> quads;
    };
    const Case cases[] = {
        {0xFFFFFFFFu, "abc abc abc", {9}},
        {75, "abc abc abc", {6, 3}}, // two words and their space fit
        {40, "abc abc abc", {3, 3, 3}},
        {40, "abcabcabc", {9}}, // a long word stays whole, no empty line first
        {40, "abcabcabc abc", {9, 3}},
        {68, "abc abc", {6}}, // exactly M at the end of the text is kept
    };
    for (const Case& c : cases) {
        t.maxWidth = c.maxWidth;
        t.dirty = 1;
        t.SetText(c.text);
        t.Layout();
        EXPECT_EQ(QuadCounts(t), c.quads) << c.maxWidth << " " << c.text;
    }
    t.maxWidth = 75;
    t.SetText("abc abc abc");
    t.dirty = 1;
    t.Layout();
    EXPECT_EQ(t.laidOut[1].quads[0].x, 1.0f); // the wrapped word starts the line
}

TEST_F(Fonts, WrapWidthIsLineHeightTimesWidthOverSize) {
    // Words of 30 font pixels and spaces of 8, line height 32.
    struct Case {
        float size;
        uint32_t maxWidth;
        std::vector<size_t> quads;
    };
    const Case cases[] = {
        {0.0f, 40, {9}},      // no size of its own: the quotient is infinite, no wrapping
        {0.0f, 0, {3, 3, 3}}, // a width of 0 is 0 font pixels at any size
        {32.0f, 0, {3, 3, 3}}, {64.0f, 80, {3, 3, 3}}, // 40 font pixels
        {16.0f, 40, {6, 3}},                           // 80 font pixels
        {1e-9f, 40, {9}},                              // below epsilon counts as no size
    };
    for (const Case& c : cases) {
        TextObject t("quovels", c.size, 0, 0);
        t.maxWidth = c.maxWidth;
        t.SetText("abc abc abc");
        t.Layout();
        EXPECT_EQ(QuadCounts(t), c.quads) << c.size << " " << c.maxWidth;
    }
}

TEST_F(Fonts, TextWithoutAFontIsLaidOutAgainInTheNextGamesFont) {
    TextObject t(nullptr, 0.0f, 0, 0);
    t.SetText("ab");
    t.Layout();
    ASSERT_EQ(QuadCounts(t), (std::vector<size_t>{2}));
    g_settings.currentGame = 1; // "tovik" has no file here: an empty font
    t.Layout();
    EXPECT_EQ(QuadCounts(t), (std::vector<size_t>{0}));
    g_settings.currentGame = 0;
    EXPECT_EQ(t.Measure(32.0f), 18.0f);
}

TEST_F(Fonts, SetFontAndSetText) {
    TextObject t("nothing", 0.0f, 0, 0);
    EXPECT_EQ(t.font, nullptr); // unknown: the game's font is used
    EXPECT_EQ(t.ActiveFont(), FindFont("quovels"));
    t.SetFont("quovels");
    EXPECT_EQ(t.font, FindFont("quovels"));
    t.Layout();
    EXPECT_EQ(t.dirty, 0);
    t.SetFont("unknown");
    EXPECT_EQ(t.font, FindFont("quovels"));
    EXPECT_EQ(t.dirty, 0);
    t.SetText("");
    EXPECT_EQ(t.dirty, 0); // same text
    t.SetText("x\ny");
    EXPECT_EQ(t.lines, (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(t.dirty, 1);
}

TEST_F(Fonts, DrawAlignsAndScales) {
    RecordingRenderer r;
    g_renderer = &r;
    r.Resize(1920, 1080);
    CreateShaderPrograms(r);
    TextObject t("quovels", 64.0f, 1, 1); // scale 2, centred both ways
    t.SetText("AV\nA");
    Shader* glyph = r.UseShader("glyph");
    ASSERT_NE(glyph, nullptr);
    const Rect box = {100.0f, 200.0f, 400.0f, 300.0f};
    t.Draw(glyph, box);
    ASSERT_EQ(r.quads.size(), 3u);
    // Block 2 lines x 64 high centred: top at 200 + (300 + 128) / 2 = 414; first line bottom 350.
    const float lineBottom = 414.0f - 64.0f;
    const float width0 = 38.0f * 2.0f;
    EXPECT_NEAR(r.quads[0].x, 100.0f + (400.0f - width0) / 2.0f + 2.0f, 1e-3f);
    EXPECT_NEAR(r.quads[0].y, lineBottom + 2.0f * 6.0f, 1e-3f);
    EXPECT_NEAR(r.quads[0].width, 36.0f, 1e-3f);
    EXPECT_NEAR(r.quads[2].y, lineBottom - 64.0f + 12.0f, 1e-3f);
    EXPECT_NEAR(r.quads[2].x, 100.0f + (400.0f - 36.0f) / 2.0f + 2.0f, 1e-3f);
    // The sampled cell of 'A': (0, 194, 18, 22) over 256.
    EXPECT_NEAR(r.bounds[0].y, 194.0f / 256.0f, 1e-6f);
    EXPECT_NEAR(r.bounds[0].width, 18.0f / 256.0f, 1e-6f);
    EXPECT_EQ(glyph->GetTexture(), nullptr); // cleared after each draw
    // Right and bottom alignment.
    r.quads.clear();
    t.horizontalAlign = 2;
    t.verticalAlign = 2;
    t.Draw(glyph, box);
    EXPECT_NEAR(r.quads[0].x, 500.0f - width0 + 2.0f, 1e-3f);
    EXPECT_NEAR(r.quads[2].y, 200.0f + 12.0f, 1e-3f);
    DestroyShaderPrograms(r);
    g_renderer = nullptr;
}

TEST_F(Fonts, AWideTextIsDrawnAtTheLargestSizeThatFitsTheWidthOfItsRectangle) {
    RecordingRenderer r;
    g_renderer = &r;
    r.Resize(1920, 1080);
    CreateShaderPrograms(r);
    Shader* glyph = r.UseShader("glyph");
    ASSERT_NE(glyph, nullptr);
    // Scale 2: "AV" is 38 font pixels wide, its glyphs reach from 1 to 36 (centred: 18 to each
    // side of 19); "A" is 18 wide, its glyph from 1 to 19.
    TextObject t("quovels", 64.0f, 1, 1);
    t.SetText("AV\nA");
    struct Case {
        float width;
        float scale;
    };
    const Case cases[] = {
        {400.0f, 2.0f}, // fits
        {72.0f, 2.0f},  // the glyphs exactly
        {36.0f, 1.0f},  // half as wide: half the size
        {0.0f, 2.0f},   // a rectangle of no width has nothing to fit: centred on its x
    };
    for (const Case& c : cases) {
        const Rect box{100.0f, 200.0f, c.width, 300.0f};
        EXPECT_FLOAT_EQ(t.DrawScale(box), c.scale) << c.width;
        r.quads.clear();
        t.Draw(glyph, box);
        ASSERT_EQ(r.quads.size(), 3u);
        // Centred as before, both ways.
        const float top = 200.0f + (300.0f + 64.0f * c.scale) / 2.0f;
        EXPECT_NEAR(r.quads[0].x, 100.0f + (c.width - 38.0f * c.scale) / 2.0f + c.scale, 1e-3f);
        EXPECT_NEAR(r.quads[0].y, top - 32.0f * c.scale + 6.0f * c.scale, 1e-3f) << c.width;
        EXPECT_NEAR(r.quads[0].width, 18.0f * c.scale, 1e-3f);
    }
    // The size 0 (the rectangle's height) is fitted the same way; left-aligned, a line needs
    // room to its last glyph's right edge; right-aligned, from its first glyph's left edge.
    t.size = 0.0f;
    EXPECT_FLOAT_EQ(t.DrawScale({0.0f, 0.0f, 400.0f, 64.0f}), 2.0f);
    EXPECT_FLOAT_EQ(t.DrawScale({0.0f, 0.0f, 18.0f, 64.0f}), 0.5f);
    t.horizontalAlign = 0;
    EXPECT_FLOAT_EQ(t.DrawScale({0.0f, 0.0f, 18.0f, 64.0f}), 0.5f);
    t.horizontalAlign = 2;
    EXPECT_FLOAT_EQ(t.DrawScale({0.0f, 0.0f, 18.5f, 64.0f}), 0.5f);
    DestroyShaderPrograms(r);
    g_renderer = nullptr;
}
