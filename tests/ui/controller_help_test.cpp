// The how-to-play screen's controller picture with its halos and its sliding page texts.

#include "tests/ui/harness/harness.h"

namespace {

class ControllerHelp : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        StartMenus(); // the focus pulse
        m_picture.Update(640, 520, nullptr);
        m_sheet.Update(592, 256, nullptr);
        m_pages.slide.duration = 0.25f;
        m_image.haloColor = Color{0.5f, 1.0f, 0.5f, 1.0f};
        m_image.halos = {{{0, 0, 128, 128, 152, 260}},
                         {{304, 0, 80, 80, 452, 264}, {384, 80, 80, 80, 487, 308}},
                         {{192, 192, 64, 64, 357, 305}}};
    }
    static WidgetLayout At(const Rect& r, float opacity = 1.0f) {
        WidgetLayout l(kJoystickMenu);
        l.rect = r;
        l.opacity = opacity;
        return l;
    }
    // The halos of a draw list: (quad, opacity), the picture left out.
    std::vector<std::pair<Rect, float>> Halos(const std::vector<DrawRecord>& draws) const {
        std::vector<std::pair<Rect, float>> out;
        for (const DrawRecord& d : draws) {
            if (d.program == "image" && d.texture == &m_sheet)
                out.push_back({d.quad, d.F("f_opacity")});
        }
        return out;
    }
    // Moves the selector to a page and lets its slide end.
    void RestOn(uint32_t page) {
        m_pages.SetIndex(int32_t(page));
        m_pages.slide.Set(page, kSlideRest);
    }

    CpuTexture m_picture{225};
    CpuTexture m_sheet{225};
    Arrows m_pages{44, 2, 0, true};
    Joystick_Image m_image{43, &m_picture, &m_sheet, &m_pages};
    Joystick_Text m_text{45, &m_pages};
    const Rect m_rect{100.0f, 200.0f, 640.0f, 520.0f};
};

TEST_F(ControllerHelp, AtRestOnlyThePagesHalosThrobWithTheFocusPulse) {
    RestOn(1);
    std::vector<float> opacities;
    for (int frame = 0; frame < 30; ++frame) {
        const std::vector<DrawRecord> draws = DrawWidget(m_image, At(m_rect, 0.8f));
        ASSERT_EQ(draws.front().texture, &m_picture);
        EXPECT_EQ(draws.front().quad, m_rect);
        const auto halos = Halos(draws);
        ASSERT_EQ(halos.size(), 2u);
        EXPECT_EQ(halos[0].first, (Rect{552.0f, 464.0f, 80.0f, 80.0f}));
        EXPECT_EQ(draws[1].source, (Rect{304.0f, 0.0f, 80.0f, 80.0f}));
        EXPECT_FLOAT_EQ(halos[0].second, 0.8f * FocusPulse());
        EXPECT_EQ(draws[1].C("f_color").r, 0.5f);
        opacities.push_back(halos[0].second);
        RunFrames(1);
    }
    // Up to the layout's opacity and back to nothing within the 0.5 s of a pulse.
    EXPECT_NEAR(*std::max_element(opacities.begin(), opacities.end()), 0.8f, 0.06f);
    EXPECT_NEAR(*std::min_element(opacities.begin(), opacities.end()), 0.0f, 0.06f);
}

TEST_F(ControllerHelp, HalfWayThroughASlideBothPagesAreDrawnAtHalfWeight) {
    RestOn(1);
    m_pages.Step(kArrowsRight);
    m_pages.Update(0.125f);
    RunFrames(10);
    const auto halos = Halos(DrawWidget(m_image, At(m_rect)));
    ASSERT_EQ(halos.size(), 3u);
    const float half = 0.5f * FocusPulse();
    EXPECT_NEAR(halos[0].second, half, 1e-4f); // page 1's two halos
    EXPECT_NEAR(halos[1].second, half, 1e-4f);
    EXPECT_NEAR(halos[2].second, half, 1e-4f); // page 2's one
    EXPECT_EQ(halos[2].first, (Rect{457.0f, 505.0f, 64.0f, 64.0f}));
}

TEST_F(ControllerHelp, APageWithoutHalosDrawsThePictureAlone) {
    m_image.halos.resize(1);
    RestOn(2);
    const std::vector<DrawRecord> draws = DrawWidget(m_image, At(m_rect));
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].texture, &m_picture);
}

TEST_F(ControllerHelp, PageTextsWrapAtTheirWidthAndSlideAWidthPerPage) {
    m_text.SetItems({110, 111, 99999});
    ASSERT_EQ(m_text.texts.size(), 3u);
    EXPECT_EQ(m_text.texts[0].size, 60.0f);
    EXPECT_EQ(m_text.texts[0].maxWidth, 1024u);
    EXPECT_EQ(m_text.texts[0].text, GetString(110));
    EXPECT_EQ(m_text.texts[2].text, "") << "a key outside the table";

    const Rect r{800.0f, 300.0f, 769.6f, 476.0f};
    RestOn(0);
    DrawWidget(m_text, At(r));
    EXPECT_EQ(m_text.texts[0].maxWidth, 769u);
    EXPECT_GT(m_text.texts[0].laidOut.size(), 2u) << "wrapped";
    float left = 1e9f;
    for (const DrawRecord& d : m_renderer->Of("glyph"))
        left = std::min(left, d.quad.x);
    EXPECT_NEAR(left, r.x, 8.0f);

    // Half way to page 1: page 0 half a width to the left, page 1 half a width to the right.
    m_pages.Step(kArrowsRight);
    m_pages.Update(0.125f);
    DrawWidget(m_text, At(r));
    float lowest = 1e9f, highest = -1e9f;
    for (const DrawRecord& d : m_renderer->Of("glyph")) {
        lowest = std::min(lowest, d.quad.x);
        highest = std::max(highest, d.quad.x);
    }
    EXPECT_NEAR(lowest, r.x - r.width / 2.0f, 8.0f);
    EXPECT_GT(highest, r.x + r.width / 2.0f);

    // The texts follow the language at the next update.
    SetTestLanguage(3);
    m_text.Update(1.0f / 60.0f);
    EXPECT_EQ(m_text.texts[1].text, GetString(111, 3));
}

} // namespace
