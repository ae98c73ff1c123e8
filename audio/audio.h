#pragma once

// The audio mixer (menu music, the console's sound, the museum video's sound and up to four
// effect voices under one master volume) and the output voice that plays its blocks.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio/audio.h"

class DataFile;
struct VorbisStream;

constexpr uint32_t kAudioBlockFrames = 1024;
constexpr uint32_t kAudioBlockSamples = kAudioBlockFrames * 2;
constexpr uint32_t kAudioRate = 48000;
constexpr uint32_t kMaxSoundVoices = 4;

enum SampleFormat : uint32_t {
    Int16 = 0,
    Float32 = 1,
};

struct SoundDef {
    const char* pathFormat; // printf pattern with one %s
    const char* name;
};

struct SoundEntry {
    std::unique_ptr<DataFile> file; // music: keeps the compressed bytes alive
    std::string name;
    const uint8_t* bytes = nullptr;  // music: the Ogg file
    std::vector<int16_t> frames;     // effects: interleaved stereo
    uint32_t length = 0;             // music: bytes; effects: frames
    VorbisStream* decoder = nullptr; // music: open while the track plays
    uint64_t decodedFrames = 0;      // music: frames played from the open track

    SoundEntry();
    ~SoundEntry();
    SoundEntry(SoundEntry&&) noexcept;
    SoundEntry& operator=(SoundEntry&&) noexcept;
};

struct SoundVoice {
    const SoundEntry* entry;
    uint32_t position;
    float volume;
    uint32_t id;
};

extern const SoundDef kMusicList[2];
extern const SoundDef kEffectList[3];

extern std::vector<SoundEntry> g_musicEntries;  // list order
extern std::vector<SoundEntry> g_effectEntries; // sorted by name
extern std::vector<SoundVoice> g_soundVoices;   // oldest first, guarded by g_audioMutex
extern std::mutex g_audioMutex;
extern std::vector<uint32_t> g_playlist;
extern uint32_t g_musicPosition; // audio thread after start-up; ~0 before AudioInit
extern std::atomic<float> g_masterVolume;
extern std::atomic<bool> g_musicEnabled;
extern std::atomic<bool> g_audioReady;
extern std::atomic<uint32_t> g_audioSampleFormat;

// A sound the mixer plays in place of the music and the console (the museum's video).
class AudioStream {
public:
    virtual ~AudioStream() = default;
    /** Audio thread: whether the stream plays now. */
    virtual bool IsPlaying() = 0;
    /** Audio thread: the next 1024 stereo frames. */
    virtual void Pull(int16_t* frames) = 0;
};
// Main thread: the stream to pull from (null for none). Returns once no pull of the previous
// stream is under way, so the caller may then destroy it. Never call it while holding a lock
// that the stream's Pull takes.
void AudioSetVideoStream(AudioStream* stream);
// Main thread: takes `stream` out when it is the one the mixer pulls from (another stream stays
// in), with the same wait.
void AudioRemoveVideoStream(AudioStream* stream);

// The decoder keeps every codebook entry in memory, and an ordered codebook declares millions
// of them in a few bytes: whether the codebooks of one Vorbis setup header packet hold few
// enough entries in all. A header that is malformed or ends early passes: the decoder refuses
// it.
[[nodiscard]] bool VorbisSetupFits(const uint8_t* packet, size_t bytes);
// Whether the codebooks of every Vorbis stream in an Ogg file (the first and any chained after
// it) hold few enough entries for the decoder's memory; at most four streams may be open at
// once. Files the decoder refuses anyway may pass.
[[nodiscard]] bool VorbisCodebooksFit(const uint8_t* bytes, size_t length);

// Loads the lists and opens the first track: 0, or -1 / the decoder's error code.
int32_t AudioInit();
// Loads every row; a missing or empty file is skipped, a bad effect kept silent with -1.
[[nodiscard]] int32_t AudioLoadSoundList(const SoundDef* defs, size_t count,
                                         std::vector<SoundEntry>& entries, bool decode);
void AudioShufflePlaylist(uint32_t avoid);
void AudioSetMasterVolume(float volume);
// Starts an effect by name; its voice id, 0 when no effect has that name.
uint32_t AudioPlaySound(const std::string& name, float volume);
// Audio thread: the next 1024 music frames; false when no music plays.
bool AudioFillMusic(int16_t* frames);
// Fills one block of the output format.
void AudioMixFormat(void* out, SampleFormat format);
// A decoded sample (1.0 full scale) as a 16-bit one: x 32768, rounded to the nearest, clamped;
// NaN is 0.
inline int16_t SampleToInt16(float sample) {
    const float scaled = sample * 32768.0f;
    if (!(scaled == scaled)) return 0;
    return static_cast<int16_t>(std::lrint(std::clamp(scaled, -32768.0f, 32767.0f)));
}
// The accumulator's conversion to the output format.
int16_t AudioToInt16(int32_t sum);
float AudioToFloat32(int32_t sum);
// Closes the decoders and empties the lists.
void AudioRelease();

// ---- output voice ----

extern const SampleFormat kAudioFormatCandidates[2];
extern std::atomic<bool> g_audioRunning;
extern std::atomic<int32_t> g_audioOutputError;
extern bool g_audioAvailable;

// The output voice's callback: refills and resubmits each played block.
class AudioCallbacks final : public AudioVoiceCallback {
public:
    void OnBufferEnd(void* context) override;
    std::atomic<uint32_t> format{Int16};
    AudioEngine* engine = nullptr;
};

// Starts the output in format f: 0 when it runs, else the failing step's result.
int32_t AudioOutputStart(SampleFormat format);
// Frame-loop pass while stopped: tries each candidate format; true once one runs. After a pass
// in which none started, the next `g_audioRetryPasses` passes do not try.
bool AudioTryStartOutput();
// Whether the output reported a failure (a failed submission or a lost device).
bool AudioOutputFailed();
// Clears the resubmit flag, releases the engine and the error word.
void AudioStopOutput();
// Shutdown: stops a running output and marks the mixer not ready.
void AudioShutdown();
extern uint32_t g_audioRetryPasses;
