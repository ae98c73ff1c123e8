// Settings files: an accepted file saves again into a file that loads to the same record. Each
// input is loaded as given and again with its first 448 bytes taken as a plain record and
// scrambled with a correct check word, so the checks behind the check word are reached.

#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz.h"
#include "store/store.h"

// The default file, one with two small resume states and one with a changed record.
static std::vector<StartInput> MakeStartInputs() {
    const std::vector<uint8_t> first(40, 0x11), second(3, 0x22);
    SettingsRecord played = DefaultSettings();
    played.currentGame = 1;
    played.language = 3;
    played.bestScore[0] = 123456;
    played.achievementMask = 0x5;
    played.levelEntered[1] = 1;
    return {
        {"defaults.cfg", BuildSettingsFile(DefaultSettings(), 1, nullptr, 0, nullptr, 0)},
        {"resume-states.cfg", BuildSettingsFile(DefaultSettings(), 77, first.data(), first.size(),
                                                second.data(), second.size())},
        {"played.cfg", BuildSettingsFile(played, 0xDEADBEEF, nullptr, 0, nullptr, 0)},
    };
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    WriteStartInputsIfEmpty(*argc, *argv, MakeStartInputs);
    return 0;
}

static void Check(const uint8_t* data, size_t size) {
    g_settings = DefaultSettings();
    if (!LoadSettings(data, size)) return;
    const SettingsRecord loaded = g_settings;
    const std::vector<uint8_t> state0 = g_resumeBlobs[0];
    const std::vector<uint8_t> state1 = g_resumeBlobs[1];
    const std::vector<uint8_t> file = BuildSettingsFile(loaded, 12345, state0.data(), state0.size(),
                                                        state1.data(), state1.size());
    if (!LoadSettings(file.data(), file.size())) abort();
    SettingsRecord again = g_settings;
    SettingsRecord first = loaded;
    first.checkWord = again.checkWord = 0;
    if (memcmp(&first, &again, sizeof(SettingsRecord)) != 0) abort();
    if (g_resumeBlobs[0] != state0 || g_resumeBlobs[1] != state1) abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Check(data, size);
    if (size < kSettingsSize) return 0;
    // Plain record with the sizes it declares, scrambled as a save would.
    std::vector<uint8_t> file(data, data + size);
    memcpy(file.data(), ".EMU", 4);
    const uint32_t version = 0xFFFF0010u;
    memcpy(file.data() + 4, &version, 4);
    memcpy(file.data() + 440, "UME.", 4);
    const uint32_t check = Fnv1a(file.data(), 444);
    for (size_t at = 8; at <= 440; at += 4) {
        uint32_t word;
        memcpy(&word, file.data() + at, 4);
        word ^= check;
        memcpy(file.data() + at, &word, 4);
    }
    memcpy(file.data() + 444, &check, 4);
    Check(file.data(), file.size());
    return 0;
}
