// Emulated frames per second on the console test programs: each benchmark loads one image and
// runs whole frames through the console's public interface, as the headless runner does.

#include <benchmark/benchmark.h>

#include <string>

#include "console/cpu/cpu.h"
#include "console/ppu/ppu.h"

namespace {

void run_program(benchmark::State& state, const char* program, bool idle_skip) {
    init_console_memory();
    if (!memory_init()) {
        state.SkipWithError("no console memory");
        return;
    }
    emulator_settings.idle_skip_default = idle_skip ? 1 : 0;
    const std::string image = std::string(HD_ROM_DIR) + "/" + program + ".sfc";
    if (load_rom(image.c_str(), nullptr, 0) != 0) {
        state.SkipWithError("image does not load (build the test_roms target)");
        memory_free();
        return;
    }
    // Past the program's set-up, into its steady frames.
    for (int i = 0; i < 10; ++i)
        run_frame();
    for (auto _ : state)
        run_frame();
    state.SetItemsProcessed(state.iterations());
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    memory_free();
}

// Busy CPU: the native-mode program ends in a branch loop that never idles.
void BM_CpuLoop(benchmark::State& state) {
    run_program(state, "cpu_native", true);
}
// NMI every frame, idle polling of work RAM between them, with and without idle skipping.
void BM_JoypadPollIdleSkip(benchmark::State& state) {
    run_program(state, "joypad_autoread", true);
}
void BM_JoypadPollNoIdleSkip(benchmark::State& state) {
    run_program(state, "joypad_autoread", false);
}
// Drawing: a full tile layer with sprites, mode 7, and H-DMA changing the palette every line
// (every line becomes a separate draw).
void BM_PictureTiles(benchmark::State& state) {
    run_program(state, "picture_tiles", true);
}
void BM_PictureMode7(benchmark::State& state) {
    run_program(state, "picture_mode7", true);
}
void BM_PictureHdmaPerLine(benchmark::State& state) {
    run_program(state, "picture_hdma", true);
}
void BM_PictureWindowColourMath(benchmark::State& state) {
    run_program(state, "picture_effects", true);
}

// The sound CPU busy in a branch loop after its upload: it is brought level before every
// main-CPU instruction.
void BM_SoundCpuBusy(benchmark::State& state) {
    run_program(state, "sound_tone", true);
}

} // namespace

BENCHMARK(BM_CpuLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JoypadPollIdleSkip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JoypadPollNoIdleSkip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PictureTiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PictureMode7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PictureHdmaPerLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PictureWindowColourMath)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoundCpuBusy)->Unit(benchmark::kMillisecond);
