// A cartridge program uploads a sound program through the ports over whole emulated frames and
// then talks to it: the run loop, the catch-up before each instruction, the idle stops and the
// boot-upload handshake together.

#include "console/apu/sound_cpu.h"
#include "console/cpu/cpu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Sound program at $0300: a delay (so the main CPU sees the last echo, as with a real driver's
// start-up), MOV $F4,#$55; wait: MOV A,$F5; CMP A,#$77; BNE wait; MOV $F5,#$88; SLEEP; then
// filler up to 40 bytes.
std::vector<std::uint8_t> sound_program() {
    std::vector<std::uint8_t> p = {0x8D, 0x00, 0xFE, 0xFE, 0x8F, 0x55, 0xF4, 0xE4, 0xF5,
                                   0x68, 0x77, 0xD0, 0xFA, 0x8F, 0x88, 0xF5, 0xEF};
    while (p.size() < 40)
        p.push_back(static_cast<std::uint8_t>(p.size() * 5));
    return p;
}

// The main CPU's side (emulation mode, 8-bit registers), at $8000; the sound program is read
// from $8100. Ends by storing 1 at $0010.
// clang-format off
const std::uint8_t kMainProgram[] = {
    0xAD, 0x40, 0x21, 0xC9, 0xAA, 0xD0, 0xF9,       // 8000: wait for $AA
    0xAD, 0x41, 0x21, 0xC9, 0xBB, 0xD0, 0xF2,       // 8007: and $BB
    0xA9, 0x00, 0x8D, 0x42, 0x21,                   // 800E: address $0300
    0xA9, 0x03, 0x8D, 0x43, 0x21,
    0xA9, 0x01, 0x8D, 0x41, 0x21,                   // 8018: non-zero: a block follows
    0xA9, 0xCC, 0x8D, 0x40, 0x21,                   // 801D: start
    0xCD, 0x40, 0x21, 0xD0, 0xFB,                   // 8022: wait for the echo
    0xA2, 0x00,                                     // 8027: X = 0
    0xBD, 0x00, 0x81, 0x8D, 0x41, 0x21,             // 8029: byte X to port 1
    0x8A, 0x8D, 0x40, 0x21,                         // 802F: index to port 0
    0xCD, 0x40, 0x21, 0xD0, 0xFB,                   // 8033: wait for the echo
    0xE8, 0xE0, 40, 0xD0, 0xEC,                     // 8038: next byte
    0xA9, 0x00, 0x8D, 0x42, 0x21,                   // 803D: entry $0300
    0xA9, 0x03, 0x8D, 0x43, 0x21,
    0xA9, 0x00, 0x8D, 0x41, 0x21,                   // 8047: zero: the upload ends
    0x8A, 0x1A, 0x8D, 0x40, 0x21,                   // 804C: index + 1
    0xCD, 0x40, 0x21, 0xD0, 0xFB,                   // 8051: wait for the echo
    0xAD, 0x40, 0x21, 0xC9, 0x55, 0xD0, 0xF9,       // 8056: the program's $55
    0xA9, 0x77, 0x8D, 0x41, 0x21,                   // 805D: answer $77 on port 1
    0xAD, 0x41, 0x21, 0xC9, 0x88, 0xD0, 0xF9,       // 8062: and wait for its $88
    0xA9, 0x01, 0x8D, 0x10, 0x00,                   // 8069: done
    0x80, 0xFE,                                     // 806E: BRA self
};
// clang-format on

std::vector<std::uint8_t> cartridge() {
    std::vector<std::uint8_t> image(0x8000, 0);
    std::memcpy(image.data(), kMainProgram, sizeof kMainProgram);
    std::vector<std::uint8_t> sound = sound_program();
    std::memcpy(image.data() + 0x100, sound.data(), sound.size());
    const std::size_t h = 0x7FB0; // LoROM header
    std::memcpy(&image[h], "01TEST", 6);
    std::memcpy(&image[h + 0x10], "UPLOAD TEST          ", 21);
    image[h + 0x25] = 0x20;
    image[h + 0x27] = 0x08;
    image[h + 0x29] = 0x01;
    image[h + 0x2A] = 0x33;
    image[h + 0x4C] = 0x00; // reset vector $8000
    image[h + 0x4D] = 0x80;
    std::uint16_t sum = 0;
    image[h + 0x2C] = image[h + 0x2D] = 0xFF;
    for (std::uint8_t b : image)
        sum = static_cast<std::uint16_t>(sum + b);
    image[h + 0x2C] = static_cast<std::uint8_t>(~sum);
    image[h + 0x2D] = static_cast<std::uint8_t>(~sum >> 8);
    image[h + 0x2E] = static_cast<std::uint8_t>(sum);
    image[h + 0x2F] = static_cast<std::uint8_t>(sum >> 8);
    return image;
}

TEST(SoundCpuUploadFrames, CartridgeUploadsItsSoundProgramAndTalksToIt) {
    static const bool once = [] {
        init_console_memory();
        return true;
    }();
    (void)once;
    ASSERT_TRUE(memory_init());
    std::vector<std::uint8_t> image = cartridge();
    ASSERT_EQ(load_rom(nullptr, image.data(), image.size()), 0);

    int frames = 0;
    while (frames < 30 && console_memory.ram[0x10] != 1) {
        run_frame();
        ++frames;
    }
    EXPECT_EQ(console_memory.ram[0x10], 1) << "main CPU at $" << std::hex << cpu_current_pc();
    EXPECT_LT(frames, 5);

    std::vector<std::uint8_t> sound = sound_program();
    EXPECT_EQ(0, std::memcmp(apu_internal.sound_ram + 0x0300, sound.data(), sound.size()));
    EXPECT_EQ(apu_state.boot_upload_state, 9);
    EXPECT_EQ(apu_registers.pc, 0x0311); // past the SLEEP, written back at the frame end
    EXPECT_EQ(apu_internal.apu_executing, 0);
}

} // namespace
