// One of each widget in both games' looks, drawn through the GL renderer and the menu manager,
// written as a PNG into the build tree for a person to look at, with pixel probes.

#include <set>

#include "tests/gfx/gl/gl_fixture.h"
#include "tests/gfx/memory_files.h"
#include "tests/ui/harness/harness.h"
#include "ui/ui_testing.h"

namespace {

constexpr uint32_t kGalleryWidth = 1280; // canvas scale 2/3
constexpr uint32_t kGalleryHeight = 720;

// A screen of widgets at fixed places, several of them focused at once.
class GalleryScreen final : public Menu {
public:
    explicit GalleryScreen(MenuId id) : Menu(id) {}
    void Add(Widget& w, const Rect& r, bool focused = false) {
        m_places[w.id] = {&w, r};
        m_widgetIds.push_back(w.id);
        if (focused) m_focused.insert(w.id);
    }
    void Layout(uint32_t id, WidgetLayout& layout) override { layout.rect = m_places[id].second; }
    Widget* GetWidget(uint32_t id) override { return m_places[id].first; }
    bool IsFocused(uint32_t id) override { return m_focused.count(id) != 0; }
    void SetFooterHints(bool) override {}

private:
    std::map<uint32_t, std::pair<Widget*, Rect>> m_places;
    std::set<uint32_t> m_focused;
};

class WidgetGallery : public GlTest {
public:
    static void SetUpTestSuite() { OpenWindow(kGalleryWidth, kGalleryHeight); }

protected:
    void SetUp() override {
        GlTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        ResetFrontEnd();
        ASSERT_TRUE(LoadDemoArchive()); // font pages and pictures as GL textures
        LoadDemoImages(WidgetImages());
        static const ImageDef s_sheet[] = {{96, "animations\\%s.png", "quovels\\player_1"}};
        LoadDemoImages(s_sheet);
    }
    void TearDown() override { ResetFrontEnd(); }

    // Window pixel of a canvas point (y up).
    static std::pair<int, int> Window(float x, float y) {
        const float k = 2.0f / 3.0f;
        return {int(x * k), int((1080.0f - y) * k)};
    }
    void ExpectCanvasRgb(float x, float y, float r, float g, float b, const char* what) {
        auto [px, py] = Window(x, y);
        ExpectRgb(px, py, r, g, b, what);
    }
};

TEST_F(WidgetGallery, OneOfEachWidgetInBothLooks) {
    Background background(1);
    Footer footer(2);
    footer.SetTheme(&background.theme);
    footer.SetControllerPresent(false);
    footer.SetHints({7, 8, 12, 0}, true);

    Box panel(60, 24);
    Button play(61, 18);
    SelectButton options(62, 20);
    ContinueButton cont(19, 16);
    cont.SetHeroes(2);
    SelectButton museum(63, 22);
    ListBox list(125, 22);
    PageSlide rows;
    rows.Set(5, kSlideRest);
    list.visibleRows = 4;
    list.totalRows = 20;
    list.rows = &rows;
    Volume volume(38, 100);
    volume.SetAudio(true, 0.6f);
    Arrows languages(37, {195, 196, 197, 198, 199});
    languages.SetIndex(3);
    Arrows pages(44, 8, 2, false);
    pages.literals = {"1/9", "2/9", "3/9", "4/9", "5/9", "6/9", "7/9", "8/9", "9/9"};
    pages.SetIndex(2);
    FillWidget textBack(70, {0, 0, 0, 1});
    Text text(71, kNoText);
    text.SetString("Harrowmoor");
    Paragraph paragraph(72, kNoText);
    paragraph.SetString("Duskvigil\nThe interview");
    paragraph.GetTextObject()->size = 44.0f;
    paragraph.bandColor = {0, 0, 0, 0.6f};
    Title title(73, 37);
    Game_Arrow left(10, "<"), right(13, ">");
    left.tween.Start(true, 1.0f);
    left.Update(0.5f);
    right.tween.Start(true, 1.0f);
    right.Update(0.9f);
    GradientWidget gradient(74, 0.0f, 1.0f, {1, 0, 0, 1}, {0, 0, 1, 1});
    RectangleWidget outline(75, 8.0f);
    Image hero(76, "rulf");
    Images sheet(77, "quovels\\player_1");
    sheet.pages[0].cells = 4;
    sheet.pages[0].frames = {MakeImageFrame(0, 8, 0, 0), MakeImageFrame(1, 8, 0, 0),
                             MakeImageFrame(2, 8, 0, 0), MakeImageFrame(3, 8, 0, 0)};
    sheet.pages[0].current = 2;
    FillWidget missingBack(78, {0.2f, 0.8f, 0.9f, 1.0f});
    GlTexture missing(225); // a picture that did not load: no size
    Image broken(79, &missing);

    auto backdrop = std::make_unique<GalleryScreen>(kBackgroundMenu);
    backdrop->Add(background, {-480, -270, 2880, 1620});
    backdrop->Add(footer, {48, 27, 1824, 60});
    auto screen = std::make_unique<GalleryScreen>(kOptionsMenu);
    screen->Add(panel, {60, 380, 820, 640});
    screen->Add(play, {140, 820, 420, 90}, true);
    screen->Add(options, {140, 700, 560, 90}, true);
    screen->Add(cont, {140, 580, 660, 90}, true);
    screen->Add(museum, {140, 470, 560, 80});
    screen->Add(list, {940, 560, 520, 460});
    screen->Add(volume, {1500, 860, 380, 160});
    screen->Add(languages, {960, 400, 600, 80}, true);
    screen->Add(pages, {1600, 400, 280, 80});
    screen->Add(textBack, {60, 270, 560, 80});
    screen->Add(text, {60, 270, 560, 80});
    screen->Add(paragraph, {640, 250, 280, 120});
    screen->Add(title, {940, 280, 940, 90});
    screen->Add(left, {60, 140, 60, 90});
    screen->Add(right, {180, 140, 60, 90});
    screen->Add(gradient, {960, 160, 400, 80});
    screen->Add(outline, {950, 150, 420, 100});
    screen->Add(hero, {1400, 150, 100, 100});
    screen->Add(sheet, {1520, 140, 120, 120});
    screen->Add(missingBack, {1680, 150, 160, 100});
    screen->Add(broken, {1680, 150, 160, 100});
    InstallMenu(kBackgroundMenu, std::move(backdrop));
    InstallMenu(kOptionsMenu, std::move(screen));
    SetMenu(kOptionsMenu, false);

    std::vector<uint8_t> both;
    for (int game : {0, 1}) {
        Settings().currentGame = uint32_t(game);
        background.theme.Set(uint32_t(game), kSlideRest);
        s_renderer->BeginFrame();
        DrawMenus();
        Read();
        both.insert(both.end(), m_pixels.begin(), m_pixels.end());

        // The focused button's bracket corner in the game's colour.
        auto [bx, by] = Window(140, 910);
        if (game == 0) {
            ExpectRgb(bx + 1, by + 1, 0.9f, 1.0f, 0.05f, "first game's brackets");
        } else {
            ExpectRgb(bx + 1, by + 1, 1.0f, 1.0f, 1.0f, "second game's brackets");
        }
        // The gradient's two ends.
        ExpectCanvasRgb(960.5f, 200, 1, 0, 0, "gradient start");
        ExpectCanvasRgb(1359.5f, 200, 0, 0, 1, "gradient end");
        // White text on its black fill.
        int lit = 0;
        for (int y = 480; y < 547; ++y) {
            for (int x = 40; x < 320; ++x)
                lit += Px(x, y)[0] > 200 && Px(x, y)[1] > 200;
        }
        EXPECT_GT(lit, 200) << "text";
        // The picture without a size leaves its backdrop untouched.
        for (float x : {1690.0f, 1760.0f, 1830.0f})
            ExpectCanvasRgb(x, 200, 0.2f, 0.8f, 0.9f, "zero-size picture");
    }
    const std::string path = std::string(HD_TEST_OUTPUT_DIR) + "/widget_gallery.png";
    EXPECT_TRUE(WritePngFile(path, int(kGalleryWidth), int(kGalleryHeight) * 2, 4, both.data()));
    ResetMenusForTest();
}

TEST_F(WidgetGallery, PanelSidesRunThroughTheirCorners) {
    // Every side slanted, the top and bottom sides of very different widths.
    const BoxCorners corners = {
        {{300, 120}, {0, 0}, {0, 0}, {60, 0}, {340, 160}, {40, 40}, {40, 40}, {100, 40}}};
    Box box(60, corners, kNoText, 0);
    const Rect r{300, 150, 900, 800};
    Shader* s = Use("fill");
    s->SetVec4("f_color0", 1, 1, 1, 1);
    s->SetVec4("f_color1", 1, 1, 1, 1);
    DrawAndReset();
    WidgetLayout l(kOptionsMenu);
    l.rect = r;
    box.Draw(l, true);
    Read();
    Color c = BoxColor(CurrentGame());
    const float top = r.y + r.height, rightX = r.x + r.width;
    // Outer corners (canvas): top left (600, 830), top right (1200, 950), bottom left
    // (300, 150), bottom right (1140, 150). Along the top side, 6 units above the line through
    // its corners is outside, 6 below is the frame.
    for (float t : {0.25f, 0.5f, 0.75f}) {
        const float x = r.x + 300 + t * (r.width - 300);
        const float y = (top - 120) + t * 120;
        ExpectCanvasRgb(x, y + 6, 1, 1, 1, "above the top side");
        ExpectCanvasRgb(x, y - 6, c.r, c.g, c.b, "on the top side's band");
    }
    // Along the slanted left side from (300, 150) to (600, 830).
    for (float t : {0.25f, 0.5f, 0.75f}) {
        const float y = r.y + t * (top - 120 - r.y);
        const float x = r.x + t * 300;
        ExpectCanvasRgb(x - 6, y, 1, 1, 1, "left of the left side");
        ExpectCanvasRgb(x + 6, y, c.r, c.g, c.b, "on the left side's band");
    }
    // Along the bottom side's right part, slanted from (rightX - 60, 150) to the top right.
    for (float t : {0.25f, 0.5f}) {
        const float y = r.y + t * r.height;
        const float x = rightX - 60 + t * 60;
        ExpectCanvasRgb(x + 6, y, 1, 1, 1, "right of the right side");
        ExpectCanvasRgb(x - 6, y, c.r, c.g, c.b, "on the right side's band");
    }
}

} // namespace
