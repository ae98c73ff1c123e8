#include <cmath>

#include "tests/ui/harness/harness.h"

namespace {

class ImageWidgets : public UiTest {
protected:
    // A CPU texture of a size (0 x 0 stays without a picture).
    CpuTexture* Sheet(uint32_t w, uint32_t h) {
        m_textures.push_back(std::make_unique<CpuTexture>(96));
        if (w != 0 && h != 0) m_textures.back()->Update(w, h, nullptr);
        return m_textures.back().get();
    }
    static ImageDesc Page(Texture* t, uint32_t cells, std::vector<ImageFrame> frames) {
        ImageDesc d;
        d.texture = t;
        d.cells = cells;
        d.frames = std::move(frames);
        return d;
    }
    static WidgetLayout At(const Rect& r) {
        WidgetLayout l(kMuseumMenu);
        l.rect = r;
        return l;
    }
    std::vector<std::unique_ptr<CpuTexture>> m_textures;
};

TEST_F(ImageWidgets, FrameWords) {
    const ImageFrame f = MakeImageFrame(3, 45, -2, 4);
    EXPECT_EQ(FrameCell(f), 3u);
    EXPECT_EQ(FrameTicks(f), 45u);
    EXPECT_EQ(FrameDx(f), -2);
    EXPECT_EQ(FrameDy(f), 4);
    EXPECT_EQ(FrameTicks(MakeImageFrame(0, 0, 0, 0)), 1u); // every frame takes time
}

TEST_F(ImageWidgets, FramesAdvanceByTheirDurations) {
    Images images(142, Sheet(64, 32));
    ImageDesc page =
        Page(images.GetTexture(), 2, {MakeImageFrame(0, 6, 0, 0), MakeImageFrame(1, 12, 0, 0)});
    page.timer = 0.1f;
    images.SetImages({page});
    std::vector<uint32_t> seen;
    for (int i = 0; i < 6; ++i) {
        images.Update(0.05f);
        seen.push_back(images.pages[0].current);
    }
    // Frame 1 after 0.1 s, back to frame 0 after a further 0.2 s.
    EXPECT_EQ(seen, (std::vector<uint32_t>{0, 1, 1, 1, 1, 0}));

    // One long update skips several frames of 0.1 s: 1 s from the start of frame 0 is frame 2.
    std::vector<ImageFrame> four;
    for (uint8_t c = 0; c < 4; ++c)
        four.push_back(MakeImageFrame(c, 6, 0, 0));
    ImageDesc strip = Page(images.GetTexture(), 2, four);
    strip.timer = 0.1f;
    images.SetImages({strip});
    images.Update(1.0f);
    EXPECT_EQ(images.pages[0].current, 2u);

    // Durations of 0 count as one tick: the update ends and steps one frame per 1/60 s.
    images.SetImages(
        {Page(images.GetTexture(), 2, {MakeImageFrame(0, 0, 0, 0), MakeImageFrame(1, 0, 0, 0)})});
    images.Update(1.0f / 60.0f);
    EXPECT_LT(images.pages[0].current, 2u);
    EXPECT_GT(images.pages[0].timer, 0.0f);
}

TEST_F(ImageWidgets, AtRestOnlyTheShownPageIsDrawnAndTheOthersAreParked) {
    Images images(142, static_cast<Texture*>(nullptr));
    CpuTexture* t = Sheet(32, 32);
    std::vector<ImageDesc> list;
    for (int i = 0; i < 4; ++i)
        list.push_back(Page(
            t, 2,
            {MakeImageFrame(0, 4, 0, 0), MakeImageFrame(1, 4, 0, 0), MakeImageFrame(0, 4, 0, 0)}));
    images.SetImages(list);
    EXPECT_EQ(images.pageCount, 4u);
    EXPECT_EQ(images.visibleCount, 1u);
    images.slide.Set(2, kSlideRest);
    DrawWidget(images, At({0, 0, 400, 400}));
    EXPECT_EQ(m_renderer->Of("image").size(), 1u);
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(images.pages[i].current, i == 2 ? 0u : 2u) << i;
    // A parked page starts again from its first frame once shown.
    images.slide.Set(0, kSlideRest);
    images.Update(0.001f);
    EXPECT_EQ(images.pages[0].current, 0u);

    images.SetImages({});
    EXPECT_EQ(images.visibleCount, 0u);
    EXPECT_EQ(images.GetTexture(), nullptr);
    EXPECT_EQ(images.slide.target, 0u); // the slide is not touched
}

TEST_F(ImageWidgets, PagesSlideVertically) {
    Images images(142, static_cast<Texture*>(nullptr));
    CpuTexture* t = Sheet(32, 32);
    images.SetImages({Page(t, 0, {}), Page(t, 0, {})});
    images.slide.duration = 1.0f;
    images.slide.Set(1, kSlideHigher);
    images.Update(0.25f);
    DrawWidget(images, At({100, 200, 300, 300}));
    const std::vector<DrawRecord> draws = m_renderer->Of("image");
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_NEAR(draws[0].quad.y, 200.0f + 0.25f * 300.0f, 1e-3f); // page 0 rises out
    EXPECT_NEAR(draws[1].quad.y, 200.0f - 0.75f * 300.0f, 1e-3f); // page 1 comes from below
}

TEST_F(ImageWidgets, CellsAreFittedKeepingTheirAspect) {
    struct Case {
        uint32_t w, h, cells;
        float margin;
        Rect rect, expected;
    };
    const Case cases[] = {
        // A whole 4:3 picture in a square: full width, centred vertically.
        {400, 300, 1, 0.0f, {0, 0, 100, 100}, {0, 12.5f, 100, 75}},
        // Four cells of 100 x 300: the cell's aspect, centred horizontally.
        {400, 300, 4, 0.0f, {0, 0, 100, 100}, {100.0f / 3.0f, 0, 100.0f / 3.0f, 100}},
        // The margin insets the box by a quarter of it on each side.
        {100, 100, 0, 64.0f, {0, 0, 200, 400}, {16, 116, 168, 168}},
    };
    for (const Case& c : cases) {
        Images images(142, static_cast<Texture*>(nullptr));
        images.margin = c.margin;
        images.SetImages({Page(Sheet(c.w, c.h), c.cells, {})});
        DrawWidget(images, At(c.rect));
        std::vector<DrawRecord> d = m_renderer->Of("image");
        ASSERT_EQ(d.size(), 1u);
        EXPECT_NEAR(d[0].quad.x, c.expected.x, 1e-3f) << c.cells;
        EXPECT_NEAR(d[0].quad.y, c.expected.y, 1e-3f) << c.cells;
        EXPECT_NEAR(d[0].quad.width, c.expected.width, 1e-3f) << c.cells;
        EXPECT_NEAR(d[0].quad.height, c.expected.height, 1e-3f) << c.cells;
        EXPECT_EQ(images.GetPageOffset(), c.margin);
    }
}

TEST_F(ImageWidgets, TheCurrentCellAndTheFrameOffsetsScaledToTheDrawnHeight) {
    Images images(142, static_cast<Texture*>(nullptr));
    // Two cells of 32 x 32 drawn 128 high: one texel is 4 units.
    images.SetImages(
        {Page(Sheet(64, 32), 2, {MakeImageFrame(1, 4, 4, -2), MakeImageFrame(0, 4, 0, 0)})});
    WidgetLayout l = At({0, 0, 128, 128});
    l.color = {1.0f, 0.5f, 0.5f, 1.0f};
    l.lightness = 0.5f;
    DrawWidget(images, l);
    std::vector<DrawRecord> d = m_renderer->Of("image");
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].quad, (Rect{16, -8, 128, 128}));
    EXPECT_EQ(d[0].source, (Rect{32, 0, 32, 32}));
    EXPECT_FLOAT_EQ(d[0].F("f_lightness"), 0.5f);
    EXPECT_FLOAT_EQ(d[0].C("f_color").g, 0.5f);

    // A plain Image draws page 0 in the layout rectangle, without the offsets.
    Image image(143, images.GetTexture());
    image.pages[0] = images.pages[0];
    DrawWidget(image, l);
    d = m_renderer->Of("image");
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].quad, l.rect);
    EXPECT_EQ(d[0].source, (Rect{32, 0, 32, 32}));
    EXPECT_EQ(image.GetPageOffset(), 0.0f);
    image.SetTexture(Sheet(16, 16)); // frames cleared, cells kept: the first cell
    EXPECT_TRUE(image.pages[0].frames.empty());
    DrawWidget(image, l);
    EXPECT_EQ(m_renderer->Of("image")[0].source, (Rect{0, 0, 8, 16}));
}

TEST_F(ImageWidgets, ATextureWithoutSizeDrawsNothingAndKeepsItsAnimationParked) {
    CpuTexture* missing = Sheet(0, 0); // a picture that is missing or did not decode
    Image image(143, missing);
    image.pages[0] = Page(missing, 2, {MakeImageFrame(0, 1, 0, 0), MakeImageFrame(1, 1, 0, 0)});
    Images images(142, static_cast<Texture*>(nullptr));
    images.SetImages({image.pages[0]});
    for (Widget* w : {static_cast<Widget*>(&image), static_cast<Widget*>(&images)}) {
        EXPECT_TRUE(DrawWidget(*w, At({0, 0, 100, 100})).empty());
        w->Update(0.5f);
    }
    EXPECT_EQ(image.pages[0].current, 0u);
    EXPECT_EQ(images.pages[0].current, 1u); // parked on its last frame
    Image none(144, "not a texture");
    EXPECT_EQ(none.GetTexture(), nullptr);
    EXPECT_TRUE(DrawWidget(none, At({0, 0, 100, 100})).empty());
}

TEST_F(ImageWidgets, JumpToLastFrame) {
    Images images(142, static_cast<Texture*>(nullptr));
    images.SetImages(
        {Page(Sheet(8, 8), 2, {MakeImageFrame(0, 3, 0, 0), MakeImageFrame(1, 3, 0, 0)})});
    images.pages[0].timer = 0.5f;
    images.JumpToLastFrame(1); // beyond the last page
    EXPECT_EQ(images.pages[0].current, 0u);
    EXPECT_FLOAT_EQ(images.pages[0].timer, 0.5f);
    images.JumpToLastFrame(0);
    EXPECT_EQ(images.pages[0].current, 1u);
    EXPECT_FLOAT_EQ(images.pages[0].timer, 0.0f);
}

} // namespace
