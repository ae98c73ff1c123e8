#include "tests/ui/harness/harness.h"

namespace {

class Footers : public WidgetTest {
protected:
    // The draws of slot i of a footer laid out at (0, 0, 1600, 60): icon and text start at
    // x = 400 i.
    struct Slot {
        int icons = 0;
        std::vector<DrawRecord> icon;
        std::vector<DrawRecord> glyphs;
    };
    std::vector<Slot> Slots(Footer& footer) {
        WidgetLayout l(kGameSelectMenu);
        l.rect = {0, 0, 1600, 60};
        std::vector<Slot> slots(4);
        for (const DrawRecord& d : DrawWidget(footer, l)) {
            Slot& s = slots[size_t(std::min(3.0f, std::max(0.0f, d.quad.x / 400.0f)))];
            if (d.program == "image") s.icon.push_back(d);
            if (d.program == "glyph") s.glyphs.push_back(d);
        }
        return slots;
    }
};

TEST_F(Footers, CrossFadeBetweenHints) {
    Footer footer(2);
    footer.SetHints({kNoText, 8, 0, 0}, true);
    footer.SetHints({7, 8, 0, 0}, false);
    footer.Update(0.125f); // half way
    std::vector<Slot> s = Slots(footer);
    // Slot 0 fades "Select" in with its icon.
    ASSERT_EQ(s[0].icon.size(), 1u);
    EXPECT_NEAR(s[0].icon[0].F("f_opacity"), 0.5f, 1e-5f);
    ASSERT_FALSE(s[0].glyphs.empty());
    EXPECT_EQ(s[0].glyphs.size(), footer.current[0].text.laidOut[0].quads.size());
    EXPECT_NEAR(s[0].glyphs[0].F("f_opacity"), 0.5f, 1e-5f);
    // Slot 1 shows "Back" once, steadily.
    ASSERT_EQ(s[1].icon.size(), 1u);
    EXPECT_FLOAT_EQ(s[1].icon[0].F("f_opacity"), 1.0f);
    EXPECT_EQ(s[1].glyphs.size(), footer.current[1].text.laidOut[0].quads.size());
    EXPECT_FLOAT_EQ(s[1].glyphs[0].F("f_opacity"), 1.0f);
    EXPECT_TRUE(s[2].icon.empty() && s[2].glyphs.empty());
    EXPECT_TRUE(s[3].icon.empty() && s[3].glyphs.empty());

    // Icons: slot i uses column i + 1 of 256 x 256 cells, the square of the bar's height.
    EXPECT_EQ(s[1].icon[0].source, (Rect{512, 256, 256, 256}));
    EXPECT_EQ(s[1].icon[0].quad, (Rect{400, 0, 60, 60}));
    EXPECT_GE(s[1].glyphs[0].quad.x, 400.0f + 75.0f - 8.0f); // text from 1.25 h

    // Hints going away fade out; instant hints show in the same frame.
    footer.SetHints({0, 0, 0, 0}, false);
    footer.Update(0.0625f);
    s = Slots(footer);
    EXPECT_NEAR(s[1].icon[0].F("f_opacity"), 0.75f, 1e-5f);
    footer.SetHints({12, 0, 0, 0}, true);
    s = Slots(footer);
    EXPECT_FLOAT_EQ(s[0].icon[0].F("f_opacity"), 1.0f);
    EXPECT_TRUE(s[1].icon.empty() && s[1].glyphs.empty());
}

TEST_F(Footers, ATextLongerThanItsSlotIsDrawnSmallerToFit) {
    Footer footer(2);
    SetTestLanguage(3);
    footer.SetHints({10, 8, 0, 0}, true); // "Wiedergabe/Pause", then "Zurück"
    const std::vector<Slot> s = Slots(footer);
    ASSERT_FALSE(s[0].glyphs.empty());
    float right = 0.0f;
    for (const DrawRecord& d : s[0].glyphs)
        right = std::max(right, d.quad.x + d.quad.width);
    EXPECT_LE(right, 390.0f); // clear of the next slot's icon at 400
    // The longer one is drawn smaller; a short one keeps its size.
    const Font* arial = FindFont("arial");
    ASSERT_NE(arial, nullptr);
    const float atSize = kFooterTextSize / float(arial->lineHeight);
    EXPECT_LT(s[0].glyphs[0].quad.height, float(Font::FindGlyph(arial, 'W')->height) * atSize);
    ASSERT_FALSE(s[1].glyphs.empty());
    EXPECT_FLOAT_EQ(s[1].glyphs[0].quad.height,
                    float(Font::FindGlyph(arial, 'Z')->height) * atSize);
}

// A bar too narrow for any text beside its icons (a quarter no wider than 1.5 heights) draws
// the icons alone, not the texts at full size.
TEST_F(Footers, WithoutRoomBesideTheIconsNoTextIsDrawn) {
    Footer footer(2);
    footer.SetHints({10, 8, 0, 0}, true);
    for (const float width : {360.0f, 200.0f}) {
        WidgetLayout l(kGameSelectMenu);
        l.rect = {0, 0, width, 60};
        const std::vector<DrawRecord> draws = DrawWidget(footer, l);
        size_t icons = 0, glyphs = 0;
        for (const DrawRecord& d : draws) {
            icons += d.program == "image";
            glyphs += d.program == "glyph";
        }
        EXPECT_EQ(icons, 2u) << width;
        EXPECT_EQ(glyphs, 0u) << width;
    }
}

TEST_F(Footers, IconRowFollowsControllerPresence) {
    Footer footer(2);
    footer.SetHints({7, 8, 0, 0}, true);
    footer.SetControllerPresent(true);
    EXPECT_EQ(Slots(footer)[0].icon[0].source.y, 0.0f);
    footer.SetControllerPresent(false); // the last controller gone
    EXPECT_EQ(Slots(footer)[0].icon[0].source.y, 256.0f);
}

TEST_F(Footers, AHintsKeyboardIconCanBeAnotherKeyCapAndCrossFadesWithItsText) {
    Footer footer(2);
    footer.SetHints({7, 8, 12, 0}, true);
    footer.SetHints({7, 8, 12, 0}, false, {1, 2, kBackspaceIconColumn, 4});
    footer.Update(0.125f); // half way
    struct Case {
        bool controller;
        std::vector<Rect> sources; // slot 2's icons
        std::vector<float> opacities;
    };
    const Case cases[] = {
        // The keyboard row: the slot's own cap fades out, the Backspace cap in.
        {false, {{768, 256, 256, 256}, {0, 256, 256, 256}}, {0.5f, 0.5f}},
        // The controller row keeps the slot's own button.
        {true, {{768, 0, 256, 256}}, {1.0f}},
    };
    for (const Case& c : cases) {
        footer.SetControllerPresent(c.controller);
        const std::vector<Slot> s = Slots(footer);
        ASSERT_EQ(s[2].icon.size(), c.sources.size()) << c.controller;
        for (size_t i = 0; i < c.sources.size(); ++i) {
            EXPECT_EQ(s[2].icon[i].source, c.sources[i]) << c.controller;
            EXPECT_NEAR(s[2].icon[i].F("f_opacity"), c.opacities[i], 1e-5f) << c.controller;
        }
        EXPECT_EQ(s[1].icon.size(), 1u); // the others as before
    }
    // Settled, one icon; a column past the sheet's is its last.
    footer.SetControllerPresent(false);
    footer.Update(1.0f);
    EXPECT_EQ(Slots(footer)[2].icon.size(), 1u);
    EXPECT_EQ(Slots(footer)[2].icon[0].source.x, 0.0f);
    footer.SetHints({7, 0, 0, 0}, true, {9, 2, 3, 4});
    EXPECT_EQ(Slots(footer)[0].icon[0].source.x, 1024.0f);
}

TEST_F(Footers, LanguageSwitchReachesBothSetsNextFrame) {
    Footer footer(2);
    footer.SetHints({7, 0, 0, 0}, true);
    footer.SetHints({8, 0, 0, 0}, false);
    SetTestLanguage(1);
    footer.Update(0.0f);
    EXPECT_EQ(footer.previous[0].text.text, "Valider");
    EXPECT_EQ(footer.current[0].text.text, "Retour");
}

TEST_F(Footers, TextColourFollowsTheTheme) {
    Background background(1);
    Footer footer(2);
    footer.SetTheme(&background.theme);
    footer.SetHints({7, 0, 0, 0}, true);
    struct Case {
        int game;
        float progress;
        Color color;
    };
    const Case cases[] = {
        {0, 1.0f, {0.33f, 0.66f, 0.0f, 1.0f}}, // at rest: green for the first game
        {1, 1.0f, {1.0f, 1.0f, 0.0f, 1.0f}},   // yellow for the second
        {1, 0.5f, {0.665f, 0.83f, 0.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        Settings().currentGame = uint32_t(c.game);
        background.theme.Set(uint32_t(c.game), kSlideRest);
        if (c.progress < 1.0f) {
            background.theme.Set(uint32_t(1 - c.game), kSlideHigher);
            background.theme.Set(uint32_t(c.game), kSlideLower); // the change back
            background.theme.tween.Seek(c.progress);
        }
        const Color t = Slots(footer)[0].glyphs[0].C("f_tint_color");
        EXPECT_NEAR(t.r, c.color.r, 1e-5f) << c.game << " " << c.progress;
        EXPECT_NEAR(t.g, c.color.g, 1e-5f) << c.game << " " << c.progress;
        EXPECT_NEAR(t.b, c.color.b, 1e-5f) << c.game << " " << c.progress;
    }
}

} // namespace
