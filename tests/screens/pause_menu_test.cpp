// The pause screen: the box's drop and bounce, the way in, the column, and the two quits.

#include "screens/game_menu.h"
#include "screens/pause_menu.h"
#include "tests/screens/flow_fixture.h"

using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

namespace {

using PauseMenuTest = FlowTest;

// The tests look at the pause screen from two sides. Geometry is asked of the menu directly, with
// a layout per screen and a chosen fraction of the way between two of them; behaviour goes through
// the fixture's presses and clicks. A behaviour test starts a game, opens the pause screen with
// Back and settles it before the next input. The widget numbers run without a gap in column order,
// which the loop over the buttons relies on. The globals resume_allowed and g_resumeBlobs set up
// or show what a quit does.
constexpr uint32_t kBox = 74, kResume = 75, kSettings = 76, kQuitSave = 77, kQuitNoSave = 78;

TEST_F(PauseMenuTest, TheDropFallsThePictureHeightIn48Frames) {
    uint32_t frames = 0;
    float lines = 0.0f;
    for (const ShakeKey& key : kShakeKeys) {
        frames += key.frames;
        // A key moves the box by its offset in each of its frames, so the sum of the products is
        // the whole way, 224 console lines.
        lines += static_cast<float>(key.frames) * key.offset;
    }
    EXPECT_EQ(frames, 48u);
    EXPECT_EQ(ShakeFrames(), 48u);
    EXPECT_EQ(lines, 224.0f);
    // 48 frames have 47 steps between the first and the last, hence 47/60 of a second, about 0.78.
    EXPECT_FLOAT_EQ(GetMenu(kPauseMenu)->TransitionDuration(kGameMenu), 47.0f / 60.0f);
    EXPECT_FLOAT_EQ(GetMenu(kPauseMenu)->TransitionDuration(kSettingsMenu), 0.25f);
}

TEST_F(PauseMenuTest, TheBoxDropsInWithTheKeyedBounce) {
    ResizeWindow(1280, 720);
    Menu* pause = GetMenu(kPauseMenu);
    WidgetLayout from(kGameMenu), to(kPauseMenu);
    pause->LayoutWidget(kBox, kGameMenu, from);
    pause->LayoutWidget(kBox, kPauseMenu, to);
    const float d = 1350.0f; // above the outer rectangle of a 1280 x 720 window
    ASSERT_FLOAT_EQ(from.rect.y - to.rect.y, d);
    const float line = d / 224.0f;
    struct Case {
        uint32_t frame;
        float linesAbove; // console lines above the resting place
    };
    for (const Case c : {Case{0, 224}, Case{7, 112}, Case{14, 0}, Case{15, 16}, Case{16, 0},
                         Case{17, -16}, Case{20, 0}, Case{46, 0}, Case{47, 2}}) {
        const Rect r = pause->InterpolateRect(kBox, from.rect, to.rect, c.frame / 47.0f);
        EXPECT_NEAR(r.y, to.rect.y + c.linesAbove * line, 0.01f) << c.frame;
        EXPECT_FLOAT_EQ(r.x, to.rect.x);
        EXPECT_FLOAT_EQ(r.width, to.rect.width);
    }
    // Rising out, and the picture behind, move in a straight line.
    const Rect up = pause->InterpolateRect(kBox, to.rect, from.rect, 0.25f);
    EXPECT_FLOAT_EQ(up.y, to.rect.y + 0.25f * d);
    const Rect picture = pause->InterpolateRect(kGameWidgetId, from.rect, to.rect, 15 / 47.0f);
    EXPECT_FLOAT_EQ(picture.y, from.rect.y + (to.rect.y - from.rect.y) * (15 / 47.0f));
    // Towards the settings screen the box leaves downwards, with the same bounce.
    WidgetLayout settings(kSettingsMenu);
    pause->LayoutWidget(kBox, kSettingsMenu, settings);
    EXPECT_FLOAT_EQ(to.rect.y - settings.rect.y, d);
}

TEST_F(PauseMenuTest, TheLabelsRideWithTheBoxAtEveryFrameOfTheDropInAndOfTheWayToSettings) {
    ResizeWindow(1280, 720);
    StartNewGame();
    Menu* pause = GetMenu(kPauseMenu);
    // The first glyph of the four labels, as this frame draws them, that lies outside the box;
    // empty when there is none.
    auto strayGlyph = [&]() -> std::string {
        const Rect box = LayoutOf(kPauseMenu, kBox).rect;
        for (uint32_t id = kResume; id <= kQuitNoSave; ++id) {
            const std::vector<DrawRecord> draws =
                DrawWidget(*pause->GetWidget(id), LayoutOf(kPauseMenu, id));
            bool drawn = false;
            for (const DrawRecord& d : draws) {
                if (d.program != "glyph") continue;
                drawn = true;
                const Rect& q = d.quad;
                if (q.x < box.x || q.x + q.width > box.x + box.width || q.y < box.y ||
                    q.y + q.height > box.y + box.height)
                    return "label " + std::to_string(id) + ": a glyph at y " + std::to_string(q.y) +
                           ", the box from " + std::to_string(box.y) + " to " +
                           std::to_string(box.y + box.height);
            }
            if (!drawn) return "label " + std::to_string(id) + " not drawn";
        }
        return "";
    };
    Press(kActionBack);
    int frame = 0;
    for (; MenuTransitionRunning(); ++frame) {
        ASSERT_EQ(strayGlyph(), "") << "drop-in, frame " << frame;
        RunFrames(1);
    }
    EXPECT_EQ(frame, 47);
    EXPECT_EQ(strayGlyph(), "");
    Press(kActionDown);
    Press(kActionConfirm);
    ASSERT_EQ(CurrentScreen(), kSettingsMenu);
    for (frame = 0; MenuTransitionRunning(); ++frame) {
        ASSERT_EQ(strayGlyph(), "") << "to settings, frame " << frame;
        RunFrames(1);
    }
    EXPECT_EQ(frame, 15);
}

TEST_F(PauseMenuTest, ThePanelFitsItsLongestLabelInTheSafeArea) {
    StartNewGame();
    Press(kActionBack);
    Settle();
    WidgetLayout box(kPauseMenu);
    LayoutMenuWidget(kPauseMenu, kBox, box);
    const Rect& safe = g_renderer->safeRect;
    EXPECT_FLOAT_EQ(box.rect.x + box.rect.width / 2, safe.x + safe.width / 2);
    EXPECT_FLOAT_EQ(box.rect.height, 528.0f);
    EXPECT_GE(box.rect.width, 480.0f + 192.0f);
    // y grows upwards, so the column starts from the box's upper edge and each button's upper edge
    // must lie lower than the one before.
    float top = box.rect.y + box.rect.height;
    for (uint32_t id = kResume; id <= kQuitNoSave; ++id) {
        WidgetLayout b(kPauseMenu);
        LayoutMenuWidget(kPauseMenu, id, b);
        EXPECT_LT(b.rect.y + b.rect.height, top) << id; // top to bottom in column order
        top = b.rect.y + b.rect.height;
        EXPECT_GE(b.rect.x, box.rect.x) << id;
        EXPECT_LE(b.rect.x + b.rect.width, box.rect.x + box.rect.width) << id;
        EXPECT_FLOAT_EQ(b.rect.height, 96.0f);
    }
}

TEST_F(PauseMenuTest, FromTheGameResumeIsFocusedAndTheShakeIsHeardFromSettingsSettingsIs) {
    StartNewGame();
    Press(kActionBack);
    EXPECT_EQ(FocusOf(kPauseMenu), kResume);
    // Taking the sounds also empties the list; otherwise the shake would still be there at the
    // last check of this test.
    EXPECT_EQ(TakeSounds(), std::vector<std::string>{"shake"});
    Settle();
    Press(kActionDown);
    Press(kActionConfirm);
    EXPECT_EQ(CurrentScreen(), kSettingsMenu);
    Settle();
    SetMenu(kPauseMenu, true); // the settings screen's way back
    EXPECT_EQ(FocusOf(kPauseMenu), kSettings);
    EXPECT_TRUE(TakeSounds().empty());
}

TEST_F(PauseMenuTest, ThePictureStaysGreyAndStillBehindTheBox) {
    StartNewGame();
    Press(kActionBack);
    Settle();
    // The frame count must not move during a whole second, which shows that the console stands
    // still while paused.
    const uint32_t frames = FramesShown();
    RunSeconds(1.0f);
    EXPECT_EQ(FramesShown(), frames);
    // Drops the earlier records, so that the loop sees the draws of one frame only.
    m_renderer->draws.clear();
    DrawFrame();
    bool drawn = false;
    for (const DrawRecord& d : m_renderer->Of("image")) {
        if (d.texture != FindTexture("game")) continue;
        drawn = true;
        EXPECT_EQ(d.F("f_saturation"), 0.0f);
        EXPECT_EQ(d.F("f_opacity"), 1.0f);
    }
    // Without this the test would pass even if the game's picture were never drawn, since the loop
    // would skip every record.
    EXPECT_TRUE(drawn);
}

TEST_F(PauseMenuTest, TheColumnMovesWithoutWrappingAndPassesOverQuitSaveWithoutAGameToSave) {
    struct Case {
        uint8_t resumeAllowed;
        std::vector<uint32_t> down; // focus after each press from Resume
    };
    // The last entry comes twice because a further Down on the bottom button must leave the focus
    // there.
    for (const Case& c : {Case{1, {kSettings, kQuitSave, kQuitNoSave, kQuitNoSave}},
                          Case{0, {kSettings, kQuitNoSave, kQuitNoSave}}}) {
        StartNewGame();
        Press(kActionBack);
        Settle();
        // Set with the screen already open: the column looks at the flag on each move and not just
        // on the way in.
        resume_allowed = c.resumeAllowed;
        // False means that the screen did not use the action; Up on the top button neither moves
        // nor wraps.
        EXPECT_FALSE(GetMenu(kPauseMenu)->OnAction(kActionUp, 0, true, false));
        for (uint32_t expected : c.down) {
            Press(kActionDown);
            EXPECT_EQ(FocusOf(kPauseMenu), expected);
        }
        EXPECT_FALSE(GetMenu(kPauseMenu)->OnAction(kActionDown, 0, true, false));
        Press(kActionUp);
        EXPECT_EQ(FocusOf(kPauseMenu), c.resumeAllowed ? kQuitSave : kSettings);
        WidgetLayout quitSave(kPauseMenu);
        LayoutMenuWidget(kPauseMenu, kQuitSave, quitSave);
        EXPECT_EQ(quitSave.saturation, c.resumeAllowed ? 1.0f : 0.0f);
        // Left, right and the actions below the menu ones are not the screen's.
        for (MenuAction a : {kActionLeft, kActionRight, kActionOtherPad, 5u})
            EXPECT_FALSE(GetMenu(kPauseMenu)->OnAction(a, 0, true, false)) << a;
        // Leaves the pause screen without a transition, so the next case can start its own game
        // and pause it.
        SetMenu(kGameMenu, false);
    }
}

TEST_F(PauseMenuTest, ADoubleClickOnQuitSaveOfAGameOverQuitsWithoutSaving) {
    StartNewGame();
    Press(kActionBack);
    Settle();
    resume_allowed = 0; // the game's game-over screen
    CaptureStdout();
    // The mouse can focus the button that the keys pass over, so quitting has to check the flag
    // itself and not rely on the focus.
    ClickWidget(kPauseMenu, kQuitSave);
    EXPECT_EQ(FocusOf(kPauseMenu), kQuitSave);
    EXPECT_EQ(CurrentScreen(), kPauseMenu);
    ClickWidget(kPauseMenu, kQuitSave);
    const std::string out = GetCapturedStdout();
    EXPECT_EQ(CurrentScreen(), kGameSelectMenu);
    EXPECT_TRUE(g_resumeBlobs[0].empty());
    // This value stands for no saved game; a real save puts another one here.
    EXPECT_EQ(Settings().resumeWord[0], 0xFFFFFFFFu);
    // An exact match: the console is taken down once and nothing else is printed.
    EXPECT_EQ(out, "emulation_destroy()\n");
    EXPECT_TRUE(installed_hooks.empty());
    // The quit sets the flag again, so the game over doesn't carry into the next game.
    EXPECT_EQ(resume_allowed, 1);
}

TEST_F(PauseMenuTest, BackResumesAnimatedAClickOnResumeAtOnceAClickBesideTheBoxNothing) {
    StartNewGame();
    Press(kActionBack);
    Settle();
    ClickAt({60.0f, 60.0f});
    EXPECT_EQ(CurrentScreen(), kPauseMenu);
    EXPECT_FALSE(MenuTransitionRunning());
    // Moves the focus off Resume first, so that the later check shows Back putting it there again.
    Press(kActionDown);
    Press(kActionBack);
    EXPECT_EQ(CurrentScreen(), kGameMenu);
    EXPECT_TRUE(MenuTransitionRunning());
    EXPECT_EQ(FocusOf(kPauseMenu), kResume);
    Settle();
    Press(kActionBack);
    Settle();
    // One click is enough here, because the button has the focus from the start.
    ClickWidget(kPauseMenu, kResume); // focused already
    EXPECT_EQ(CurrentScreen(), kGameMenu);
    EXPECT_FALSE(MenuTransitionRunning());
    EXPECT_TRUE(IsInGame());
}

TEST_F(PauseMenuTest, QuitNoSaveEndsTheGameAndKeepsTheOldResumeState) {
    StartNewGame();
    // Put in after the game has started, so a change could only come from the pause and the quit.
    g_resumeBlobs[0] = {1, 2, 3};
    Press(kActionBack);
    Settle();
    // From 75 three presses pass 76 and 77 and end on 78. The column doesn't wrap, so a press too
    // many would do no harm.
    for (int i = 0; i < 3; ++i)
        Press(kActionDown);
    CaptureStdout();
    Press(kActionConfirm);
    EXPECT_EQ(GetCapturedStdout(), "emulation_destroy()\n");
    EXPECT_EQ(CurrentScreen(), kGameSelectMenu);
    EXPECT_EQ(g_resumeBlobs[0], (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_TRUE(installed_hooks.empty());
}

} // namespace
