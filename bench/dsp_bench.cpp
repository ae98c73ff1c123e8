// Sound DSP render cost: eight voices playing looping BRR samples (all four filters, pitches
// from below 1.0 up to 3.5 source samples per output sample, one pitch-modulated, one noise)
// with echo on every voice at the longest delay, the FIR filter and feedback.
#include "console/apu/apu.h"
#include "console/cpu/cpu.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

namespace {

constexpr uint16_t DIRECTORY = 0x0200;
constexpr uint16_t SAMPLE = 0x0300;
constexpr int SAMPLE_BLOCKS = 16;

void dsp_write(uint8_t reg, uint8_t value) {
    apu_internal.sound_ram[0xF2] = reg;
    apu_set_dsp(value);
}

// A looping sample of 16 blocks that cycles through the four filters and a few shifts.
void write_sample() {
    uint8_t* ram = apu_internal.sound_ram;
    uint32_t noise = 0x12345678;
    for (int b = 0; b < SAMPLE_BLOCKS; ++b) {
        uint8_t* block = ram + SAMPLE + 9 * b;
        const uint8_t shift = static_cast<uint8_t>(6 + (b % 4));
        const uint8_t filter = static_cast<uint8_t>(b % 4);
        block[0] = static_cast<uint8_t>(shift << 4 | filter << 2);
        for (int i = 1; i < 9; ++i) {
            noise = noise * 1103515245u + 12345u;
            block[i] = static_cast<uint8_t>(noise >> 16);
        }
    }
    ram[SAMPLE + 9 * (SAMPLE_BLOCKS - 1)] |= 0x03; // end with loop
    for (int source = 0; source < 2; ++source) {
        ram[DIRECTORY + 4 * source + 0] = SAMPLE & 0xFF;
        ram[DIRECTORY + 4 * source + 1] = SAMPLE >> 8;
        ram[DIRECTORY + 4 * source + 2] = (SAMPLE + 9 * 4) & 0xFF; // loop into the fifth block
        ram[DIRECTORY + 4 * source + 3] = (SAMPLE + 9 * 4) >> 8;
    }
}

// high: P from $0800 up to $3FFF (0.34 to 2.73 source samples per output sample); otherwise all
// eight voices at the lower pitches of ordinary music, $0400 to $1180.
bool set_up(bool high) {
    static const bool started = [] {
        init_console_memory();
        return true;
    }();
    (void)started;
    if (!memory_init()) return false;
    apu_internal.one_cycle = 21;
    apu_reset();
    write_sample();
    const uint16_t high_pitch[8] = {0x0800, 0x1000, 0x1800, 0x2000, 0x2800, 0x3000, 0x3800, 0x3FFF};
    const uint16_t low_pitch[8] = {0x0400, 0x0600, 0x0800, 0x0A00, 0x0C80, 0x0E00, 0x1000, 0x1180};
    const uint16_t* pitch = high ? high_pitch : low_pitch;
    for (int v = 0; v < 8; ++v) {
        const uint8_t r = static_cast<uint8_t>(v << 4);
        dsp_write(r | 0x00, static_cast<uint8_t>(0x30 + v)); // VOL(L)
        dsp_write(r | 0x01, static_cast<uint8_t>(0x38 - v)); // VOL(R)
        dsp_write(r | 0x02, static_cast<uint8_t>(pitch[v]));
        dsp_write(r | 0x03, static_cast<uint8_t>(pitch[v] >> 8));
        dsp_write(r | 0x04, static_cast<uint8_t>(v & 1)); // SRCN
        if (v < 4) {
            dsp_write(r | 0x05, 0x8F); // ADSR: instant attack, then sustain forever
            dsp_write(r | 0x06, 0xE0);
        } else {
            dsp_write(r | 0x05, 0x00);
            dsp_write(r | 0x07, v == 4 ? 0x7F : static_cast<uint8_t>(0xC0 + 8 * v)); // GAIN
        }
    }
    const int fir[8] = {0x40, 0x20, 0x10, 0x08, 0xF8, 0x04, 0xFC, 0x02};
    for (int k = 0; k < 8; ++k)
        dsp_write(static_cast<uint8_t>(k << 4 | 0x0F), static_cast<uint8_t>(fir[k]));
    dsp_write(0x5D, DIRECTORY >> 8); // DIR
    dsp_write(0x0C, 0x60);           // MVOL
    dsp_write(0x1C, 0x60);
    dsp_write(0x2C, 0x30); // EVOL
    dsp_write(0x3C, 0x30);
    dsp_write(0x0D, 0x40); // EFB
    dsp_write(0x7D, 15);   // EDL: the longest echo
    dsp_write(0x2D, 0x04); // PMON: voice 2 follows voice 1
    dsp_write(0x3D, 0x80); // NON: voice 7 plays noise
    dsp_write(0x6C, 0x1C); // FLG: sound on, echo writes on, noise rate 28
    dsp_write(0x4D, 0xFF); // EON
    dsp_write(0x5C, 0x00); // KOF
    dsp_write(0x4C, 0xFF); // KON
    return true;
}

// One iteration renders one second of sound: 47 blocks of 1024 frames (48128 frames).
void BM_DspEightVoicesEcho(benchmark::State& state) {
    if (!set_up(state.range(0) != 0)) {
        state.SkipWithError("cannot allocate console memory");
        return;
    }
    static int16_t out[SOUND_BLOCK_SAMPLES];
    constexpr int BLOCKS_PER_SECOND = (SOUND_RATE + SOUND_BLOCK_FRAMES - 1) / SOUND_BLOCK_FRAMES;
    for (auto _ : state) {
        for (int b = 0; b < BLOCKS_PER_SECOND; ++b) {
            sound_mix_samples(out);
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetItemsProcessed(state.iterations() * BLOCKS_PER_SECOND * SOUND_BLOCK_FRAMES);
    state.SetLabel(apu_state.keyed_voices == 0xFF ? "eight voices sounding" : "a voice ended");
    memory_free();
}
BENCHMARK(BM_DspEightVoicesEcho)
    ->ArgName("high_pitch")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);

} // namespace
