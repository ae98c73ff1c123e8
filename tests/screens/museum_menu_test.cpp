// The museum screen on the recording renderer with the demo archive: script in, state out.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "tests/screens/museum_fixture.h"

namespace {

constexpr MenuAction kLetterX = kActionLetterA + ('X' - 'A');
constexpr MenuAction kLetterY = kActionLetterA + ('Y' - 'A');

const FooterHintKeys kVideoHints = {10, 8, 9, 11};
const FooterHintKeys kPictureHints = {kNoText, 8, 9, kNoText};
const FooterHintKeys kSheetHints = {kNoText, 8, kNoText, kNoText};

class MuseumMenuTest : public MuseumTest {
protected:
    void SetUp() override {
        MuseumTest::SetUp();
        Start("layout.ogv");
    }
    // Steps to a section of the current game with right presses, letting each lock-out pass.
    void GoTo(uint32_t section) {
        for (int i = 0; i < 10 && Museum().Section() != section; ++i) {
            Press(kActionRight);
            RunSeconds(0.3f);
        }
        ASSERT_EQ(Museum().Section(), section);
    }
    PageSlide& Pages() { return Museum().Strip(Museum().Section())->slide; }
    Rect LayoutOf(uint32_t id) {
        WidgetLayout layout(kMuseumMenu);
        LayoutMenuWidget(kMuseumMenu, id, layout);
        return layout.rect;
    }
};

TEST_F(MuseumMenuTest, FirstVisitsShowTheVideoAndTheGalleryAndEachGameKeepsItsSection) {
    Enter(0);
    EXPECT_EQ(Museum().Section(), 0u);
    EXPECT_EQ(Museum().SectionWidget(0), kVideoWidget);
    EXPECT_EQ(FooterKeys(), kVideoHints);
    EXPECT_EQ(FocusOf(kMuseumMenu), kMuseumSelector);
    GoTo(2);
    EXPECT_EQ(FooterKeys(), kPictureHints);

    Enter(1);
    EXPECT_EQ(Museum().Section(), 0u);
    EXPECT_EQ(Museum().SectionWidget(0), kMuseumFirstStrip) << "the second game has no video";
    EXPECT_EQ(FooterKeys(), kPictureHints);
    GoTo(4);
    EXPECT_EQ(FooterKeys(), kSheetHints);

    Enter(0);
    EXPECT_EQ(Museum().Section(), 2u);
    Enter(1);
    EXPECT_EQ(Museum().Section(), 4u);
}

TEST_F(MuseumMenuTest, SectionsWrapBothWays) {
    const struct {
        int game;
        uint32_t from;
        MenuAction action;
        uint32_t to;
    } cases[] = {{0, 0, kActionLeft, 6},
                 {0, 6, kActionRight, 0},
                 {1, 0, kActionLeft, 5},
                 {1, 5, kActionRight, 0}};
    for (const auto& c : cases) {
        Enter(c.game);
        GoTo(c.from);
        Press(c.action);
        EXPECT_EQ(Museum().Section(), c.to) << c.game << " " << c.from;
        RunSeconds(0.3f);
    }
}

TEST_F(MuseumMenuTest, AChangeLocksOutTheSameDirectionForAQuarterSecond) {
    Enter(0);
    Press(kActionLeft);
    EXPECT_EQ(Museum().Section(), 6u);
    RunSeconds(0.1f);
    Press(kActionLeft);
    EXPECT_EQ(Museum().Section(), 6u) << "a second left within 0.25 s";
    Press(kActionRight);
    EXPECT_EQ(Museum().Section(), 0u) << "the other direction is taken";
    EXPECT_EQ(Museum().PendingDirection(), kActionRight);
    RunSeconds(0.3f);
    EXPECT_EQ(Museum().PendingDirection(), 0u);
    Press(kActionRight);
    EXPECT_EQ(Museum().Section(), 1u);
}

TEST_F(MuseumMenuTest, PagesStopAtBothEndsAndASlideReversesOnlyAgainstItself) {
    Enter(0);
    GoTo(1); // six gallery pictures
    Press(kActionUp);
    EXPECT_EQ(Pages().target, 0u) << "up on the first page";
    Press(kActionDown);
    EXPECT_EQ(Pages().target, 1u);
    ASSERT_EQ(Pages().direction, kSlideHigher);
    Press(kActionDown);
    EXPECT_EQ(Pages().target, 1u) << "down while sliding down";
    Press(kActionUp);
    EXPECT_EQ(Pages().target, 0u) << "up reverses the slide";
    EXPECT_EQ(Pages().direction, kSlideLower);
    RunSeconds(1.0f);
    for (int i = 0; i < 8; ++i) {
        Press(kActionDown);
        RunSeconds(1.0f);
    }
    EXPECT_EQ(Pages().target, 5u) << "down on the last page";
    // The panel's scroll bar follows the section's pages; the video has none.
    auto* panel = static_cast<ListBox*>(Museum().GetWidget(kMuseumPanel));
    EXPECT_EQ(panel->totalRows, 6u);
    EXPECT_EQ(panel->rows, &Pages());
    Press(kActionLeft);
    EXPECT_EQ(panel->totalRows, 0u);
    Press(kActionUp);
    Press(kActionDown); // nothing to page in the video section
    EXPECT_EQ(Museum().Section(), 0u);
}

TEST_F(MuseumMenuTest, FullScreenBlendsOverAQuarterSecondAndReversesMidway) {
    Enter(0);
    GoTo(4); // player animations
    Press(kActionSecondary);
    EXPECT_FALSE(Museum().FullScreen()) << "not for animation sheets";
    Press(kActionLeft);
    RunSeconds(0.3f); // the US manual
    Press(kActionSecondary);
    EXPECT_TRUE(Museum().FullScreen());
    SetFramePeriod(0.125f);
    RunFrames(1);
    EXPECT_NEAR(Museum().FullScreenFactor(), 0.5f, 1e-4f);
    Press(kLetterX);
    EXPECT_FALSE(Museum().FullScreen());
    EXPECT_NEAR(Museum().FullScreenFactor(), 0.5f, 1e-4f) << "reversed from where it was";
    SetFramePeriod(0.0625f);
    RunFrames(1);
    EXPECT_NEAR(Museum().FullScreenFactor(), 0.25f, 1e-4f);
    RunFrames(4);
    EXPECT_EQ(Museum().FullScreenFactor(), 0.0f);
}

TEST_F(MuseumMenuTest, ASectionWithoutFullScreenLeavesItAndOneWithItKeepsIt) {
    Enter(0);
    GoTo(3); // the US manual
    Press(kActionSecondary);
    RunSeconds(0.5f);
    Press(kActionLeft); // the EU manual
    RunSeconds(0.5f);
    EXPECT_TRUE(Museum().FullScreen());
    EXPECT_EQ(Museum().FullScreenFactor(), 1.0f);
    GoTo(4); // by key: the player animations
    EXPECT_FALSE(Museum().FullScreen());
    RunSeconds(0.5f);
    EXPECT_EQ(Museum().FullScreenFactor(), 0.0f);

    // By a click on the selector's right arrow (its part outside the panel), as the blend
    // begins and the backdrop does not cover it yet.
    Press(kActionLeft);
    RunSeconds(0.3f);
    Press(kActionSecondary);
    ASSERT_TRUE(Museum().FullScreen());
    const Rect selector = LayoutOf(kMuseumSelector);
    ClickAt({selector.x + selector.width - 10.0f, selector.y + selector.height / 2.0f});
    EXPECT_EQ(Museum().Section(), 4u);
    EXPECT_FALSE(Museum().FullScreen());
}

TEST_F(MuseumMenuTest, PlayPauseAndStopOnlyInTheFirstGamesVideoSection) {
    Enter(0);
    ASSERT_TRUE(Decoded());
    Press(kActionConfirm);
    EXPECT_TRUE(TheVideo().Playing());
    for (int i = 0; i < 3; ++i)
        Pull();
    Press(kActionConfirm);
    EXPECT_FALSE(TheVideo().Playing());
    const double clock = Player()->Clock();
    ASSERT_GT(clock, 0.0);

    // Elsewhere confirm and the tertiary button do nothing.
    GoTo(1);
    Press(kActionConfirm);
    EXPECT_FALSE(TheVideo().Playing());
    Press(kActionTertiary);
    EXPECT_EQ(Player()->Clock(), clock);
    Enter(1);
    Press(kActionConfirm);
    EXPECT_FALSE(TheVideo().Playing());
    Press(kLetterY);
    EXPECT_EQ(Player()->Clock(), clock);

    Enter(0);
    Press(kActionLeft);
    RunSeconds(0.3f);
    ASSERT_EQ(Museum().Section(), 0u);
    Press(kActionConfirm);
    Press(kActionRight); // a section change pauses
    EXPECT_FALSE(TheVideo().Playing());
    Press(kActionLeft);
    Press(kActionConfirm);
    EXPECT_TRUE(TheVideo().Playing());
    Press(kLetterY); // stop: a new player from the start, paused
    EXPECT_FALSE(TheVideo().Playing());
    EXPECT_EQ(Player()->Clock(), 0.0);
}

TEST_F(MuseumMenuTest, BackDuringPlaybackPausesAndTheNextVisitShowsTheSamePicture) {
    Enter(0);
    ASSERT_TRUE(Decoded());
    Press(kActionConfirm);
    for (int i = 0; i < 4; ++i)
        Pull();
    const double clock = Player()->Clock();
    const VideoPlayer* player = Player();
    Press(kActionBack);
    EXPECT_EQ(CurrentScreen(), kGameSelectMenu);
    EXPECT_FALSE(TheVideo().Playing());
    Pull();
    RunSeconds(1.0f);
    SetMenu(kMuseumMenu, true);
    RunSeconds(1.0f);
    EXPECT_EQ(Player(), player);
    EXPECT_EQ(Player()->Clock(), clock);
    EXPECT_FALSE(TheVideo().Playing());

    // A click outside the panel leaves as well.
    Press(kActionConfirm);
    ClickAt({10.0f, 10.0f});
    EXPECT_EQ(CurrentScreen(), kGameSelectMenu);
    EXPECT_FALSE(TheVideo().Playing());
}

// No audio output runs here, so nothing pulls the video's sound: the interview plays on the frame
// clock, its pictures and subtitles at their own pace, and a pause stops the clock.
TEST_F(MuseumTest, WithoutAudioOutputTheInterviewPlaysOnTheFrameClock) {
    m_folder.Write("interview.ogv", ReadFileBytes(DemoVideoPath()));
    const std::vector<uint8_t> srt =
        ReadFileBytes(std::string(HD_BUILD_DIR) + "/extra/interview.en.srt");
    Start("", {{"en", std::string(srt.begin(), srt.end())}});
    ASSERT_FALSE(g_audioAvailable);
    Enter(0);
    ASSERT_TRUE(FirstPicture());
    DrawFrame();
    EXPECT_EQ(TheVideo().Subtitle().String(), "");

    Press(kActionConfirm);
    ASSERT_TRUE(TheVideo().Playing());
    for (int frame = 0; frame < 150; ++frame) {
        // As in real time, the decode thread keeps ahead of the frames.
        ASSERT_TRUE(WaitFor(
            [&] { return Player()->FrameCount() >= 2 && Player()->QueuedSoundFrames() >= 2048; }));
        RunFrames(1);
        DrawFrame();
    }
    EXPECT_NEAR(Player()->Clock(), 2.5, 0.001);
    const VideoFrame* head = Player()->CurrentPicture();
    ASSERT_NE(head, nullptr);
    EXPECT_DOUBLE_EQ(head->pts, 62 / 25.0) << "the picture of 2.48 to 2.52 s";
    EXPECT_EQ(VideoTexture()->updates, 63u) << "every picture up to it, once";
    EXPECT_EQ(TheVideo().Subtitle().String(), "Welcome to the museum.");

    Press(kActionConfirm);
    RunFrames(30);
    EXPECT_NEAR(Player()->Clock(), 2.5, 0.001);
}

// Without extra/interview.ogv the video section shows one line saying so, inside the section in
// every language, and offers only Back: play, full screen and stop do nothing.
TEST_F(MuseumTest, WithoutTheVideoFileTheSectionShowsItsNoteAndOnlyBack) {
    Start("");
    Enter(0);
    const FooterHintKeys backOnly = {kNoText, 8, kNoText, kNoText};
    EXPECT_EQ(FooterKeys(), backOnly);
    WidgetLayout layout(kMuseumMenu);
    LayoutMenuWidget(kMuseumMenu, kVideoWidget, layout);
    const Rect& r = layout.rect;
    for (int language = 0; language < 5; ++language) {
        SCOPED_TRACE(language);
        SetTestLanguage(language);
        RunFrames(1);
        const std::vector<DrawRecord> draws = DrawWidget(TheVideo(), layout);
        EXPECT_EQ(TheVideo().Note().String(), GetString(kTextVideoNotFound, uint32_t(language)));
        EXPECT_EQ(TheVideo().Note().GetTextObject()->laidOut.size(), 1u) << "one line";
        size_t glyphs = 0;
        for (const DrawRecord& d : draws) {
            EXPECT_EQ(d.program, "glyph");
            if (d.program != "glyph") continue;
            ++glyphs;
            EXPECT_GE(d.quad.x, r.x);
            EXPECT_LE(d.quad.x + d.quad.width, r.x + r.width);
            EXPECT_GE(d.quad.y, r.y);
            EXPECT_LE(d.quad.y + d.quad.height, r.y + r.height);
        }
        EXPECT_GE(glyphs, 20u);
    }

    const VideoPlayer* player = Player();
    for (MenuAction action :
         {kActionConfirm, kActionSecondary, kLetterX, kActionTertiary, kLetterY}) {
        Press(action);
        EXPECT_FALSE(TheVideo().Playing()) << action;
        EXPECT_FALSE(Museum().FullScreen()) << action;
        EXPECT_EQ(Player(), player) << action;
        RunSeconds(0.3f);
    }
    Press(kActionRight);
    RunSeconds(0.3f);
    EXPECT_EQ(FooterKeys(), kPictureHints);
    Press(kActionLeft);
    RunSeconds(0.3f);
    EXPECT_EQ(FooterKeys(), backOnly);
}

// The file goes while the video is shown over the whole window; the next rewind, by Stop or at
// the video's end, finds it gone: the museum leaves full screen and offers only Back.
TEST_F(MuseumMenuTest, AVideoFileGoneAtARewindLeavesFullScreenAndOffersOnlyBack) {
    const FooterHintKeys backOnly = {kNoText, 8, kNoText, kNoText};
    for (const bool stop : {true, false}) {
        SCOPED_TRACE(stop ? "stopped" : "played to its end");
        m_folder.Write("interview.ogv", ReadFileBytes(FixturePath("layout.ogv")));
        TheVideo().Rewind();
        Enter(0);
        ASSERT_TRUE(Decoded());
        Press(kLetterX);
        RunSeconds(0.5f);
        ASSERT_TRUE(Museum().FullScreen());
        ASSERT_EQ(FooterKeys(), kVideoHints);
        std::filesystem::remove(std::filesystem::current_path() / "extra" / "interview.ogv");
        if (stop) {
            Press(kLetterY);
        } else {
            Press(kActionConfirm);
            for (int frame = 0; frame < 600 && TheVideo().HasVideo(); ++frame) {
                RunFrames(1);
                DrawFrame();
            }
        }
        ASSERT_FALSE(TheVideo().HasVideo());
        RunFrames(1);
        EXPECT_FALSE(Museum().FullScreen());
        EXPECT_EQ(FooterKeys(), backOnly);
        RunSeconds(0.5f);
        EXPECT_EQ(Museum().FullScreenFactor(), 0.0f);
        Press(kLetterX);
        EXPECT_FALSE(Museum().FullScreen());
    }
}

TEST_F(MuseumMenuTest, InFullScreenEveryClickHitsTheBackdrop) {
    Enter(0);
    GoTo(1);
    Press(kActionSecondary);
    RunSeconds(0.5f);
    const Rect selector = LayoutOf(kMuseumSelector);
    const Vec2 points[] = {{5, 5},
                           {1915, 1075},
                           {960, 540},
                           {selector.x + 10.0f, selector.y + 48.0f},
                           {selector.x + selector.width - 10.0f, selector.y + 48.0f}};
    for (const Vec2& p : points) {
        ClickAt(p);
        EXPECT_EQ(CurrentScreen(), kMuseumMenu) << p.x << "," << p.y;
        EXPECT_EQ(Museum().Section(), 1u);
        RunSeconds(0.3f);
    }
    const WidgetLayout backdrop = [] {
        WidgetLayout l(kMuseumMenu);
        LayoutMenuWidget(kMuseumMenu, kMuseumBackdrop, l);
        return l;
    }();
    EXPECT_EQ(static_cast<FillWidget*>(Museum().GetWidget(kMuseumBackdrop))->color.a, 1.0f);
    EXPECT_EQ(backdrop.rect.width, g_renderer->outerRect.width);
}

TEST_F(MuseumMenuTest, LayoutSlidesSectionsSidewaysAndDropsThePanelFromAbove) {
    Enter(0);
    const Renderer& r = *g_renderer;
    const Rect panel = LayoutOf(kMuseumPanel);
    EXPECT_EQ(panel.width, 1120.0f);
    EXPECT_EQ(panel.x, r.safeRect.x + (r.safeRect.width - 1120.0f) / 2.0f);
    // Every widget but the selector's arrows stays inside the panel, the panel inside the safe
    // area.
    EXPECT_GE(panel.y, r.safeRect.y);
    EXPECT_LE(panel.y + panel.height, r.safeRect.y + r.safeRect.height);
    const Rect video = LayoutOf(kVideoWidget);
    const Rect gallery = LayoutOf(kMuseumFirstStrip);
    EXPECT_GT(video.x, panel.x);
    EXPECT_LT(video.x + video.width, panel.x + panel.width);
    EXPECT_NEAR(gallery.x, video.x - 16.0f - gallery.width, 0.01f)
        << "the gallery waits one width to the left";

    // Halfway through a change to the gallery both are half a width across.
    SetFramePeriod(0.125f);
    Press(kActionRight);
    RunFrames(1);
    // (The panel's scroll bar now takes 28 of the picture area's width.)
    const Rect leaving = LayoutOf(kVideoWidget), entering = LayoutOf(kMuseumFirstStrip);
    EXPECT_EQ(entering.width, gallery.width - 28.0f);
    EXPECT_NEAR(leaving.x, video.x - entering.width / 2.0f, 0.01f);
    EXPECT_NEAR(entering.x, video.x - 16.0f + entering.width / 2.0f, 0.01f);

    // Beside game select the panel is above the canvas.
    WidgetLayout beside(kGameSelectMenu);
    Museum().Layout(kMuseumPanel, beside);
    EXPECT_EQ(beside.rect.y, panel.y + r.outerRect.height - (r.canvasRect.y - r.outerRect.y));
    EXPECT_GT(beside.rect.y, r.canvasRect.y + r.canvasRect.height);
}

TEST_F(MuseumMenuTest, ActsOnlyOnUnhandledPresses) {
    Enter(0);
    GoTo(1);
    for (MenuAction a = kActionUp; a <= kActionLetterA + 25; ++a) {
        EXPECT_TRUE(Museum().OnAction(a, 0, true, true));
        EXPECT_FALSE(Museum().OnAction(a, 0, false, false));
    }
    EXPECT_FALSE(Museum().OnPointer({5, 5}, true, false, false));
    EXPECT_FALSE(Museum().OnPointer({5, 5}, false, false, false));
    EXPECT_EQ(CurrentScreen(), kMuseumMenu);
    EXPECT_EQ(Museum().Section(), 1u);
    EXPECT_EQ(Pages().target, 0u);
    EXPECT_FALSE(Museum().FullScreen());
    for (uint32_t id : Museum().WidgetIds())
        EXPECT_NE(Museum().GetWidget(id), nullptr) << id;
}

// ---- the item lists and the picture table ----

TEST(MuseumItems, ListsHaveTheirShapesAndFrameRows) {
    struct Shape {
        const std::vector<MuseumItem>& (*list)(int);
        int game;
        std::vector<std::pair<uint32_t, uint32_t>> cellsAndFrames; // empty: stills
        size_t stills;
    };
    const Shape shapes[] = {
        {MuseumGalleryItems, 0, {}, 6},
        {MuseumGalleryItems, 1, {}, 2},
        {MuseumManualItems, 0, {}, 11},
        {MuseumManualItems, 1, {}, 11},
        {MuseumManualUsItems, 0, {}, 10},
        {MuseumManualUsItems, 1, {}, 9},
        {MuseumPlayerItems, 0, {{4, 4}, {4, 4}, {4, 4}, {4, 4}, {15, 51}}, 0},
        {MuseumMonsterItems,
         0,
         {{4, 4},
          {4, 4},
          {4, 4},
          {4, 4},
          {4, 4},
          {10, 10},
          {4, 4},
          {4, 4},
          {4, 4},
          {4, 4},
          {3, 4},
          {11, 16}},
         0},
        {MuseumTownsfolkItems,
         0,
         {{2, 2}, {2, 2}, {22, 41}, {2, 9}, {13, 13}, {3, 4}, {3, 4}, {8, 18}, {4, 37}, {17, 17}},
         0},
        {MuseumPlayerItems, 1, {{4, 4}, {9, 41}, {4, 4}, {9, 41}, {14, 31}}, 0},
        {MuseumMonsterItems,
         1,
         {{3, 4}, {4, 4}, {4, 4}, {3, 4}, {4, 6}, {2, 2}, {5, 12}, {9, 13}, {4, 6}, {4, 4}},
         0},
        {MuseumTownsfolkItems,
         1,
         {{3, 4},
          {2, 2},
          {9, 13},
          {7, 28},
          {3, 8},
          {2, 2},
          {6, 10},
          {3, 9},
          {5, 8},
          {3, 4},
          {1, 1},
          {5, 12},
          {3, 4},
          {6, 15}},
         0},
    };
    for (const Shape& s : shapes) {
        const std::vector<MuseumItem>& items = s.list(s.game);
        if (s.cellsAndFrames.empty()) {
            ASSERT_EQ(items.size(), s.stills);
            for (const MuseumItem& item : items) {
                EXPECT_EQ(item.cells, 1u);
                EXPECT_TRUE(item.frames.empty());
            }
            continue;
        }
        ASSERT_EQ(items.size(), s.cellsAndFrames.size());
        for (size_t i = 0; i < items.size(); ++i) {
            SCOPED_TRACE(items[i].textureId);
            EXPECT_EQ(items[i].cells, s.cellsAndFrames[i].first);
            EXPECT_EQ(items[i].frames.size(), s.cellsAndFrames[i].second);
            for (ImageFrame f : items[i].frames) {
                EXPECT_LT(FrameCell(f), items[i].cells);
                EXPECT_GE((f >> 8) & 0xFF, 1u);
            }
        }
    }
    EXPECT_EQ(MuseumGalleryItems(0)[0].textureId, "quovels\\gallery_1");
    EXPECT_EQ(MuseumManualUsItems(1)[8].textureId, "tovik\\manual_9_US");
    EXPECT_EQ(MuseumTownsfolkItems(1)[13].textureId, "tovik\\townsfolk_14");

    auto frames = [](std::initializer_list<std::array<int, 4>> rows) {
        std::vector<ImageFrame> out;
        for (const auto& r : rows)
            out.push_back(MakeImageFrame(uint8_t(r[0]), uint8_t(r[1]), int8_t(r[2]), int8_t(r[3])));
        return out;
    };
    EXPECT_EQ(MakeImageFrame(1, 1, 0, 4), 0x4000101u);
    EXPECT_EQ(MuseumPlayerItems(0)[0].frames,
              frames({{0, 4, 0, 0}, {1, 4, 0, 0}, {2, 4, 0, 0}, {3, 4, 0, 0}}));
    EXPECT_EQ(MuseumPlayerItems(1)[0].frames,
              frames({{0, 8, 0, 0}, {1, 8, 0, 0}, {2, 8, 0, 0}, {3, 8, 0, 0}}));
    EXPECT_EQ(MuseumMonsterItems(1)[1].frames,
              frames({{0, 15, 0, 0}, {1, 15, -1, 0}, {2, 15, -2, 0}, {3, 15, -3, 0}}));
    EXPECT_EQ(MuseumTownsfolkItems(0)[3].frames, frames({{0, 20, 0, 0},
                                                         {0, 20, 1, 1},
                                                         {0, 20, 2, 0},
                                                         {0, 20, 1, -1},
                                                         {0, 20, 0, 0},
                                                         {0, 20, 1, 1},
                                                         {1, 16, 2, 0},
                                                         {0, 4, 2, 0},
                                                         {0, 20, 1, -1}}));
    const std::vector<ImageFrame> start(MuseumPlayerItems(1)[1].frames.begin(),
                                        MuseumPlayerItems(1)[1].frames.begin() + 8);
    EXPECT_EQ(start, frames({{0, 45, 0, 0},
                             {1, 1, 0, 0},
                             {1, 1, 0, 4},
                             {1, 1, 0, 7},
                             {1, 1, 0, 11},
                             {1, 1, 0, 13},
                             {1, 1, 0, 18},
                             {2, 1, 0, 0}}));
}

TEST_F(MuseumTest, PictureTableNamesEveryPictureOfTheArchive) {
    const std::span<const ImageDef> defs = MuseumImageDefs();
    ASSERT_EQ(defs.size(), 106u);
    EXPECT_EQ(defs[0].flags, 68u);
    EXPECT_EQ(defs[0].pathFormat, nullptr);
    EXPECT_STREQ(defs[0].id, "avplayer");
    EXPECT_STREQ(defs[1].pathFormat, "galleries\\%s.png");
    EXPECT_STREQ(defs[1].id, "quovels\\gallery_1");
    EXPECT_STREQ(defs[5].pathFormat, "galleries\\%s.jpg");
    ASSERT_TRUE(LoadDemoArchive());
    std::set<std::string> ids;
    for (const ImageDef& def : defs.subspan(1)) {
        char name[256];
        std::snprintf(name, sizeof name, def.pathFormat, def.id);
        EXPECT_NE(FindArchiveEntry(name), nullptr) << name;
        EXPECT_TRUE(ids.insert(def.id).second) << def.id;
        const std::string path = def.pathFormat;
        EXPECT_EQ(def.flags, path.rfind("animations", 0) == 0 ? 96u : 225u) << name;
    }
}

} // namespace
