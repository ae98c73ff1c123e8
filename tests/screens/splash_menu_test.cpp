#include "gfx/gfx_testing.h"
#include "screens/splash_menu.h"
#include "tests/screens/screens_fixture.h"

namespace {

// Exact binary steps: 6.5 s is 416 frames.
constexpr float kStep = 1.0f / 64.0f;

class SplashTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        SetFramePeriod(kStep);
    }
    // The cast is unchecked, so it holds only while the menu stored under kSplashMenu really is a
    // SplashMenu.
    static SplashMenu& Splash() { return *static_cast<SplashMenu*>(GetMenu(kSplashMenu)); }
    // The first frame leaves state 0; the logos and the title's fade-in take 6.5 s more.
    static void RunToTitle() {
        // A failed ASSERT here leaves just this helper, not the test that called it; the test then
        // goes on from the wrong state and its own checks fail too.
        RunFrames(1 + 416);
        ASSERT_EQ(Splash().State(), SplashMenu::kWaiting);
    }
};

// Every kind of input a user can give, as the window and the controllers deliver it.
enum class Input {
    Key,
    KeyRelease,
    Pad,
    Click,
    Release,
    HeldMove,
    Move
};

// For the pointer, the first flag tells that the button has just changed and the second that it is
// down. A release is therefore true and false, and a move with the button held is false and true.
void Give(Input input) {
    const Vec2 p{960, 540};
    switch (input) {
    case Input::Key: SendMenuAction(kActionConfirm, true, 0x1C); break;
    case Input::KeyRelease: SendMenuAction(kActionConfirm, false, 0x1C); break;
    case Input::Pad: SendMenuAction(kActionSecondary, true, 0); break;
    case Input::Click: SendMenuPointer(p, true, true); break;
    case Input::Release: SendMenuPointer(p, true, false); break;
    case Input::HeldMove: SendMenuPointer(p, false, true); break;
    case Input::Move: SendMenuPointer(p, false, false); break;
    }
}

// This list is kept by hand: a kind added to Input has to be added here as well, or the test of
// ignored input will not send it.
constexpr Input kAllInputs[] = {Input::Key,     Input::KeyRelease, Input::Pad, Input::Click,
                                Input::Release, Input::HeldMove,   Input::Move};

TEST_F(SplashTest, StatesFollowTheirDurationsAndInputBeforeTheTitleIsIgnored) {
    // The frame on which each state begins, at 64 frames a second.
    const int begins[] = {0, 1, 33, 129, 193, 225, 321, 385, 417};
    int frame = 0;
    for (uint32_t state = 1; state <= SplashMenu::kWaiting; ++state) {
        // Each pass checks a frame that still belongs to the state before. For state 2, frames 1
        // to 32 must report state 1, which is its half second at 64 frames a second; frame 33 is
        // the first of state 2.
        while (frame < begins[state]) {
            EXPECT_EQ(Splash().State(), state - 1) << "frame " << frame;
            for (Input input : kAllInputs)
                Give(input);
            // The last inputs go out on frame 416, still in state 7. The long wait after the loop
            // then shows that none of them was kept back to end the title later.
            RunFrames(1);
            ++frame;
        }
    }
    EXPECT_EQ(Splash().State(), SplashMenu::kWaiting);
    // The title waits for as long as it takes.
    RunSeconds(30);
    EXPECT_EQ(Splash().State(), SplashMenu::kWaiting);
    EXPECT_EQ(CurrentScreen(), kSplashMenu);
}

TEST_F(SplashTest, AtDisplayRateTheTitleComesAfterSixAndAHalfSeconds) {
    SetFramePeriod(1.0f / 60.0f);
    int frames = 0;
    // The limit of 1000 frames ends the loop if the title never comes, and the upper bound below
    // then fails. The exact count is one frame to leave state 0 plus 6.5 * 60 = 390, and each of
    // the seven timed states may add one.
    while (Splash().State() != SplashMenu::kWaiting && frames < 1000) {
        RunFrames(1);
        ++frames;
    }
    // 391 frames; a state whose float sum of steps falls short of its duration by more than
    // the epsilon takes one frame more.
    EXPECT_GE(frames, 391);
    EXPECT_LE(frames, 391 + 7);
}

TEST_F(SplashTest, PressesAndHeldMovesOnTheTitleStartTheFadeOut) {
    struct Case {
        Input input;
        bool ends;
    };
    const Case cases[] = {{Input::Key, true},         {Input::Pad, true},
                          {Input::Click, true},       {Input::HeldMove, true},
                          {Input::KeyRelease, false}, {Input::Release, false},
                          {Input::Move, false}};
    for (const Case& c : cases) {
        // The front end starts afresh for each case, because an input that ends the title leaves
        // the screen in state 9.
        ASSERT_TRUE(StartFrontEnd());
        RunToTitle();
        Give(c.input);
        RunFrames(1);
        EXPECT_EQ(Splash().State(), c.ends ? 9u : SplashMenu::kWaiting) << int(c.input);
    }
}

TEST_F(SplashTest, TheFadeOutLastsHalfASecondThenGameSelectComesInAnimated) {
    RunToTitle();
    Press(kActionConfirm, 0x1C);
    RunFrames(1);
    ASSERT_EQ(Splash().State(), 9u);
    // Further presses during the fade-out change nothing.
    for (int i = 0; i < 31; ++i) {
        Press(kActionConfirm, 0x1C);
        ClickAt({100, 100});
        RunFrames(1);
        ASSERT_EQ(CurrentScreen(), kSplashMenu) << i;
    }
    // Frame 32 after the one that began state 9 completes the half second, so the screen changes
    // here and not in the loop, which covers the first 31.
    RunFrames(1);
    EXPECT_EQ(CurrentScreen(), kGameSelectMenu);
    EXPECT_EQ(PreviousScreen(), kSplashMenu);
    EXPECT_TRUE(MenuTransitionRunning());
    // Once game select has taken over, the splash never asks for it again.
    Settle();
    RunSeconds(2);
    EXPECT_EQ(CurrentScreen(), kGameSelectMenu);
    EXPECT_EQ(PreviousScreen(), kSplashMenu);
}

TEST_F(SplashTest, EachStateShowsItsPictureFadingInAndOut) {
    struct Case {
        uint32_t state;
        const char* picture;
        float opacity; // at the state's middle
    };
    const Case cases[] = {{1, "ombrel", 0.5f},
                          {2, "ombrel", 1.0f},
                          {3, "ombrel", 0.5f},
                          {4, "qelvra", 0.5f},
                          {5, "qelvra", 1.0f},
                          {6, "qelvra", 0.5f},
                          {7, "windows.splash_background", 0.5f}};
    RunFrames(1);
    for (const Case& c : cases) {
        ASSERT_EQ(Splash().State(), c.state);
        const int frames = int(SplashMenu::StateDuration(c.state) * 64.0f);
        // Half the frames lead to the middle of the state and the rest, run at the end of the
        // loop, to the first frame of the next one. State 2 lasts 1.5 s, or 96 frames, and is
        // looked at after 48.
        RunFrames(frames / 2);
        const WidgetLayout l = LayoutOf(kSplashMenu, 3);
        const Texture* picture = FindTexture(c.picture);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(Splash().GetWidget(3)->GetTexture(), picture) << c.state;
        EXPECT_NEAR(l.opacity, c.opacity, 1e-5f) << c.state;
        // The picture's own size, centred on the canvas.
        EXPECT_FLOAT_EQ(l.rect.width, float(picture->Width()));
        EXPECT_FLOAT_EQ(l.rect.x + l.rect.width / 2.0f, 960.0f);
        EXPECT_FLOAT_EQ(l.rect.y + l.rect.height / 2.0f, 540.0f);
        // The title's pictures and texts stay out of the logos.
        if (c.state < 7) {
            // State 7 is left out because the title's pictures fade in during it, so widget 4 is
            // no longer at opacity 0 there.
            EXPECT_EQ(LayoutOf(kSplashMenu, 4).opacity, 0.0f);
        }
        RunFrames(frames - frames / 2);
    }
}

TEST_F(SplashTest, TheLogosShrinkWhileFadingInAndGrowWhileFadingOut) {
    const Texture* logos = FindTexture("splash_logos");
    ASSERT_TRUE(logos != nullptr && logos->HasSize());
    const float w = float(logos->Width());
    RunFrames(1 + 384); // the first frame of state 7
    ASSERT_EQ(Splash().State(), 7u);
    // The width falls in a straight line from 3.5 to 1 times the picture's own: 3.5 - 2.5 * 0.5 =
    // 2.25 half way. The fade-out runs the same line backwards, so its middle gives 2.25 again.
    EXPECT_NEAR(LayoutOf(kSplashMenu, 5).rect.width, 3.5f * w, 1e-3f);
    EXPECT_NEAR(LayoutOf(kSplashMenu, 5).opacity, 0.0f, 1e-6f);
    RunFrames(16); // half way
    EXPECT_NEAR(LayoutOf(kSplashMenu, 5).rect.width, 2.25f * w, 1e-3f);
    EXPECT_NEAR(LayoutOf(kSplashMenu, 4).rect.width,
                float(FindTexture("splash_characters")->Width()), 1e-3f);
    RunFrames(16);
    ASSERT_EQ(Splash().State(), SplashMenu::kWaiting);
    WidgetLayout l = LayoutOf(kSplashMenu, 5);
    EXPECT_FLOAT_EQ(l.rect.width, w);
    EXPECT_FLOAT_EQ(l.rect.x + l.rect.width / 2.0f, 960.0f);
    EXPECT_FLOAT_EQ(l.opacity, 1.0f);
    EXPECT_FLOAT_EQ(LayoutOf(kSplashMenu, 7).opacity, 1.0f); // the rights notice
    Press(kActionConfirm);
    // One frame enters state 9 and 16 more reach the middle of its 32.
    RunFrames(1 + 16);
    l = LayoutOf(kSplashMenu, 5);
    EXPECT_NEAR(l.rect.width, 2.25f * w, 1e-3f);
    EXPECT_NEAR(l.opacity, 0.5f, 1e-5f);
    EXPECT_NEAR(LayoutOf(kSplashMenu, 6).opacity, 0.5f, 1e-5f);
}

TEST_F(SplashTest, PressAnyButtonBlinksOnTheTitle) {
    RunToTitle();
    // Visible while the blink's progress is above one half: half of each second.
    int shown = 0;
    // 64 frames cover one whole blink, so the count does not depend on where in the blink the loop
    // starts, apart from the two frames of tolerance at the edges.
    for (int i = 0; i < 64; ++i) {
        RunFrames(1);
        const WidgetLayout l = LayoutOf(kSplashMenu, 6);
        shown += l.opacity == 1.0f ? 1 : 0;
        EXPECT_TRUE(l.opacity == 0.0f || l.opacity == 1.0f);
        EXPECT_FLOAT_EQ(l.rect.height, 64.0f);
        EXPECT_FLOAT_EQ(l.rect.y, m_renderer->safeRect.y + 96.0f);
        EXPECT_NEAR(l.rect.x + l.rect.width / 2.0f, 960.0f, 1e-3f);
    }
    EXPECT_NEAR(shown, 32, 2);
}

TEST_F(SplashTest, NothingOfTheBackgroundLayerShowsWhileTheSplashIsCurrent) {
    auto layer = [&](float& background, int& footerDraws) {
        const std::vector<DrawRecord> draws = DrawFrame();
        const Texture* icons = FindTexture("windows.icons");
        footerDraws = 0;
        // The value -1 stands for no background draw at all. The checks for 0 thus demand that the
        // layer is still drawn, at opacity 0, and not merely absent.
        background = -1.0f;
        for (const DrawRecord& d : draws) {
            if (d.program == "background") background = d.F("f_opacity");
            if (d.texture == icons) ++footerDraws;
        }
    };
    float background = 0.0f;
    int footer = 0;
    // The steps add up to 417 frames, so the last look is at the title itself.
    for (int frames : {1, 100, 316}) {
        RunFrames(frames);
        layer(background, footer);
        EXPECT_EQ(background, 0.0f);
        EXPECT_EQ(footer, 0);
    }
    Press(kActionConfirm);
    RunFrames(1 + 32);
    ASSERT_EQ(CurrentScreen(), kGameSelectMenu);
    layer(background, footer);
    EXPECT_EQ(background, FadeOpacity());
    EXPECT_GT(footer, 0); // game select's "Select" sliding in
}

TEST_F(SplashTest, TexturesAreAnnouncedOnEntryAndOnceHidden) {
    testing::internal::CaptureStdout();
    ASSERT_TRUE(StartFrontEnd());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Create splash textures...\n");
    RunToTitle();
    Press(kActionConfirm);
    // The textures must outlive the screen change: nothing is printed while the splash fades out
    // and hands over, and the release comes once the transition has settled.
    testing::internal::CaptureStdout();
    RunFrames(1 + 32);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    testing::internal::CaptureStdout();
    Settle();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Free splash textures...\n");
}

// Reads every data file but one picture, as a damaged archive or override folder would.
bool ReadAllButTheFirstLogo(const std::string& name, std::vector<uint8_t>& bytes) {
    // Clearing first leaves the output empty on both failing paths, whatever the caller passed in.
    bytes.clear();
    if (name == "images\\ombrel.png") return false;
    DataFile file("%s", name.c_str(), 0);
    if (file.data == nullptr || file.size == 0) return false;
    bytes.assign(file.data, file.data + file.size);
    return true;
}

TEST_F(SplashTest, AMissingLogoLeavesItsStatesEmptyAndKeepsTheTiming) {
    SetDataReader(ReadAllButTheFirstLogo);
    const bool started = StartFrontEnd();
    // The normal reader returns before the assertion, since a failed ASSERT would leave the test
    // with the reduced reader still installed.
    SetDataReader(nullptr);
    ASSERT_TRUE(started);
    SetFramePeriod(kStep);
    RunFrames(1 + 16);
    ASSERT_EQ(Splash().State(), 1u);
    EXPECT_EQ(LayoutOf(kSplashMenu, 3).rect, Rect{});
    for (const DrawRecord& d : DrawFrame())
        EXPECT_FALSE(d.program == "image" && d.F("f_opacity") > 0.0f);
    // 17 frames have run already, so 400 more reach frame 417, the same one as with the picture
    // present. Widget 3 then shows the title's background, which did load.
    RunFrames(400);
    EXPECT_EQ(Splash().State(), SplashMenu::kWaiting);
    EXPECT_GT(LayoutOf(kSplashMenu, 3).rect.width, 0.0f);
}

} // namespace
