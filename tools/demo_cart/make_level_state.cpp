// Runs a demo cartridge headless to its first level start and writes the frozen machine state.
// The cartridge keeps its mode byte at work RAM $0000; mode 2 means a level is about to start.
// Start is pressed and released in turns (the boot notice takes any button, the title Start).
//   make_level_state IMAGE OUTPUT

#include <cstdint>
#include <cstdio>

#include "console/apu/apu.h"
#include "console/cpu/cpu.h"
#include "console/ppu/ppu.h"

namespace {

constexpr uint8_t MODE_READY = 2;
constexpr uint32_t FRAME_LIMIT = 600;
constexpr uint32_t START_BUTTON = 0x1000;

void report(const char* text, const char* name) {
    std::fprintf(stderr, "make_level_state: %s %s\n", text, name);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_level_state IMAGE OUTPUT\n");
        return 2;
    }
    init_console_memory();
    if (!memory_init()) {
        report("cannot allocate the console memory for", argv[1]);
        return 1;
    }
    if (load_rom(argv[1], nullptr, 0) != 0 || console_memory.rom_size == 0) {
        report("cannot load", argv[1]);
        return 1;
    }
    joypad_words[0] = joypad_words[1] = 0;
    uint32_t frame = 0;
    for (; frame < FRAME_LIMIT && console_memory.ram[0] != MODE_READY; ++frame) {
        joypad_words[0] = (frame / 8) % 2 ? START_BUTTON : 0;
        run_frame();
    }
    joypad_words[0] = 0;
    if (console_memory.ram[0] != MODE_READY) {
        report("no level start reached by", argv[1]);
        return 1;
    }
    StateBuffer state;
    if (!state_buffer_create(&state) || freeze_state(&state) != 1) {
        report("cannot freeze", argv[1]);
        return 1;
    }
    std::FILE* out = std::fopen(argv[2], "wb");
    bool ok = out && std::fwrite(state.data, 1, state.position, out) == state.position;
    if (out && std::fclose(out) != 0) ok = false;
    state_buffer_free(&state);
    if (!ok) {
        report("cannot write", argv[2]);
        return 1;
    }
    return 0;
}
