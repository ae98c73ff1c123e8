// Achievement progress bits and high scores.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/game.h"
#include "store/store.h"

namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

// Achieve and SetHighScore write to the global g_settings, so each test starts from a fresh
// record; otherwise unlocks and scores would leak from one test into the next.
class Achievements : public ::testing::Test {
protected:
    void SetUp() override { g_settings = SettingsRecord{}; }
};

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    // Resuming one character after each hit also counts overlapping matches: "aa" is found twice
    // in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST_F(Achievements, TableKeysAndOrder) {
    for (uint32_t i = 0; i < ACHIEVEMENT_COUNT; ++i) {
        EXPECT_EQ(achievement_table[i].id, i);
        // Text keys come in pairs from 60: id 0 has 60 and 61, id 18 has 96 and 97.
        EXPECT_EQ(achievement_table[i].title_key, 60 + 2 * i);
        EXPECT_EQ(achievement_table[i].description_key, 61 + 2 * i);
    }
    EXPECT_EQ(achievement_table[6].goal, 6u);
    EXPECT_STREQ(achievement_table[18].image, "19_quovels_starvation");
}

TEST_F(Achievements, ProgressLogsOnlyWhenItChanges) {
    CaptureStderr();
    // Of the low 13 bits only bit 3 is set, so the value is not yet all ones and the achievement
    // stays in progress.
    Achieve(3, 0xFFFFE008);
    Achieve(3, 0xFFFFE008);
    const std::string log = GetCapturedStderr();
    EXPECT_EQ(count(log, "Achievement 3 ('"), 1u);
    EXPECT_EQ(count(log, "') in progress."), 1u);
    EXPECT_EQ(g_settings.achievementProgress[3], 0xFFFFE008u);
    EXPECT_EQ(g_settings.achievementMask, 0u);
}

TEST_F(Achievements, SixDistinctBonusesUnlockInAnyOrder) {
    // The values share the upper 26 bits and each brings one of the low six, so their OR reaches
    // 0xFFFFFFFF only with the sixth.
    const uint32_t bits[6] = {0xFFFFFFC1, 0xFFFFFFC2, 0xFFFFFFC4,
                              0xFFFFFFC8, 0xFFFFFFD0, 0xFFFFFFE0};
    const int orders[3][6] = {{0, 1, 2, 3, 4, 5}, {5, 4, 3, 2, 1, 0}, {2, 0, 5, 1, 4, 3}};
    for (const auto& order : orders) {
        g_settings = SettingsRecord{};
        for (int k = 0; k < 6; ++k) {
            Achieve(6, bits[order[k]]);
            Achieve(6, bits[order[0]]); // a repeat does not count
            EXPECT_EQ((g_settings.achievementMask >> 6) & 1, k == 5 ? 1u : 0u) << k;
        }
    }
    // Unlocked: further calls return at once.
    g_settings.achievementProgress[6] = 0;
    CaptureStderr();
    Achieve(6, 0xFFFFFFFF);
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(g_settings.achievementProgress[6], 0u);
}

TEST_F(Achievements, UnknownIdsChangeNothing) {
    // 19 is just past the table's last index, 31 is the highest valid shift of a 32-bit value, and
    // 32 and 1000 lie beyond it.
    for (uint32_t id : {19u, 31u, 32u, 1000u}) {
        const SettingsRecord before = g_settings;
        Achieve(id, 0xFFFFFFFF);
        EXPECT_EQ(std::memcmp(&before, &g_settings, sizeof before), 0) << id;
    }
    CaptureStderr();
    // All bits arrive at once, so a single call unlocks id 0 and sets mask bit 0.
    Achieve(0, 0xFFFFFFFF);
    EXPECT_NE(GetCapturedStderr().find("Achievement 0 ('"), std::string::npos);
    EXPECT_EQ(g_settings.achievementMask, 1u);
}

TEST_F(Achievements, HighScoreKeepsTheBest) {
    CaptureStderr();
    SetHighScore(0, 500);
    SetHighScore(0, 500);
    SetHighScore(0, 400);
    SetHighScore(1, 7);
    SetHighScore(2, 900);
    const std::string log = GetCapturedStderr();
    // The exact match shows that the equal 500, the lower 400 and the unknown game 2 log nothing.
    EXPECT_EQ(log, "New high-score for 'Harrowmoor': 500.\nNew high-score for 'Duskvigil': 7.\n");
    EXPECT_EQ(g_settings.bestScore[0], 500u);
    EXPECT_EQ(g_settings.bestScore[1], 7u);
    EXPECT_STREQ(GameTitle(2), "???");
}

} // namespace
