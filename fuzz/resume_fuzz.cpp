// The resume path: a settings file with resume states is loaded, and each game's state is thawed
// on that game's demo cartridge (from the archive linked in) and runs a few frames, as Continue
// does.
//
// The first byte chooses how the rest becomes a settings file:
//   bit 0 set    the rest is the file exactly as given;
//   bit 0 clear  the default record with resume states built from the demo cartridges' level-start
//                states (bit 1: the first game's, bit 2: the second's), each cut and edited as
//                the rest says: a 32-bit cut (bit 31 set: keep cut % (size + 1) bytes), then
//                4-byte edits (24-bit offset, byte).
// Started with an empty corpus folder as its first folder argument, the target writes a few
// small start inputs of that second form there.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "console/apu/apu.h"
#include "console/cpu/cpu.h"
#include "fuzz/fuzz.h"
#include "game/game.h"
#include "platform/platform.h"
#include "store/store.h"

namespace {

const char* const kGames[GAME_COUNT] = {"quovels", "tovik"};

std::vector<uint8_t> g_levelStates[GAME_COUNT];
GameIndex g_running = GAME_COUNT;

void Boot() {
    const PlatformBlob a = GetBlob(1024), b = GetBlob(1025);
    BuildArchiveIndex(a.data, a.size, b.data, b.size);
    init_console_memory();
    for (GameIndex g = 0; g < GAME_COUNT; ++g) {
        const std::string name = std::string("roms\\") + kGames[g] + "_level.vqk";
        if (const ArchiveEntry* e = FindArchiveEntry(name))
            g_levelStates[g].assign(e->data, e->data + e->size);
    }
    // Continue starts the game without a level start, then thaws the resume state.
    level_start_params.start_level = 255;
}

std::vector<uint8_t> EditedState(GameIndex game, const uint8_t* data, size_t size) {
    std::vector<uint8_t> state = g_levelStates[game];
    size_t at = 0;
    if (size >= 4) {
        uint32_t cut;
        std::memcpy(&cut, data, 4);
        if (cut & 0x80000000u) state.resize(cut % (state.size() + 1));
        at = 4;
    }
    for (; at + 4 <= size && !state.empty(); at += 4) {
        const uint32_t offset = data[at] | data[at + 1] << 8 | data[at + 2] << 16;
        state[offset % state.size()] = data[at + 3];
    }
    return state;
}

std::vector<uint8_t> SettingsFile(uint8_t mode, const uint8_t* data, size_t size) {
    std::vector<uint8_t> states[GAME_COUNT];
    for (GameIndex g = 0; g < GAME_COUNT; ++g) {
        if (mode & (2 << g)) states[g] = EditedState(g, data, size);
    }
    return BuildSettingsFile(DefaultSettings(), 1, states[0].data(), states[0].size(),
                             states[1].data(), states[1].size());
}

std::vector<StartInput> MakeStartInputs() {
    auto input = [](uint8_t mode, std::vector<uint8_t> rest) {
        rest.insert(rest.begin(), mode);
        return rest;
    };
    return {
        {"both-whole", input(6, {})},
        {"first-whole", input(2, {})},
        {"second-whole", input(4, {})},
        {"first-cut", input(2, {0x00, 0x10, 0x00, 0x80})},
        // the first bytes of the state changed
        {"second-edited", input(4, {0, 0, 0, 0, 0x00, 0x00, 0x00, 0xFF, 0x09, 0x00, 0x00, 0x00})},
        {"file-defaults",
         [] {
             const SettingsRecord record = DefaultSettings();
             std::vector<uint8_t> file = BuildSettingsFile(record, 1, nullptr, 0, nullptr, 0);
             file.insert(file.begin(), 1);
             return file;
         }()},
    };
}

void RunResume(GameIndex game) {
    if (g_resumeBlobs[game].empty()) return;
    if (g_running != game) {
        if (emulation_init(kGames[game]) != 0) return;
        g_running = game;
    }
    StateBuffer reader;
    state_buffer_reader(&reader, g_resumeBlobs[game].data(), g_resumeBlobs[game].size());
    if (thaw_state(&reader) != 1) return;
    int16_t samples[SOUND_BLOCK_SAMPLES];
    for (int frame = 0; frame < 3; ++frame) {
        run_frame();
        sound_mix_samples(samples);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    Boot();
    WriteStartInputsIfEmpty(*argc, *argv, MakeStartInputs);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::vector<uint8_t> file;
    if (data[0] & 1) {
        file.assign(data + 1, data + size);
    } else {
        file = SettingsFile(data[0], data + 1, size - 1);
    }
    g_resumeBlobs[0].clear();
    g_resumeBlobs[1].clear();
    if (!LoadSettings(file.data(), file.size())) return 0;
    for (GameIndex g = 0; g < GAME_COUNT; ++g)
        RunResume(g);
    return 0;
}
