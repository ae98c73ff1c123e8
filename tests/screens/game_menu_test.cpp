// The in-game screen: frame pacing, the three ways in, the picture's layout, the resume states.

#include <cmath>
#include <cstring>

#include "console/ppu/ppu.h"
#include "screens/game_menu.h"
#include "screens/game_options_menu.h"
#include "tests/screens/flow_fixture.h"

using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

namespace {

using GameMenuTest = FlowTest;

// The search resumes one character after the last hit, so overlapping occurrences would count too.
uint32_t Count(const std::string& text, const std::string& line) {
    uint32_t n = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
        ++n;
    return n;
}

// Writes the low bytes of value, lowest first, at the low 16 bits of the address: 0x00050000 in
// four bytes at 0x7E1E72 puts 00 00 05 00 at ram[0x1E72]. bytes must not exceed 4, the width of
// value.
void PokeRam(uint32_t address, uint32_t value, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes; ++i)
        console_memory.ram[(address & 0xFFFF) + i] = static_cast<uint8_t>(value >> (8 * i));
}

TEST_F(GameMenuTest, RunsSixtyFramesPerSecondOfSettledTimeAtAnyDisplayRate) {
    struct Case {
        float period;
        uint32_t least, most; // frames in one display frame
    };
    // At 50 Hz the 60 emulated frames have to fit into 50 passes, so ten of them run two; at 144
    // Hz 84 passes run none.
    for (const Case c : {Case{1.0f / 60.0f, 1, 1}, Case{1.0f / 120.0f, 0, 1},
                         Case{1.0f / 50.0f, 1, 2}, Case{1.0f / 144.0f, 0, 1}}) {
        SetFramePeriod(c.period);
        StartNewGame();
        ASSERT_TRUE(IsInGame());
        uint32_t total = 0, previous = 0;
        // Rounded, because 1 / period in floats may land just under the whole number and a plain
        // cast would then lose a pass.
        const int passes = static_cast<int>(std::lround(1.0f / c.period));
        for (int i = 0; i < passes; ++i) {
            const uint32_t before = FramesShown();
            RunFrames(1);
            const uint32_t ran = FramesShown() - before;
            EXPECT_GE(ran, c.least) << c.period << " pass " << i;
            EXPECT_LE(ran, c.most) << c.period << " pass " << i;
            // Faster displays never show two emulated frames in consecutive passes.
            if (c.least == 0) {
                EXPECT_FALSE(ran == 1 && previous == 1) << i;
            }
            previous = ran;
            total += ran;
        }
        // The exact total catches a drift that the bounds per pass let through, such as 59 frames
        // in a second at 120 Hz.
        EXPECT_EQ(total, 60u) << c.period;
    }
}

TEST_F(GameMenuTest, NoFrameRunsOrIsHeardUntilTheEntryTransitionHasEnded) {
    Reach(kGameOptionsMenu, kGameSelectMenu);
    const uint32_t before = FramesShown();
    Press(kActionConfirm);
    // The game screen is current from the start of its transition, so being on it does not yet
    // mean that play runs.
    ASSERT_EQ(CurrentScreen(), kGameMenu);
    // The start runs one frame of its own.
    EXPECT_EQ(FramesShown(), before + 1);
    int passes = 0;
    while (MenuTransitionRunning() && passes < 100) {
        RunFrames(1);
        ++passes;
        // Asked again after the pass, because the pass that ends the transition already runs an
        // emulated frame, as the count after the loop shows.
        if (MenuTransitionRunning()) {
            EXPECT_EQ(FramesShown(), before + 1) << passes;
            EXPECT_FALSE(emulation_audible());
        }
    }
    EXPECT_EQ(passes, 15);
    EXPECT_GT(FramesShown(), before + 1);
    EXPECT_TRUE(emulation_audible());
    // Away from the screen nothing runs and nothing is heard; time away is not caught up.
    Press(kActionBack);
    Settle();
    const uint32_t paused = FramesShown();
    RunSeconds(2.0f);
    EXPECT_EQ(FramesShown(), paused);
    EXPECT_FALSE(emulation_audible());
    Press(kActionBack);
    Settle();
    // Read after the transition, so that frames run as it ended stay out of the 60. Had the two
    // seconds away been saved up, the count would come out higher.
    const uint32_t resumed = FramesShown();
    RunSeconds(1.0f);
    EXPECT_EQ(FramesShown() - resumed, 60u);
}

TEST_F(GameMenuTest, EachWayInDoesExactlyItsSteps) {
    constexpr uint32_t kMarker = 0x7E1F00; // unused by the cartridges
    struct Case {
        MenuId from;
        uint32_t starts;
        bool thawed;
        bool padsCleared;
    };
    // Game select continues: it starts the emulation and thaws the saved state. The start options
    // and the password screen start it without a thaw. Pause and options go back to the running
    // game, and of the five ways in, options alone leaves the pad words as they are.
    for (const Case c :
         {Case{kGameSelectMenu, 1, true, true}, Case{kGameOptionsMenu, 1, false, true},
          Case{kGamePasswordMenu, 1, false, true}, Case{kPauseMenu, 0, false, true},
          Case{kOptionsMenu, 0, false, false}}) {
        StartNewGame();
        // The marker is frozen as 0x5A and then zeroed in the live RAM, so finding 0x5A after the
        // switch proves that the state was thawed.
        PokeRam(kMarker, 0x5A, 1);
        ASSERT_TRUE(emulation_freeze(g_resumeBlobs[0]));
        PokeRam(kMarker, 0, 1);
        joypad_words[0] = joypad_words[1] = 0x8000;
        // The saved flag and the live one differ on purpose; with equal values the check could not
        // tell whether the saved one was taken.
        Settings().levelEntered[0] = 1;
        level_entered = 0;
        resume_allowed = 0;
        level_start_params.player_count = 2;
        // This switch makes c.from the previous screen, and it comes before the capture so that
        // its own output is not counted.
        SetMenu(c.from, false);
        CaptureStdout();
        SetMenu(kGameMenu, false);
        const std::string out = GetCapturedStdout();
        EXPECT_EQ(Count(out, "emulation_init()"), c.starts) << c.from;
        EXPECT_EQ(console_memory.ram[kMarker & 0xFFFF] == 0x5A, c.thawed) << c.from;
        EXPECT_EQ(joypad_words[0] == 0 && joypad_words[1] == 0, c.padsCleared) << c.from;
        // Continue takes the saved level-entered flag and keeps the players of the last game.
        EXPECT_EQ(level_entered, c.from == kGameSelectMenu ? 1 : 0) << c.from;
        EXPECT_EQ(resume_allowed, c.starts) << c.from;
        EXPECT_EQ(level_start_params.player_count, 2) << c.from;
        EXPECT_FALSE(g_musicEnabled);
        SetMenu(kGameSelectMenu, false);
        EXPECT_TRUE(g_musicEnabled);
        level_start_params.player_count = 1;
    }
}

TEST_F(GameMenuTest, BackOrAClickBesideThePicturePausesAClickOnItDoesNothing) {
    StartNewGame();
    ClickWidget(kGameMenu, kGameWidgetId);
    EXPECT_EQ(CurrentScreen(), kGameMenu);
    ClickAt({100.0f, 540.0f}); // left of the 4:3 picture
    EXPECT_EQ(CurrentScreen(), kPauseMenu);
    EXPECT_TRUE(MenuTransitionRunning());
    Settle();
    Press(kActionBack);
    Settle();
    ASSERT_EQ(CurrentScreen(), kGameMenu);
    Press(kActionBack);
    EXPECT_EQ(CurrentScreen(), kPauseMenu);
    // Input in game never reaches the background screen, whatever it is.
    Settle();
    Press(kActionBack);
    Settle();
    EXPECT_TRUE(GetMenu(kGameMenu)->OnAction(kActionNone, 30, true, false));
    // The third argument tells a press from a release. A release of Back is taken as well but does
    // not pause.
    EXPECT_TRUE(GetMenu(kGameMenu)->OnAction(kActionBack, 1, false, false));
    EXPECT_EQ(CurrentScreen(), kGameMenu);
}

TEST_F(GameMenuTest, ThePictureFillsThePictureAreaAndFadesOrGreysByContext) {
    struct Case {
        MenuId context;
        float opacity, saturation;
    };
    // The pause context keeps the picture opaque and takes its colour away, while the other
    // screens outside the game hide it by opacity. The rectangle is the same in all six, so the
    // picture does not move.
    for (const Case c :
         {Case{kGameMenu, 1, 1}, Case{kGameSelectMenu, 0, 1}, Case{kGameOptionsMenu, 0, 1},
          Case{kGamePasswordMenu, 0, 1}, Case{kSettingsMenu, 0, 1}, Case{kPauseMenu, 1, 0}}) {
        WidgetLayout layout(c.context);
        GetMenu(kGameMenu)->LayoutWidget(kGameWidgetId, c.context, layout);
        EXPECT_EQ(layout.rect, g_renderer->pictureRect) << c.context;
        EXPECT_EQ(layout.opacity, c.opacity) << c.context;
        EXPECT_EQ(layout.saturation, c.saturation) << c.context;
    }
    // Drawn through "image" from the whole texture, which holds the console's picture.
    StartNewGame();
    m_renderer->draws.clear();
    DrawFrame();
    const auto images = m_renderer->Of("image");
    const auto game = std::find_if(images.begin(), images.end(), [](const DrawRecord& d) {
        return d.texture == FindTexture("game");
    });
    ASSERT_NE(game, images.end());
    EXPECT_EQ(game->quad, g_renderer->pictureRect);
    EXPECT_EQ(game->source, (Rect{0, 0, 256, 224}));
    EXPECT_EQ(game->C("f_color").a, 1.0f);
}

TEST_F(GameMenuTest, ScoresEarnTheirAchievementsAndTheWatchedWordEndsTheEpicFailInOnePlayerGames) {
    constexpr uint32_t kScore = 0x7E1E72;
    constexpr uint32_t kWatched = 0x7E1F9C;
    struct Case {
        uint32_t bcd;
        uint8_t players;
        uint32_t mask; // of achievements 14 to 16
    };
    // The score holds decimal digits, two to a byte: 0x00049999 is 49,999 and 0x00050000 is
    // 50,000. The first bit comes at 10,000, the second at 50,000, and 250,000 has all three. The
    // last case repeats that score with two players and earns nothing.
    for (const Case c : {Case{0x00009999, 1, 0}, Case{0x00010000, 1, 1}, Case{0x00049999, 1, 1},
                         Case{0x00050000, 1, 3}, Case{0x00250000, 1, 7}, Case{0x00250000, 2, 0}}) {
        // Achievements outlast a game, so without this the last case would still see the 7 earned
        // in the round before.
        Settings().achievementMask = 0;
        for (uint32_t& p : Settings().achievementProgress)
            p = 0;
        StartNewGame();
        RunSeconds(1.0f); // into the level
        level_start_params.player_count = c.players;
        epic_fail_candidate = 1;
        PokeRam(kScore, c.bcd, 4);
        PokeRam(kWatched, 1, 2);
        RunFrames(1);
        EXPECT_EQ((Settings().achievementMask >> 14) & 7, c.mask) << std::hex << c.bcd;
        EXPECT_EQ(epic_fail_candidate, c.players == 1 ? 0 : 1);
    }
}

TEST_F(GameMenuTest, AResumeStateIsTheFrozenGameWithItsHeroesAndPlayers) {
    struct Case {
        bool secondHero, twoPlayers;
        uint32_t word;
    };
    for (const Case c :
         {Case{false, false, 0}, Case{true, false, 1}, Case{false, true, 2}, Case{true, true, 3}}) {
        Reach(kGameOptionsMenu, kGameSelectMenu);
        // The hero choice stays from the round before.
        if (((game_start_options() & 1) != 0) != c.secondHero) Press(kActionRight);
        if (c.twoPlayers) Press(kActionOtherPad);
        Press(kActionConfirm);
        Settle();
        RunSeconds(1.0f);
        Press(kActionBack);
        Settle();
        Press(kActionDown);
        Press(kActionDown);
        ASSERT_EQ(FocusOf(kPauseMenu), 77u);
        Press(kActionConfirm);
        EXPECT_EQ(Settings().resumeWord[0], c.word);
        EXPECT_EQ(Settings().levelEntered[0], 1);
        EXPECT_EQ(g_resumeBlobs[0].size(), FROZEN_STATE_SIZE);
        EXPECT_EQ(Settings().resumeWord[1], 0xFFFFFFFFu);
        EXPECT_TRUE(installed_hooks.empty());
        EXPECT_EQ(CurrentScreen(), kGameSelectMenu);
    }
}

TEST_F(GameMenuTest, ResumeStatesThatCannotBeThawedAreDroppedWithTheirContinue) {
    StartNewGame();
    std::vector<uint8_t> state;
    ASSERT_TRUE(emulation_freeze(state));
    struct Case {
        size_t size;
        uint32_t word;
        bool kept;
    };
    for (const Case c : {Case{kResumeStateCapacity + 1, 2, false}, Case{0, 1, false},
                         Case{state.size(), 3, true}}) {
        g_resumeBlobs[1] = c.size == state.size() ? state : std::vector<uint8_t>(c.size, 0x30);
        Settings().resumeWord[1] = c.word;
        check_resume_states();
        EXPECT_EQ(g_resumeBlobs[1].size(), c.kept ? c.size : 0) << c.size;
        EXPECT_EQ(Settings().resumeWord[1], c.kept ? c.word : 0xFFFFFFFFu) << c.size;
    }
}

TEST_F(GameMenuTest, ContinueAndQuitWithoutSavingLeaveTheSavedStateAsItWas) {
    StartNewGame();
    RunSeconds(1.0f);
    Press(kActionBack);
    Settle();
    Press(kActionDown);
    Press(kActionDown);
    Press(kActionConfirm);
    Settle();
    const std::vector<uint8_t> saved = g_resumeBlobs[0];
    const uint32_t word = Settings().resumeWord[0];
    ASSERT_FALSE(saved.empty());
    for (int round = 0; round < 2; ++round) {
        SetMenu(kGameMenu, true); // Continue from game select
        Settle();
        // Playing on changes the live game, so the comparison below would fail if quitting wrote
        // it back.
        RunSeconds(0.5f);
        Press(kActionBack);
        Settle();
        Press(kActionUp); // the column ends at Resume
        // From Resume three steps lead to 78, one past the 77 that saves.
        Press(kActionDown);
        Press(kActionDown);
        Press(kActionDown);
        ASSERT_EQ(FocusOf(kPauseMenu), 78u);
        Press(kActionConfirm);
        Settle();
        EXPECT_EQ(g_resumeBlobs[0], saved) << round;
        EXPECT_EQ(Settings().resumeWord[0], word) << round;
    }
}

} // namespace
