// Runs the sound programs through the headless runner and checks the WAV it writes.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The interleaved 16-bit samples of the runner's WAV (header checked), or empty.
std::vector<int16_t> run_sound(const std::string& program, int frames) {
    const std::string image = std::string(HD_ROM_DIR) + "/" + program + ".sfc";
    const std::string wav = std::string(HD_WORK_DIR) + "/" + program + ".wav";
    const std::string command = std::string(HD_CONSOLE_RUN) + " --frames " +
                                std::to_string(frames) + " --wav " + wav + " " + image;
    if (std::system(command.c_str()) != 0) return {};
    std::ifstream in(wav, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
    if (bytes.size() < 44 || std::string(bytes.data(), 4) != "RIFF") return {};
    std::vector<int16_t> samples((bytes.size() - 44) / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[44 + 2 * i]) |
                                          static_cast<uint8_t>(bytes[45 + 2 * i]) << 8);
    return samples;
}

TEST(Sound, ToneAtPitchTimesEight) {
    // 60 frames at 60 per second: one second at 48 kHz, left and right.
    const std::vector<int16_t> samples = run_sound("sound_tone", 60);
    ASSERT_EQ(samples.size(), 2u * 48000u);
    // The second half second: the square wave crosses zero twice per period. Pitch $0800 plays
    // 16384 samples per second, 16 per period: 1024 Hz, 1024 crossings in 0.5 s (a pitch of
    // 32000 x P / 4096 would give 1000).
    int crossings = 0, high = 0, low = 0;
    bool channels_equal = true;
    for (size_t frame = 24000; frame < 48000; ++frame) {
        const int16_t left = samples[2 * frame], right = samples[2 * frame + 1];
        channels_equal = channels_equal && left == right;
        high = std::max<int>(high, left);
        low = std::min<int>(low, left);
        if ((samples[2 * (frame - 1)] < 0) != (left < 0)) ++crossings;
    }
    EXPECT_NEAR(crossings, 1024, 2);
    EXPECT_TRUE(channels_equal);
    EXPECT_GT(high, 8000);
    EXPECT_LT(low, -8000);
}

} // namespace
