// Main-CPU instructions per second: a tight loop of mixed instructions in cartridge ROM with
// loads, stores and read-modify-write accesses to work RAM, all through the bus and the run loop.
#include "console/apu/apu.h"
#include "console/cpu/cpu.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr size_t IMAGE_SIZE = 0x20000; // 128 KiB LoROM
constexpr size_t HEADER = 0x7FB0;      // $00:FFB0
constexpr uint16_t COUNTER = 0x0010;   // loop iterations, 16 bits
constexpr int LOOP_INSTRUCTIONS = 15;  // per iteration of `loop` below

// clang-format off
const uint8_t PROGRAM[] = {
    0x18,             // 8000 clc
    0xFB,             // 8001 xce            native mode
    0xA9, 0x80,       // 8002 lda #$80
    0x8D, 0x00, 0x21, // 8004 sta $2100      forced blank: no picture to draw
    0xC2, 0x30,       // 8007 rep #$30       16-bit A, X, Y
    0x64, 0x10,       // 8009 stz $10
    // loop:
    0xA5, 0x12,       // 800B lda $12
    0x18,             // 800D clc
    0x69, 0x34, 0x12, // 800E adc #$1234
    0x85, 0x12,       // 8011 sta $12
    0xAD, 0x00, 0x02, // 8013 lda $0200
    0x49, 0xFF, 0x00, // 8016 eor #$00FF
    0x8D, 0x00, 0x02, // 8019 sta $0200
    0x0A,             // 801C asl a
    0x29, 0xFE, 0x00, // 801D and #$00FE
    0xAA,             // 8020 tax
    0xBD, 0x00, 0x03, // 8021 lda $0300,x
    0x9D, 0x00, 0x04, // 8024 sta $0400,x
    0xC8,             // 8027 iny
    0xE6, 0x10,       // 8028 inc $10
    0xD0, 0xDF,       // 802A bne loop
    0x80, 0xDD,       // 802C bra loop
};
// clang-format on

std::vector<uint8_t> make_image() {
    std::vector<uint8_t> image(IMAGE_SIZE, 0);
    std::memcpy(image.data(), PROGRAM, sizeof PROGRAM);
    uint8_t* h = &image[HEADER];
    std::memcpy(h, "HDTEST", 6);
    std::memset(h + 0x10, ' ', 21);
    std::memcpy(h + 0x10, "CPU BENCH", 9);
    h[0x25] = 0x20; // LoROM
    h[0x27] = 0x07; // 128 KiB
    h[0x29] = 0x01; // NTSC
    h[0x2A] = 0x33;
    h[0x2C] = h[0x2D] = 0xFF;
    h[0x4C] = 0x00; // reset vector $8000
    h[0x4D] = 0x80;
    uint32_t sum = 0;
    for (uint8_t b : image)
        sum += b;
    const uint16_t checksum = static_cast<uint16_t>(sum);
    h[0x2C] = static_cast<uint8_t>(~checksum);
    h[0x2D] = static_cast<uint8_t>(~checksum >> 8);
    h[0x2E] = static_cast<uint8_t>(checksum);
    h[0x2F] = static_cast<uint8_t>(checksum >> 8);
    return image;
}

uint16_t counter() {
    return static_cast<uint16_t>(console_memory.ram[COUNTER] | console_memory.ram[COUNTER + 1]
                                                                   << 8);
}

bool boot(const std::vector<uint8_t>& image) {
    static const bool started = [] {
        init_console_memory();
        return true;
    }();
    (void)started;
    if (!memory_init()) return false;
    return load_rom(nullptr, image.data(), image.size()) == 0;
}

// Runs frames and counts the loop's instructions.
void run_loop(benchmark::State& state) {
    uint64_t instructions = 0;
    uint16_t last = counter();
    for (auto _ : state) {
        run_frame();
        const uint16_t now = counter();
        instructions += static_cast<uint16_t>(now - last) * uint64_t{LOOP_INSTRUCTIONS};
        last = now;
    }
    state.SetItemsProcessed(static_cast<int64_t>(instructions));
    state.counters["instructions_per_frame"] =
        benchmark::Counter(double(instructions), benchmark::Counter::kAvgIterations);
}

// The sound CPU waits in the boot handshake, stopped, as while a game has not uploaded yet.
void BM_CpuLoop_SoundStopped(benchmark::State& state) {
    const std::vector<uint8_t> image = make_image();
    if (!boot(image)) {
        state.SkipWithError("cannot boot the image");
        return;
    }
    run_frame();
    run_loop(state);
    memory_free();
}
BENCHMARK(BM_CpuLoop_SoundStopped);

// The sound CPU runs a loop of its own that never polls, so it is due a catch-up before every
// main-CPU instruction.
void BM_CpuLoop_SoundRunning(benchmark::State& state) {
    const std::vector<uint8_t> image = make_image();
    if (!boot(image)) {
        state.SkipWithError("cannot boot the image");
        return;
    }
    // inc x; mov a,x; adc a,$20; mov $20,a; bra back
    const uint8_t sound_loop[] = {0x3D, 0x7D, 0x84, 0x20, 0xC4, 0x20, 0x2F, 0xF8};
    std::memcpy(apu_internal.sound_ram + 0x0200, sound_loop, sizeof sound_loop);
    apu_internal.apu_pc_ptr = apu_internal.sound_ram + 0x0200;
    apu_state.boot_upload_state = 9;
    apu_internal.apu_executing = 1;
    run_frame();
    run_loop(state);
    memory_free();
}
BENCHMARK(BM_CpuLoop_SoundRunning);

} // namespace
