// Emulated frames per second on the console test programs: each benchmark loads one image and
// runs whole frames through the console's public interface, as the headless runner does, with
// the sound mixed as the frames make it due.

#include <benchmark/benchmark.h>

#include <string>

#include "console/apu/apu.h"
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
    // The sound blocks that the emulated time has made due, mixed and dropped.
    const uint64_t fps = console_memory.frames_per_second ? console_memory.frames_per_second : 60;
    static int16_t block[SOUND_BLOCK_SAMPLES];
    uint64_t frames = 0;
    uint64_t mixed = 0;
    auto frame = [&] {
        run_frame();
        ++frames;
        for (; mixed < frames * SOUND_RATE / fps; mixed += SOUND_BLOCK_FRAMES)
            sound_mix_samples(block);
    };
    // Past the program's set-up, into its steady frames.
    for (int i = 0; i < 30; ++i)
        frame();
    for (auto _ : state)
        frame();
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

// The sound CPU busy in a branch loop after its upload, due a catch-up before every main-CPU
// instruction.
void BM_SoundCpuBusy(benchmark::State& state) {
    run_program(state, "sound_tone", true);
}

// The heaviest kinds of program, one test cartridge each (tests/roms/workload): H-DMA writing
// eight palette entries a line under two layers and 128 sprites, the same in mode 5 with colour
// math, interlaced mode 5 with per-line scroll H-DMA and a JMP-to-itself main loop, music on the
// sound CPU with the main CPU in a JMP to itself, and mode 7 with the matrix set every line.
void BM_WorkloadPaletteLines(benchmark::State& state) {
    run_program(state, "workload_palette_lines", true);
}
void BM_WorkloadPaletteHires(benchmark::State& state) {
    run_program(state, "workload_palette_hires", true);
}
void BM_WorkloadInterlaceHdma(benchmark::State& state) {
    run_program(state, "workload_interlace_hdma", true);
}
void BM_WorkloadMusic(benchmark::State& state) {
    run_program(state, "workload_music", true);
}
void BM_WorkloadMode7Hdma(benchmark::State& state) {
    run_program(state, "workload_mode7_hdma", true);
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
BENCHMARK(BM_WorkloadPaletteLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorkloadPaletteHires)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorkloadInterlaceHdma)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorkloadMusic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorkloadMode7Hdma)->Unit(benchmark::kMillisecond);
