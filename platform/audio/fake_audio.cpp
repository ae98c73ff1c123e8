#include <cstring>

#include "platform/audio/audio.h"

namespace {

bool g_fakeSelected = false;
FakeAudioControl g_control;

class FakeAudioEngine;
FakeAudioEngine* g_live = nullptr;

class FakeAudioEngine final : public AudioEngine {
public:
    FakeAudioEngine() {
        ++g_control.enginesCreated;
        ++g_control.enginesAlive;
        g_live = this;
    }
    ~FakeAudioEngine() override {
        --g_control.enginesAlive;
        g_control.started = false;
        if (g_live == this) g_live = nullptr;
    }

    int32_t CreateMasteringVoice(uint32_t channels, uint32_t rate) override {
        return channels == 2 && rate == 48000 ? kAudioOk : kAudioErrorInvalidCall;
    }
    int32_t CreateSourceVoice(const AudioWaveFormat& format,
                              AudioVoiceCallback* callback) override {
        if (format.formatTag < 32 && (g_control.failTagMask >> format.formatTag) & 1u) {
            return g_control.failResult;
        }
        if (callback == nullptr) return kAudioErrorInvalidCall;
        g_control.lastFormatTag = format.formatTag;
        m_callback = callback;
        return kAudioOk;
    }
    int32_t SubmitBuffer(const void* data, uint32_t bytes, void* context) override {
        ++g_control.submits;
        if (g_control.submitResult != kAudioOk) return g_control.submitResult;
        if (m_count == kAudioMaxQueued) return kAudioErrorInvalidCall;
        m_queue[(m_head + m_count) % kAudioMaxQueued] = {data, bytes, context};
        ++m_count;
        return kAudioOk;
    }
    int32_t Start() override {
        g_control.started = true;
        return kAudioOk;
    }
    bool DeviceLost() const override { return g_control.deviceLost; }

    bool Play(void* played, uint32_t capacity) {
        if (m_count == 0 || !g_control.started) return false;
        const Queued q = m_queue[m_head];
        m_head = (m_head + 1) % kAudioMaxQueued;
        --m_count;
        if (played != nullptr) std::memcpy(played, q.data, q.bytes < capacity ? q.bytes : capacity);
        m_callback->OnBufferEnd(q.context);
        return true;
    }

private:
    struct Queued {
        const void* data;
        uint32_t bytes;
        void* context;
    };
    AudioVoiceCallback* m_callback = nullptr;
    Queued m_queue[kAudioMaxQueued] = {};
    uint32_t m_head = 0;
    uint32_t m_count = 0;
};

} // namespace

bool FakeAudioEngineSelected() {
    return g_fakeSelected;
}

std::unique_ptr<AudioEngine> CreateFakeAudioEngine(int32_t& result) {
    result = kAudioOk;
    return std::make_unique<FakeAudioEngine>();
}

void UseFakeAudioEngine(bool fake) {
    g_fakeSelected = fake;
    g_control = FakeAudioControl();
}

FakeAudioControl& FakeAudio() {
    return g_control;
}

bool FakeAudioPlayBuffer(void* played, uint32_t capacity) {
    return g_live != nullptr && g_live->Play(played, capacity);
}
