// The game session: what the start options, password, game select and pause screens start,
// continue and save, the frame clock of the game picture and the texture it is drawn from.

#include "game/game.h"
#include "gfx/gfx.h"
#include "platform/platform.h"
#include "store/store.h"

namespace {

constexpr double kEmulatedFrame = 1.0 / 60.0;
constexpr const char* kPictureName = "game";

uint32_t start_options_word = 0;

// Frame pacing of the game picture, reset by every start.
double time_accumulator = 0.0;
double next_frame_time = 0.0;

// Starts the game's image, with the prepared level start if there is one.
void boot(GameIndex game) {
    (void)emulation_init(game_identifier(game));
    time_accumulator = 0.0;
    next_frame_time = 0.0;
}

void prepare(uint8_t level, uint8_t bonus) {
    LevelStartParams& p = level_start_params;
    p.first_hero = (start_options_word & START_SECOND_HERO) ? 0 : 1;
    p.player_count = (start_options_word & START_TWO_PLAYERS) ? 2 : 1;
    p.start_level = level;
    p.bonus = bonus;
    p.counter_a = 10;
    p.counter_b = 10;
    level_entered = (level == 1 && bonus == 0) ? 0 : 1;
    resume_allowed = 1;
}

} // namespace

uint32_t game_start_options() {
    return start_options_word;
}

uint32_t set_game_start_options(uint32_t mask, uint32_t bits) {
    start_options_word = (start_options_word & mask) | bits;
    return start_options_word;
}

void prepare_new_game() {
    prepare(1, 0);
}

void prepare_level_start(uint8_t level, uint8_t bonus) {
    prepare(level, bonus);
}

void start_prepared_game(GameIndex game) {
    boot(game);
    emulation_clear_joypads();
}

void continue_saved_game(GameIndex game) {
    if (game >= GAME_COUNT) return;
    // The saved game, with the players of the last game started in this run.
    resume_allowed = 1;
    level_entered = g_settings.levelEntered[game];
    boot(game);
    const std::vector<uint8_t>& state = g_resumeBlobs[game];
    if (!emulation_thaw(state.data(), state.size()))
        DebugLog("The resume state of '%s' could not be thawed.", GameTitle(game));
    emulation_clear_joypads();
}

bool saving_allowed() {
    return resume_allowed == 1;
}

void save_resume_state(GameIndex game) {
    if (game >= GAME_COUNT || !saving_allowed()) return;
    if (!emulation_freeze(g_resumeBlobs[game])) {
        DebugLog("The game could not be frozen; the resume state of '%s' is kept.",
                 GameTitle(game));
        return;
    }
    const GameRamMap& map = game_ram_maps[game];
    uint32_t word = 0;
    if ((peek_word(map.address[RAM_HERO_P1]) & 0xFF) != 0) word |= 1;
    if ((peek_word(map.address[RAM_PLAYERS]) & 0xFF) != 0) word |= 2;
    g_settings.resumeWord[game] = word;
    g_settings.levelEntered[game] = level_entered;
    // The saved game is on disk when the user saved it (a failed save is shown by store).
    (void)SaveSettings();
}

void check_resume_states() {
    for (GameIndex game = 0; game < GAME_COUNT; ++game) {
        std::vector<uint8_t>& state = g_resumeBlobs[game];
        if (state.size() > kResumeStateCapacity) {
            DebugLog("Resume state of '%s' refused: %zu bytes, more than %u.", GameTitle(game),
                     state.size(), kResumeStateCapacity);
            state.clear();
        }
        // Room for the state that QUIT (SAVE) freezes later.
        state.reserve(kResumeStateCapacity);
        if (state.empty() && g_settings.resumeWord[game] != kNoResume) {
            // Continue needs a state to thaw.
            DebugLog("No resume state for '%s': Continue is not offered.", GameTitle(game));
            g_settings.resumeWord[game] = kNoResume;
        }
    }
}

void run_game_frames(float dt) {
    time_accumulator += static_cast<double>(dt);
    const float half = dt / 2.0f;
    // Emulated time stays within half a display frame of the time on screen.
    while (static_cast<double>(half) + time_accumulator >= next_frame_time) {
        emulation_run_frame();
        next_frame_time += kEmulatedFrame;
    }
    if (level_start_params.player_count != 1) return;
    const uint32_t watched = game_ram_maps[CurrentGame()].address[RAM_WATCHED];
    if (peek_word(watched) != 0) epic_fail_candidate = 0;
    const uint32_t score = read_score();
    if (score >= 10000) Achieve(14, 0xFFFFFFFFu);
    if (score >= 50000) Achieve(15, 0xFFFFFFFFu);
    if (score >= 250000) Achieve(16, 0xFFFFFFFFu);
}

void create_game_picture() {
    static constexpr ImageDef kPicture[] = {{96, nullptr, kPictureName}};
    LoadTextures(kPicture);
}

Texture* game_picture() {
    return FindTexture(kPictureName);
}
