// Picture processor and DMA: the cost of drawing a whole frame (update_screen) for scenes of
// growing weight, whole emulated frames of full-screen scenes, and a 64 KiB general DMA.
// The scenes are written straight through the register ports after the scene loader program has
// booted, so the CPU only idles in its end loop while the frames run.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "console/apu/apu.h"
#include "console/cpu/cpu.h"
#include "console/ppu/ppu.h"

namespace {

enum class SceneKind {
    Mode1OneLayer,
    Mode1ThreeLayers,        // BG1-BG3, no sprites, no colour math
    Mode1ThreeLayersSprites, // and 128 sprites of 32x32
    Mode1Full,               // and colour math with BG3 on the sub screen
    Mode7Full,
};

uint32_t lcg_state = 12345;
uint32_t next_random() {
    lcg_state = lcg_state * 1664525u + 1013904223u;
    return lcg_state >> 8;
}

void reg(uint16_t address, uint8_t value) {
    ppu_write_register(value, address);
}
void reg_twice(uint16_t address, uint16_t value) {
    reg(address, static_cast<uint8_t>(value));
    reg(address, static_cast<uint8_t>(value >> 8));
}
// `count` words from `word_address`, each made by `make`.
template <typename Make>
void vram_fill(uint16_t word_address, uint32_t count, Make make) {
    reg(0x2115, 0x80);
    reg(0x2116, static_cast<uint8_t>(word_address));
    reg(0x2117, static_cast<uint8_t>(word_address >> 8));
    for (uint32_t i = 0; i < count; ++i) {
        const uint16_t value = make(i);
        reg(0x2118, static_cast<uint8_t>(value));
        reg(0x2119, static_cast<uint8_t>(value >> 8));
    }
}

// 128 visible 32x32 sprites (size select 1: 8/32) with tiles at word $6000.
void sprites_everywhere() {
    reg(0x2101, 0x23);
    reg(0x2102, 0);
    reg(0x2103, 0);
    for (uint32_t n = 0; n < 128; ++n) {
        reg(0x2104, static_cast<uint8_t>(next_random() % 224));  // x
        reg(0x2104, static_cast<uint8_t>(next_random() % 192));  // y
        reg(0x2104, static_cast<uint8_t>(next_random()));        // tile
        reg(0x2104, static_cast<uint8_t>(next_random() & 0xFE)); // palette, priority, flips
    }
    for (uint32_t j = 0; j < 32; ++j)
        reg(0x2104, 0xAA); // every sprite large, H bit 8 clear
    vram_fill(0x6000, 0x1000, [](uint32_t) { return static_cast<uint16_t>(next_random()); });
}

void palette_random() {
    reg(0x2121, 0);
    for (uint32_t i = 0; i < 256; ++i) {
        const uint32_t c = next_random() & 0x7FFF;
        reg(0x2122, static_cast<uint8_t>(c));
        reg(0x2122, static_cast<uint8_t>(c >> 8));
    }
}

void build_scene(SceneKind kind) {
    lcg_state = 12345;
    palette_random();
    if (kind == SceneKind::Mode7Full) {
        reg(0x2105, 0x07);
        reg(0x211A, 0x00);
        reg_twice(0x211B, 181);
        reg_twice(0x211C, 181);
        reg_twice(0x211D, static_cast<uint16_t>(-181));
        reg_twice(0x211E, 181);
        reg_twice(0x211F, 128);
        reg_twice(0x2120, 112);
        // map cells in the low bytes, tile pixels in the high bytes, all random
        vram_fill(0x0000, 0x4000, [](uint32_t) { return static_cast<uint16_t>(next_random()); });
        sprites_everywhere();
        reg(0x212C, 0x11);
        reg(0x212D, 0x10);
        reg(0x2130, 0x02);
        reg(0x2131, 0x01);
        reg(0x2100, 0x0F);
        return;
    }
    reg(0x2105, 0x01);
    reg(0x2107, 0x04); // BG1 map at word $0400
    reg(0x2108, 0x08); // BG2 $0800
    reg(0x2109, 0x0C); // BG3 $0C00
    reg(0x210B, 0x32); // BG1 tiles at $2000, BG2 at $3000
    reg(0x210C, 0x01); // BG3 at $1000
    auto tiles = [](uint32_t) { return static_cast<uint16_t>(next_random()); };
    vram_fill(0x2000, 64 * 16, tiles);
    vram_fill(0x3000, 64 * 16, tiles);
    vram_fill(0x1000, 64 * 8, tiles);
    // map entries: tile 0-63, any palette, priority and flips
    auto entries = [](uint32_t) { return static_cast<uint16_t>((next_random() & 0xFC3F)); };
    vram_fill(0x0400, 1024, entries);
    vram_fill(0x0800, 1024, entries);
    vram_fill(0x0C00, 1024, entries);
    reg_twice(0x210D, 3);
    reg_twice(0x210E, 7);
    reg_twice(0x210F, 100);
    reg_twice(0x2111, 51);
    if (kind == SceneKind::Mode1OneLayer) {
        reg(0x212C, 0x01);
        reg(0x2100, 0x0F);
        return;
    }
    if (kind == SceneKind::Mode1ThreeLayers) {
        reg(0x212C, 0x07);
        reg(0x2100, 0x0F);
        return;
    }
    sprites_everywhere();
    if (kind == SceneKind::Mode1ThreeLayersSprites) {
        reg(0x212C, 0x17);
        reg(0x2100, 0x0F);
        return;
    }
    reg(0x212C, 0x17); // BG1, BG2, BG3 and sprites
    reg(0x212D, 0x04); // BG3 on the sub screen
    reg(0x2130, 0x02);
    reg(0x2131, 0x53); // add-half on BG1, BG2 and sprites
    reg(0x2100, 0x0F);
}

bool boot_loader() {
    static const bool started = [] {
        init_console_memory();
        return true;
    }();
    (void)started;
    if (!memory_init()) return false;
    const std::string image = std::string(HD_ROM_DIR) + "/ppu_scene.sfc";
    if (load_rom(image.c_str(), nullptr, 0) != 0) return false;
    for (int i = 0; i < 3; ++i)
        run_frame();
    return true;
}

void BM_UpdateScreen(benchmark::State& state, SceneKind kind) {
    if (!boot_loader()) {
        state.SkipWithError("the scene loader image does not load (build test_roms)");
        return;
    }
    build_scene(kind);
    const uint32_t height = ppu_state.screen_height;
    ppu_start_frame();
    for (uint32_t v = 1; v <= height; ++v)
        ppu_latch_line(v);
    for (auto _ : state) {
        ppu_derived.pending_start_line = 0;
        ppu_derived.current_line = height;
        update_screen();
        benchmark::DoNotOptimize(frame_buffer[100 * FRAME_ROW_PIXELS + 100]);
    }
    state.counters["ms/frame"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 1e-3,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    memory_free();
}

// The same frame drawn one line per call, as when a register that draws pending lines
// changes on every line (H-DMA on the palette or the windows).
void BM_UpdateScreenPerLine(benchmark::State& state, SceneKind kind) {
    if (!boot_loader()) {
        state.SkipWithError("the scene loader image does not load (build test_roms)");
        return;
    }
    build_scene(kind);
    const uint32_t height = ppu_state.screen_height;
    ppu_start_frame();
    for (uint32_t v = 1; v <= height; ++v)
        ppu_latch_line(v);
    for (auto _ : state) {
        for (uint32_t line = 0; line < height; ++line) {
            ppu_derived.pending_start_line = line;
            ppu_derived.current_line = line + 1;
            update_screen();
        }
        benchmark::DoNotOptimize(frame_buffer[100 * FRAME_ROW_PIXELS + 100]);
    }
    state.counters["ms/frame"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 1e-3,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    memory_free();
}

void BM_Frame(benchmark::State& state, SceneKind kind) {
    if (!boot_loader()) {
        state.SkipWithError("the scene loader image does not load (build test_roms)");
        return;
    }
    build_scene(kind);
    run_frame();
    for (auto _ : state)
        run_frame();
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    memory_free();
}

// A 64 KiB transfer from ROM into video memory (byte count 0); the scheduler and, with sound
// on, the sound CPU catch up on the 524296 cycles afterwards, as they do in a game.
void BM_Dma64KiB(benchmark::State& state, bool sound) {
    if (!boot_loader()) {
        state.SkipWithError("the scene loader image does not load (build test_roms)");
        return;
    }
    apu_settings.sound_enabled = sound ? 1 : 0;
    for (auto _ : state) {
        reg(0x2115, 0x80);
        reg_twice(0x2116, 0);
        cpu_io_write_register(0x01, 0x4300); // mode 1, A address stepping up
        cpu_io_write_register(0x18, 0x4301); // $2118/$2119
        cpu_io_write_register(0x00, 0x4302);
        cpu_io_write_register(0x80, 0x4303);
        cpu_io_write_register(0x01, 0x4304); // $01:8000
        cpu_io_write_register(0x00, 0x4305);
        cpu_io_write_register(0x00, 0x4306); // 65536 bytes
        dma_do_channel(0);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 65536);
    apu_settings.sound_enabled = 1;
    memory_free();
}

BENCHMARK_CAPTURE(BM_UpdateScreen, mode1_one_layer, SceneKind::Mode1OneLayer);
BENCHMARK_CAPTURE(BM_UpdateScreen, mode1_three_layers, SceneKind::Mode1ThreeLayers);
BENCHMARK_CAPTURE(BM_UpdateScreen, mode1_three_layers_128_sprites,
                  SceneKind::Mode1ThreeLayersSprites);
BENCHMARK_CAPTURE(BM_UpdateScreen, mode1_three_layers_128_sprites_math, SceneKind::Mode1Full);
BENCHMARK_CAPTURE(BM_UpdateScreenPerLine, mode1_three_layers_128_sprites_math,
                  SceneKind::Mode1Full);
BENCHMARK_CAPTURE(BM_UpdateScreen, mode7_128_sprites_math, SceneKind::Mode7Full);
BENCHMARK_CAPTURE(BM_Frame, mode1_three_layers_128_sprites_math, SceneKind::Mode1Full);
BENCHMARK_CAPTURE(BM_Frame, mode7_128_sprites_math, SceneKind::Mode7Full);
BENCHMARK_CAPTURE(BM_Dma64KiB, sound_off, false);
BENCHMARK_CAPTURE(BM_Dma64KiB, sound_on, true);

} // namespace
