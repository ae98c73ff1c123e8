#pragma once

// The audio device: an engine with one stereo source voice fed by submitted buffers, each
// handed back through the buffer-end callback once it has been played. Built on an SDL audio
// device opened for exact 1024-frame callbacks, with a ring of at most two queued buffers.

#include <cstdint>
#include <memory>
#include <string>

// Results, as the Windows audio engine reports them.
constexpr int32_t kAudioOk = 0;
constexpr int32_t kAudioErrorFail = static_cast<int32_t>(0x80004005u);
constexpr int32_t kAudioErrorInvalidCall = static_cast<int32_t>(0x88960001u);
constexpr int32_t kAudioErrorDeviceInvalidated = static_cast<int32_t>(0x88960004u);

constexpr uint16_t kWaveFormatPcm = 1;
constexpr uint16_t kWaveFormatFloat = 3;
constexpr uint32_t kAudioDeviceFrames = 1024;
constexpr uint32_t kAudioMaxQueued = 2;

struct AudioWaveFormat {
    uint16_t formatTag = kWaveFormatPcm;
    uint16_t channels = 2;
    uint32_t samplesPerSec = 48000;
    uint32_t avgBytesPerSec = 192000;
    uint16_t blockAlign = 4;
    uint16_t bitsPerSample = 16;
};

class AudioVoiceCallback {
public:
    virtual ~AudioVoiceCallback() = default;
    /** A submitted buffer has been played; runs on the device's thread. */
    virtual void OnBufferEnd(void* context) = 0;
};

class AudioEngine {
public:
    /** Releasing the engine stops its callbacks and closes the device before it returns. */
    virtual ~AudioEngine() = default;
    /** The output's channel count and rate. */
    virtual int32_t CreateMasteringVoice(uint32_t channels, uint32_t rate) = 0;
    /** Opens the voice, paused; the callback must outlive the engine. */
    virtual int32_t CreateSourceVoice(const AudioWaveFormat& format,
                                      AudioVoiceCallback* callback) = 0;
    /** Queues a buffer (at most two at a time); callable from the callback. */
    virtual int32_t SubmitBuffer(const void* data, uint32_t bytes, void* context) = 0;
    /** Starts playing the queued buffers. */
    virtual int32_t Start() = 0;
    /** Whether the device went away after the voice started. */
    virtual bool DeviceLost() const = 0;
};

// A new engine, or null with the failure in `result`.
std::unique_ptr<AudioEngine> CreateAudioEngine(int32_t& result);
// Why the device last failed to open (the system's words); empty before any failure.
std::string AudioDeviceError();
