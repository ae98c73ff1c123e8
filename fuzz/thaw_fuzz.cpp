// thaw_state on outside bytes: either the input itself, or a valid state of a small running
// cartridge cut short and with bytes changed as the input says. An accepted state runs one frame.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "console/apu/apu.h"
#include "console/cpu/cpu.h"

namespace {

std::vector<uint8_t> base_state;

void boot() {
    init_console_memory();
    if (!memory_init()) return;
    std::vector<uint8_t> image(0x8000, 0);
    const uint8_t code[] = {0xA9, 0x81, 0x8D, 0x00, 0x42, 0xEE, 0x00, 0x00, 0x80, 0xFB};
    std::memcpy(image.data(), code, sizeof code); // NMI on; INC $0000; BRA
    const size_t h = 0x7FB0;
    std::memcpy(&image[h + 0x10], "THAW FUZZ            ", 21);
    image[h + 0x25] = 0x20;
    image[h + 0x27] = 0x08;
    image[h + 0x4C] = 0x00;
    image[h + 0x4D] = 0x80;
    (void)load_rom(nullptr, image.data(), image.size());
    for (int n = 0; n < 3; ++n)
        run_frame();
    StateBuffer b;
    if (!state_buffer_create(&b)) return;
    if (freeze_state(&b) == 1) base_state.assign(b.data, b.data + b.size);
    state_buffer_free(&b);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        boot();
        return true;
    }();
    (void)ready;
    if (size == 0 || base_state.empty()) return 0;

    std::vector<uint8_t> state;
    if (data[0] & 1) {
        state.assign(data + 1, data + size);
    } else {
        state = base_state;
        size_t at = 1;
        if (size >= 5) {
            uint32_t cut;
            std::memcpy(&cut, data + 1, 4);
            if (cut & 0x80000000u) state.resize(cut % (state.size() + 1));
            at = 5;
        }
        for (; at + 4 <= size && !state.empty(); at += 4) {
            const uint32_t offset = data[at] | data[at + 1] << 8 | data[at + 2] << 16;
            state[offset % state.size()] = data[at + 3];
        }
    }
    StateBuffer reader;
    state_buffer_reader(&reader, state.data(), state.size());
    if (thaw_state(&reader) == 1) {
        run_frame();
        int16_t samples[SOUND_BLOCK_SAMPLES];
        sound_mix_samples(samples);
        // Leave the next input the running machine it would meet in the program.
        StateBuffer again;
        state_buffer_reader(&again, base_state.data(), base_state.size());
        (void)thaw_state(&again);
    }
    return 0;
}
