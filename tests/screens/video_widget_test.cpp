// The video widget of the museum on the recording renderer: fitting, uploads, subtitles, pause,
// the rewind at the end and a video that was refused.

#include <gtest/gtest.h>

#include <vector>

#include "tests/screens/museum_fixture.h"

namespace {

// One cue covering the first nine seconds.
std::string OneCue(const std::string& text) {
    return "1\n00:00:00,000 --> 00:00:09,000\n" + text + "\n";
}

WidgetLayout At(const Rect& rect) {
    WidgetLayout layout(kMuseumMenu);
    layout.rect = rect;
    return layout;
}

std::vector<DrawRecord> Only(const std::vector<DrawRecord>& draws, const std::string& program) {
    std::vector<DrawRecord> out;
    for (const DrawRecord& d : draws)
        if (d.program == program) out.push_back(d);
    return out;
}

void ExpectRect(const Rect& want, const Rect& got) {
    EXPECT_NEAR(want.x, got.x, 0.01f);
    EXPECT_NEAR(want.y, got.y, 0.01f);
    EXPECT_NEAR(want.width, got.width, 0.01f);
    EXPECT_NEAR(want.height, got.height, 0.01f);
}

TEST_F(MuseumTest, VideoFitsItsPictureKeepingTheAspect) {
    Start("picture_640x480.ogv");
    ASSERT_TRUE(FirstPicture());
    const struct {
        Rect area, picture;
    } cases[] = {
        {{100, 50, 1120, 800}, {126.6667f, 50, 1066.6667f, 800}}, // centred across
        {{100, 50, 1120, 600}, {260, 50, 800, 600}},
        {{100, 50, 1120, 1000}, {100, 130, 1120, 840}}, // centred up and down
    };
    for (const auto& c : cases) {
        const std::vector<DrawRecord> draws = Only(DrawWidget(TheVideo(), At(c.area)), "avplayer");
        ASSERT_EQ(draws.size(), 1u);
        ExpectRect(c.picture, draws[0].quad);
        // One byte a pixel: the luma rows and then half as many chroma rows.
        EXPECT_EQ(draws[0].texture, VideoTexture());
        ExpectRect({0, 0, 640, 720}, draws[0].source);
    }
    EXPECT_EQ(VideoTexture()->Width(), 640u);
    EXPECT_EQ(VideoTexture()->Height(), 720u);
    EXPECT_EQ(VideoTexture()->BytesPerPixel(), 1u);
}

TEST_F(MuseumTest, VideoUploadsEachPictureOnce) {
    Start("layout.ogv");
    ASSERT_TRUE(Decoded());
    const WidgetLayout layout = At({0, 0, 960, 640});
    DrawWidget(TheVideo(), layout);
    DrawWidget(TheVideo(), layout);
    EXPECT_EQ(VideoTexture()->updates, 1u);

    // The clock passes the first picture (1/25 s) after two pulls of 1024 frames.
    TheVideo().SetPlaying(true);
    Pull();
    DrawWidget(TheVideo(), layout);
    EXPECT_EQ(VideoTexture()->updates, 1u);
    Pull();
    DrawWidget(TheVideo(), layout);
    DrawWidget(TheVideo(), layout);
    EXPECT_EQ(VideoTexture()->updates, 2u);
    const VideoFrame* head = Player()->CurrentPicture();
    ASSERT_NE(head, nullptr);
    EXPECT_DOUBLE_EQ(head->pts, 0.04);
    EXPECT_EQ(VideoTexture()->pixels,
              std::vector<uint8_t>(head->pixels.get(), head->pixels.get() + 48 * 32 * 3 / 2));
}

TEST_F(MuseumTest, SubtitleGrowsAndMovesInWithTheFullScreenView) {
    Start("layout.ogv", {{"en", OneCue("Hello")}});
    ASSERT_TRUE(FirstPicture());
    Enter(0);
    // A 48 x 32 picture in 1200 x 900 is 1200 x 800 from y 50; a one-line cue bottom-aligned
    // sits on the text rectangle's bottom, its band reaching 8 further down.
    const struct {
        bool fullScreen;
        float size, bandBottom;
    } cases[] = {{false, 56.0f, 50 + 32 - 8}, {true, 80.0f, 50 + 112 - 8}};
    for (const auto& c : cases) {
        if (c.fullScreen) {
            Press(kActionSecondary);
            RunSeconds(0.5f);
            ASSERT_EQ(Museum().FullScreenFactor(), 1.0f);
        }
        const std::vector<DrawRecord> draws = DrawWidget(TheVideo(), At({0, 0, 1200, 900}));
        EXPECT_EQ(TheVideo().Subtitle().String(), "Hello");
        EXPECT_EQ(TheVideo().Subtitle().GetTextObject()->size, c.size);
        const std::vector<DrawRecord> bands = Only(draws, "fill");
        ASSERT_EQ(bands.size(), 1u);
        EXPECT_NEAR(bands[0].quad.y, c.bandBottom, 0.01f);
        EXPECT_FALSE(Only(draws, "glyph").empty());
    }
}

TEST_F(MuseumTest, PausedVideoKeepsItsPictureAndCueAndFollowsTheLanguage) {
    Start("layout.ogv", {{"en", OneCue("Hello")}, {"de", OneCue("Hallo")}});
    ASSERT_TRUE(Decoded());
    const WidgetLayout layout = At({0, 0, 960, 640});
    TheVideo().SetPlaying(true);
    for (int i = 0; i < 3; ++i)
        Pull();
    DrawWidget(TheVideo(), layout);
    TheVideo().SetPlaying(false);
    const uint32_t updates = VideoTexture()->updates;
    const std::vector<uint8_t> shown = VideoTexture()->pixels;
    const double clock = Player()->Clock();
    for (int i = 0; i < 30; ++i) {
        RunFrames(1);
        Pull(); // the mixer takes nothing from a paused video
        DrawWidget(TheVideo(), layout);
    }
    EXPECT_EQ(Player()->Clock(), clock);
    EXPECT_EQ(VideoTexture()->updates, updates);
    EXPECT_EQ(VideoTexture()->pixels, shown);
    EXPECT_EQ(TheVideo().Subtitle().String(), "Hello");

    SetTestLanguage(3);
    DrawWidget(TheVideo(), layout);
    EXPECT_EQ(TheVideo().Subtitle().String(), "Hallo");
}

TEST_F(MuseumTest, VideoRewindsItselfAtTheEndAndWaitsPausedOnTheFirstPicture) {
    Start("layout.ogv");
    ASSERT_TRUE(FirstPicture());
    const WidgetLayout layout = At({0, 0, 960, 640});
    DrawWidget(TheVideo(), layout);
    const std::vector<uint8_t> first = VideoTexture()->pixels;
    TheVideo().SetPlaying(true);
    // The rewind pauses: play until the playing flag drops.
    for (int i = 0; i < 5000 && TheVideo().Playing(); ++i) {
        Pull();
        DrawWidget(TheVideo(), layout);
        if (TheVideo().Playing() && !Player()->Finished()) {
            WaitFor([&] { return Player()->FrameCount() > 1 || Player()->Ended(); });
        }
    }
    ASSERT_FALSE(TheVideo().Playing()) << "no rewind at the end";
    EXPECT_EQ(Player()->Clock(), 0.0);
    ASSERT_TRUE(FirstPicture());
    const uint32_t updates = VideoTexture()->updates;
    DrawWidget(TheVideo(), layout);
    EXPECT_EQ(VideoTexture()->updates, updates + 1) << "the first picture again";
    EXPECT_EQ(VideoTexture()->pixels, first);
}

// A cue of one 10 MB line: cut as it is read, laid out once however often it is drawn, each
// drawing no more glyphs than the cut text has bytes.
TEST_F(MuseumTest, LongCueIsLaidOutOnceAndDrawnCut) {
    std::string line;
    while (line.size() < (size_t(10) << 20))
        line += "lorem ipsum dolor sit amet ";
    Start("layout.ogv", {{"en", OneCue(line)}});
    ASSERT_TRUE(FirstPicture());
    const WidgetLayout layout = At({0, 0, 1200, 900});
    DrawWidget(TheVideo(), layout);
    const std::string& shown = TheVideo().Subtitle().String();
    EXPECT_LE(shown.size(), kMaxCueBytes);
    EXPECT_EQ(shown, line.substr(0, shown.size()));
    const TextObject* object = TheVideo().Subtitle().GetTextObject();
    const uint32_t layouts = object->layouts;
    for (int frame = 0; frame < 60; ++frame) {
        RunFrames(1);
        const std::vector<DrawRecord> draws = DrawWidget(TheVideo(), layout);
        EXPECT_LE(Only(draws, "glyph").size(), kMaxCueBytes);
    }
    EXPECT_EQ(object->layouts, layouts);
}

// A file whose stream is refused (a frame rate of 0) has no pictures: nothing is drawn, and the
// player, never finished, is never rewound.
TEST_F(MuseumTest, RefusedVideoDrawsNothingAndNeverRewinds) {
    Start("zero_rate.ogv");
    const VideoPlayer* player = Player();
    ASSERT_TRUE(WaitFor([&] { return Player()->Ended(); }));
    TheVideo().SetPlaying(true);
    for (int i = 0; i < 10; ++i) {
        Pull();
        EXPECT_TRUE(DrawWidget(TheVideo(), At({0, 0, 960, 640})).empty());
    }
    EXPECT_EQ(Player(), player);
    EXPECT_EQ(VideoTexture()->updates, 0u);
}

} // namespace
