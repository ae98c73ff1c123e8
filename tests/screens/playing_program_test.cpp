// Playing through the real program: start options, Play, the console's picture in the window,
// pause, QUIT (SAVE), a new start of the program and Continue.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <vector>

#include "app/app.h"
#include "console/cpu/cpu.h"
#include "console/ppu/ppu.h"
#include "game/game.h"
#include "input/input.h"
#include "platform/joystick/joystick.h"
#include "platform/joystick/joystick_testing.h"
#include "store/store.h"
#include "tests/app/driver/driver.h"
#include "tests/support/support.h"
#include "ui/ui.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kKeypad8 = 96; // player 2's up in both default key sets

// From the start of the program to game select as the splash leaves it (the splash's own
// sequence is the splash tests' matter), with a game in front.
bool ReachGameSelect(ProgramDriver& program, int game) {
    if (!program.Frames(2) || CurrentMenuId() != kSplashMenu) return false;
    SetMenu(kGameSelectMenu, false);
    if (!program.Until([] { return Settled(kGameSelectMenu); })) return false;
    if (g_settings.currentGame != static_cast<uint32_t>(game)) {
        program.Tap(game == 1 ? kKeyRight : kKeyLeft);
        program.Frames(30); // the carousel comes to rest
    }
    return g_settings.currentGame == static_cast<uint32_t>(game);
}

// Hashes of the converted frames that the console hands over, in order.
std::vector<uint32_t> s_frameHashes;

void HashFrame(uint32_t width, uint32_t height, uint32_t pitch) {
    std::vector<uint32_t> rgba(size_t{width} * height);
    convert_frame_rgba(frame_buffer, width, height, pitch, rgba.data());
    s_frameHashes.push_back(
        Fnv1a(reinterpret_cast<const uint8_t*>(rgba.data()), rgba.size() * sizeof rgba[0]));
    emulation_present_frame(width, height, pitch);
}

// The colour the window shows at a texel of the console picture (x from the left, y from the
// top of the console's frame), and the colour of that pixel of the frame buffer.
struct Probe {
    uint32_t shown, frame;
};
Probe ProbeTexel(const Picture& shot, uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
    const Rect& area = g_renderer->pictureRect;
    const Vec2 at{area.x + (x + 0.5f) * area.width / width,
                  area.y + area.height - (y + 0.5f) * area.height / height};
    std::vector<uint32_t> row(width);
    convert_frame_rgba(frame_buffer + size_t{y} * FRAME_ROW_PIXELS, width, 1, FRAME_PITCH_BYTES,
                       row.data());
    const uint32_t rgba = row[x]; // bytes red, green, blue, alpha
    const uint32_t frame = (rgba & 0xFF) << 16 | (rgba & 0xFF00) | (rgba >> 16 & 0xFF);
    return {shot.AtCanvas(at), frame};
}

// The centre of a widget as its screen lays it out now.
Vec2 CentreOf(MenuId menu, uint32_t widget) {
    WidgetLayout layout(menu);
    LayoutMenuWidget(menu, widget, layout);
    return {layout.rect.x + layout.rect.width / 2, layout.rect.y + layout.rect.height / 2};
}

std::string ShotPath(const std::string& name) {
    return fs::path(HD_TEST_OUTPUT_DIR) / name;
}

// The resume states of a settings file: everything after the record.
std::vector<uint8_t> ResumeBytes(const fs::path& file) {
    const std::vector<uint8_t> bytes = ReadFileBytes(file.string());
    if (bytes.size() < kSettingsSize) return {};
    return {bytes.begin() + kSettingsSize, bytes.end()};
}

// The file's size as `stat` in a process of its own reports it; 0 when it cannot tell.
size_t SizeSeenByAnotherProcess(const fs::path& file) {
    const std::string command = "stat -c %s '" + file.string() + "' 2>/dev/null";
    size_t size = 0;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        unsigned long long value = 0;
        if (fscanf(pipe, "%llu", &value) == 1) size = static_cast<size_t>(value);
        pclose(pipe);
    }
    return size;
}

TEST(Playing, PlayPauseSaveRestartAndContinueShowTheSameFrames) {
    if (getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    ProgramEnvironment env("playing");
    const fs::path file = env.SettingsFile();
    constexpr size_t kCompared = 90;

    for (int game : {0, 1}) {
        const char* name = game == 0 ? "quovels" : "tovik";
        std::vector<uint32_t> afterSave;
        {
            ProgramDriver program;
            ASSERT_TRUE(program.Start({"harrowmoor", "-windowed"}));
            ASSERT_TRUE(ReachGameSelect(program, game));
            program.Tap(kKeyEnter); // Play
            ASSERT_TRUE(program.Until([] { return Settled(kGameOptionsMenu); }));
            program.Tap(kKeyEnter); // Play
            ASSERT_TRUE(program.Until([] { return IsInGame(); }));
            ASSERT_TRUE(program.Frames(90));

            // The console's picture fills the picture area.
            const Picture shot = program.Shot();
            shot.Save(ShotPath(std::string("playing_") + name + ".png"));
            const Texture* picture = FindTexture("game");
            ASSERT_NE(picture, nullptr);
            const uint32_t w = picture->Width(), h = picture->Height();
            ASSERT_EQ(w, 256u);
            ASSERT_GE(h, 224u);
            for (uint32_t y : {8u, h / 4, h / 2, h - 9})
                for (uint32_t x : {8u, w / 3, w / 2, w - 9}) {
                    const Probe p = ProbeTexel(shot, x, y, w, h);
                    EXPECT_EQ(p.shown, p.frame) << name << " " << x << "," << y;
                }

            program.Tap(kKeyEscape);
            ASSERT_TRUE(program.Until([] { return Settled(kPauseMenu); }));
            program.Shot().Save(ShotPath(std::string("paused_") + name + ".png"));
            program.Tap(kKeyDown);
            program.Tap(kKeyDown);
            program.Tap(kKeyEnter); // QUIT (SAVE)
            ASSERT_TRUE(program.Until([] { return Settled(kGameSelectMenu); }));
            EXPECT_NE(g_settings.resumeWord[game], 0xFFFFFFFFu);
            ASSERT_FALSE(g_resumeBlobs[game].empty());
            // The saved game is on disk at once, as another process reads it.
            EXPECT_EQ(SizeSeenByAnotherProcess(file),
                      kSettingsSize + g_resumeBlobs[0].size() + g_resumeBlobs[1].size());

            // The frames that follow the save point, on the machine the save left behind.
            s_frameHashes.clear();
            ppu_set_present_callback(HashFrame);
            for (size_t i = 0; i < kCompared; ++i)
                emulation_run_frame();
            ppu_set_present_callback(emulation_present_frame);
            afterSave = s_frameHashes;
            program.Stop();
        }
        const std::vector<uint8_t> saved = ResumeBytes(file);
        ASSERT_FALSE(saved.empty());
        {
            ProgramDriver program;
            ASSERT_TRUE(program.Start({"harrowmoor", "-windowed"}));
            ASSERT_TRUE(ReachGameSelect(program, game));
            ASSERT_NE(g_settings.resumeWord[game], 0xFFFFFFFFu);
            program.Tap(kKeyUp); // Continue, offered now
            program.Shot().Save(ShotPath(std::string("continue_") + name + ".png"));
            program.Key(kKeyEnter, true);
            ASSERT_TRUE(program.Frames(1));
            ASSERT_EQ(CurrentMenuId(), kGameMenu);
            // The thawed game runs from the end of its transition on.
            s_frameHashes.clear();
            ppu_set_present_callback(HashFrame);
            program.Key(kKeyEnter, false);
            ASSERT_TRUE(program.Until([] { return s_frameHashes.size() >= kCompared; }));
            ppu_set_present_callback(emulation_present_frame);
            s_frameHashes.resize(kCompared);
            EXPECT_EQ(s_frameHashes, afterSave) << name;

            // QUIT (NO SAVE) after Continue leaves the saved state as it was.
            program.Tap(kKeyEscape);
            ASSERT_TRUE(program.Until([] { return Settled(kPauseMenu); }));
            for (int i = 0; i < 3; ++i)
                program.Tap(kKeyDown);
            program.Tap(kKeyEnter);
            ASSERT_TRUE(program.Until([] { return Settled(kGameSelectMenu); }));
            program.Stop();
        }
        EXPECT_EQ(ResumeBytes(file), saved) << name;
    }
}

TEST(Playing, TheStartOptionsAndPasswordScreensInBothLooks) {
    if (getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    ProgramEnvironment env("looks");
    ProgramDriver program;
    ASSERT_TRUE(program.Start({"harrowmoor", "-windowed"}));
    ASSERT_TRUE(ReachGameSelect(program, 0));
    for (int game : {0, 1}) {
        const std::string name = game == 0 ? "quovels" : "tovik";
        if (game == 1) {
            program.Tap(kKeyRight);
            ASSERT_TRUE(program.Frames(30));
        }
        program.Tap(kKeyEnter); // Play
        ASSERT_TRUE(program.Until([] { return Settled(kGameOptionsMenu); }));
        program.Shot().Save(ShotPath("options_" + name + ".png"));
        // Player 2 joins with its up key in one game and a click on its box in the other.
        if (game == 0) {
            program.Tap(kKeypad8);
        } else {
            program.Click(CentreOf(kGameOptionsMenu, 67));
        }
        program.Tap(kKeyRight);
        EXPECT_EQ(level_start_params.player_count, 1);
        program.Shot().Save(ShotPath("options_two_" + name + ".png"));
        // A click gives Password the focus, a second one opens it.
        program.Tap(kKeyUp);
        program.Click(CentreOf(kGameOptionsMenu, 70));
        EXPECT_EQ(CurrentMenuId(), kGameOptionsMenu);
        program.Click(CentreOf(kGameOptionsMenu, 70));
        ASSERT_TRUE(program.Until([] { return Settled(kGamePasswordMenu); }));
        program.Tap(kKeyA + 10);
        program.Click(CentreOf(kGamePasswordMenu, 117)); // "7"
        program.Click(CentreOf(kGamePasswordMenu, 117));
        program.Tap(kKeyRight);
        program.Shot().Save(ShotPath("password_" + name + ".png"));
        program.Tap(kKeyEnter);
        ASSERT_TRUE(program.Frames(10));
        program.Shot().Save(ShotPath("password_invalid_" + name + ".png"));
        program.Tap(kKeyEscape);
        ASSERT_TRUE(program.Until([] { return Settled(kGameOptionsMenu); }));
        program.Tap(kKeyEscape);
        ASSERT_TRUE(program.Until([] { return Settled(kGameSelectMenu); }));
    }
    program.Stop();
}

// The cartridges' own variables: the mode byte, the heroes' places (player 1's, then player
// 2's), the monster's and the gems. The monster walks the lane along the bottom wall.
constexpr uint32_t kMode = 0x7E0000, kHeroX = 0x7E002C, kHeroY = 0x7E002E, kMonsterX = 0x7E0056;
constexpr uint32_t kGemX = 0x7E0060, kGemY = 0x7E0070, kGemAlive = 0x7E0080, kGems = 16;
constexpr int kMonsterY = 200;
constexpr uint8_t kModeLevel = 3;

uint8_t PeekByte(uint32_t address) {
    return static_cast<uint8_t>(peek_word(address));
}

bool InLevel() {
    return PeekByte(kMode) == kModeLevel;
}

TEST(Playing, APadThatIsNotPlayer1sJoinsAndWalksTheSecondHero) {
    if (getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    ProgramEnvironment env("pads");
    ProgramDriver program;
    ASSERT_TRUE(program.Start({"harrowmoor", "-windowed"}));
    ASSERT_TRUE(ReachGameSelect(program, 0));
    program.Tap(kKeyEnter); // Play
    ASSERT_TRUE(program.Until([] { return Settled(kGameOptionsMenu); }));
    const int32_t pads[2] = {AttachVirtualJoystickForTest(0x054c, 0x05c4, "Pad One"),
                             AttachVirtualJoystickForTest(0x054c, 0x09cc, "Pad Two")};
    ASSERT_GE(pads[0], 0);
    ASSERT_GE(pads[1], 0);
    ASSERT_TRUE(program.Frames(3));
    auto press = [&](int32_t pad, uint32_t button) {
        SetVirtualJoystickButtonForTest(pad, button, true);
        program.Frames(2);
        SetVirtualJoystickButtonForTest(pad, button, false);
        program.Frames(2);
    };
    // The pad that does not hold player 1 joins with any button; player 1's pad starts.
    const int32_t first = g_playerDevice[0] == g_joysticks[0].deviceId ? pads[0] : pads[1];
    const int32_t second = first == pads[0] ? pads[1] : pads[0];
    press(second, kVirtualB);
    EXPECT_EQ(CurrentMenuId(), kGameOptionsMenu);
    press(first, kVirtualA);
    ASSERT_TRUE(program.Until([] { return IsInGame(); }));
    EXPECT_EQ(level_start_params.player_count, 2);
    ASSERT_TRUE(program.Until([] { return InLevel(); }, 120));
    const uint8_t x2 = PeekByte(kHeroX + 1);
    SetVirtualJoystickButtonForTest(second, kVirtualDpadLeft, true);
    ASSERT_TRUE(program.Frames(20));
    SetVirtualJoystickButtonForTest(second, kVirtualDpadLeft, false);
    EXPECT_LT(PeekByte(kHeroX + 1), x2 - 20);
    DetachVirtualJoystickForTest(pads[0]);
    DetachVirtualJoystickForTest(pads[1]);
    // Player 1's pad going away pauses the game.
    EXPECT_TRUE(program.Until([] { return CurrentMenuId() == kPauseMenu; }, 10));
    program.Stop();
}

// ---- playing as a new user would ----

// Keys of the default key sets: player 1's Change Weapon and Use Item (the same in both games),
// player 2's directions.
constexpr uint32_t kChangeWeapon = kKeyA + ('c' - 'a'), kUseItem = kKeyA + ('v' - 'a');
constexpr uint32_t kKeypadUp = 96, kKeypadDown = 90, kKeypadLeft = 92, kKeypadRight = 94;

// The usage of a password character.
uint32_t CharacterKey(char c) {
    if (c >= 'A' && c <= 'Z') return kKeyA + static_cast<uint32_t>(c - 'A');
    return c == '0' ? kKey1 + 9 : kKey1 + static_cast<uint32_t>(c - '1');
}

class NewPlayer : public testing::TestWithParam<int> {
protected:
    // Holds the arrow keys (or player 2's keypad keys) towards the place `target` names until
    // the hero stands there or `done` holds.
    bool WalkToward(uint32_t player, const std::function<std::pair<int, int>()>& target,
                    const std::function<bool()>& done) {
        const uint32_t keys[2][4] = {{kKeyUp, kKeyDown, kKeyLeft, kKeyRight},
                                     {kKeypadUp, kKeypadDown, kKeypadLeft, kKeypadRight}};
        bool held[4] = {};
        bool arrived = false;
        for (int k = 0; k < 900 && !arrived && !done(); ++k) {
            const auto [x, y] = target();
            const int hx = PeekByte(kHeroX + player), hy = PeekByte(kHeroY + player);
            // Keys act a frame or two late: a hero within a few pixels has arrived.
            const bool want[4] = {hy > y + 4, hy<y - 4, hx> x + 4, hx < x - 4};
            for (int d = 0; d < 4; ++d) {
                if (want[d] != held[d]) program.Key(keys[player][d], want[d]);
                held[d] = want[d];
            }
            arrived = !want[0] && !want[1] && !want[2] && !want[3];
            if (!program.Frames(1)) return false;
        }
        for (int d = 0; d < 4; ++d)
            if (held[d]) program.Key(keys[player][d], false);
        program.Frames(1);
        return arrived || done();
    }
    bool WalkTo(uint32_t player, int x, int y, const std::function<bool()>& done) {
        return WalkToward(
            player, [x, y] { return std::make_pair(x, y); }, done);
    }
    // The hero of a player takes the nearest gem left until the level is over.
    bool TakeGems(uint32_t player) {
        while (InLevel()) {
            const int hx = PeekByte(kHeroX + player), hy = PeekByte(kHeroY + player);
            int nearest = -1, best = 1 << 30;
            for (uint32_t g = 0; g < kGems; ++g) {
                if (!PeekByte(kGemAlive + g)) continue;
                const int d =
                    std::abs(PeekByte(kGemX + g) - hx) + std::abs(PeekByte(kGemY + g) - hy);
                if (d < best) best = d, nearest = static_cast<int>(g);
            }
            if (nearest < 0) return program.Until([] { return !InLevel(); }, 5);
            const uint32_t g = static_cast<uint32_t>(nearest);
            if (!WalkTo(player, PeekByte(kGemX + g), PeekByte(kGemY + g),
                        [g] { return !InLevel() || !PeekByte(kGemAlive + g); }))
                return false;
        }
        return true;
    }
    void Tap(uint32_t usage, int times) {
        for (int i = 0; i < times; ++i)
            program.Tap(usage);
    }
    // Player 1's hero walks into the monster until every life is lost; the game's game-over
    // and score screens lead back to the start options.
    bool LoseTheGame(int game) {
        const uint32_t lives = game_ram_maps[game].address[RAM_COUNTER_B];
        while (InLevel()) {
            const uint16_t before = peek_word(lives);
            const auto caught = [&] { return !InLevel() || peek_word(lives) != before; };
            WalkToward(
                0, [] { return std::make_pair(int(PeekByte(kMonsterX)), kMonsterY); }, caught);
            if (!caught()) return false;
        }
        return program.Until([] { return Settled(kGameOptionsMenu); }, 600);
    }
    bool Play() {
        program.Tap(kKeyEnter);
        return program.Until([] { return IsInGame(); }) &&
               program.Until([] { return InLevel(); }, 120);
    }

    ProgramDriver program;
};

TEST_P(NewPlayer, EarnsAchievementsAloneFromLevel1AndAPasswordAndNoneWithAFriend) {
    if (getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    const int game = GetParam();
    ProgramEnvironment env("new_player_" + std::to_string(game));
    const fs::path file = env.SettingsFile();
    ASSERT_TRUE(program.Start({"harrowmoor", "-windowed"}));
    ASSERT_TRUE(ReachGameSelect(program, game));
    program.Tap(kKeyEnter); // Play
    ASSERT_TRUE(program.Until([] { return Settled(kGameOptionsMenu); }));

    // Alone from level 1: a weapon, every gem of the level, then every life lost. The second
    // game counts ten items as every townsperson saved.
    ASSERT_TRUE(Play());
    program.Tap(kChangeWeapon);
    if (game == 1) Tap(kUseItem, 10);
    ASSERT_TRUE(TakeGems(0));
    ASSERT_TRUE(program.Until([] { return InLevel(); }, 300)); // the next level
    ASSERT_TRUE(LoseTheGame(game));
    const uint32_t best = g_settings.bestScore[game];
    EXPECT_GE(best, 1000u);
    EXPECT_TRUE(g_settings.achievementMask & 1) << "a level finished";
    EXPECT_TRUE(g_settings.achievementMask & 4) << "with every townsperson";
    EXPECT_TRUE(g_settings.achievementMask & (1u << 17)) << "every life lost at once";
    EXPECT_NE(g_settings.achievementProgress[game == 0 ? 3 : 4], 0u) << "a weapon";

    // Alone from a password: its level, and the password's achievement.
    program.Tap(kKeyDown);
    program.Tap(kKeyEnter);
    ASSERT_TRUE(program.Until([] { return Settled(kGamePasswordMenu); }));
    const char* code = game == 0 ? "ALFE" : "D9G3"; // levels 9 and 5
    for (const char* c = code; *c; ++c)
        program.Tap(CharacterKey(*c));
    ASSERT_TRUE(Play());
    EXPECT_EQ(PeekByte(game_ram_maps[game].address[RAM_LEVEL]), game == 0 ? 9 : 5);
    EXPECT_TRUE(g_settings.achievementMask & 2) << "a password";
    if (game == 1) {
        // Leaving level 5 of the second game beats its boss.
        ASSERT_TRUE(TakeGems(0));
        ASSERT_TRUE(program.Until([] { return InLevel(); }, 300));
    }
    ASSERT_TRUE(LoseTheGame(game));
    if (game == 1) {
        EXPECT_TRUE(g_settings.achievementMask & (1u << 11)) << "level 5's boss";
        EXPECT_GT(g_settings.bestScore[game], best);
    }

    // With a friend on the second key set: the game runs as before and records nothing.
    const uint32_t mask = g_settings.achievementMask;
    const std::vector<uint32_t> progress(std::begin(g_settings.achievementProgress),
                                         std::end(g_settings.achievementProgress));
    const uint32_t bestAlone = g_settings.bestScore[game];
    program.Tap(kKeyUp);
    program.Tap(kKeypadUp);
    ASSERT_TRUE(Play());
    EXPECT_EQ(level_start_params.player_count, 2);
    // Player 2 walks the second hero; player 1 takes the next weapon type, which alone would
    // have counted.
    const int x2 = PeekByte(kHeroX + 1), y2 = PeekByte(kHeroY + 1);
    ASSERT_TRUE(WalkTo(1, x2 - 40, y2 - 30, [] { return false; }));
    EXPECT_LT(PeekByte(kHeroX + 1), x2 - 30);
    EXPECT_LT(PeekByte(kHeroY + 1), y2 - 20);
    program.Tap(kChangeWeapon);
    program.Shot().Save(
        ShotPath(std::string("playing_two_") + (game ? "tovik" : "quovels") + ".png"));
    ASSERT_TRUE(LoseTheGame(game));
    EXPECT_EQ(g_settings.achievementMask, mask);
    EXPECT_EQ(std::vector<uint32_t>(std::begin(g_settings.achievementProgress),
                                    std::end(g_settings.achievementProgress)),
              progress);
    EXPECT_EQ(g_settings.bestScore[game], bestAlone);
    // Game over keeps the friend on the start options.
    EXPECT_EQ(level_start_params.player_count, 2);
    program.Shot().Save(
        ShotPath(std::string("game_over_two_") + (game ? "tovik" : "quovels") + ".png"));
    program.Stop();

    // The settings file keeps them.
    const std::vector<uint8_t> bytes = ReadFileBytes(file.string());
    g_settings = DefaultSettings();
    ASSERT_TRUE(LoadSettings(bytes.data(), bytes.size()));
    EXPECT_EQ(g_settings.achievementMask, mask);
    EXPECT_EQ(g_settings.bestScore[game], bestAlone);
}

INSTANTIATE_TEST_SUITE_P(BothGames, NewPlayer, testing::Values(0, 1),
                         [](const testing::TestParamInfo<int>& info) {
                             return info.param == 0 ? std::string("Harrowmoor")
                                                    : std::string("Duskvigil");
                         });

} // namespace
