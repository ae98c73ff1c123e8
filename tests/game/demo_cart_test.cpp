// The demo cartridges played through the game layer: scripted joypad sessions reach the hooked
// code, and the events, achievements and high scores follow; level starts thaw the built state.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "console/cpu/cpu.h"
#include "console/ppu/ppu.h"
#include "game/game.h"
#include "store/store.h"
#include "tests/game/game_fixture.h"
#include "tests/support/support.h"

namespace {

using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

constexpr JoypadAction B = 4, A = 5, SELECT = 11, START = 12;
constexpr JoypadAction Y = 6;
// The cartridges' own variables: the mode byte and the level timer.
constexpr uint32_t MODE = 0x7E0000, TIMER = 0x7E0008;
constexpr uint8_t MODE_TITLE = 1, MODE_LEVEL = 3;

std::vector<std::string> hook_lines(const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("HOOK: ", 0) == 0 || line == "emulation_destroy()") lines.push_back(line);
    return lines;
}

class DemoCart : public ::testing::Test {
protected:
    void SetUp() override {
        start_console_memory();
        g_settings = SettingsRecord{};
        level_start_params = LevelStartParams{};
        record_screen_requests();
        for (const char* game : {"quovels", "tovik"}) {
            const std::string base = std::string(HD_DEMO_CART_DIR) + "/" + game;
            std::vector<uint8_t> rom = ReadFileBytes(base + ".rom");
            std::vector<uint8_t> level = ReadFileBytes(base + "_level.vqk");
            ASSERT_FALSE(rom.empty()) << base;
            ASSERT_FALSE(level.empty()) << base;
            archive.add(std::string("roms\\") + game + ".rom", std::move(rom));
            archive.add(std::string("roms\\") + game + "_level.vqk", std::move(level));
        }
    }
    void TearDown() override {
        emulation_destroy();
        level_start_params = LevelStartParams{};
    }
    void start(const char* game) {
        g_settings.currentGame = std::string(game) == "tovik" ? 1 : 0;
        ASSERT_EQ(emulation_init(game), 0u);
    }
    static void frames(int n) {
        for (int k = 0; k < n; ++k)
            run_frame();
    }
    static void press(JoypadAction action, int times = 1, uint32_t pad = 0) {
        for (int k = 0; k < times; ++k) {
            set_joypad_button(pad, action, true);
            frames(3);
            set_joypad_button(pad, action, false);
            frames(3);
        }
    }
    // Runs frames until the condition holds; false after `limit` frames.
    static bool run_until(const std::function<bool()>& done, int limit = 600) {
        for (int k = 0; k < limit; ++k) {
            if (done()) return true;
            run_frame();
        }
        return done();
    }
    static bool in_mode(uint8_t mode) { return (peek_word(MODE) & 0xFF) == mode; }
    uint32_t progress(uint32_t id) const { return g_settings.achievementProgress[id]; }
    bool unlocked(uint32_t id) const { return (g_settings.achievementMask >> id) & 1; }

    TestArchive archive;
};

TEST_F(DemoCart, LevelStartStatesAreWholeAndThawAtTheLevelStart) {
    for (const char* game : {"quovels", "tovik"}) {
        const std::vector<uint8_t> state =
            ReadFileBytes(std::string(HD_DEMO_CART_DIR) + "/" + game + "_level.vqk");
        EXPECT_EQ(state.size(), FROZEN_STATE_SIZE) << game; // with the sound blocks
        ASSERT_TRUE(memory_init());
        const std::vector<uint8_t> rom =
            ReadFileBytes(std::string(HD_DEMO_CART_DIR) + "/" + game + ".rom");
        ASSERT_EQ(load_rom(nullptr, rom.data(), rom.size()), 0) << game;
        EXPECT_EQ(console_memory.hirom, 0) << game;
        StateBuffer stream;
        state_buffer_reader(&stream, state.data(), state.size());
        ASSERT_EQ(thaw_state(&stream), 1) << game;
        EXPECT_EQ(console_memory.ram[0], 2) << game; // waiting to start a level
    }
}

TEST_F(DemoCart, FirstGameSessionFromBootFiresTheHooksInOrder) {
    level_start_params.start_level = 255;
    CaptureStdout();
    start("quovels");
    // The patched boot skips the notice and its button wait: the title comes up by itself.
    ASSERT_TRUE(run_until([] { return in_mode(MODE_TITLE); }, 120));
    press(START);
    ASSERT_TRUE(run_until([] { return in_mode(MODE_LEVEL); }));
    // The patched time limit ($4000 frames instead of 3600).
    EXPECT_GT(peek_word(TIMER), 3600);
    press(A, 2);
    press(B);
    press(SELECT);
    ASSERT_TRUE(run_until([] { return peek_word(0x7E1E7C) == 2 && in_mode(MODE_LEVEL); }));
    press(Y, 10); // the last life
    ASSERT_TRUE(run_until([] { return installed_hooks.empty(); }));
    const std::vector<std::string> expected = {
        "HOOK: enter_level",
        "HOOK: get_weapon",
        "HOOK: get_weapon",
        "HOOK: get_item",
        "HOOK: enter_level_complete_screen",
        "HOOK: leave_level_complete_screen",
        "HOOK: leave_game (ended)",
        "HOOK: enter_level",
        "HOOK: leave_game (died)",
        "HOOK: enter_game_over",
        "HOOK: enter_scores_screen",
        "HOOK: leave_scores_screen",
        "HOOK: leave_game_over",
    };
    EXPECT_EQ(hook_lines(GetCapturedStdout()), expected);

    EXPECT_EQ(progress(3), 0xFFFFE003u); // weapon types 0 and 1
    EXPECT_TRUE(unlocked(0));            // a level finished
    EXPECT_TRUE(unlocked(2));            // with counter a at 10
    EXPECT_TRUE(unlocked(17));           // game over with no lives and nothing watched
    EXPECT_EQ(read_score(), 1250u);      // 2 x 100 + 50 + 1000
    EXPECT_EQ(g_settings.bestScore[0], 1250u);
    EXPECT_EQ(last_screen_request(), GAME_REQUEST_START_OPTIONS); // back to the start options
}

TEST_F(DemoCart, FirstGameLevelStartTakesItsParameters) {
    level_start_params.start_level = 5;
    level_start_params.counter_a = 7;
    level_start_params.counter_b = 3;
    level_start_params.first_hero = 0;
    level_start_params.bonus = 52;
    CaptureStdout();
    start("quovels");
    EXPECT_EQ(peek_word(0x7E1E7C), 5);
    EXPECT_EQ(peek_word(0x7E1D50), 0x0007);
    EXPECT_EQ(peek_word(0x7E1D52), 0x0003);
    EXPECT_EQ(peek_word(0x7E1E84) & 0xFF, 2);
    EXPECT_EQ(peek_word(0x7E1E86) & 0xFF, 0);
    EXPECT_EQ(peek_word(0x7E1E8A) & 0xFF, 0);
    EXPECT_EQ(peek_word(0x7E1F50), 52);
    // The thawed machine runs on into the level the parameters name.
    ASSERT_TRUE(run_until([] { return in_mode(MODE_LEVEL); }, 120));
    EXPECT_EQ(peek_word(0x7E1E7C), 5);
    press(SELECT);
    ASSERT_TRUE(run_until([] { return peek_word(0x7E1E7C) == 6; }));
    (void)GetCapturedStdout();
    EXPECT_TRUE(unlocked(0));
    EXPECT_FALSE(unlocked(2));           // counter a was 7
    EXPECT_TRUE(unlocked(5));            // the bonus level
    EXPECT_EQ(progress(6), 0xFFFFFFC8u); // bonus value 52
    EXPECT_EQ(peek_word(0x7E1F50), 0);   // the next level is no bonus level
}

TEST_F(DemoCart, FirstGameLastLevelsEndAsTheHooksSay) {
    struct Case {
        uint8_t level;
        uint32_t mask; // achievements besides 0 and 2
        bool ending;
    };
    const Case cases[] = {{48, (1u << 7) | (1u << 18), false}, {49, 0, true}};
    for (const Case& c : cases) {
        g_settings = SettingsRecord{};
        record_screen_requests();
        level_start_params.start_level = c.level;
        CaptureStdout();
        start("quovels");
        ASSERT_TRUE(run_until([] { return in_mode(MODE_LEVEL); }, 120));
        press(SELECT);
        ASSERT_TRUE(run_until([] { return !in_mode(4); }));
        frames(10);
        const std::string out = GetCapturedStdout();
        EXPECT_EQ(g_settings.achievementMask, c.mask | 5u) << int(c.level);
        EXPECT_EQ(out.find("emulation_destroy()") != std::string::npos, c.ending) << out;
        EXPECT_EQ(installed_hooks.empty(), c.ending);
        EXPECT_EQ(last_screen_request(), c.ending ? GAME_REQUEST_GAME_SELECT : NO_REQUEST);
    }
}

TEST_F(DemoCart, SecondGameSessionFromBoot) {
    level_start_params.start_level = 255;
    CaptureStdout();
    start("tovik");
    ASSERT_TRUE(run_until([] { return in_mode(MODE_TITLE); }, 120));
    // Start held into the level: entering it releases the button.
    set_joypad_button(0, START, true);
    ASSERT_TRUE(run_until([] { return in_mode(MODE_LEVEL); }));
    EXPECT_EQ(joypad_words[0] & 0x1000, 0u);
    EXPECT_GT(peek_word(TIMER), 3600); // the patched time limit
    press(A);
    press(B);
    press(SELECT);
    ASSERT_TRUE(run_until([] { return peek_word(0x7E1CDD) == 2 && in_mode(MODE_LEVEL); }));
    const std::vector<std::string> expected = {
        "HOOK: enter_level",        "HOOK: get_weapon",  "HOOK: get_item",
        "HOOK: leave_game (ended)", "HOOK: enter_level",
    };
    EXPECT_EQ(hook_lines(GetCapturedStdout()), expected);
    EXPECT_EQ(progress(4), 0xFFFFFFE3u); // weapon type 6
    EXPECT_TRUE(unlocked(0));
    EXPECT_FALSE(unlocked(2)); // one item, not ten
    EXPECT_EQ(read_score(), 1150u);
}

TEST_F(DemoCart, SecondGameLastLevelFromItsLevelStartReachesTheEnding) {
    level_start_params.start_level = 18;
    CaptureStdout();
    start("tovik");
    EXPECT_EQ(peek_word(0x7E1CDD), 18);
    EXPECT_EQ(peek_word(0x7E1E03), 0x0010);
    EXPECT_EQ(peek_word(0x7E1E05), 0x0010);
    EXPECT_EQ(peek_word(0x7E1DA9) & 0xFF, 1); // the level-start byte
    ASSERT_TRUE(run_until([] { return in_mode(MODE_LEVEL); }, 120));
    press(A, 4);  // all four weapon types
    press(B, 10); // the watched word reaches 10
    press(SELECT);
    ASSERT_TRUE(run_until([] { return installed_hooks.empty(); }));
    const std::vector<std::string> lines = hook_lines(GetCapturedStdout());
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 3], "HOOK: leave_game (ended)");
    EXPECT_EQ(lines[lines.size() - 2], "HOOK: end_game");
    EXPECT_EQ(lines.back(), "emulation_destroy()");
    for (uint32_t id : {0u, 2u, 4u, 8u, 9u})
        EXPECT_TRUE(unlocked(id)) << id;
    EXPECT_EQ(last_screen_request(), GAME_REQUEST_GAME_SELECT); // game select
}

TEST_F(DemoCart, TwoPlayerGameOverRecordsNothing) {
    level_start_params.player_count = 2;
    CaptureStdout();
    start("quovels");
    EXPECT_EQ(peek_word(0x7E1E8A) & 0xFF, 1);
    ASSERT_TRUE(run_until([] { return in_mode(MODE_LEVEL); }, 120));
    press(A);
    press(Y, 10, 1); // the second player loses the lives
    ASSERT_TRUE(run_until([] { return installed_hooks.empty(); }));
    (void)GetCapturedStdout();
    EXPECT_EQ(g_settings.achievementMask, 0u);
    EXPECT_EQ(progress(3), 0u);
    EXPECT_EQ(g_settings.bestScore[0], 0u);
    EXPECT_EQ(last_screen_request(), GAME_REQUEST_START_OPTIONS);
}

} // namespace
