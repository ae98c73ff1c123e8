// The demo cartridges played through the game layer: scripted joypad sessions reach the hooked
// code, and the events, achievements and high scores follow; level starts thaw the built state.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "console/cpu/cpu.h"
#include "console/ppu/ppu.h"
#include "game/game.h"
#include "input/input.h"
#include "platform/window/window.h"
#include "store/store.h"
#include "tests/game/game_fixture.h"
#include "tests/support/support.h"

namespace {

using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

constexpr JoypadAction UP = JOYPAD_UP, DOWN = JOYPAD_DOWN, LEFT = JOYPAD_LEFT, RIGHT = JOYPAD_RIGHT;
constexpr JoypadAction B = JOYPAD_B, A = JOYPAD_A, X = JOYPAD_X, SELECT = JOYPAD_SELECT;
constexpr JoypadAction START = JOYPAD_START;
// The second game's L, which finishes its level.
constexpr JoypadAction FINISH_SECOND = JOYPAD_L_SECOND_GAME;
// The cartridges' own variables: the mode byte, the level timer, the heroes (player 1's byte,
// then player 2's), the star, the gems, the monster and the shots.
constexpr uint32_t MODE = 0x7E0000, TIMER = 0x7E0008, LAST_WEAPON = 0x7E0010, ITEMS = 0x7E0012;
constexpr uint32_t HERO_X = 0x7E002C, HERO_Y = 0x7E002E;
constexpr uint32_t STAR_STATE = 0x7E0035, STAR_X = 0x7E0036, STAR_Y = 0x7E0037;
constexpr uint32_t RADAR = 0x7E0054, ITEM_KIND = 0x7E0055, MONSTER_X = 0x7E0056;
constexpr uint32_t MONSTER_STEP = 0x7E0057, CLOCK = 0x7E0058;
constexpr uint32_t HERO_JUMP = 0x7E005C, HERO_SLIDE = 0x7E005E;
constexpr uint32_t GEM_X = 0x7E0060, GEM_Y = 0x7E0070, GEM_ALIVE = 0x7E0080, GEMS = 16;
constexpr uint32_t SHOT_X = 0x7E0090, SHOT_STEP = 0x7E0094;
constexpr uint8_t MODE_TITLE = 1, MODE_LEVEL = 3;
// The monster's lane along the bottom wall, and the frames of play that cost a townsperson.
constexpr int MONSTER_Y = 200, FIELD_LEFT = 8;
constexpr int TOWNSFOLK_FRAMES = 3600;
constexpr uint8_t STAR_SHOWN = 1, STAR_TAKEN = 2;
// Where the heroes stand when a level begins.
constexpr int START_X[2] = {40, 200}, START_Y = 128;
// The picture: the tile map, and the large digits (four tiles per character from tile 64, in
// the order of the character codes from the space on).
constexpr uint32_t TILE_MAP_BYTES = 0x2000;
constexpr uint32_t BIG_GLYPHS = 64;
constexpr uint32_t LEVEL_ROW = 2, LEVEL_COLUMN = 1, SCORE_ROW = 2, SCORE_COLUMN = 14;

const GameRamMap& FIRST = game_ram_maps[0];

std::vector<std::string> hook_lines(const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("HOOK: ", 0) == 0 || line == "emulation_destroy()") lines.push_back(line);
    return lines;
}

uint8_t peek_byte(uint32_t address) {
    return static_cast<uint8_t>(peek_word(address));
}

// The characters the large digits show at a tile-map place (top left tiles read back).
std::string big_text(uint32_t row, uint32_t column, uint32_t length) {
    std::string text;
    for (uint32_t k = 0; k < length; ++k) {
        const uint32_t at = TILE_MAP_BYTES + 2 * (row * 32 + column + 2 * k);
        const uint32_t tile = (ppu_memory.vram[at] | ppu_memory.vram[at + 1] << 8) & 0x3FF;
        if (tile < BIG_GLYPHS || (tile - BIG_GLYPHS) % 4 != 0) return text + '?';
        text += static_cast<char>(' ' + (tile - BIG_GLYPHS) / 4);
    }
    return text;
}

// The characters of the small text at a tile-map place.
std::string small_text(uint32_t row, uint32_t column, uint32_t length) {
    std::string text;
    for (uint32_t k = 0; k < length; ++k) {
        const uint32_t at = TILE_MAP_BYTES + 2 * (row * 32 + column + k);
        const uint32_t tile = (ppu_memory.vram[at] | ppu_memory.vram[at + 1] << 8) & 0x3FF;
        text += tile < 64 ? static_cast<char>(' ' + tile) : '?';
    }
    return text;
}

ScreenPixel pixel(uint32_t x, uint32_t y) {
    return frame_buffer[y * FRAME_ROW_PIXELS + x];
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
    // Starts a game at a level and runs into the level itself.
    void start_level(const char* game, uint8_t level) {
        level_start_params.start_level = level;
        start(game);
        // The picture shows the level's screen from the frame after.
        ASSERT_TRUE(run_until([] { return in_mode(MODE_LEVEL); }, 120))
            << game << " level " << int(level);
        frames(2);
    }
    void step() {
        emulation_run_frame();
        ++frame_count;
    }
    void frames(int n) {
        for (int k = 0; k < n; ++k)
            step();
    }
    void press(JoypadAction action, int times = 1, uint32_t pad = 0) {
        for (int k = 0; k < times; ++k) {
            set_joypad_button(pad, action, true);
            frames(3);
            set_joypad_button(pad, action, false);
            frames(3);
        }
    }
    // Runs frames until the condition holds; false after `limit` frames.
    bool run_until(const std::function<bool()>& done, int limit = 600) {
        for (int k = 0; k < limit; ++k) {
            if (done()) return true;
            step();
        }
        return done();
    }
    // Holds the pad's directions toward the place `target` names for its hero until `done`
    // holds or the hero stands there; the pad is released after.
    bool walk_toward(uint32_t pad, const std::function<std::pair<int, int>()>& target,
                     const std::function<bool()>& done) {
        const JoypadAction directions[] = {UP, DOWN, LEFT, RIGHT};
        bool arrived = false;
        for (int k = 0; k < 600 && !arrived && !done(); ++k) {
            const auto [x, y] = target();
            const int hx = peek_byte(HERO_X + pad), hy = peek_byte(HERO_Y + pad);
            const bool held[] = {(hy > y + 1), (hy < y - 1), (hx > x + 1), (hx < x - 1)};
            for (int d = 0; d < 4; ++d)
                set_joypad_button(pad, directions[d], held[d]);
            arrived = !held[0] && !held[1] && !held[2] && !held[3];
            step();
        }
        for (JoypadAction d : directions)
            set_joypad_button(pad, d, false);
        return arrived || done();
    }
    bool walk_to(uint32_t pad, int x, int y, const std::function<bool()>& done) {
        return walk_toward(
            pad, [x, y] { return std::make_pair(x, y); }, done);
    }
    // The pad's hero walks into the monster `times` times; false when one of them did not cost
    // a life. The last life ends the level.
    bool meet_monster(uint32_t pad, int times = 1) {
        const uint32_t lives = game_ram_maps[g_settings.currentGame].address[RAM_COUNTER_B];
        for (int k = 0; k < times; ++k) {
            const uint16_t before = peek_word(lives);
            const auto caught = [&] { return !in_mode(MODE_LEVEL) || peek_word(lives) != before; };
            walk_toward(
                pad, [] { return std::make_pair(int(peek_byte(MONSTER_X)), MONSTER_Y); }, caught);
            if (peek_word(lives) == before) return false;
        }
        return true;
    }
    // Player 1 walks to the nearest gem left until none is; false when one is not reached.
    bool take_gems() {
        for (;;) {
            if (!in_mode(MODE_LEVEL)) return true;
            const int hx = peek_byte(HERO_X), hy = peek_byte(HERO_Y);
            int nearest = -1, best = 1 << 30;
            for (uint32_t g = 0; g < GEMS; ++g) {
                if (!peek_byte(GEM_ALIVE + g)) continue;
                const int d =
                    std::abs(peek_byte(GEM_X + g) - hx) + std::abs(peek_byte(GEM_Y + g) - hy);
                if (d < best) best = d, nearest = static_cast<int>(g);
            }
            // The last one finishes the level within a frame.
            if (nearest < 0) return run_until([] { return !in_mode(MODE_LEVEL); }, 2);
            const uint32_t g = static_cast<uint32_t>(nearest);
            if (!walk_to(0, peek_byte(GEM_X + g), peek_byte(GEM_Y + g),
                         [g] { return !in_mode(MODE_LEVEL) || !peek_byte(GEM_ALIVE + g); }) ||
                (in_mode(MODE_LEVEL) && peek_byte(GEM_ALIVE + g)))
                return false;
        }
    }
    static bool in_mode(uint8_t mode) { return (peek_word(MODE) & 0xFF) == mode; }
    uint32_t progress(uint32_t id) const { return g_settings.achievementProgress[id]; }
    bool unlocked(uint32_t id) const { return (g_settings.achievementMask >> id) & 1; }

    TestArchive archive;
    uint64_t frame_count = 0;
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
    press(B, 2); // two weapons
    press(X);    // an item
    press(SELECT);
    ASSERT_TRUE(run_until([] { return peek_word(0x7E1E7C) == 2 && in_mode(MODE_LEVEL); }));
    ASSERT_TRUE(meet_monster(0, 10)); // the last life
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
    press(A);                          // a weapon
    press(SELECT);                     // an item
    press(FINISH_SECOND);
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
    press(A, 4);       // all four weapon types
    press(SELECT, 10); // the watched word reaches 10
    press(FINISH_SECOND);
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
    press(B);                         // a weapon
    ASSERT_TRUE(meet_monster(1, 10)); // the second player loses the lives
    ASSERT_TRUE(run_until([] { return installed_hooks.empty(); }));
    (void)GetCapturedStdout();
    EXPECT_EQ(g_settings.achievementMask, 0u);
    EXPECT_EQ(progress(3), 0u);
    EXPECT_EQ(g_settings.bestScore[0], 0u);
    EXPECT_EQ(last_screen_request(), GAME_REQUEST_START_OPTIONS);
}

TEST_F(DemoCart, EachPlayerWalksTheirOwnHeroWithTheLookOfTheirHeroByte) {
    struct Case {
        uint8_t players;
        uint8_t first_hero;
    };
    // The centre pixel of each hero's picture as drawn, by look (hero byte / 2).
    ScreenPixel look_colour[2] = {};
    for (const Case c : {Case{2, 1}, Case{2, 0}, Case{1, 1}}) {
        SCOPED_TRACE(testing::Message()
                     << "players " << int(c.players) << " first hero " << int(c.first_hero));
        level_start_params.player_count = c.players;
        level_start_params.first_hero = c.first_hero;
        start_level("quovels", 3);
        const uint8_t looks[2] = {static_cast<uint8_t>(peek_byte(FIRST.address[RAM_HERO_P1]) / 2),
                                  static_cast<uint8_t>(peek_byte(FIRST.address[RAM_HERO_P2]) / 2)};
        EXPECT_EQ(looks[0], c.first_hero ? 0 : 1);
        // Sprite 0 is player 1's hero; sprite 1 player 2's, only with two players.
        const uint8_t* oam = ppu_state.oam_raw;
        for (uint32_t hero = 0; hero < 2; ++hero) {
            const bool shown = hero < c.players;
            EXPECT_EQ(oam[4 * hero] == START_X[hero] && oam[4 * hero + 1] == START_Y, shown);
            if (shown) {
                EXPECT_EQ(oam[4 * hero + 2], 2 * looks[hero]) << hero;
            }
            const ScreenPixel centre = pixel(START_X[hero] + 8, START_Y + 8);
            if (!shown) {
                EXPECT_NE(centre, look_colour[0]);
                EXPECT_NE(centre, look_colour[1]);
            } else if (look_colour[looks[hero]]) {
                EXPECT_EQ(centre, look_colour[looks[hero]]) << hero;
            } else {
                look_colour[looks[hero]] = centre;
            }
        }
        EXPECT_NE(look_colour[0], look_colour[1]);

        // Pad 1 walks right, pad 2 down, at the same time.
        set_joypad_button(0, RIGHT, true);
        set_joypad_button(1, DOWN, true);
        frames(10);
        set_joypad_button(0, RIGHT, false);
        set_joypad_button(1, DOWN, false);
        frames(2);
        EXPECT_GT(peek_byte(HERO_X), START_X[0]);
        EXPECT_EQ(peek_byte(HERO_Y), START_Y);
        EXPECT_EQ(peek_byte(HERO_X + 1), START_X[1]);
        if (c.players == 2) {
            EXPECT_GT(peek_byte(HERO_Y + 1), START_Y);
        } else {
            EXPECT_EQ(peek_byte(HERO_Y + 1), START_Y); // pad 2 has no hero
        }
        EXPECT_EQ(oam[0], peek_byte(HERO_X));
        emulation_destroy();
    }
}

TEST_F(DemoCart, LevelStartShowsTheLevelItNames) {
    struct Game {
        const char* name;
        uint8_t last;
        uint32_t level_address;
    };
    for (const Game game : {Game{"quovels", 49, 0x7E1E7C}, Game{"tovik", 18, 0x7E1CDD}}) {
        std::set<uint64_t> pictures;
        for (uint8_t level = 1; level <= game.last; ++level) {
            start_level(game.name, level);
            EXPECT_EQ(peek_word(game.level_address), level) << game.name;
            std::string shown = std::to_string(level);
            shown.resize(3, ' ');
            EXPECT_EQ(big_text(LEVEL_ROW, LEVEL_COLUMN, 3), shown) << game.name;
            EXPECT_EQ(big_text(SCORE_ROW, SCORE_COLUMN, 8), "00000000") << game.name;
            // The number's place in the picture differs from level to level.
            uint64_t hash = 0xCBF29CE484222325ull;
            for (uint32_t y = 8 * LEVEL_ROW; y < 8 * LEVEL_ROW + 16; ++y)
                for (uint32_t x = 8 * LEVEL_COLUMN; x < 8 * LEVEL_COLUMN + 48; ++x)
                    hash = (hash ^ pixel(x, y)) * 0x100000001B3ull;
            EXPECT_TRUE(pictures.insert(hash).second) << game.name << " level " << int(level);
            emulation_destroy();
        }
    }
}

TEST_F(DemoCart, StarsOpenEachBonusLevelAndItsAchievements) {
    struct Star {
        uint8_t level;
        uint8_t bonus;
    };
    const Star stars[] = {{5, 51}, {13, 54}, {21, 55}, {29, 52}, {37, 50}, {45, 53}};
    uint32_t earlier = 0;
    for (const Star star : stars) {
        SCOPED_TRACE(testing::Message() << "level " << int(star.level));
        start_level("quovels", star.level);
        ASSERT_EQ(peek_byte(STAR_STATE), STAR_SHOWN);
        ASSERT_TRUE(walk_to(0, peek_byte(STAR_X), peek_byte(STAR_Y),
                            [] { return peek_byte(STAR_STATE) == STAR_TAKEN; }));
        EXPECT_EQ(peek_byte(STAR_STATE), STAR_TAKEN);
        press(SELECT);
        // The bonus level keeps the number and sets the bonus byte, with sixteen gems.
        ASSERT_TRUE(run_until([] { return in_mode(MODE_LEVEL); }));
        EXPECT_EQ(peek_word(FIRST.address[RAM_LEVEL]), star.level);
        EXPECT_EQ(peek_word(FIRST.address[RAM_BONUS]), star.bonus);
        uint32_t gems = 0;
        for (uint32_t g = 0; g < GEMS; ++g)
            gems += peek_byte(GEM_ALIVE + g);
        EXPECT_EQ(gems, 16u);
        EXPECT_EQ(peek_byte(STAR_STATE), 0);
        EXPECT_FALSE(unlocked(5) && earlier == 0);
        ASSERT_TRUE(take_gems()); // the last gem finishes it
        ASSERT_TRUE(run_until([&] {
            return peek_word(FIRST.address[RAM_LEVEL]) == star.level + 1 && in_mode(MODE_LEVEL);
        }));
        EXPECT_EQ(peek_word(FIRST.address[RAM_BONUS]), 0);
        EXPECT_TRUE(unlocked(5));
        // Each bonus value adds its own progress bit.
        EXPECT_NE(progress(6), earlier);
        earlier = progress(6);
        emulation_destroy();
    }
    EXPECT_TRUE(unlocked(6));
}

TEST_F(DemoCart, GemsReachTheScoreThresholdsWithinMinutesOfPlay) {
    struct Case {
        uint8_t level;
        uint64_t frame_limit;
    };
    const uint32_t thresholds[] = {10000, 50000, 250000};
    for (const Case c : {Case{1, 4 * 60 * 60}, Case{45, 60 * 60}}) {
        SCOPED_TRACE(testing::Message() << "from level " << int(c.level));
        start_level("quovels", c.level);
        frame_count = 0;
        uint32_t reached = 0;
        while (reached < 3 && frame_count < c.frame_limit) {
            ASSERT_TRUE(run_until([] { return in_mode(MODE_LEVEL); }));
            const uint8_t level = peek_byte(FIRST.address[RAM_LEVEL]);
            ASSERT_LT(level, 49) << "the game ended first";
            ASSERT_TRUE(take_gems()) << "level " << int(level);
            while (reached < 3 && read_score() >= thresholds[reached])
                ++reached;
        }
        EXPECT_EQ(reached, 3u) << read_score() << " after " << frame_count << " frames";
        // The score drawn is the score the game layer reads.
        ASSERT_TRUE(run_until([] { return in_mode(MODE_LEVEL); }));
        frames(2);
        char drawn[16];
        std::snprintf(drawn, sizeof drawn, "%08u", read_score());
        EXPECT_EQ(big_text(SCORE_ROW, SCORE_COLUMN, 8), drawn);
        emulation_destroy();
    }
}

// What a level shows of one player's hero and of the things every player shares.
struct Snapshot {
    int hero_x, hero_y, jump, slide, shot_step;
    int weapon, items, item_kind, radar;
    uint32_t watched, score, townsfolk, lives;
    uint8_t mode;
    bool operator==(const Snapshot&) const = default;
};

void PrintTo(const Snapshot& s, std::ostream* out) {
    *out << "hero " << s.hero_x << "," << s.hero_y << " jump " << s.jump << " slide " << s.slide
         << " shot " << s.shot_step << " weapon " << s.weapon << " items " << s.items << " kind "
         << s.item_kind << " radar " << s.radar << " watched " << s.watched << " score " << s.score
         << " townsfolk " << std::hex << s.townsfolk << " lives " << s.lives << std::dec << " mode "
         << int(s.mode);
}

Snapshot snapshot(uint32_t hero) {
    const GameRamMap& map = game_ram_maps[g_settings.currentGame];
    return {peek_byte(HERO_X + hero),
            peek_byte(HERO_Y + hero),
            peek_byte(HERO_JUMP + hero),
            peek_byte(HERO_SLIDE + hero),
            static_cast<int8_t>(peek_byte(SHOT_STEP + hero)),
            peek_word(LAST_WEAPON),
            peek_byte(ITEMS),
            peek_byte(ITEM_KIND),
            peek_byte(RADAR),
            peek_word(map.address[RAM_WATCHED]),
            read_score(),
            peek_word(map.address[RAM_COUNTER_A]),
            peek_word(map.address[RAM_COUNTER_B]),
            peek_byte(MODE)};
}

// Each key that the keyboard screen names for a game and player, pressed through the keyboard's
// way with the default keys: the demo cartridge does what the key's line says and nothing else
// (no life or townsperson lost, the level goes on).
TEST_F(DemoCart, EachKeyTheKeyboardScreenNamesDoesWhatItsLineSays) {
    enum Effect {
        WALK_UP,
        WALK_DOWN,
        WALK_LEFT,
        WALK_RIGHT,
        FIRE,
        NEXT_WEAPON,
        USE_ITEM,
        NEXT_ITEM,
        PAUSE_MENU,
        RADAR_ON,
        JUMP,
        SLIDE
    };
    struct Case {
        uint32_t game, player;
        uint32_t line; // the line's text key
        uint32_t vk, scan;
        Effect effect;
    };
    // Windows codes without a name in the window header.
    constexpr uint32_t GRAVE = 0xC0, NUM_TIMES = 0x6A, NUM_PLUS = 0x6B, NUM_MINUS = 0x6D,
                       NUM_POINT = 0x6E;
    constexpr uint32_t NUM = kVkNumpad0, KP_ENTER = kExtendedKey | 0x1C;
    const auto letter = [](char c) { return kVkLetterA + static_cast<uint32_t>(c - 'A'); };
    const Case cases[] = {
        // the first game, player 1 and player 2
        {0, 0, 174, letter('W'), 17, WALK_UP},
        {0, 0, 175, letter('S'), 31, WALK_DOWN},
        {0, 0, 176, letter('A'), 30, WALK_LEFT},
        {0, 0, 177, letter('D'), 32, WALK_RIGHT},
        {0, 0, 178, kVkSpace, 57, FIRE},
        {0, 0, 179, letter('C'), 46, NEXT_WEAPON},
        {0, 0, 180, letter('V'), 47, USE_ITEM},
        {0, 0, 181, letter('B'), 48, NEXT_ITEM},
        {0, 0, 182, kVkEscape, 1, PAUSE_MENU},
        {0, 0, 183, GRAVE, 41, RADAR_ON},
        {0, 1, 174, NUM + 8, 72, WALK_UP},
        {0, 1, 175, NUM + 5, 76, WALK_DOWN},
        {0, 1, 175, NUM + 2, 80, WALK_DOWN},
        {0, 1, 176, NUM + 4, 75, WALK_LEFT},
        {0, 1, 177, NUM + 6, 77, WALK_RIGHT},
        {0, 1, 178, kVkKeypadEnter, KP_ENTER, FIRE},
        {0, 1, 179, NUM_MINUS, 74, NEXT_WEAPON},
        {0, 1, 180, NUM_PLUS, 78, USE_ITEM},
        {0, 1, 181, NUM_TIMES, 55, NEXT_ITEM},
        {0, 1, 183, GRAVE, 41, RADAR_ON},
        // the second game
        {1, 0, 174, letter('W'), 17, WALK_UP},
        {1, 0, 175, letter('S'), 31, WALK_DOWN},
        {1, 0, 176, letter('A'), 30, WALK_LEFT},
        {1, 0, 177, letter('D'), 32, WALK_RIGHT},
        {1, 0, 178, kVkSpace, 57, FIRE},
        {1, 0, 179, letter('C'), 46, NEXT_WEAPON},
        {1, 0, 180, letter('V'), 47, USE_ITEM},
        {1, 0, 181, letter('B'), 48, NEXT_ITEM},
        {1, 0, 182, kVkEscape, 1, PAUSE_MENU},
        {1, 0, 184, letter('M'), 50, JUMP},
        {1, 0, 185, letter('N'), 49, SLIDE},
        {1, 1, 174, NUM + 8, 72, WALK_UP},
        {1, 1, 175, NUM + 5, 76, WALK_DOWN},
        {1, 1, 175, NUM + 2, 80, WALK_DOWN},
        {1, 1, 176, NUM + 4, 75, WALK_LEFT},
        {1, 1, 177, NUM + 6, 77, WALK_RIGHT},
        {1, 1, 178, kVkKeypadEnter, KP_ENTER, FIRE},
        {1, 1, 179, NUM_MINUS, 74, NEXT_WEAPON},
        {1, 1, 180, NUM_PLUS, 78, USE_ITEM},
        {1, 1, 181, NUM_TIMES, 55, NEXT_ITEM},
        {1, 1, 184, NUM + 0, 82, JUMP},
        {1, 1, 185, NUM_POINT, 83, SLIDE},
    };
    // The first weapon of each game's list, as the pick-up hook's X register gives it.
    constexpr int FIRST_WEAPON[2] = {24 + 2 * 0, 24 + 2 * 6};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "game " << c.game << " player " << c.player + 1
                                        << " line " << c.line << " scan code " << c.scan);
        g_settings = SettingsRecord{};
        ResetKeyboardConfig(0);
        ResetKeyboardConfig(1);
        level_start_params.player_count = static_cast<uint8_t>(c.player + 1);
        start_level(c.game == 0 ? "quovels" : "tovik", 3);
        const Snapshot before = snapshot(c.player);
        MenuAction menu = kActionNone;
        const bool to_menus = KeyInput(c.vk, c.scan, true, true, menu);
        EXPECT_EQ(to_menus, c.effect == PAUSE_MENU);
        EXPECT_EQ(menu, c.effect == PAUSE_MENU ? kActionBack : kActionNone);
        frames(4);
        KeyInput(c.vk, c.scan, false, true, menu);
        frames(2);
        const Snapshot after = snapshot(c.player);
        // What the line says changes; everything else stays.
        Snapshot expected = before;
        const int facing = c.player == 0 ? 1 : -1; // the heroes start facing each other
        switch (c.effect) {
        case WALK_UP:
            EXPECT_LT(after.hero_y, before.hero_y);
            expected.hero_y = after.hero_y;
            break;
        case WALK_DOWN:
            EXPECT_GT(after.hero_y, before.hero_y);
            expected.hero_y = after.hero_y;
            break;
        case WALK_LEFT:
            EXPECT_LT(after.hero_x, before.hero_x);
            expected.hero_x = after.hero_x;
            break;
        case WALK_RIGHT:
            EXPECT_GT(after.hero_x, before.hero_x);
            expected.hero_x = after.hero_x;
            break;
        case FIRE: // a shot flies from the hero the way it faces
            expected.shot_step = 4 * facing;
            EXPECT_GT((peek_byte(SHOT_X + c.player) - after.hero_x) * facing, 8);
            break;
        case NEXT_WEAPON:
            expected.weapon = FIRST_WEAPON[c.game];
            expected.score += 100;
            break;
        case USE_ITEM:
            expected.items += 1;
            expected.watched += 1;
            expected.score += 50;
            break;
        case NEXT_ITEM:
            expected.item_kind += 1;
            EXPECT_EQ(small_text(5, 18, 1), "B");
            break;
        case PAUSE_MENU: break; // the front end's pause; the game is left as it is
        case RADAR_ON:
            expected.radar = 1;
            EXPECT_EQ(small_text(1, 21, 9), "RADAR 008"); // the gems left
            break;
        case JUMP: // the hero's picture rises, the hero stays where it stands
            EXPECT_GT(after.jump, 0);
            expected.jump = after.jump;
            EXPECT_LT(ppu_state.oam_raw[4 * c.player + 1], after.hero_y);
            break;
        case SLIDE: // the way the hero faces, with no direction held
            EXPECT_GE((after.hero_x - before.hero_x) * facing, 16);
            expected.hero_x = after.hero_x;
            expected.slide = after.slide;
            break;
        }
        EXPECT_EQ(after, expected);
        emulation_destroy();
    }
}

// What costs a life and a townsperson, which no key names: the monster's touch and the clock; and
// what keeps the monster off: a shot, and in the second game a jump.
TEST_F(DemoCart, TheMonsterTakesLivesAndEachMinuteATownsperson) {
    for (uint32_t game : {0u, 1u}) {
        SCOPED_TRACE(testing::Message() << "game " << game);
        const char* name = game == 0 ? "quovels" : "tovik";
        const GameRamMap& map = game_ram_maps[game];
        const auto townsfolk = [&] { return peek_word(map.address[RAM_COUNTER_A]); };
        const auto lives = [&] { return peek_word(map.address[RAM_COUNTER_B]); };
        start_level(name, 2);
        // A minute of play costs a townsperson, to the frame.
        ASSERT_TRUE(run_until([] { return peek_word(CLOCK) == TOWNSFOLK_FRAMES - 1; }, 4000));
        EXPECT_EQ(townsfolk(), 0x0010);
        step();
        EXPECT_EQ(townsfolk(), 0x0009);
        EXPECT_EQ(lives(), 0x0010);
        // A touch costs a life and throws the hero up, out of the monster's reach.
        ASSERT_TRUE(meet_monster(0));
        EXPECT_EQ(lives(), 0x0009);
        EXPECT_EQ(peek_byte(HERO_Y), MONSTER_Y - 24);
        frames(60);
        EXPECT_EQ(lives(), 0x0009);
        EXPECT_TRUE(in_mode(MODE_LEVEL));
        emulation_destroy();

        // From the left end of the lane, facing right: a shot drives the monster, coming left,
        // back to the right wall.
        start_level(name, 2);
        ASSERT_TRUE(walk_to(0, FIELD_LEFT, MONSTER_Y, [] { return false; }));
        press(RIGHT);
        ASSERT_TRUE(run_until([] {
            return static_cast<int8_t>(peek_byte(MONSTER_STEP)) < 0 && peek_byte(MONSTER_X) < 150;
        }));
        press(JOYPAD_Y);
        ASSERT_TRUE(run_until([] { return peek_byte(SHOT_STEP) == 0; }, 60));
        EXPECT_GT(peek_byte(MONSTER_X), 200);
        EXPECT_EQ(lives(), 0x0010);
        if (game == 1) {
            // The second game's hero jumps through the monster as it comes.
            ASSERT_TRUE(run_until([] { return peek_byte(MONSTER_X) - peek_byte(HERO_X) <= 30; }));
            set_joypad_button(0, RIGHT, true);
            press(B);
            frames(10);
            set_joypad_button(0, RIGHT, false);
            frames(2);
            EXPECT_GT(peek_byte(HERO_X), peek_byte(MONSTER_X) + 12);
            EXPECT_EQ(lives(), 0x0010);
        }
        emulation_destroy();
    }
}

} // namespace
