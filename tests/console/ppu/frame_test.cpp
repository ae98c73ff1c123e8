// Whole frames through the CPU's run loop: the scheduler's line latches, the V-blank drawing and
// the hand-over of the finished picture.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "console/cpu/cpu.h"
#include "console/ppu/ppu.h"

namespace {

// A 32 KiB LoROM image whose reset vector points at `code` placed at $8000.
std::vector<uint8_t> lorom_image(const std::vector<uint8_t>& code) {
    std::vector<uint8_t> image(0x8000, 0);
    std::memcpy(image.data(), code.data(), code.size());
    const size_t h = 0x7FB0;
    std::memset(&image[h + 0x10], ' ', 21);
    std::memcpy(&image[h + 0x10], "FRAME TEST", 10);
    image[h + 0x25] = 0x20;
    image[h + 0x27] = 0x08;
    image[h + 0x2A] = 0x33;
    image[0x7FFC] = 0x00;
    image[0x7FFD] = 0x80;
    uint16_t sum = 0;
    image[h + 0x2C] = image[h + 0x2D] = 0xFF;
    for (uint8_t b : image)
        sum = uint16_t(sum + b);
    image[h + 0x2C] = uint8_t(~sum);
    image[h + 0x2D] = uint8_t(~sum >> 8);
    image[h + 0x2E] = uint8_t(sum);
    image[h + 0x2F] = uint8_t(sum >> 8);
    return image;
}

struct Presented {
    uint32_t frames, width, height, pitch;
    ScreenPixel row50, row150;
};
Presented presented;

void on_present(uint32_t width, uint32_t height, uint32_t pitch) {
    presented.frames += 1;
    presented.width = width;
    presented.height = height;
    presented.pitch = pitch;
    presented.row50 = frame_buffer[50 * 512 + 10];
    presented.row150 = frame_buffer[150 * 512 + 10];
}

// Polls the V counter through the latch until it reads `line` (13 bytes).
void wait_for_line(std::vector<uint8_t>& code, uint8_t line) {
    const uint8_t loop[] = {0xAD, 0x3F, 0x21, // LDA $213F: reset the latch toggles
                            0xAD, 0x37, 0x21, // LDA $2137: latch
                            0xAD, 0x3D, 0x21, // LDA $213D: V counter low byte
                            0xC9, line,       // CMP #line
                            0xD0, 0xF3};      // BNE back
    code.insert(code.end(), loop, loop + sizeof loop);
}

void set_backdrop(std::vector<uint8_t>& code, uint16_t colour) {
    const uint8_t write[] = {0x9C, 0x21,
                             0x21, // STZ $2121
                             0xA9, uint8_t(colour),
                             0x8D, 0x22,
                             0x21, // LDA #lo, STA $2122
                             0xA9, uint8_t(colour >> 8),
                             0x8D, 0x22,
                             0x21};
    code.insert(code.end(), write, write + sizeof write);
}

TEST(FrameTest, RunLoopDrawsLatchedLinesAndPresentsEachFrame) {
    std::vector<uint8_t> code = {0x78,                         // SEI
                                 0xA9, 0x0F, 0x8D, 0x00, 0x21, // display on, full brightness
                                 0x9C, 0x2C, 0x21};            // STZ $212C: backdrop only
    const size_t frame_loop = code.size();
    wait_for_line(code, 100);
    set_backdrop(code, 0x7C00); // blue from line 100
    wait_for_line(code, 200);
    set_backdrop(code, 0x001F); // red again for the top of the next frame
    const int back = int(frame_loop) - int(code.size() + 3);
    code.insert(code.end(), {0x82, uint8_t(back), uint8_t(back >> 8)}); // BRL frame_loop

    init_console_memory();
    ASSERT_TRUE(memory_init());
    std::vector<uint8_t> image = lorom_image(code);
    ASSERT_EQ(load_rom(nullptr, image.data(), image.size()), 0);
    presented = Presented{};
    ppu_set_present_callback(on_present);
    for (int f = 0; f < 3; ++f)
        run_frame();
    ppu_set_present_callback(nullptr);

    EXPECT_EQ(presented.frames, 3u);
    EXPECT_EQ(presented.width, 256u);
    EXPECT_EQ(presented.height, 224u);
    EXPECT_EQ(presented.pitch, 1024u);
    EXPECT_EQ(presented.row50, ScreenPixel(31 << 11));
    EXPECT_EQ(presented.row150, ScreenPixel(31));
    memory_free();
}

TEST(FrameTest, AutoReadLatchesThePadsOncePerFrame) {
    std::vector<uint8_t> code = {0xA9, 0x01, 0x8D, 0x00, 0x42, // LDA #1, STA $4200: auto-read on
                                 0x80, 0xFE};                  // BRA *
    init_console_memory();
    ASSERT_TRUE(memory_init());
    std::vector<uint8_t> image = lorom_image(code);
    ASSERT_EQ(load_rom(nullptr, image.data(), image.size()), 0);
    joypad_words[0] = 0x8000 | 0x0300; // B, Left and Right
    joypad_words[1] = 0x0010;          // R
    run_frame();
    run_frame();
    const uint8_t* reg = console_memory.reg_shadow;
    EXPECT_EQ(reg[0x4218] | reg[0x4219] << 8, 0x8200);
    EXPECT_EQ(reg[0x421A] | reg[0x421B] << 8, 0x0010);
    joypad_words[0] = 0;
    run_frame();
    EXPECT_EQ(reg[0x4218] | reg[0x4219] << 8, 0);
    joypad_words[1] = 0;
    memory_free();
}

} // namespace
