// ROM patches, hook install / execute / unhook, the callbacks' effects and score reading.

#include <gtest/gtest.h>

#include <cstring>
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

constexpr uint32_t ALL = 0xFFFFFFFF;

// Boots cartridges through load_rom instead of emulation_init, so a test decides itself when
// patches and hooks go in, and can call a callback directly on RAM it has prepared.
class Hooks : public ::testing::Test {
protected:
    void SetUp() override {
        start_console_memory();
        // A hook is a WDM opcode written over the code; this handler is what turns its execution
        // into a callback.
        cpu_set_hook_handler(op_wdm_hook);
        g_settings = SettingsRecord{};
        level_start_params = LevelStartParams{};
        record_screen_requests();
    }
    void TearDown() override {
        emulation_destroy();
        level_start_params = LevelStartParams{};
    }
    // Boots the cartridge as game `game` (no hooks installed yet).
    void boot(const TestCartridge& cart, GameIndex game) {
        image = cart.finish();
        ASSERT_TRUE(memory_init());
        ASSERT_EQ(load_rom(nullptr, image.data(), image.size()), 0);
        // The callbacks and read_score pick their addresses and rules by this global, so it must
        // name the game whose RAM a test fills.
        emulation_game = game;
    }
    // A cartridge whose every hooked address holds a distinct byte.
    TestCartridge numbered(GameIndex game) {
        TestCartridge cart;
        // Counting starts at 1 because untouched image bytes are 0; a byte restored to the wrong
        // row, or not at all, then shows.
        uint8_t n = 1;
        for (const HookDef& h : game_hooks(game))
            cart.put(h.address, {n++});
        return cart;
    }
    // Stores a word with the low byte first, as the 65816 does. Each byte's address is masked on
    // its own, so a word at the last byte of RAM wraps to the start.
    void poke(uint32_t address, uint16_t value) {
        console_memory.ram[address & 0x1FFFF] = static_cast<uint8_t>(value);
        console_memory.ram[(address + 1) & 0x1FFFF] = static_cast<uint8_t>(value >> 8);
    }
    uint32_t progress(uint32_t id) const { return g_settings.achievementProgress[id]; }
    // The mask has one bit per achievement id, while partial progress has a whole word per id.
    bool unlocked(uint32_t id) const { return (g_settings.achievementMask >> id) & 1; }

    std::vector<uint8_t> image;
};

TEST_F(Hooks, InstallAndUnhookEveryRowOfBothGames) {
    for (GameIndex game = 0; game < GAME_COUNT; ++game) {
        const TestCartridge cart = numbered(game);
        boot(cart, game);
        const std::vector<HookDef>& hooks = game_hooks(game);
        install_hooks(hooks);
        ASSERT_EQ(installed_hooks.size(), hooks.size());
        // Strictly rising addresses mean that the list is sorted and holds no address twice.
        for (size_t k = 1; k < installed_hooks.size(); ++k)
            EXPECT_LT(installed_hooks[k - 1].address, installed_hooks[k].address);
        for (const HookDef& h : hooks)
            EXPECT_EQ(bus_peek_byte(h.address), 0x42) << std::hex << h.address;

        // A second install warns once per row and changes nothing.
        CaptureStdout();
        // By now the hooked addresses read 0x42. A second install must not save that as the
        // original byte, or the unhook below would put 0x42 back instead of the cartridge's byte.
        install_hooks(hooks);
        const std::string out = GetCapturedStdout();
        size_t warnings = 0;
        for (size_t at = out.find("WARNING: install_hooks(0x"); at != std::string::npos;
             at = out.find("WARNING: install_hooks(0x", at + 1))
            ++warnings;
        EXPECT_EQ(warnings, hooks.size());
        const char* line = game == 0
                               ? "WARNING: install_hooks(0x00808516), hook already installed.\n"
                               : "WARNING: install_hooks(0x0080928B), hook already installed.\n";
        EXPECT_NE(out.find(line), std::string::npos);
        EXPECT_EQ(installed_hooks.size(), hooks.size());

        CaptureStdout();
        emulation_destroy();
        EXPECT_EQ(GetCapturedStdout(), "emulation_destroy()\n");
        EXPECT_TRUE(installed_hooks.empty());
        // This compares with the cartridge's own distinct bytes, so it also covers the refused
        // second install above.
        for (const HookDef& h : hooks)
            EXPECT_EQ(bus_peek_byte(h.address), cart.at(h.address)) << std::hex << h.address;
    }
}

TEST_F(Hooks, PatchesWriteListsAndFills) {
    for (GameIndex game = 0; game < GAME_COUNT; ++game) {
        boot(TestCartridge{}, game);
        apply_rom_patches(game_rom_patches(game));
        for (const RomPatch& p : game_rom_patches(game)) {
            // A nonzero fill_count repeats bytes[0] that many times; with 0 the patch is the list
            // itself.
            const uint32_t count = p.fill_count ? p.fill_count : uint32_t(p.bytes.size());
            for (uint32_t k = 0; k < count; ++k)
                EXPECT_EQ(bus_peek_byte(p.address + k), p.fill_count ? p.bytes[0] : p.bytes[k]);
        }
        // Bytes around the patched ranges stay as they were.
        const uint32_t after = game == 0 ? 0x809152 : 0x809327;
        // The blank cartridge is 0 outside its header, so a patch running one byte too far, or
        // starting too early, would leave something other than 0 here and below.
        EXPECT_EQ(bus_peek_byte(after), 0);
        EXPECT_EQ(bus_peek_byte(game == 0 ? 0x80913F : 0x80931D), 0);
    }
}

// Code at the hooked addresses: the event fires and the displaced instruction runs with its
// operands, also when the callback unhooks. The reset runs in bank $00, which mirrors the hooked
// bank $80.
TEST_F(Hooks, HookedInstructionsRunAfterTheirCallbacks) {
    // The path is $8000, then hooked $8516, then hooked $8A57, which unhooks, then both again
    // without hooks until the frame ends. The CPU starts in emulation mode with an 8-bit
    // accumulator, so the LDA operands are one byte.
    TestCartridge cart;
    cart.put(0x808000, {0x4C, 0x16, 0x85});           // JMP $8516
    cart.put(0x808516, {0xA9, 0x34, 0x8D, 0x10, 0x00, // enter_level: LDA #$34; STA $10
                        0x4C, 0x57, 0x8A});           // JMP $8A57
    cart.put(0x808A57, {0xA9, 0x56, 0x8D, 0x11, 0x00, // leave_game_over: LDA #$56; STA $11
                        0x4C, 0x16, 0x85});           // JMP $8516: no hook any more
    boot(cart, 1);
    install_hooks(game_hooks(0));
    // With two players, leaving the game over records no score or achievement and just asks for
    // the start options.
    level_start_params.player_count = 2;
    level_entered = 0;
    joypad_words[0] = 0x1000;
    g_settings.currentGame = 1;
    emulation_game = 0;
    console_memory.ram[0x10] = console_memory.ram[0x11] = 0;

    CaptureStdout();
    run_frame();
    // Each line appearing once shows that the later rounds met no hooks.
    const std::string out = GetCapturedStdout();
    // Game over unhooks without its line; afterwards the code runs unhooked.
    EXPECT_EQ(out, "HOOK: enter_level\nHOOK: leave_game_over\n");
    EXPECT_EQ(console_memory.ram[0x10], 0x34);
    EXPECT_EQ(console_memory.ram[0x11], 0x56) << "displaced byte ran after the unhook";
    EXPECT_TRUE(installed_hooks.empty());
    EXPECT_EQ(bus_peek_byte(0x808A57), 0xA9);
    EXPECT_EQ(level_entered, 1);
    EXPECT_EQ(last_screen_request(), GAME_REQUEST_START_OPTIONS);
}

TEST_F(Hooks, RealWdmUnderAHookAndWithoutOne) {
    TestCartridge cart;
    cart.put(0x808000, {0x5C, 0x16, 0x85, 0x80});           // JML $808516
    // The first WDM sits at the hooked address, so the hook replaces 0x42 with the same byte; the
    // callback must fire and the displaced WDM must still skip its operand $99. The second, at
    // $80851D, has no hook and has to pass as a two-byte no-op, or its operand $00 would run as
    // BRK.
    cart.put(0x808516, {0x42, 0x99, 0xA9, 0x77, 0x8D, 0x12, // WDM #$99; LDA #$77; STA $12
                        0x00, 0x42, 0x00, 0xEE, 0x13, 0x00, // WDM #$00; INC $13
                        0x80, 0xFE});                       // BRA self
    boot(cart, 0);
    // A null callback is allowed: the event is logged and the displaced instruction runs.
    install_hooks({{0x808516, nullptr, "wdm"}});
    console_memory.ram[0x12] = console_memory.ram[0x13] = 0;
    CaptureStdout();
    run_frame();
    const std::string out = GetCapturedStdout();
    EXPECT_EQ(out, "HOOK: wdm\n");
    EXPECT_EQ(console_memory.ram[0x12], 0x77);
    EXPECT_EQ(console_memory.ram[0x13], 1);
}

// The score is four BCD bytes, lowest first: 50 23 01 00 reads as 0x00012350, which is 12350. The
// last row, 00 00 25 00, is 0x00250000 and gives 250000.
TEST_F(Hooks, ScoreReading) {
    boot(TestCartridge{}, 0);
    const struct {
        GameIndex game;
        uint8_t bytes[4];
        uint32_t score;
    } cases[] = {{0, {0x50, 0x23, 0x01, 0x00}, 12350},
                 {0, {0, 0, 0, 0}, 0},
                 {1, {0x99, 0x99, 0x99, 0x99}, 99999999},
                 {1, {0x00, 0x00, 0x25, 0x00}, 250000}};
    for (const auto& c : cases) {
        emulation_game = c.game;
        // The two games keep the score at different addresses.
        const uint32_t a = c.game == 0 ? 0x7E1E72 : 0x7E1D01;
        for (int k = 0; k < 4; ++k)
            console_memory.ram[(a + k) & 0x1FFFF] = c.bytes[k];
        EXPECT_EQ(read_score(), c.score);
    }
}

TEST_F(Hooks, LevelCallbacksRecordAchievements) {
    boot(TestCartridge{}, 0);
    const GameRamMap& first = game_ram_maps[0];
    // The counter is BCD, so 0x0005 is five and 0x0010 below is ten. Five is enough for
    // achievement 0, while achievement 2 waits for ten.
    poke(first.address[RAM_COUNTER_A], 0x0005);
    hook_enter_level_complete_screen(0);
    EXPECT_TRUE(unlocked(0));
    EXPECT_FALSE(unlocked(2));
    poke(first.address[RAM_COUNTER_A], 0x0010);
    hook_enter_level_complete_screen(0);
    EXPECT_TRUE(unlocked(2));

    poke(first.address[RAM_BONUS], 52);
    hook_leave_level_complete_screen(0);
    EXPECT_TRUE(unlocked(5));
    EXPECT_EQ(progress(6), 0xFFFFFFC8u);
    // A bonus value of 49 adds nothing, so the progress word keeps what 52 left in it.
    poke(first.address[RAM_BONUS], 49);
    hook_leave_level_complete_screen(0);
    EXPECT_EQ(progress(6), 0xFFFFFFC8u);

    // Weapons: X = 30 is index 3; index 9 is not in the table.
    cpu_registers.x = 30;
    // The index is (X - 24) / 2, so 30 gives 3 and sets bit 3 of the progress word, the 8 in
    // 0xFFFFE008.
    hook_get_weapon(0);
    EXPECT_EQ(progress(3), 0xFFFFE008u);
    cpu_registers.x = 24 + 2 * 9;
    hook_get_weapon(0);
    EXPECT_EQ(progress(3), 0xFFFFE008u);
    // The second game records its weapons under achievement 4 instead of 3.
    emulation_game = 1;
    cpu_registers.x = 24 + 2 * 6;
    hook_get_weapon(0);
    EXPECT_EQ(progress(4), 0xFFFFFFE3u);

    // Two players record nothing.
    const SettingsRecord before = g_settings;
    level_start_params.player_count = 2;
    emulation_game = 0;
    hook_enter_level_complete_screen(0);
    cpu_registers.x = 26;
    hook_get_weapon(0);
    poke(first.address[RAM_BONUS], 51);
    hook_leave_level_complete_screen(0);
    // Comparing the whole record also catches a change to a field that this test does not name.
    EXPECT_EQ(std::memcmp(&before, &g_settings, sizeof before), 0);
}

// Every ending unlocks 0, and certain levels add their own ids. Level 13 is run with the watched
// word at 10, which goes with the further ids 2 and 10; level 3 has no extra.
TEST_F(Hooks, SecondGameEndingsByLevel) {
    const struct {
        uint16_t level;
        uint16_t watched;
        std::vector<uint32_t> ids;
    } cases[] = {{5, 0, {0, 11}},  {8, 0, {0, 13}},    {13, 10, {0, 2, 10}},
                 {16, 0, {0, 12}}, {18, 0, {0, 9, 8}}, {3, 0, {0}}};
    const GameRamMap& map = game_ram_maps[1];
    for (const auto& c : cases) {
        boot(TestCartridge{}, 1);
        // Achievements stay set once unlocked, so each row needs a fresh record for an exact
        // comparison of the mask.
        g_settings = SettingsRecord{};
        poke(map.address[RAM_LEVEL], c.level);
        poke(map.address[RAM_WATCHED], c.watched);
        hook_leave_game_ended(0);
        uint32_t mask = 0;
        for (uint32_t id : c.ids)
            mask |= 1u << id;
        EXPECT_EQ(g_settings.achievementMask, mask) << c.level;
    }
}

TEST_F(Hooks, EndingsAndGameOver) {
    const GameRamMap& map = game_ram_maps[0];
    // First game, level 48 with counter a at 10: achievements 7 and 18.
    boot(numbered(0), 0);
    poke(map.address[RAM_LEVEL], 48);
    poke(map.address[RAM_COUNTER_A], 0x0010);
    hook_leave_game_ended(0);
    EXPECT_EQ(g_settings.achievementMask, (1u << 7) | (1u << 18));

    // Level 49 is the ending: unhook, then game select.
    install_hooks(game_hooks(0));
    poke(map.address[RAM_LEVEL], 49);
    CaptureStdout();
    hook_leave_game_ended(0);
    EXPECT_EQ(GetCapturedStdout(), "emulation_destroy()\n");
    EXPECT_TRUE(installed_hooks.empty());
    EXPECT_EQ(last_screen_request(), GAME_REQUEST_GAME_SELECT);

    // Game over: resume is refused until the game over is left.
    record_screen_requests();
    CaptureStdout();
    hook_enter_game_over(0);
    EXPECT_EQ(GetCapturedStdout(), "hook_enter_game_over\n");
    EXPECT_EQ(resume_allowed, 0);
    install_hooks(game_hooks(0));
    poke(map.address[RAM_COUNTER_A], 0x0003);
    poke(map.address[RAM_COUNTER_B], 0x0000);
    // The score is written as two words, low word first: 0x2350 and 0x0001 make 0x00012350, the
    // 12350 expected as the best score.
    poke(0x7E1E72, 0x2350);
    poke(0x7E1E74, 0x0001);
    epic_fail_candidate = 1;
    CaptureStdout();
    hook_leave_game_over(0);
    // Leaving a game over unhooks silently, unlike the ending above, which prints the
    // emulation_destroy() line.
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_TRUE(unlocked(17));
    EXPECT_EQ(g_settings.bestScore[0], 12350u);
    EXPECT_TRUE(installed_hooks.empty());
    EXPECT_EQ(resume_allowed, 1);
    EXPECT_EQ(last_screen_request(), GAME_REQUEST_START_OPTIONS);

    // Two players: no achievement and no score, but still back to the start options.
    record_screen_requests();
    g_settings = SettingsRecord{};
    level_start_params.player_count = 2;
    // The previous call removed the hooks, so they are installed again to show that the two-player
    // path removes them too.
    install_hooks(game_hooks(0));
    hook_leave_game_over(0);
    EXPECT_EQ(g_settings.achievementMask, 0u);
    EXPECT_EQ(g_settings.bestScore[0], 0u);
    EXPECT_TRUE(installed_hooks.empty());
    EXPECT_EQ(last_screen_request(), GAME_REQUEST_START_OPTIONS);

    // The second game's ending event.
    record_screen_requests();
    boot(numbered(1), 1);
    install_hooks(game_hooks(1));
    // Set to 0 first, so the 1 expected below has to come from the callback.
    resume_allowed = 0;
    hook_end_game(0);
    EXPECT_TRUE(installed_hooks.empty());
    EXPECT_EQ(resume_allowed, 1);
    EXPECT_EQ(last_screen_request(), GAME_REQUEST_GAME_SELECT);
}

TEST_F(Hooks, EnterLevelReleasesStartInTheSecondGame) {
    boot(TestCartridge{}, 1);
    g_settings.currentGame = 1;
    joypad_words[0] = 0x1000 | 0x8000;
    level_entered = 0;
    epic_fail_candidate = 0;
    hook_enter_level(0);
    EXPECT_EQ(joypad_words[0], 0x8000u);
    EXPECT_EQ(level_entered, 1);
    EXPECT_EQ(epic_fail_candidate, 1);
    emulation_game = 0;
    g_settings.currentGame = 0;
    joypad_words[0] = 0x1000;
    hook_enter_level(0);
    EXPECT_EQ(joypad_words[0], 0x1000u);
}

} // namespace

namespace {

// A game that ends (game over, the ending, QUIT) with something new in the record writes the
// settings file then; one that changed nothing writes nothing.
TEST(GameEnd, ANewAchievementScoreOrPasswordIsOnDiskWhenTheGameEnds) {
    ScratchFolder folder;
    const std::string saved_rw = g_rwPath;
    g_rwPath = folder.Path() + "/";
    const std::string path = g_rwPath + "quovels.cfg";
    struct Case {
        const char* name;
        void (*change)();
        bool written;
    };
    const Case cases[] = {
        {"nothing new", [] {}, false},
        {"an achievement", [] { Achieve(0, ALL); }, true},
        {"a best score", [] { SetHighScore(1, 1234); }, true},
        {"a password", [] { std::memcpy(g_settings.lastPassword[0], "BCDF", 4); }, true},
    };
    for (const Case& c : cases) {
        g_settings = DefaultSettings();
        g_settingsFile = std::make_unique<DataFile>("quovels.cfg", "", UserFile | InUserFolder);
        ASSERT_EQ(SaveSettings(), 0); // the file as loaded: nothing changed since
        std::remove(path.c_str());
        c.change();
        emulation_destroy();
        const std::vector<uint8_t> bytes = ReadFileBytes(path);
        EXPECT_EQ(!bytes.empty(), c.written) << c.name;
        if (!c.written) continue;
        const SettingsRecord changed = g_settings;
        g_settings = DefaultSettings();
        ASSERT_TRUE(LoadSettings(bytes.data(), bytes.size())) << c.name;
        EXPECT_EQ(g_settings.achievementMask, changed.achievementMask) << c.name;
        EXPECT_EQ(g_settings.bestScore[1], changed.bestScore[1]) << c.name;
        EXPECT_EQ(std::memcmp(g_settings.lastPassword, changed.lastPassword, 16), 0) << c.name;
    }
    // A hook ends the game inside an emulated frame, where the sound lock is held: the file is
    // written once that frame is over.
    g_settings = DefaultSettings();
    g_settingsFile = std::make_unique<DataFile>("quovels.cfg", "", UserFile | InUserFolder);
    ASSERT_EQ(SaveSettings(), 0);
    std::remove(path.c_str());
    Achieve(0, ALL);
    hook_end_game(0);
    EXPECT_TRUE(ReadFileBytes(path).empty());
    emulation_run_frame();
    EXPECT_FALSE(ReadFileBytes(path).empty());
    g_settingsFile.reset();
    g_settings = DefaultSettings();
    g_rwPath = saved_rw;
}

} // namespace
