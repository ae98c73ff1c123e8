// Ogg Vorbis streams as the mixer meets them: the input is the archive's "valid" effect and the
// second game's menu track. AudioInit opens the track and decodes the effects, the effect list is
// decoded on its own when the track did not open, then the mixer streams a few blocks of music
// with the effect playing. A decoded effect must hold exactly its frames.
//
// Started with an empty corpus folder as its first folder argument, the target writes a few
// small streams there (stereo and mono, 48 kHz and 44.1 kHz, one page and several).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "fuzz/fuzz.h"
#include "store/store.h"
#include "tools/vorbis_encode/vorbis_encode.h"

namespace {

// A chirp of `frames` frames, encoded at the lowest quality.
std::vector<uint8_t> Encode(int channels, int rate, int frames, int serial) {
    std::vector<std::vector<float>> planes(static_cast<size_t>(channels),
                                           std::vector<float>(static_cast<size_t>(frames)));
    for (int i = 0; i < frames; ++i) {
        const float t = float(i) / float(rate);
        const float s = 0.4f * __builtin_sinf(6.2831853f * (440.0f + 2000.0f * t) * t);
        for (int c = 0; c < channels; ++c)
            planes[static_cast<size_t>(c)][static_cast<size_t>(i)] = c == 0 ? s : -s;
    }
    return EncodeVorbis(planes, rate, -0.1f, serial);
}

std::vector<StartInput> MakeStartInputs() {
    std::vector<uint8_t> chained = Encode(2, 48000, 1200, 3);
    const std::vector<uint8_t> second = Encode(2, 48000, 1200, 4);
    chained.insert(chained.end(), second.begin(), second.end());
    return {
        {"stereo-48k-short.ogg", Encode(2, 48000, 2400, 1)},
        {"stereo-48k-pages.ogg", Encode(2, 48000, 24000, 2)},
        {"stereo-48k-chained.ogg", chained},
        {"mono-48k.ogg", Encode(1, 48000, 2400, 5)},
        {"stereo-44k.ogg", Encode(2, 44100, 2400, 6)},
    };
}

void CheckEffects() {
    for (const SoundEntry& e : g_effectEntries) {
        if (e.frames.size() % 2 != 0 || e.length != e.frames.size() / 2) abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    WriteStartInputsIfEmpty(*argc, *argv, MakeStartInputs);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > UINT32_MAX) return 0;
    // The index in name order; both names lead to the input, which libFuzzer holds in a
    // buffer of exactly its size.
    g_archiveIndex.clear();
    g_archiveIndex.push_back({"audio\\effects\\valid.ogg", data, static_cast<uint32_t>(size)});
    g_archiveIndex.push_back({"audio\\tovik\\theme.ogg", data, static_cast<uint32_t>(size)});

    (void)AudioInit();
    if (g_effectEntries.empty()) {
        (void)AudioLoadSoundList(kEffectList, std::size(kEffectList), g_effectEntries, true);
    }
    CheckEffects();
    // Silence when the effect did not decode.
    (void)AudioPlaySound("valid", 1.0f);
    g_musicEnabled = true;
    g_masterVolume = 1.0f;
    alignas(16) uint8_t block[kAudioBlockSamples * sizeof(float)];
    for (int n = 0; n < 6; ++n)
        AudioMixFormat(block, n & 1 ? Float32 : Int16);

    g_musicEnabled = false;
    AudioRelease();
    g_archiveIndex.clear();
    return 0;
}
