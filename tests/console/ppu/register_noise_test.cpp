// Random register values from a game never take the picture processor outside its memory: every
// picture register, the memory ports and the counters get noise at random lines of many frames,
// with all modes, windows, mosaic, hires, interlace and overscan changes mid-frame (run this under
// the sanitizers to see it).

#include <gtest/gtest.h>

#include <random>

#include "tests/console/ppu/ppu_fixture.h"

namespace {

class RegisterNoiseTest : public PpuTest {};

TEST_F(RegisterNoiseTest, RandomWritesAtRandomLinesStayInBounds) {
    std::mt19937 rng(1234);
    for (auto& b : m_vram)
        b = uint8_t(rng());
    uint32_t presented = 0;
    static uint32_t* counter = nullptr;
    counter = &presented;
    ppu_set_present_callback([](uint32_t width, uint32_t height, uint32_t pitch) {
        EXPECT_LE(width, 512u);
        EXPECT_LE(height, 478u);
        EXPECT_EQ(pitch, 1024u);
        ++*counter;
    });
    for (uint32_t frame = 0; frame < 300; ++frame) {
        ppu_start_frame();
        const uint32_t height = ppu_state.screen_height;
        for (uint32_t line = 1; line <= height; ++line) {
            const uint32_t writes = rng() % 4;
            for (uint32_t k = 0; k < writes; ++k) {
                const uint16_t address = uint16_t(0x2100 + rng() % 0x40);
                if (address >= 0x2134)
                    (void)read(address);
                else if (address != 0x2100 || rng() % 4 == 0)
                    write(address, uint8_t(rng()));
            }
            ppu_latch_line(line);
        }
        ppu_vblank();
        ppu_frame_wrap();
    }
    EXPECT_EQ(presented, 300u);
}

} // namespace
