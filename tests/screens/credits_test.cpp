// The credits screen: the two games' lists, the speed steps, the scroll with its pauses and its
// endless wrap, on the recording renderer with the real screens.

#include <gtest/gtest.h>

#include <cmath>

#include "gfx/gfx_testing.h"
#include "screens/credits_lists.h"
#include "screens/credits_menu.h"
#include "tests/screens/screens_fixture.h"

namespace {

constexpr uint32_t kFrame = 60, kText = 61;

enum Kind {
    kBlank,
    kLogo,
    kPause,
    kHeading,
    kRole,
    kName,
    kOther
};

Kind KindOf(const CreditsEntry& e) {
    if (e.text.empty() && e.style == kCreditsBlankStyle) return kBlank;
    if (!e.text.empty() && e.text[0] == '#') return kLogo;
    if (!e.text.empty() && e.text[0] == '$') return kPause;
    if (e.style == 2) return kName;
    if (e.style == 0 && e.text.size() > 4 && e.text.rfind("- ", 0) == 0 &&
        e.text.compare(e.text.size() - 2, 2, " -") == 0)
        return kHeading;
    if (e.style == 0 && !e.text.empty()) return kRole;
    return kOther;
}

TEST(CreditsLists, TheShapeOfBothGamesLists) {
    const struct {
        size_t rows;
        uint32_t total, blank72, blank96, headings, roles, names, emptyNames, logos;
        const char* gameLogo;
    } cases[] = {{287, 23368, 67, 50, 18, 61, 88, 0, 3, "#quovels_logo"},
                 {286, 23544, 55, 61, 18, 59, 90, 1, 3, "#tovik_logo"}};
    for (int game = 0; game < 2; ++game) {
        const auto& c = cases[game];
        const std::vector<CreditsEntry>& list = CreditsLists()[size_t(game)];
        ASSERT_EQ(list.size(), c.rows) << game;
        uint32_t total = 0, blank72 = 0, blank96 = 0, headings = 0, roles = 0, names = 0,
                 emptyNames = 0, logos = 0;
        for (const CreditsEntry& e : list) {
            EXPECT_GT(e.height, 0) << "the draw loop needs every row to have a height";
            total += e.height;
            switch (KindOf(e)) {
            case kBlank:
                blank72 += e.height == 72;
                blank96 += e.height == 96;
                EXPECT_TRUE(e.height == 72 || e.height == 96);
                break;
            case kLogo:
                ++logos;
                EXPECT_TRUE(e.height == 200 || e.height == 400);
                break;
            case kHeading:
                ++headings;
                EXPECT_EQ(e.height, 96);
                break;
            case kRole:
                ++roles;
                EXPECT_EQ(e.height, 80);
                break;
            case kName:
                ++names;
                emptyNames += e.text.empty();
                EXPECT_EQ(e.height, 72);
                break;
            default: ADD_FAILURE() << game << " " << e.text << " " << e.style;
            }
        }
        EXPECT_EQ(total, c.total) << game;
        EXPECT_EQ(blank72, c.blank72) << game;
        EXPECT_EQ(blank96, c.blank96) << game;
        EXPECT_EQ(headings, c.headings) << game;
        EXPECT_EQ(roles, c.roles) << game;
        EXPECT_EQ(names, c.names) << game;
        EXPECT_EQ(emptyNames, c.emptyNames) << game;
        EXPECT_EQ(logos, c.logos) << game;
        // Nine blanks of 96 and the publisher's logo open the list; a blank of 72 and one of 96
        // close it; the maker's and the game's logos stand after five blanks of 96.
        for (size_t i = 0; i < 9; ++i)
            EXPECT_EQ(list[i].height, 96) << game;
        EXPECT_EQ(list[9].text, "#ombrel");
        EXPECT_EQ(list[9].height, 200);
        EXPECT_EQ(list[c.rows - 2].height, 72);
        EXPECT_EQ(list[c.rows - 1].height, 96);
        for (const auto& [logo, height] : {std::pair{"#qelvra_logo", 200}, {c.gameLogo, 400}}) {
            size_t at = 0;
            while (at < list.size() && list[at].text != logo)
                ++at;
            ASSERT_LT(at, list.size()) << logo;
            EXPECT_EQ(list[at].height, height);
            for (size_t i = at - 5; i < at; ++i)
                EXPECT_TRUE(KindOf(list[i]) == kBlank && list[i].height == 96) << logo;
            EXPECT_EQ(list[at + 1].height, 96);
            EXPECT_EQ(list[at + 2].height, 72);
        }
    }
}

TEST(CreditsStyles, TintsPerStyle) {
    const struct {
        uint16_t style;
        Color color;
    } cases[] = {{0, {1, 1, 1, 1}}, {1, {1, 0, 0, 1}}, {2, {0, 1, 0, 1}},
                 {3, {0, 0, 1, 1}}, {5, {0, 0, 0, 0}}, {900, {0, 0, 0, 0}}};
    for (const auto& c : cases) {
        const Color got = CreditsStyleColor(c.style);
        EXPECT_TRUE(got.r == c.color.r && got.g == c.color.g && got.b == c.color.b &&
                    got.a == c.color.a)
            << c.style;
    }
}

class CreditsTest : public ScreensTest {
protected:
    void TearDown() override {
        g_creditsCache.clear();
        ScreensTest::TearDown();
    }
    static void Reach(MenuId screen) {
        SetMenu(kOptionsMenu, false);
        SetMenu(screen, false);
        RunFrames(1);
    }
    static Rect RectOf(MenuId menu, uint32_t widgetId) { return LayoutOf(menu, widgetId).rect; }
    static CreditsText& Text() { return static_cast<CreditsMenu*>(GetMenu(kCreditsMenu))->Text(); }
    // A list of its own in the cache, at its start.
    static void UseRows(const std::vector<CreditsEntry>& rows) {
        g_creditsCache = rows;
        Text().RebuildRowTops();
        Text().scroll = 0.0f;
    }
    // The logos drawn (texture and quad) when the text is drawn now.
    std::vector<DrawRecord> Logos() {
        WidgetLayout layout(kCreditsMenu);
        LayoutMenuWidget(kCreditsMenu, kText, layout);
        std::vector<DrawRecord> out;
        for (const DrawRecord& d : DrawWidget(Text(), layout)) {
            if (d.program == "image") out.push_back(d);
        }
        return out;
    }
    Texture* Logo(const char* name, uint32_t w, uint32_t h) {
        auto t = std::make_unique<CpuTexture>(225);
        t->Update(w, h, nullptr);
        return RegisterTexture(name, std::move(t));
    }
};

TEST_F(CreditsTest, ConfirmCyclesTheFourSpeedsAndEveryEntryStartsAtTheSecond) {
    Reach(kCreditsMenu);
    EXPECT_EQ(Text().speedStep, 1u);
    std::vector<uint32_t> steps;
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(Act(kCreditsMenu, kActionConfirm));
        steps.push_back(Text().speedStep);
    }
    EXPECT_EQ(steps, (std::vector<uint32_t>{2, 3, 0, 1, 2}));
    Act(kCreditsMenu, kActionConfirm);
    ASSERT_EQ(Text().speedStep, 3u);
    Press(kActionBack);
    EXPECT_EQ(CurrentScreen(), kOptionsMenu);
    Settle();
    SetMenu(kCreditsMenu, true);
    EXPECT_EQ(Text().speedStep, 1u);
    EXPECT_EQ(Text().scroll, 0.0f);
    Act(kCreditsMenu, kActionConfirm);
    EXPECT_EQ(Text().speedStep, 2u);
    for (MenuAction a : {kActionUp, kActionDown, kActionLeft, kActionRight})
        EXPECT_FALSE(Act(kCreditsMenu, a)) << a;
}

TEST_F(CreditsTest, PressesOnThePanelStepTheSpeedAndBesideItGoBack) {
    Reach(kCreditsMenu);
    ClickWidget(kCreditsMenu, kText);
    EXPECT_EQ(Text().speedStep, 2u);
    const Rect panel = RectOf(kCreditsMenu, kFrame);
    EXPECT_EQ(panel, (Rect{m_renderer->safeRect.x + 272.0f, m_renderer->safeRect.y + 161.0f,
                           1280.0f, 704.0f}));
    ClickAt({panel.x + 2.0f, panel.y + 2.0f});
    EXPECT_EQ(Text().speedStep, 3u);
    ClickAt({panel.x - 2.0f, panel.y});
    EXPECT_EQ(CurrentScreen(), kOptionsMenu);
    // Both widgets drop in from above when entered from the options screen.
    for (uint32_t id : {kFrame, kText}) {
        WidgetLayout layout(kOptionsMenu);
        GetMenu(kCreditsMenu)->LayoutWidget(id, kOptionsMenu, layout);
        EXPECT_FLOAT_EQ(layout.rect.y,
                        panel.y + m_renderer->outerRect.height + m_renderer->outerRect.y);
    }
}

TEST_F(CreditsTest, EnteringCopiesTheCurrentGamesList) {
    for (int game : {1, 0, 1}) {
        SetCurrentGame(game);
        Reach(kCreditsMenu);
        ASSERT_EQ(g_creditsCache.size(), CreditsLists()[size_t(game)].size()) << game;
        EXPECT_FLOAT_EQ(Text().TotalHeight(), game == 0 ? 23368.0f : 23544.0f);
        EXPECT_EQ(Text().rowTops.size(), g_creditsCache.size() + 1);
    }
}

TEST_F(CreditsTest, BeforeTheFirstEntryThereIsNothingToScrollOrDraw) {
    // Every screen updates from start-up, the credits too, with an empty cache.
    ASSERT_TRUE(g_creditsCache.empty());
    RunSeconds(3.0f);
    EXPECT_EQ(Text().scroll, 0.0f);
    EXPECT_FALSE(std::isnan(Text().scroll));
    WidgetLayout layout(kCreditsMenu);
    LayoutMenuWidget(kCreditsMenu, kText, layout);
    EXPECT_TRUE(DrawWidget(Text(), layout).empty());
}

TEST_F(CreditsTest, TheScrollMovesAtItsSpeedAndWrapsToTheRemainder) {
    Reach(kCreditsMenu);
    UseRows({{100, 4, ""}, {200, 4, ""}, {100, 4, ""}}); // 400 high
    Text().scroll = 0.0f;
    for (uint32_t step : {0u, 1u, 3u}) {
        Text().speedStep = step;
        const float before = Text().scroll;
        Text().Update(0.5f);
        EXPECT_FLOAT_EQ(Text().scroll - before, 45.0f * float(step)) << step;
    }
    Text().pausedRow = 1;
    Text().scroll = 390.0f;
    Text().speedStep = 2;
    Text().Update(0.25f); // 45 more
    EXPECT_FLOAT_EQ(Text().scroll, 35.0f);
    EXPECT_EQ(Text().pausedRow, -1);
}

TEST_F(CreditsTest, TheFirstRowsFollowTheLastWithoutAGap) {
    Reach(kCreditsMenu);
    Texture* a = Logo("credits_a", 100, 100);
    Texture* b = Logo("credits_b", 200, 100);
    // Rows: a (300), a blank (500), b (300); 1100 in all.
    UseRows({{300, 0, "#credits_a"}, {500, 4, ""}, {300, 0, "#credits_b"}});
    const Rect panel = RectOf(kCreditsMenu, kText);
    const float top = panel.y + panel.height;
    Text().scroll = 1000.0f; // row b's top is 200 above the panel's top
    const std::vector<DrawRecord> logos = Logos();
    ASSERT_EQ(logos.size(), 3u);
    EXPECT_EQ(logos[0].texture, b);
    EXPECT_EQ(logos[0].quad,
              (Rect{panel.x + 640.0f - 300.0f, top + 200.0f - 150.0f, 600.0f, 300.0f}));
    // The first row starts where the last one ends: its top 100 below the panel's top.
    EXPECT_EQ(logos[1].texture, a);
    EXPECT_EQ(logos[1].quad,
              (Rect{panel.x + 640.0f - 150.0f, top - 100.0f - 150.0f, 300.0f, 300.0f}));
    // The logos are cut at the frame's inner rectangle.
    const Rect inner =
        static_cast<Box*>(GetMenu(kCreditsMenu)->GetWidget(kFrame))->GetInnerRect(panel);
    EXPECT_EQ(logos[1].P("f_low_pt").x, inner.x);

    // A logo whose texture is missing leaves its space empty.
    UseRows({{300, 0, "#credits_missing"}, {500, 4, ""}, {300, 0, "#credits_b"}});
    Text().scroll = 0.0f;
    const std::vector<DrawRecord> none = Logos();
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].texture, b);
    EXPECT_FLOAT_EQ(none[0].quad.y + 150.0f, top - 800.0f);
}

TEST_F(CreditsTest, APauseRowStopsTheScrollForTwoSecondsOncePerPass) {
    Reach(kCreditsMenu);
    const Rect panel = RectOf(kCreditsMenu, kText);
    // A pause row just below the panel's bottom, then enough to fill a pass.
    UseRows({{uint16_t(panel.height + 50.0f), 4, ""}, {50, 0, "$stop"}, {2000, 4, ""}});
    Text().speedStep = 1;
    const auto drawn = [&] { (void)Logos(); };
    drawn();
    EXPECT_EQ(Text().pauseTimer, 0.0f) << "not yet in the drawn range";
    Text().Update(1.0f); // 90 up: the row comes into view
    drawn();
    EXPECT_FLOAT_EQ(Text().pauseTimer, 2.0f);
    EXPECT_EQ(Text().pausedRow, 1);
    const float stopped = Text().scroll;
    for (int i = 0; i < 19; ++i) {
        Text().Update(0.1f);
        drawn();
    }
    EXPECT_FLOAT_EQ(Text().scroll, stopped) << "standing for 2 s";
    Text().Update(0.1f);
    Text().Update(0.1f);
    EXPECT_GT(Text().scroll, stopped);
    drawn();
    EXPECT_EQ(Text().pauseTimer, 0.0f) << "the same row stops the scroll once per pass";
    // The next pass stops again.
    Text().scroll = Text().TotalHeight() - 1.0f;
    Text().Update(0.1f);
    EXPECT_EQ(Text().pausedRow, -1);
    Text().scroll = 91.0f;
    drawn();
    EXPECT_FLOAT_EQ(Text().pauseTimer, 2.0f);
}

TEST_F(CreditsTest, TextRowsAreDrawnInTheirTintsAboveTheirSlots) {
    Reach(kCreditsMenu);
    UseRows({{96, 0, "- HEADING -"}, {72, 2, "A Name"}, {72, 4, ""}, {80, 7, "hidden"}});
    Text().scroll = 0.0f;
    WidgetLayout layout(kCreditsMenu);
    LayoutMenuWidget(kCreditsMenu, kText, layout);
    const std::vector<DrawRecord> draws = DrawWidget(Text(), layout);
    std::vector<Color> tints;
    float firstTop = -1e9f;
    for (const DrawRecord& d : draws) {
        ASSERT_EQ(d.program, "glyph");
        const Color c = d.C("f_tint_color");
        if (tints.empty() || tints.back().g != c.g || tints.back().r != c.r ||
            tints.back().a != c.a)
            tints.push_back(c);
        if (tints.size() == 1) firstTop = std::max(firstTop, d.quad.y + d.quad.height);
    }
    ASSERT_GE(tints.size(), 2u);
    EXPECT_EQ(tints[0].r, 1.0f); // the heading in white
    EXPECT_EQ(tints[1].r, 0.0f); // the name in green
    EXPECT_EQ(tints[1].g, 1.0f);
    if (tints.size() > 2) {
        EXPECT_EQ(tints[2].a, 0.0f); // style 7: transparent
    }
    // Aligned to the top of (I.x, top + h, I.w, 80): above the panel's top edge.
    const Rect panel = RectOf(kCreditsMenu, kText);
    EXPECT_GT(firstTop, panel.y + panel.height + 96.0f);
    EXPECT_LE(firstTop, panel.y + panel.height + 96.0f + 80.0f + 1.0f);
}

} // namespace
