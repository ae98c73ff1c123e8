// Sound-CPU instructions per second: a loop of mixed instructions (direct-page and indexed
// accesses, MUL, 16-bit arithmetic, a branch) run by the catch-up of the sound CPU with the main
// CPU.
#include "console/apu/apu.h"
#include "console/cpu/cpu.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

namespace {

constexpr uint16_t ORIGIN = 0x0200;
constexpr uint8_t COUNTER = 0x24;     // direct-page word: loop iterations
constexpr int LOOP_INSTRUCTIONS = 13; // per iteration of the loop below
constexpr int32_t FRAME_CYCLES = 263 * 1368;

// clang-format off
const uint8_t PROGRAM[] = {
    0xE8, 0x12,       // mov a,#$12
    0x84, 0x20,       // adc a,$20
    0xC4, 0x20,       // mov $20,a
    0x5D,             // mov x,a
    0xF5, 0x00, 0x03, // mov a,!$0300+x
    0xD5, 0x00, 0x04, // mov !$0400+x,a
    0xCF,             // mul ya
    0x7A, 0x22,       // addw ya,$22
    0xDA, 0x22,       // movw $22,ya
    0x1C,             // asl a
    0xFC,             // inc y
    0x3A, 0x24,       // incw $24
    0x2F, 0xE8,       // bra $0200
};
// clang-format on

uint16_t counter() {
    return static_cast<uint16_t>(apu_internal.sound_ram[COUNTER] |
                                 apu_internal.sound_ram[COUNTER + 1] << 8);
}

void BM_SoundCpuLoop(benchmark::State& state) {
    static const bool started = [] {
        init_console_memory();
        return true;
    }();
    (void)started;
    if (!memory_init()) {
        state.SkipWithError("cannot allocate console memory");
        return;
    }
    apu_internal.one_cycle = 21;
    apu_internal.cpu_executing = 1;
    apu_reset();
    std::memcpy(apu_internal.sound_ram + ORIGIN, PROGRAM, sizeof PROGRAM);
    apu_internal.apu_pc_ptr = apu_internal.sound_ram + ORIGIN;
    apu_state.boot_upload_state = 9;

    uint64_t instructions = 0;
    uint16_t last = counter();
    for (auto _ : state) {
        // One frame of main-CPU time, then both clocks move back as the line ends do.
        apu_catch_up(FRAME_CYCLES, 1);
        apu_state.apu_cycles -= FRAME_CYCLES;
        const uint16_t now = counter();
        instructions += static_cast<uint16_t>(now - last) * uint64_t{LOOP_INSTRUCTIONS};
        last = now;
    }
    state.SetItemsProcessed(static_cast<int64_t>(instructions));
    memory_free();
}
BENCHMARK(BM_SoundCpuLoop);

} // namespace
