// The console's sound reaches the mixer through the game layer, only while the game is heard.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "console/cpu/cpu.h"
#include "game/game.h"
#include "store/store.h"
#include "tests/support/support.h"

namespace {

bool Silent(const std::vector<int16_t>& block) {
    return std::all_of(block.begin(), block.end(), [](int16_t v) { return v == 0; });
}

TEST(ConsoleSound, HeardOnlyWhileTheGameIsAudible) {
    const std::vector<uint8_t> rom = ReadFileBytes(std::string(HD_DEMO_CART_DIR) + "/quovels.rom");
    ASSERT_FALSE(rom.empty());
    g_archiveIndex = {{"roms\\quovels.rom", rom.data(), static_cast<uint32_t>(rom.size())}};
    AudioRelease();
    AudioSetMasterVolume(1.0f);
    g_settings.currentGame = 0;
    ASSERT_EQ(emulation_init("quovels"), 0u);

    std::vector<int16_t> block(kAudioBlockSamples);
    emulation_set_audible(false);
    bool heard = false;
    for (int frame = 0; frame < 240 && !heard; ++frame) {
        run_frame();
        AudioMixFormat(block.data(), Int16);
        ASSERT_TRUE(Silent(block)) << "frame " << frame;
        // Each second frame the same block is mixed with the game heard.
        if (frame % 2 == 1) {
            emulation_set_audible(true);
            AudioMixFormat(block.data(), Int16);
            heard = !Silent(block);
            emulation_set_audible(false);
        }
    }
    EXPECT_TRUE(heard) << "the demo cartridge's music never reached the mixer";
    emulation_destroy();
    g_archiveIndex.clear();
}

} // namespace
