// Achievements with their progress bits, and the best score of each game. Both live in the
// settings record.

#include <algorithm>
#include <string>

#include "game/game.h"
#include "platform/platform.h"
#include "store/store.h"

// clang-format off
const AchievementDef achievement_table[ACHIEVEMENT_COUNT] = {
    {0,  60, 61, 1,  "01_friendly_township"},
    {1,  62, 63, 1,  "02_successful_password"},
    {2,  64, 65, 1,  "03_no_townsfolk_left"},
    {3,  66, 67, 13, "04_pack_quovels"},
    {4,  68, 69, 5,  "05_pack_tovik"},
    {5,  70, 71, 1,  "06_one_bonus"},
    {6,  72, 73, 6,  "07_all_bonus"},
    {7,  74, 75, 1,  "08_eat_this"},
    {8,  76, 77, 1,  "09_patrolling_over"},
    {9,  78, 79, 1,  "10_boss_demon_lord"},
    {10, 80, 81, 1,  "11_boss_phantom_corsair"},
    {11, 82, 83, 1,  "12_boss_robot"},
    {12, 84, 85, 1,  "13_boss_royal_revenant"},
    {13, 86, 87, 1,  "14_boss_spectral_ronin"},
    {14, 88, 89, 1,  "15_scorin"},
    {15, 90, 91, 1,  "16_scorin_scorin"},
    {16, 92, 93, 1,  "17_scorin_scorin_scorin"},
    {17, 94, 95, 1,  "18_epic_fail"},
    {18, 96, 97, 1,  "19_quovels_starvation"},
};
// clang-format on

namespace {
constexpr uint32_t ENGLISH = 0;
}

void Achieve(uint32_t id, uint32_t bits) {
    SettingsRecord& s = g_settings;
    const uint32_t mask_bit = 1u << (id % 32);
    if (s.achievementMask & mask_bit) return;
    const AchievementDef* end = achievement_table + ACHIEVEMENT_COUNT;
    const AchievementDef* row = std::lower_bound(
        achievement_table, end, id, [](const AchievementDef& d, uint32_t v) { return d.id < v; });
    if (row == end || row->id != id) return;
    const uint32_t old = s.achievementProgress[id];
    const uint32_t now = old | bits;
    const std::string title = GetString(row->title_key, ENGLISH);
    if (now == 0xFFFFFFFF) {
        s.achievementMask |= mask_bit;
        DebugLog("Achievement %u ('%s') unlocked.", id, title.c_str());
        s.achievementProgress[id] = now;
    } else if (now != old) {
        DebugLog("Achievement %u ('%s') in progress.", id, title.c_str());
        s.achievementProgress[id] = now;
    }
}

const char* GameTitle(GameIndex game) {
    return game == 0 ? "Harrowmoor" : game == 1 ? "Duskvigil" : "???";
}

void SetHighScore(GameIndex game, uint32_t score) {
    // Only the two games have a stored best score.
    if (game >= GAME_COUNT) return;
    uint32_t& best = g_settings.bestScore[game];
    if (score <= best) return;
    DebugLog("New high-score for '%s': %u.", GameTitle(game), score);
    best = score;
}
