#include <SDL.h>
#include <dlfcn.h>

#include <cstring>
#include <mutex>
#include <string>

#include "platform/audio/audio.h"
#include "platform/audio/audio_testing.h"
#include "platform/platform.h"

namespace {

std::string s_lastError;

// The sound library under SDL's ALSA driver prints every failed open to standard error; the
// reason reaches the program through SDL's error instead.
void SilentAlsaError(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsa() {
    static bool s_done = false;
    if (s_done) return;
    s_done = true;
    void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
    if (alsa == nullptr) return; // SDL cannot use ALSA then either
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
        set(SilentAlsaError);
    // The library stays loaded, as SDL keeps it.
}

// Holds a borrowed pointer, so the memory must stay valid until OnBufferEnd returns its context.
struct QueuedBuffer {
    const uint8_t* data = nullptr;
    uint32_t bytes = 0;
    void* context = nullptr;
};

class SdlAudioEngine final : public AudioEngine {
public:
    ~SdlAudioEngine() override {
        // Closing waits for a running callback, so the buffers stay valid until it returns.
        if (m_device != 0) SDL_CloseAudioDevice(m_device);
    }

    // Opens nothing: the device needs the sample format, which is only known in CreateSourceVoice.
    int32_t CreateMasteringVoice(uint32_t channels, uint32_t rate) override {
        if (channels != 2 || rate == 0) return kAudioErrorInvalidCall;
        m_rate = rate;
        return kAudioOk;
    }

    int32_t CreateSourceVoice(const AudioWaveFormat& format,
                              AudioVoiceCallback* callback) override {
        if (m_device != 0 || callback == nullptr || format.channels != 2) {
            return kAudioErrorInvalidCall;
        }
        SDL_AudioSpec want;
        SDL_zero(want);
        want.freq = static_cast<int>(format.samplesPerSec);
        if (format.formatTag == kWaveFormatPcm && format.bitsPerSample == 16) {
            want.format = AUDIO_S16SYS;
        } else if (format.formatTag == kWaveFormatFloat && format.bitsPerSample == 32) {
            want.format = AUDIO_F32SYS;
        } else {
            return kAudioErrorInvalidCall;
        }
        want.channels = 2;
        want.samples = kAudioDeviceFrames;
        want.callback = &SdlAudioEngine::Thunk;
        want.userdata = this;
        m_callback = callback;
        m_blockAlign = format.blockAlign;
        SDL_AudioSpec have;
        // No changes allowed: SDL converts, and every callback asks for exactly 1024 frames.
        m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (m_device == 0) {
            s_lastError = SDL_GetError();
            return kAudioErrorFail;
        }
        return kAudioOk;
    }

    int32_t SubmitBuffer(const void* data, uint32_t bytes, void* context) override {
        if (m_device == 0 || data == nullptr) return kAudioErrorInvalidCall;
        // Before Start the device is merely paused; a stopped state after it means the device is
        // gone.
        if (m_started && SDL_GetAudioDeviceStatus(m_device) == SDL_AUDIO_STOPPED) {
            return kAudioErrorDeviceInvalidated;
        }
        std::lock_guard<std::mutex> lock(m_queueMutex);
        if (m_count == kAudioMaxQueued) return kAudioErrorInvalidCall;
        // The slot after the last queued one, wrapping round: with a capacity of 4, head 3 and
        // count 2 it is (3 + 2) % 4 = 1.
        m_queue[(m_head + m_count) % kAudioMaxQueued] = {static_cast<const uint8_t*>(data), bytes,
                                                         context};
        ++m_count;
        return kAudioOk;
    }

    int32_t Start() override {
        if (m_device == 0) return kAudioErrorInvalidCall;
        m_started = true;
        SDL_PauseAudioDevice(m_device, 0);
        return kAudioOk;
    }

    bool DeviceLost() const override {
        return m_started && SDL_GetAudioDeviceStatus(m_device) == SDL_AUDIO_STOPPED;
    }

private:
    static void SDLCALL Thunk(void* user, Uint8* stream, int length) {
        static_cast<SdlAudioEngine*>(user)->Fill(stream, static_cast<uint32_t>(length));
    }

    void Fill(uint8_t* stream, uint32_t length) {
        // Copied out under the lock, so that a submit reusing the freed slot cannot change it.
        QueuedBuffer played;
        bool have = false;
        {
            std::lock_guard<std::mutex> lock(m_queueMutex);
            if (m_count > 0) {
                played = m_queue[m_head];
                m_head = (m_head + 1) % kAudioMaxQueued;
                --m_count;
                have = true;
            }
        }
        const uint32_t n = have ? (played.bytes < length ? played.bytes : length) : 0;
        if (n > 0) std::memcpy(stream, played.data, n);
        // Zero is silence in both accepted formats. A 1000-byte buffer in a 4096-byte request
        // leaves 3096 bytes to clear; an empty queue clears them all.
        if (n < length) std::memset(stream + n, 0, length - n);
        // Called with the mutex released, so the callback may submit the next buffer without
        // deadlocking.
        if (have) m_callback->OnBufferEnd(played.context);
    }

    SDL_AudioDeviceID m_device = 0;
    AudioVoiceCallback* m_callback = nullptr;
    uint32_t m_rate = 48000;
    uint16_t m_blockAlign = 4;
    bool m_started = false;
    std::mutex m_queueMutex;
    QueuedBuffer m_queue[kAudioMaxQueued];
    uint32_t m_head = 0;
    uint32_t m_count = 0;
};

} // namespace

std::unique_ptr<AudioEngine> CreateAudioEngine(int32_t& result) {
    if (FakeAudioEngineSelected()) return CreateFakeAudioEngine(result);
    SilenceAlsa();
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        s_lastError = SDL_GetError();
        result = kAudioErrorFail;
        return nullptr;
    }
    result = kAudioOk;
    return std::make_unique<SdlAudioEngine>();
}

std::string AudioDeviceError() {
    if (FakeAudioEngineSelected()) return FakeAudioEngineError();
    return s_lastError;
}
