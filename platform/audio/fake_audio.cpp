#include <cstring>

#include "platform/audio/audio.h"
#include "platform/audio/audio_testing.h"

namespace {

bool s_fakeSelected = false;
FakeAudioControl s_control;

class FakeAudioEngine;
FakeAudioEngine* s_live = nullptr;

class FakeAudioEngine final : public AudioEngine {
public:
    FakeAudioEngine() {
        ++s_control.enginesCreated;
        ++s_control.enginesAlive;
        s_live = this;
    }
    ~FakeAudioEngine() override {
        --s_control.enginesAlive;
        s_control.started = false;
        // An older engine destroyed after a newer one was made must not clear the newer one's
        // link.
        if (s_live == this) s_live = nullptr;
    }

    int32_t CreateMasteringVoice(uint32_t channels, uint32_t rate) override {
        return channels == 2 && rate == 48000 ? kAudioOk : kAudioErrorInvalidCall;
    }
    int32_t CreateSourceVoice(const AudioWaveFormat& format,
                              AudioVoiceCallback* callback) override {
        // Bit N of the mask makes format tag N fail: mask 8 rejects tag 3, as (8 >> 3) & 1 is 1.
        // Tags from 32 up skip the test, which bounds the shift.
        if (format.formatTag < 32 && (s_control.failTagMask >> format.formatTag) & 1u) {
            return s_control.failResult;
        }
        if (callback == nullptr) return kAudioErrorInvalidCall;
        s_control.lastFormatTag = format.formatTag;
        m_callback = callback;
        return kAudioOk;
    }
    int32_t SubmitBuffer(const void* data, uint32_t bytes, void* context) override {
        // Counts refused submits too.
        ++s_control.submits;
        if (s_control.submitResult != kAudioOk) return s_control.submitResult;
        if (m_count == kAudioMaxQueued) return kAudioErrorInvalidCall;
        m_queue[(m_head + m_count) % kAudioMaxQueued] = {data, bytes, context};
        ++m_count;
        return kAudioOk;
    }
    int32_t Start() override {
        s_control.started = true;
        return kAudioOk;
    }
    bool DeviceLost() const override { return s_control.deviceLost; }

    bool Play(void* played, uint32_t capacity) {
        if (m_count == 0 || !s_control.started) return false;
        // Copied and dequeued before the callback, which may submit again and reuse this very
        // slot, even when the queue was full.
        const Queued q = m_queue[m_head];
        m_head = (m_head + 1) % kAudioMaxQueued;
        --m_count;
        // A null target skips the copy but still completes the buffer.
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
    return s_fakeSelected;
}

std::unique_ptr<AudioEngine> CreateFakeAudioEngine(int32_t& result) {
    result = kAudioOk;
    return std::make_unique<FakeAudioEngine>();
}

std::string FakeAudioEngineError() {
    return "the fake engine refused the format";
}

void UseFakeAudioEngine(bool fake) {
    s_fakeSelected = fake;
    // Call this with no fake engine alive: its destructor would lower the fresh enginesAlive
    // count.
    s_control = FakeAudioControl();
}

FakeAudioControl& FakeAudio() {
    return s_control;
}

bool FakeAudioPlayBuffer(void* played, uint32_t capacity) {
    return s_live != nullptr && s_live->Play(played, capacity);
}
