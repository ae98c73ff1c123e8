// General DMA of a whole 64 KiB bank from work RAM into each fast-path target, with the
// scheduler's events held out of reach (the transfer alone) and with the catch-up of the
// 383 lines such a transfer takes.

#include <benchmark/benchmark.h>

#include <climits>
#include <cstring>
#include <vector>

#include "console/apu/apu.h"
#include "console/cpu/cpu.h"
#include "console/ppu/ppu.h"

namespace {

// A 32 KiB LoROM image that loops at its reset vector.
std::vector<uint8_t> loop_image() {
    std::vector<uint8_t> image(0x8000, 0);
    image[0] = 0x80; // BRA -2
    image[1] = 0xFE;
    const size_t h = 0x7FB0;
    std::memset(&image[h + 0x10], ' ', 21);
    std::memcpy(&image[h + 0x10], "DMA BENCH", 9);
    image[h + 0x25] = 0x20;
    image[h + 0x27] = 0x08;
    image[h + 0x2A] = 0x33;
    image[0x7FFC] = 0x00;
    image[0x7FFD] = 0x80;
    image[h + 0x2C] = image[h + 0x2D] = 0xFF;
    uint16_t sum = 0;
    for (uint8_t b : image)
        sum = uint16_t(sum + b);
    image[h + 0x2C] = uint8_t(~sum);
    image[h + 0x2D] = uint8_t(~sum >> 8);
    image[h + 0x2E] = uint8_t(sum);
    image[h + 0x2F] = uint8_t(sum >> 8);
    return image;
}

bool boot() {
    init_console_memory();
    if (!memory_init()) return false;
    const std::vector<uint8_t> image = loop_image();
    if (load_rom(nullptr, image.data(), image.size()) != 0) return false;
    apu_settings.sound_enabled = 0;
    for (uint32_t i = 0; i < 0x10000; ++i)
        console_memory.ram[0x10000 + i] = uint8_t(i * 13);
    return true;
}

// state.range(0): the target (0 VRAM words, 1 VRAM high bytes, 2 work-RAM port, 3 palette,
// 4 sprite memory, 5 other registers); state.range(1): 1 with the scheduler's catch-up.
void BM_Dma64KiB(benchmark::State& state) {
    static const uint8_t mode[] = {1, 0, 0, 0, 0, 4};
    static const uint8_t b_address[] = {0x18, 0x19, 0x80, 0x22, 0x04, 0x40};
    const int64_t target = state.range(0);
    const bool catch_up = state.range(1) != 0;
    if (!boot()) {
        state.SkipWithError("no console");
        return;
    }
    ppu_write_register(0x80, 0x2115);
    for (auto _ : state) {
        DmaChannel& ch = dma_channels[0];
        ch.to_cpu = 0;
        ch.a_fixed = 0;
        ch.a_decrement = 0;
        ch.transfer_mode = mode[target];
        ch.a_bank = 0x7F;
        ch.a_address = 0;
        ch.b_address = b_address[target];
        ch.byte_count = 0;
        cpu_state.v_counter = 10;
        cpu_state.cycles = 0;
        cpu_state.event_kind = HBLANK_START;
        cpu_state.next_event = catch_up ? emulator_settings.hblank_start : INT_MAX;
        dma_do_channel(0);
        benchmark::DoNotOptimize(ppu_memory.vram[0x1234]);
    }
    state.SetBytesProcessed(state.iterations() * 0x10000);
    memory_free();
}

BENCHMARK(BM_Dma64KiB)
    ->ArgNames({"target", "catch_up"})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

} // namespace
