// The frame-buffer to RGBA conversion: eight pixels at a time against a plain per-pixel loop.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "game/game.h"

namespace {

constexpr uint32_t kWidth = 512;
constexpr uint32_t kHeight = 478;
constexpr uint32_t kPitch = 1024;

std::vector<uint16_t> test_frame() {
    std::vector<uint16_t> frame(size_t(kHeight) * 512);
    // The default-style fixed seed gives both benchmarks identical pixels.
    std::mt19937 random(1);
    for (uint16_t& p : frame)
        p = static_cast<uint16_t>(random());
    return frame;
}

// The same shuffle one pixel at a time, kept from being vectorised.
__attribute__((optimize("no-tree-vectorize"))) void convert_plain(const uint16_t* frame,
                                                                  uint32_t* out) {
    for (uint32_t r = 0; r < kHeight; ++r) {
        // Rows are flipped: output row 0 reads source row 477. The pitch is in bytes, so halving
        // it gives the step of 512 pixels.
        const uint16_t* row = frame + size_t(kHeight - 1 - r) * (kPitch / 2);
        for (uint32_t x = 0; x < kWidth; ++x) {
            const uint32_t p = row[x];
            // Each 5-bit field lands in the top of its own byte, with the low three bits zero and
            // alpha full. Bit 5 of the source is dropped. For example, 0xF800 becomes 0xFF0000F8
            // and 0xFFFF becomes 0xFFF8F8F8.
            out[size_t(r) * kWidth + x] =
                0xFF000000u | (p & 0x1F) << 19 | ((p >> 6) & 0x1F) << 11 | ((p >> 11) & 0x1F) << 3;
        }
    }
}

void BM_FrameConvertEightWide(benchmark::State& state) {
    const std::vector<uint16_t> frame = test_frame();
    // Allocated outside the loop so that only the conversion is timed.
    std::vector<uint32_t> out(size_t(kWidth) * kHeight);
    for (auto _ : state) {
        convert_frame_rgba(frame.data(), kWidth, kHeight, kPitch, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    // Items are pixels, 244736 per iteration, the same as in the plain benchmark, so the two rates
    // compare directly.
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_FrameConvertEightWide);

void BM_FrameConvertPlain(benchmark::State& state) {
    const std::vector<uint16_t> frame = test_frame();
    std::vector<uint32_t> out(size_t(kWidth) * kHeight);
    for (auto _ : state) {
        convert_plain(frame.data(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_FrameConvertPlain);

} // namespace
