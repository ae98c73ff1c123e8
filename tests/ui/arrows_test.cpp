/*
 * Tests the Arrows selector, a value with an arrow at each end. Step changes the index and starts
 * a slide, Update advances that slide, and the slide's state decides whether the next step is
 * accepted. The remaining tests cover the hit regions, the text shown for an index, and what is
 * drawn for either game with and without focus.
 */
#include "tests/ui/harness/harness.h"

namespace {

class Selector : public WidgetTest {};

// What the slide is doing when the step arrives: nothing, moving the way the step goes, or moving
// the other way.
enum SlideState {
    Idle,
    Same,
    Opposite
};

TEST_F(Selector, StepWrapsRefusesAndReverses) {
    struct Case {
        bool wrap;
        int32_t index;
        uint32_t part;
        SlideState slide;
        bool taken;
        int32_t after;
    };
    const uint32_t L = kArrowsLeft, R = kArrowsRight;
    // The highest index is 4. A wrapping selector goes from 0 left to 4 and from 4 right to 0,
    // where the other kind refuses. A step in the direction of a running slide is refused; one
    // against it is taken, unless it would pass an end that does not wrap. Part 1, the middle,
    // does not step.
    const Case cases[] = {
        {true, 0, L, Idle, true, 4},     {false, 0, L, Idle, false, 0},
        {true, 2, L, Idle, true, 1},     {false, 2, L, Idle, true, 1},
        {true, 4, L, Idle, true, 3},     {false, 4, L, Idle, true, 3},
        {true, 0, R, Idle, true, 1},     {false, 0, R, Idle, true, 1},
        {true, 2, R, Idle, true, 3},     {false, 2, R, Idle, true, 3},
        {true, 4, R, Idle, true, 0},     {false, 4, R, Idle, false, 4},
        {true, 2, L, Same, false, 2},    {true, 2, R, Same, false, 2},
        {false, 0, R, Same, false, 0},   {true, 2, L, Opposite, true, 1},
        {true, 4, R, Opposite, true, 0}, {false, 4, R, Opposite, false, 4},
        {true, 0, L, Opposite, true, 4}, {true, 2, 1, Idle, false, 2},
    };
    for (const Case& c : cases) {
        Arrows a(44, 4, c.index, c.wrap);
        a.slide.duration = 0.25f;
        if (c.slide != Idle) {
            const uint32_t moving = c.slide == Same ? c.part : (c.part == L ? R : L);
            a.slide.Set(uint32_t(c.index), moving);
            // 0.1 s of 0.25 s leaves the slide still moving when Step is called.
            a.Update(0.1f);
        }
        const bool taken = a.Step(c.part);
        EXPECT_EQ(taken, c.taken) << c.wrap << " " << c.index << " " << c.part << " " << c.slide;
        EXPECT_EQ(a.index, c.after) << c.wrap << " " << c.index << " " << c.part << " " << c.slide;
        // An accepted step aims the slide at the new index, with the pressed part as its
        // direction.
        if (taken) {
            EXPECT_EQ(a.slide.target, uint32_t(c.after));
            EXPECT_EQ(a.slide.direction, c.part);
        }
    }
    // A reversal continues from where the picture is: 0.1 s of 0.25 s becomes 0.15 s.
    Arrows a(44, 4, 2, true);
    a.slide.duration = 0.25f;
    ASSERT_TRUE(a.Step(R));
    a.Update(0.1f);
    ASSERT_TRUE(a.Step(L));
    // The slide was 0.4 done, so the way back starts with 0.6 already covered: 0.15 / 0.25.
    EXPECT_NEAR(a.slide.tween.Progress(), 0.6f, 1e-5f);
}

TEST_F(Selector, HitParts) {
    Arrows a(44, {195, 196});
    // The rectangle spans x 10 to 310 and the end regions are 60 wide, so 69 is still the left
    // part, 70 and 250 are the middle, and 251 is the right part.
    const Rect r{10, 100, 300, 60};
    struct Case {
        float x;
        uint32_t part;
    };
    for (Case c :
         {Case{10, 2}, Case{69, 2}, Case{70, 1}, Case{250, 1}, Case{251, 3}, Case{309, 3}}) {
        uint32_t part = 0;
        EXPECT_TRUE(a.HitTest({c.x, 120}, r, part));
        EXPECT_EQ(part, c.part) << c.x;
    }
}

TEST_F(Selector, IndexCountAndValueText) {
    Arrows a(35, {104, 105}); // "Full Screen", "Windowed"
    EXPECT_EQ(a.maxIndex, 1);
    EXPECT_EQ(a.index, 0);
    EXPECT_EQ(a.textObject.text, "Full Screen");
    a.SetIndex(1);
    EXPECT_EQ(a.textObject.text, "Windowed");
    // SetIndex does not clamp: an index outside the range simply shows no text.
    a.SetIndex(2);
    EXPECT_EQ(a.textObject.text, "");
    a.SetIndex(-1);
    EXPECT_EQ(a.textObject.text, "");

    struct Case {
        int32_t index, maxIndex, after;
    };
    // SetCount takes the highest index, not the number of entries, and clamps the current index
    // into the range. A highest index of -1 means no entries, and the index becomes -1 too.
    for (Case c : {Case{5, 3, 3}, Case{-1, 3, 0}, Case{2, 3, 2}, Case{2, -1, -1}}) {
        Arrows n(36, 8, c.index, false);
        n.SetCount(c.maxIndex);
        EXPECT_EQ(n.index, c.after) << c.index << " " << c.maxIndex;
        EXPECT_EQ(n.maxIndex, c.maxIndex);
    }
    a.SetIndex(1);
    // Lowering the range moves index 1 to 0, and the text must follow.
    a.SetCount(0);
    EXPECT_EQ(a.index, 0);
    EXPECT_EQ(a.textObject.text, "Full Screen");

    // Literal entries, set by the owner.
    Arrows pages(128, 2, 0, true);
    // SetIndex takes the text from the literals, so they are filled in first.
    pages.literals = {"one", "two", "three"};
    pages.SetIndex(2);
    EXPECT_EQ(pages.textObject.text, "three");
    pages.SetIndex(7); // beyond the highest index
    EXPECT_EQ(pages.textObject.text, "");
}

TEST_F(Selector, DrawsTheGamesArrowCellsAndTheValue) {
    Arrows keyed(35, {104, 105});
    Arrows numeric(34, 32, 16, false);
    Texture* arrows = FindTexture("arrows");
    ASSERT_TRUE(arrows != nullptr && arrows->HasSize());
    const float cw = float(arrows->Width() / 2), ch = float(arrows->Height() / 2);
    WidgetLayout l(kSettingsMenu);
    l.rect = {300, 200, 900, 90};
    l.opacity = 0.5f;
    l.color = {0.2f, 0.4f, 0.6f, 1.0f};
    l.lightness = 0.75f;
    // The screen fade of 0.5 multiplies the layout's opacity of 0.5, which gives the 0.25 expected
    // below.
    FadeStartA(0.5f, 0.0f);
    for (int game : {0, 1}) {
        Settings().currentGame = uint32_t(game);
        std::vector<DrawRecord> d = DrawWidget(keyed, l);
        ASSERT_GE(d.size(), 3u);
        const DrawRecord &left = d[0], &right = d[1];
        EXPECT_EQ(left.program, "image");
        EXPECT_EQ(left.quad, (Rect{300, 200, 60, 90}));
        // The rectangle ends at 300 + 900 = 1200, and the arrow is 60 wide.
        EXPECT_EQ(right.quad, (Rect{1140, 200, 60, 90}));
        // Rows are stored bottom first, so the first game's upper row starts at ch and the second
        // game's at 0.
        const float row = game == 0 ? ch : 0.0f;
        EXPECT_EQ(left.source, (Rect{0, row, cw, ch}));
        EXPECT_EQ(right.source, (Rect{cw, row, cw, ch}));
        EXPECT_FLOAT_EQ(left.F("f_opacity"), 0.25f);
        EXPECT_FLOAT_EQ(left.C("f_color").r, 1.0f);
        EXPECT_FLOAT_EQ(left.F("f_lightness"), 0.75f);
        // The layout's colour reaches the right arrow, while the left one was drawn with red at 1.
        EXPECT_FLOAT_EQ(right.C("f_color").r, 0.2f);
        EXPECT_FALSE(right.SetNow("f_lightness")); // keeps the value the left arrow set
        EXPECT_FLOAT_EQ(right.F("f_lightness"), 0.75f);
        for (size_t i = 2; i < d.size(); ++i) {
            EXPECT_EQ(d[i].program, "glyph");
            // The text stays within the lower seven eighths of the height, here up to 278.75, with
            // one unit of tolerance.
            EXPECT_LE(d[i].quad.y + d[i].quad.height, 200.0f + 0.875f * 90.0f + 1.0f);
        }
    }
    // A numeric selector without literals draws its arrows only.
    std::vector<DrawRecord> d = DrawWidget(numeric, l);
    EXPECT_EQ(d.size(), 2u);
}

TEST_F(Selector, FocusedArrowsPulseExceptAtTheEndsOfANonWrappingSelector) {
    TestScreen* screen = InstallTestScreen(kSettingsMenu);
    SetMenu(kSettingsMenu, false);
    WidgetLayout l(kSettingsMenu);
    l.rect = {300, 200, 900, 90};
    struct Case {
        bool wrap;
        int32_t index, maxIndex;
        bool left, right;
    };
    // An arrow pulses only if a step that way is possible. Wrapping with a highest index of 0 has
    // nowhere to go, so both stay still.
    const Case cases[] = {
        {true, 0, 4, true, true},   {true, 0, 0, false, false}, {false, 0, 4, false, true},
        {false, 4, 4, true, false}, {false, 2, 4, true, true},
    };
    for (const Case& c : cases) {
        Arrows a(36, c.maxIndex, c.index, c.wrap);
        // The focus id must equal the id the selector was built with, or neither arrow would
        // pulse.
        screen->SetFocus(36);
        std::vector<DrawRecord> d = DrawWidget(a, l);
        ASSERT_EQ(d.size(), 2u);
        // Pulse 0: v = 0.5 grows the arrow by 0.1 of its size each way.
        const Rect grown{300 - 6, 200 - 9, 72, 108};
        EXPECT_EQ(d[0].quad == grown, c.left) << c.wrap << c.index;
        EXPECT_EQ(d[1].quad.width == 72.0f, c.right) << c.wrap << c.index;
    }
}

} // namespace
