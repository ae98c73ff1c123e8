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

#include <vorbis/vorbisenc.h>

#include "audio/audio.h"
#include "fuzz/fuzz.h"
#include "store/store.h"

// The decoder is compiled here with the fuzzing instrumentation, in place of the shared
// library's copy the mixer uses otherwise.
#include <stb/stb_vorbis.h>

namespace {

void AppendPage(std::vector<uint8_t>& out, const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

// A chirp of `frames` frames, encoded at the lowest quality.
std::vector<uint8_t> Encode(int channels, int rate, int frames, int serial) {
    std::vector<uint8_t> out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, rate, -0.1f) != 0) {
        vorbis_info_clear(&vi);
        return out;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, serial);
    ogg_packet header, comment, code;
    vorbis_analysis_headerout(&vd, &vc, &header, &comment, &code);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comment);
    ogg_stream_packetin(&os, &code);
    ogg_page page;
    while (ogg_stream_flush(&os, &page) != 0)
        AppendPage(out, page);

    int done = 0;
    bool eos = false;
    while (!eos) {
        const int n = frames - done < 1024 ? frames - done : 1024;
        if (n <= 0) {
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&vd, n);
            for (int i = 0; i < n; ++i) {
                const float t = float(done + i) / float(rate);
                const float s = 0.4f * __builtin_sinf(6.2831853f * (440.0f + 2000.0f * t) * t);
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] = c == 0 ? s : -s;
            }
            vorbis_analysis_wrote(&vd, n);
            done += n;
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet) != 0) {
                ogg_stream_packetin(&os, &packet);
                while (ogg_stream_pageout(&os, &page) != 0) {
                    AppendPage(out, page);
                    if (ogg_page_eos(&page)) eos = true;
                }
            }
        }
    }
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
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
