#include "screens/quit_menu.h"
#include "tests/screens/screens_fixture.h"

namespace {

class QuitTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        SetFramePeriod(1.0f / 64.0f);
        EnterGameSelect();
    }
    // The dialog as the QUIT button opens it, settled.
    static void OpenDialog() {
        GetMenu(kGameSelectMenu)->SetFocus(18);
        Press(kActionConfirm);
        Settle();
        ASSERT_EQ(CurrentScreen(), kQuitMenu);
    }
    static QuitMenu& Quit() { return *static_cast<QuitMenu*>(GetMenu(kQuitMenu)); }
};

TEST_F(QuitTest, TheScreensBehindGreyWhileTheDialogAndFooterKeepTheirColours) {
    OpenDialog();
    EXPECT_EQ(FocusOf(kQuitMenu), 81u);
    RunSeconds(0.25f); // 0.5 s after the entry
    EXPECT_FLOAT_EQ(FadeSaturation(), 0.0f);
    float background = -1.0f;
    for (const DrawRecord& d : DrawFrame()) {
        if (d.program == "background") background = d.F("f_saturation");
    }
    EXPECT_FLOAT_EQ(background, 0.0f);
    for (uint32_t id : {79u, 80u, 81u, 82u})
        EXPECT_FLOAT_EQ(LayoutOf(kQuitMenu, id).saturation, 1.0f) << id;
    EXPECT_FLOAT_EQ(LayoutOf(kBackgroundMenu, 2).saturation, 1.0f);

    // The dialog in the middle of the safe area; above the view in other screens' contexts.
    const Rect& safe = m_renderer->safeRect;
    const WidgetLayout frame = LayoutOf(kQuitMenu, 79);
    EXPECT_EQ(frame.rect, (Rect{safe.x + (safe.width - 1280.0f) / 2.0f,
                                safe.y + (safe.height - 360.0f) / 2.0f, 1280.0f, 360.0f}));
    WidgetLayout away(kGameSelectMenu);
    GetMenu(kQuitMenu)->LayoutWidget(79, kGameSelectMenu, away);
    EXPECT_GT(away.rect.y, m_renderer->viewRect.y + m_renderer->viewRect.height);

    // Leaving gives the colours back over 0.25 s, and the volume was never touched.
    Press(kActionBack);
    EXPECT_EQ(CurrentScreen(), kGameSelectMenu);
    RunSeconds(0.125f);
    EXPECT_NEAR(FadeSaturation(), 0.5f, 1e-5f);
    RunSeconds(0.125f);
    EXPECT_FLOAT_EQ(FadeSaturation(), 1.0f);
    EXPECT_FLOAT_EQ(g_masterVolume, 0.5f);
}

TEST_F(QuitTest, KeysMoveBetweenNoAndYesAndLeave) {
    struct Case {
        uint32_t focus;
        MenuAction action;
        bool handled;
        uint32_t focusAfter;
        MenuId screen;
    };
    const Case cases[] = {
        {81, kActionLeft, false, 81, kQuitMenu},
        {82, kActionRight, false, 82, kQuitMenu},
        {81, kActionRight, true, 82, kQuitMenu},
        {82, kActionLeft, true, 81, kQuitMenu},
        {81, kActionConfirm, true, 81, kGameSelectMenu},
        {81, kActionBack, true, 81, kGameSelectMenu},
        {82, kActionBack, true, 82, kGameSelectMenu},
        {81, kActionUp, false, 81, kQuitMenu},
        {82, kActionLetterA, false, 82, kQuitMenu},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(StartFrontEnd());
        EnterGameSelect();
        OpenDialog();
        GetMenu(kQuitMenu)->SetFocus(c.focus);
        EXPECT_EQ(Act(kQuitMenu, c.action), c.handled) << c.focus << " " << c.action;
        EXPECT_EQ(FocusOf(kQuitMenu), c.focusAfter) << c.focus << " " << c.action;
        EXPECT_EQ(CurrentScreen(), c.screen) << c.focus << " " << c.action;
        EXPECT_FALSE(Quit().Exiting());
        // Releases and handled presses pass through.
        EXPECT_FALSE(Act(kQuitMenu, kActionConfirm, false));
        EXPECT_TRUE(Act(kQuitMenu, kActionConfirm, true, true));
    }
}

TEST_F(QuitTest, ClicksFocusFirstAndABesideIsNo) {
    OpenDialog();
    Menu& quit = *GetMenu(kQuitMenu);
    // The frame beside the buttons takes the press and does nothing.
    const WidgetLayout frame = LayoutOf(kQuitMenu, 79);
    EXPECT_TRUE(quit.OnPointer({frame.rect.x + 8.0f, frame.rect.y + frame.rect.height - 8.0f}, true,
                               true, false));
    EXPECT_EQ(CurrentScreen(), kQuitMenu);
    // Moves and releases do nothing.
    const Vec2 yes = WidgetCentre(kQuitMenu, 82);
    EXPECT_FALSE(quit.OnPointer(yes, false, true, false));
    EXPECT_FALSE(quit.OnPointer(yes, true, false, false));
    EXPECT_EQ(FocusOf(kQuitMenu), 81u);
    // The first click on "Yes" only focuses it.
    ClickWidget(kQuitMenu, 82);
    EXPECT_EQ(FocusOf(kQuitMenu), 82u);
    EXPECT_FALSE(Quit().Exiting());
    ClickWidget(kQuitMenu, 81);
    EXPECT_EQ(FocusOf(kQuitMenu), 81u);
    ClickWidget(kQuitMenu, 81);
    EXPECT_EQ(CurrentScreen(), kGameSelectMenu);

    // A press beside the dialog is "No".
    Settle();
    OpenDialog();
    ClickAt({100, 100});
    EXPECT_EQ(CurrentScreen(), kGameSelectMenu);
    EXPECT_FALSE(Quit().Exiting());
}

TEST_F(QuitTest, YesFadesSoundAndPictureThenEndsTheProgramTwoSecondsLater) {
    OpenDialog();
    const uint32_t storedVolume = Settings().masterVolume;
    Press(kActionRight);
    Press(kActionConfirm);
    ASSERT_TRUE(Quit().Exiting());
    // Every key is ignored from now on.
    for (MenuAction a : {kActionBack, kActionLeft, kActionConfirm})
        EXPECT_FALSE(Act(kQuitMenu, a));
    EXPECT_FALSE(RunSeconds(0.75f)); // 48 frames
    EXPECT_NEAR(g_masterVolume, 0.5f * (1.0f - 0.375f), 1e-5f);
    EXPECT_NEAR(FadeOpacity(), 0.5f, 1e-5f);
    EXPECT_NEAR(LayoutOf(kQuitMenu, 79).opacity, 0.5f, 1e-5f);
    EXPECT_FALSE(RunFrames(64 + 15));
    EXPECT_FLOAT_EQ(FadeOpacity(), 0.0f);
    EXPECT_EQ(CurrentScreen(), kQuitMenu);
    EXPECT_TRUE(RunFrames(1)); // 128 frames: 2.0 s
    EXPECT_EQ(CurrentScreen(), kNoMenu);
    EXPECT_FLOAT_EQ(g_masterVolume, 0.0f);
    // The stored volume is the user's: only the mixer's value fades.
    EXPECT_EQ(Settings().masterVolume, storedVolume);
}

TEST_F(QuitTest, TheEndComesEvenAtVolumeZeroAndAfterAClickBackToGameSelect) {
    g_masterVolume = 0.0f;
    OpenDialog();
    ClickWidget(kQuitMenu, 82);
    ClickWidget(kQuitMenu, 82);
    ASSERT_TRUE(Quit().Exiting());
    // The pointer has no lock: a press beside the dialog goes back, and the exit goes on.
    RunSeconds(1.8f);
    ClickAt({100, 100});
    EXPECT_EQ(CurrentScreen(), kGameSelectMenu);
    ASSERT_TRUE(MenuTransitionRunning());
    int frames = 0;
    while (!RunFrames(1) && frames < 600)
        ++frames;
    // Taken once the transition back has ended.
    EXPECT_NEAR(frames, 16, 2);
    EXPECT_EQ(CurrentScreen(), kNoMenu);
}

TEST_F(QuitTest, TheProgramRunsOnUntilYesIsChosen) {
    // An idle exit timer reads as finished: it must never end the program by itself.
    ASSERT_TRUE(StartFrontEnd());
    EXPECT_FALSE(RunFrames(100));
    EXPECT_NE(CurrentScreen(), kNoMenu);
    EnterGameSelect();
    OpenDialog();
    EXPECT_FALSE(RunSeconds(10));
    EXPECT_EQ(CurrentScreen(), kQuitMenu);
}

} // namespace
