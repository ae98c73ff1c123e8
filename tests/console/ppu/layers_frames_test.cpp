// Whole frames with random picture settings: every layer drawer stays inside its buffers and
// tables whatever the registers, sprites and per-line values hold (run under the sanitizers).

#include "tests/console/ppu/layers_fixture.h"

namespace {

// Adds nothing to the inherited fixture; it only gives these tests their own suite name, with the
// SetUp of LayersTest run once before the test body, not before each round.
class FrameTest : public LayersTest {};

// No pixel is compared: the test passes if all 60 rounds finish. The fixed seed repeats the same
// sequence of settings on every run, so a failing round can be reproduced.
TEST_F(FrameTest, RandomFramesStayInBounds) {
    std::mt19937 rng(21);
    for (int round = 0; round < 60; ++round) {
        randomize_vram(rng);
        PpuState& s = ppu_state;
        s.bg_mode = uint8_t(rng() & 7);
        s.bg3_priority = uint8_t(rng() & 1);
        for (PpuBgRecord& bg : s.bg) {
            // Bases and scroll offsets take full 16-bit values, so computed addresses can run past
            // the 64 KiB of video memory.
            bg.map_base = uint16_t(rng());
            bg.char_base = uint16_t(rng());
            bg.map_size = uint16_t(rng());
            bg.big_tiles = uint8_t(rng() & 1);
            bg.h_offset = uint16_t(rng());
            bg.v_offset = uint16_t(rng());
        }
        for (SpriteEntry& e : s.sprites) {
            e.h_pos = int16_t(rng());
            e.v_pos = uint16_t(rng() & 0x1FF);
            e.tile = uint16_t(rng() & 0x1FF);
            e.priority = uint8_t(rng() & 3);
            e.palette = uint8_t(rng() & 7);
            e.large = uint8_t(rng() & 1);
            e.h_flip = uint8_t(rng() & 1);
            e.v_flip = uint8_t(rng() & 1);
        }
        s.oam_first_sprite = uint8_t(rng() & 127);
        s.obj_size_select = uint8_t(rng() & 7);
        s.obj_name_base = uint16_t(rng());
        s.obj_name_select = uint16_t(rng());
        // Gives 1 to 16; the block size is never zero.
        s.mosaic_size = uint8_t(1 + rng() % 16);
        for (uint8_t& m : s.bg_mosaic)
            m = uint8_t(rng() & 1);
        s.m7_a = int16_t(rng());
        s.m7_b = int16_t(rng());
        s.m7_c = int16_t(rng());
        s.m7_d = int16_t(rng());
        s.m7_cx = int16_t(rng());
        s.m7_cy = int16_t(rng());
        s.m7_repeat = uint8_t(rng() & 3);
        s.m7_h_flip = uint8_t(rng() & 1);
        s.m7_v_flip = uint8_t(rng() & 1);
        s.window1_left = uint8_t(rng());
        s.window1_right = uint8_t(rng());
        s.window2_left = uint8_t(rng());
        s.window2_right = uint8_t(rng());
        for (PpuClip& c : s.clip)
            c = PpuClip{uint8_t(rng() & 3), uint8_t(rng() & 1), uint8_t(rng() & 1),
                        uint8_t(rng() & 1), uint8_t(rng() & 1)};
        s.screen_height = (rng() & 1) ? 239 : 224;
        s.forced_blank = 0;
        for (uint32_t a = 0x212C; a <= 0x2131; ++a)
            shadow(uint16_t(a)) = uint8_t(rng());
        // The mask lets only bits 0, 2, 3 and 6 vary.
        shadow(0x2133) = uint8_t(rng() & 0x4D);
        ppu_derived.sprites_changed = 1;

        ppu_start_frame();
        // a mode change or two inside the frame, each drawing the lines latched so far
        uint32_t line = 0;
        while (line < s.screen_height) {
            line = std::min<uint32_t>(s.screen_height, line + 1 + rng() % 120);
            latch_to(line);
            update_screen();
            // Changed only after update_screen, so the new mode applies to the lines latched next.
            s.bg_mode = uint8_t(rng() & 7);
            ppu_derived.windows_changed = 1;
        }
    }
    SUCCEED();
}

} // namespace
