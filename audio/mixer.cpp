#include <algorithm>
#include <cstring>
#include <random>

#define OV_EXCLUDE_STATIC_CALLBACKS // the file-based ones, unused here
#include <vorbis/vorbisfile.h>

#include "audio/audio.h"
#include "game/game.h"
#include "platform/platform.h"
#include "store/store.h"

// Both rows share a name, so the folder in the pattern is what tells the tracks apart.
const SoundDef kMusicList[2] = {
    {"audio\\tovik\\%s", "theme.ogg"},
    {"audio\\quovels\\%s", "theme.ogg"},
};

// The extension is part of the pattern, so callers of AudioPlaySound pass the bare name.
const SoundDef kEffectList[3] = {
    {"audio\\effects\\%s.ogg", "valid"},
    {"audio\\effects\\%s.ogg", "invalid"},
    {"audio\\effects\\%s.ogg", "shake"},
};

std::vector<SoundEntry> g_musicEntries;
std::vector<SoundEntry> g_effectEntries;
std::vector<SoundVoice> g_soundVoices;
std::mutex g_audioMutex;
std::vector<uint32_t> g_playlist;
// All ones is beyond any playlist size, which makes AudioFillMusic report no music.
uint32_t g_musicPosition = ~0u;
std::atomic<float> g_masterVolume{0.5f};
std::atomic<bool> g_musicEnabled{false};
std::atomic<bool> g_audioReady{false};
std::atomic<uint32_t> g_audioSampleFormat{Int16};

// An Ogg Vorbis file in memory, read front to back (the decoder is given no way to seek).
struct VorbisStream {
    OggVorbis_File file;
    const uint8_t* bytes;
    size_t length;
    size_t at;
};

namespace {

// Incremented before use, so the first id is 1 and 0 stays free to mean failure.
uint32_t s_voiceIds = 0;
// The entry whose track played last: a reshuffle never starts with it again.
uint32_t s_lastTrack = ~0u;
// The video's sound; the lock is held for each pull.
std::mutex s_videoMutex;
// Not owned, and dereferenced only under s_videoMutex.
AudioStream* s_videoStream = nullptr;

// Effects longer than this are refused rather than decoded into memory.
constexpr uint32_t kMaxEffectFrames = kAudioRate * 300;

size_t ReadMemory(void* out, size_t size, size_t count, void* source) {
    VorbisStream* s = static_cast<VorbisStream*>(source);
    if (size == 0) return 0;
    const size_t items = std::min(count, (s->length - s->at) / size);
    std::memcpy(out, s->bytes + s->at, items * size);
    s->at += items * size;
    return items;
}

void CloseDecoder(SoundEntry& entry) {
    if (entry.decoder != nullptr) ov_clear(&entry.decoder->file);
    delete entry.decoder;
    entry.decoder = nullptr;
}

// A setup header whose codebooks hold more entries than this in all is refused. libvorbis's
// encoder writes 5,000 to 12,000 in all.
constexpr int64_t kMaxCodebookEntries = int64_t(1) << 20;

// The values of a lookup table of type 1: the largest v with v^dimensions <= entries.
int64_t LatticeValues(int64_t entries, int64_t dimensions) {
    int64_t low = entries > 0 ? 1 : 0, high = entries;
    while (low < high) {
        const int64_t v = (low + high + 1) / 2; // at least 2
        int64_t power = 1;
        for (int64_t d = 0; d < dimensions && power <= entries; ++d)
            power *= v;
        if (power > entries) {
            high = v - 1;
        } else {
            low = v;
        }
    }
    return low;
}

// A decoder on the file, or null with the decoder's error code.
VorbisStream* OpenVorbis(const uint8_t* bytes, size_t length, int& error) {
    error = OV_EREAD;
    if (bytes == nullptr || length == 0) return nullptr;
    if (!VorbisCodebooksFit(bytes, length)) {
        error = OV_EBADHEADER;
        return nullptr;
    }
    auto stream = std::make_unique<VorbisStream>();
    stream->bytes = bytes;
    stream->length = length;
    stream->at = 0;
    const ov_callbacks callbacks = {ReadMemory, nullptr, nullptr, nullptr};
    error = ov_open_callbacks(stream.get(), &stream->file, nullptr, 0, callbacks);
    return error == 0 ? stream.release() : nullptr;
}

bool IsStereo48k(const vorbis_info* info) {
    return info != nullptr && info->channels == 2 && info->rate == long(kAudioRate);
}

// Up to `frames` interleaved stereo frames; 0 at the end of the stream, where it cannot be read
// on, or where a chained part of it is not stereo at 48 kHz. A gap in the data is passed over.
int ReadFrames(VorbisStream& stream, int16_t* out, int frames) {
    float** pcm = nullptr;
    int part = 0;
    long got = OV_HOLE;
    while (got == OV_HOLE)
        got = ov_read_float(&stream.file, &pcm, frames, &part);
    if (got <= 0 || !IsStereo48k(ov_info(&stream.file, part))) return 0;
    for (long i = 0; i < got; ++i) {
        out[i * 2] = SampleToInt16(pcm[0][i]);
        out[i * 2 + 1] = SampleToInt16(pcm[1][i]);
    }
    return static_cast<int>(got);
}

// A decoder on a music entry, refused unless the stream is stereo at 48 kHz.
bool OpenTrack(SoundEntry& entry, int& error) {
    entry.decoder = OpenVorbis(entry.bytes, entry.length, error);
    entry.decodedFrames = 0;
    if (entry.decoder != nullptr && !IsStereo48k(ov_info(&entry.decoder->file, -1))) {
        CloseDecoder(entry);
        error = OV_EIMPL;
    }
    return entry.decoder != nullptr;
}

// The whole stream as interleaved stereo frames; false unless it is stereo at 48 kHz with at
// least one frame.
bool DecodeEffect(const uint8_t* bytes, size_t length, std::vector<int16_t>& frames) {
    if (length > UINT32_MAX) return false;
    SoundEntry entry;
    entry.bytes = bytes;
    entry.length = static_cast<uint32_t>(length);
    int error = 0;
    if (!OpenTrack(entry, error)) return false;
    int16_t chunk[4096 * 2];
    for (int got; (got = ReadFrames(*entry.decoder, chunk, 4096)) > 0;) {
        frames.insert(frames.end(), chunk, chunk + got * 2);
        if (frames.size() / 2 > kMaxEffectFrames) {
            frames.clear();
            return false;
        }
    }
    return !frames.empty();
}

// Volume as fixed point with 8 fraction bits: 0.5 gives 128 and 1.0 gives 256. AudioToInt16 shifts
// the same 8 bits out again.
int32_t Gain() {
    return static_cast<int32_t>(g_masterVolume.load(std::memory_order_relaxed) * 256.0f);
}

// One source adds at most 32768 * 256 = 8,388,608 per sample. A block sums no more than music,
// console and four voices, about 50 million, far inside 32 bits, so clipping can wait for the
// final conversion.
void Accumulate(int32_t* sum, const int16_t* samples, int32_t gain) {
    for (uint32_t i = 0; i < kAudioBlockSamples; ++i)
        sum[i] += samples[i] * gain;
}

} // namespace

SoundEntry::SoundEntry() = default;
SoundEntry::~SoundEntry() {
    CloseDecoder(*this);
}
SoundEntry::SoundEntry(SoundEntry&& other) noexcept
    : file(std::move(other.file)), name(std::move(other.name)), bytes(other.bytes),
      frames(std::move(other.frames)), length(other.length), decoder(other.decoder),
      decodedFrames(other.decodedFrames) {
    other.bytes = nullptr;
    other.length = 0;
    other.decoder = nullptr;
}
SoundEntry& SoundEntry::operator=(SoundEntry&& other) noexcept {
    if (this != &other) {
        CloseDecoder(*this);
        file = std::move(other.file);
        name = std::move(other.name);
        bytes = other.bytes;
        frames = std::move(other.frames);
        length = other.length;
        decoder = other.decoder;
        decodedFrames = other.decodedFrames;
        other.bytes = nullptr;
        other.length = 0;
        other.decoder = nullptr;
    }
    return *this;
}

void AudioSetVideoStream(AudioStream* stream) {
    std::lock_guard<std::mutex> lock(s_videoMutex);
    s_videoStream = stream;
}

void AudioRemoveVideoStream(AudioStream* stream) {
    std::lock_guard<std::mutex> lock(s_videoMutex);
    if (s_videoStream == stream) s_videoStream = nullptr;
}

bool VorbisSetupFits(const uint8_t* packet, size_t bytes) {
    if (packet == nullptr || bytes == 0) return true;
    if (bytes > size_t(INT32_MAX)) return false; // beyond what a reader can take in
    oggpack_buffer b;
    oggpack_readinit(&b, const_cast<uint8_t*>(packet), int(bytes));
    oggpack_adv(&b, 7 * 8); // the packet type and "vorbis"
    const long books = oggpack_read(&b, 8) + 1;
    int64_t total = 0;
    for (long n = 0; n < books; ++n) {
        if (oggpack_read(&b, 24) != 0x564342) return true;
        const long dimensions = oggpack_read(&b, 16), entries = oggpack_read(&b, 24);
        if (entries < 0) return true;
        total += entries;
        if (total > kMaxCodebookEntries) return false;
        if (oggpack_read(&b, 1) == 1) {
            // Ordered: runs of entries, each one bit longer than the run before.
            long length = oggpack_read(&b, 5) + 1;
            for (long i = 0; i < entries; ++length) {
                long bits = 0;
                while ((entries - i) >> bits)
                    ++bits;
                const long run = oggpack_read(&b, int(bits));
                if (run < 0 || run > entries - i || length > 32) return true;
                i += run;
            }
        } else {
            const bool sparse = oggpack_read(&b, 1) == 1;
            for (long i = 0; i < entries; ++i) {
                if (sparse && oggpack_read(&b, 1) != 1) continue;
                if (oggpack_read(&b, 5) < 0) return true;
            }
        }
        const long lookup = oggpack_read(&b, 4);
        if (lookup == 1 || lookup == 2) {
            oggpack_adv(&b, 64); // the minimum and the step
            const long bits = oggpack_read(&b, 4) + 1;
            if (oggpack_read(&b, 1) < 0) return true;
            const int64_t values = lookup == 2       ? int64_t(entries) * dimensions
                                   : dimensions == 0 ? 0
                                                     : LatticeValues(entries, dimensions);
            if (values * bits >
                std::min(int64_t(bytes) * 8 - oggpack_bits(&b), int64_t(INT32_MAX))) {
                return true;
            }
            oggpack_adv(&b, int(values * bits));
        } else if (lookup != 0) {
            return true;
        }
    }
    return true;
}

bool VorbisCodebooksFit(const uint8_t* bytes, size_t length) {
    struct Stream {
        ogg_stream_state state;
        int packets;
    };
    Stream streams[4];
    int open = 0;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    bool fit = true;
    size_t at = 0;
    ogg_page page;
    while (fit) {
        const int got = ogg_sync_pageout(&sync, &page);
        if (got == 0) {
            if (at == length) break;
            const size_t n = std::min(length - at, size_t(1) << 16);
            char* buffer = ogg_sync_buffer(&sync, long(n));
            if (buffer == nullptr) break;
            std::memcpy(buffer, bytes + at, n);
            ogg_sync_wrote(&sync, long(n));
            at += n;
            continue;
        }
        if (got < 0) continue;
        if (ogg_page_bos(&page)) {
            if (open == 4) {
                fit = false;
                break;
            }
            ogg_stream_init(&streams[open].state, ogg_page_serialno(&page));
            streams[open++].packets = 0;
        }
        for (int i = 0; i < open && fit; ++i) {
            Stream& s = streams[i];
            if (s.packets >= 3 || ogg_stream_pagein(&s.state, &page) != 0) continue;
            ogg_packet packet;
            for (int out;
                 fit && s.packets < 3 && (out = ogg_stream_packetout(&s.state, &packet));) {
                if (out > 0 && ++s.packets == 3)
                    fit = VorbisSetupFits(packet.packet, size_t(packet.bytes)); // below 0: a gap
            }
        }
        // Streams past their headers are let go, so a chain may hold any number of them.
        for (int i = 0; i < open;) {
            if (streams[i].packets < 3) {
                ++i;
                continue;
            }
            ogg_stream_clear(&streams[i].state);
            streams[i] = streams[--open];
        }
    }
    for (int i = 0; i < open; ++i)
        ogg_stream_clear(&streams[i].state);
    ogg_sync_clear(&sync);
    return fit;
}

void AudioRelease() {
    // AudioFillMusic reads the music entries and the playlist without this mutex, so the output
    // must have stopped before this runs.
    std::lock_guard<std::mutex> lock(g_audioMutex);
    g_soundVoices.clear();
    g_musicEntries.clear();
    g_effectEntries.clear();
    g_playlist.clear();
    g_musicPosition = ~0u;
}

int32_t AudioLoadSoundList(const SoundDef* defs, size_t count, std::vector<SoundEntry>& entries,
                           bool decode) {
    int32_t result = 0;
    for (size_t i = 0; i < count; ++i) {
        auto file = std::make_unique<DataFile>(defs[i].pathFormat, defs[i].name, 0);
        // A missing file leaves the result unchanged, so entries may hold fewer rows than the
        // list.
        if (file->data == nullptr || file->size == 0) continue;
        SoundEntry entry;
        entry.name = defs[i].name;
        if (!decode) {
            if (file->size > UINT32_MAX) {
                DebugLog("Sound '%s' is too large.", defs[i].name);
                continue;
            }
            // Points into the DataFile, which moves into the same entry below, so the bytes live
            // as long as the entry does.
            entry.bytes = file->data;
            entry.length = static_cast<uint32_t>(file->size);
            entry.file = std::move(file);
            entries.push_back(std::move(entry));
            continue;
        }
        if (DecodeEffect(file->data, file->size, entry.frames)) {
            entry.length = static_cast<uint32_t>(entry.frames.size() / 2);
        } else {
            DebugLog("Sound '%s' is not 48 kHz stereo Ogg Vorbis.", defs[i].name);
            // The entry is still added, with length 0, but this result makes AudioInit leave the
            // mixer not ready.
            result = -1;
        }
        entries.push_back(std::move(entry));
    }
    return result;
}

void AudioShufflePlaylist(uint32_t avoid) {
    // The fixed seed makes the outcome depend only on the playlist's current order and size, not
    // on the run.
    std::mt19937 random(0);
    std::shuffle(g_playlist.begin(), g_playlist.end(), random);
    // With two or more tracks the avoided one moves to the back: avoiding 1 turns [1, 0] into [0,
    // 1]. A single track has to repeat.
    if (g_playlist.size() >= 2 && g_playlist.front() == avoid) {
        std::rotate(g_playlist.begin(), g_playlist.begin() + 1, g_playlist.end());
    }
}

int32_t AudioInit() {
    {
        std::lock_guard<std::mutex> lock(g_audioMutex);
        // Voices hold pointers into g_effectEntries, so they go before that list is emptied.
        g_soundVoices.clear();
    }
    g_musicEntries.clear();
    g_effectEntries.clear();
    g_masterVolume = 0.5f;
    g_playlist.clear();
    g_musicPosition = ~0u;
    g_musicEnabled = false;
    s_voiceIds = 0;
    s_lastTrack = ~0u;

    if (AudioLoadSoundList(kMusicList, std::size(kMusicList), g_musicEntries, false) != 0) {
        g_audioReady = false;
        return -1;
    }
    // Having no music files is not an error: the position stays at all ones and the effects are
    // still loaded.
    if (!g_musicEntries.empty()) {
        for (uint32_t i = 0; i < g_musicEntries.size(); ++i)
            g_playlist.push_back(i);
        // All ones matches no track index, so nothing is avoided the first time.
        AudioShufflePlaylist(~0u);
        SoundEntry& first = g_musicEntries[g_playlist[0]];
        int error = 0;
        // Only the first track is opened here; AudioFillMusic opens each later one when its turn
        // comes. A failure returns before the effects are loaded.
        if (!OpenTrack(first, error)) {
            DebugLog("Music '%s' cannot be played (%d).", first.name.c_str(), error);
            g_audioReady = false;
            return error != 0 ? error : -1;
        }
        s_lastTrack = g_playlist[0];
        g_musicPosition = 0;
    }
    const int32_t effects =
        AudioLoadSoundList(kEffectList, std::size(kEffectList), g_effectEntries, true);
    if (effects == 0) {
        // AudioPlaySound searches by binary search, so list order (valid, invalid, shake) becomes
        // invalid, shake, valid.
        std::sort(g_effectEntries.begin(), g_effectEntries.end(),
                  [](const SoundEntry& a, const SoundEntry& b) { return a.name < b.name; });
    }
    g_audioReady = effects == 0;
    return effects == 0 ? 0 : -1;
}

// The clamp keeps Gain within 0 to 256, which the headroom in Accumulate relies on.
void AudioSetMasterVolume(float volume) {
    if (!(volume > 0.0f)) volume = 0.0f; // NaN too
    if (volume > 1.0f) volume = 1.0f;
    g_masterVolume = volume;
}

uint32_t AudioPlaySound(const std::string& name, float volume) {
    auto it =
        std::lower_bound(g_effectEntries.begin(), g_effectEntries.end(), name,
                         [](const SoundEntry& e, const std::string& n) { return e.name < n; });
    if (it == g_effectEntries.end() || it->name != name) return 0;
    std::lock_guard<std::mutex> lock(g_audioMutex);
    // With all voices in use the oldest, at the front, is cut off to make room.
    if (g_soundVoices.size() >= kMaxSoundVoices) g_soundVoices.erase(g_soundVoices.begin());
    const uint32_t id = ++s_voiceIds;
    // Keeps the entry's address, so g_effectEntries must not grow, shrink or be reordered while
    // voices exist.
    g_soundVoices.push_back({&*it, 0, volume, id});
    return id;
}

bool AudioFillMusic(int16_t* frames) {
    if (!g_musicEnabled.load(std::memory_order_relaxed) || g_musicPosition >= g_playlist.size()) {
        return false;
    }
    uint32_t filled = 0;
    uint32_t wraps = 0;
    while (filled < kAudioBlockFrames) {
        SoundEntry& track = g_musicEntries[g_playlist[g_musicPosition]];
        int got = 0;
        if (track.decoder != nullptr) {
            got = ReadFrames(*track.decoder, frames + filled * 2,
                             static_cast<int>(kAudioBlockFrames - filled));
        }
        if (got > 0) {
            filled += static_cast<uint32_t>(got);
            track.decodedFrames += static_cast<uint32_t>(got);
            continue;
        }
        // The track has ended (or never opened): on to the next one that opens.
        CloseDecoder(track);
        bool opened = false;
        while (!opened) {
            if (++g_musicPosition >= g_playlist.size()) {
                if (++wraps == 2) {
                    std::memset(frames + filled * 2, 0, (kAudioBlockFrames - filled) * 4);
                    g_musicPosition = static_cast<uint32_t>(g_playlist.size());
                    DebugLog("No music track can be played.");
                    return true;
                }
                AudioShufflePlaylist(s_lastTrack);
                g_musicPosition = 0;
            }
            SoundEntry& next = g_musicEntries[g_playlist[g_musicPosition]];
            int error = 0;
            opened = OpenTrack(next, error);
            if (opened) s_lastTrack = g_playlist[g_musicPosition];
        }
    }
    return true;
}

int16_t AudioToInt16(int32_t sum) {
    // Removes the gain's 8 fraction bits, then clips: two samples of 20000 at gain 256 sum to
    // 40000 after the shift and come out as 32767.
    const int32_t s = sum >> 8;
    return static_cast<int16_t>(s < -32768 ? -32768 : s > 32767 ? 32767 : s);
}

float AudioToFloat32(int32_t sum) {
    // The factor is 1 / 2^23, and a full-scale sample at full gain is 32768 * 256 = 2^23, so it
    // maps to 1.0.
    const float f = static_cast<float>(sum) * 1.1920929e-7f;
    return f < -1.0f ? -1.0f : f > 1.0f ? 1.0f : f;
}

void AudioMixFormat(void* out, SampleFormat format) {
    int32_t sum[kAudioBlockSamples] = {};
    int16_t block[kAudioBlockSamples];

    bool video = false;
    {
        // This lock is released before g_audioMutex is taken below, so the two are not held
        // together here.
        std::lock_guard<std::mutex> lock(s_videoMutex);
        if (s_videoStream != nullptr && s_videoStream->IsPlaying()) {
            video = true;
            // Whatever the stream leaves unwritten is heard as silence.
            std::memset(block, 0, sizeof block);
            s_videoStream->Pull(block);
            Accumulate(sum, block, Gain());
        }
    }
    if (!video) {
        if (AudioFillMusic(block)) Accumulate(sum, block, Gain());
        // The console is rendered before the mixer's lock is taken.
        if (emulation_audible()) {
            emulation_mix_sound(block);
            Accumulate(sum, block, Gain());
        }
    }

    {
        std::lock_guard<std::mutex> lock(g_audioMutex);
        size_t kept = 0;
        for (size_t v = 0; v < g_soundVoices.size(); ++v) {
            // Works on a copy; only voices that filled the block are written back, packed to the
            // front in their old order, which keeps the oldest first for AudioPlaySound.
            SoundVoice voice = g_soundVoices[v];
            const uint32_t length = voice.entry->length;
            const uint32_t left = voice.position < length ? length - voice.position : 0;
            // An effect of 2500 frames gives 1024, 1024 and then 452, with 572 held frames after
            // it. One of exactly 2048 gets a third block made only of its last frame.
            const uint32_t n = left < kAudioBlockFrames ? left : kAudioBlockFrames;
            const int16_t* src16 = voice.entry->frames.data();
            if (n > 0) std::memcpy(block, src16 + size_t(voice.position) * 2, size_t(n) * 4);
            voice.position += n;
            if (n < kAudioBlockFrames) {
                // Held on the last frame for the rest of the block, then dropped.
                int16_t l = 0, r = 0;
                // An effect without frames fails this test, so it adds one silent block and is
                // dropped.
                if (voice.position > 0 && voice.position <= length) {
                    l = src16[size_t(voice.position - 1) * 2];
                    r = src16[size_t(voice.position - 1) * 2 + 1];
                }
                for (uint32_t f = n; f < kAudioBlockFrames; ++f) {
                    block[f * 2] = l;
                    block[f * 2 + 1] = r;
                }
            } else {
                g_soundVoices[kept++] = voice;
            }
            Accumulate(sum, block, Gain());
        }
        g_soundVoices.resize(kept);
    }

    // The buffer must hold 2048 samples: 8192 bytes as floats, 4096 as 16-bit integers. Any format
    // other than Float32 is written as integers.
    if (format == Float32) {
        float* f = static_cast<float*>(out);
        for (uint32_t i = 0; i < kAudioBlockSamples; ++i)
            f[i] = AudioToFloat32(sum[i]);
    } else {
        int16_t* s = static_cast<int16_t*>(out);
        for (uint32_t i = 0; i < kAudioBlockSamples; ++i)
            s[i] = AudioToInt16(sum[i]);
    }
}
