#include "audio/audio.h"
#include "platform/platform.h"

const SampleFormat kAudioFormatCandidates[2] = {Int16, Float32};
std::atomic<bool> g_audioRunning{false};
std::atomic<int32_t> g_audioOutputError{0};
bool g_audioAvailable = false;
uint32_t g_audioRetryPasses = 60;

namespace {

AudioCallbacks s_callbacks;
std::unique_ptr<AudioEngine> s_engine;
// The two blocks in flight; they outlive every engine.
alignas(16) uint8_t s_blocks[2][kAudioBlockSamples * sizeof(float)];
uint32_t s_retryWait = 0;
// The failure of this outage has been logged: the retries stay quiet until sound runs again.
bool s_failureLogged = false;

uint32_t BytesPerSample(uint32_t format) {
    return format == Float32 ? 4 : 2;
}

void ReleaseEngine() {
    // Closing the device waits for a running callback; only then does the callback lose it.
    std::unique_ptr<AudioEngine> engine = std::move(s_engine);
    engine.reset();
    s_callbacks.engine = nullptr;
}

int32_t Fail(int32_t result) {
    g_audioRunning.exchange(false);
    ReleaseEngine();
    return result;
}

} // namespace

void AudioCallbacks::OnBufferEnd(void* context) {
    if (!g_audioRunning.load()) return;
    const uint32_t f = format.load(std::memory_order_relaxed);
    // The context is the finished block's own address, given as the last argument of SubmitBuffer,
    // so it is passed on again below.
    AudioMixFormat(context, static_cast<SampleFormat>(f));
    const int32_t result =
        engine->SubmitBuffer(context, BytesPerSample(f) * kAudioBlockSamples, context);
    if (result != kAudioOk) g_audioOutputError = result;
}

int32_t AudioOutputStart(SampleFormat format) {
    g_audioRunning.exchange(false);
    ReleaseEngine();
    int32_t result = kAudioOk;
    s_engine = CreateAudioEngine(result);
    // A missing engine must not return kAudioOk, which the caller would take for a running output.
    if (!s_engine) return Fail(result != kAudioOk ? result : kAudioErrorFail);
    result = s_engine->CreateMasteringVoice(2, kAudioRate);
    if (result != kAudioOk) return Fail(result);
    s_callbacks.format = format;
    s_callbacks.engine = s_engine.get();
    const uint32_t bytes = BytesPerSample(format);
    AudioWaveFormat wave;
    wave.formatTag = format == Float32 ? kWaveFormatFloat : kWaveFormatPcm;
    wave.channels = 2;
    wave.samplesPerSec = kAudioRate;
    wave.avgBytesPerSec = bytes * 96000;
    // One frame holds both channels: 8 bytes for Float32, 4 for Int16.
    wave.blockAlign = static_cast<uint16_t>(bytes * 2);
    wave.bitsPerSample = static_cast<uint16_t>(bytes * 8);
    result = s_engine->CreateSourceVoice(wave, &s_callbacks);
    if (result != kAudioOk) return Fail(result);
    // Set before any block is queued, because OnBufferEnd drops a block that ends while this is
    // false.
    g_audioRunning.exchange(true);
    for (auto& block : s_blocks) {
        AudioMixFormat(block, format);
        result = s_engine->SubmitBuffer(block, bytes * kAudioBlockSamples, block);
        if (result != kAudioOk) return Fail(result);
    }
    result = s_engine->Start();
    if (result != kAudioOk) return Fail(result);
    return kAudioOk;
}

bool AudioTryStartOutput() {
    if (s_retryWait > 0) {
        --s_retryWait;
        return false;
    }
    for (SampleFormat f : kAudioFormatCandidates) {
        g_audioSampleFormat = f;
        if (AudioOutputStart(f) == kAudioOk) {
            g_audioAvailable = true;
            g_audioOutputError = 0;
            s_failureLogged = false;
            return true;
        }
    }
    if (!s_failureLogged) {
        const std::string reason = AudioDeviceError();
        DebugLog("No sound device (%s): the program runs without sound and keeps trying.",
                 reason.empty() ? "no reason given" : reason.c_str());
        s_failureLogged = true;
    }
    s_retryWait = g_audioRetryPasses;
    return false;
}

bool AudioOutputFailed() {
    // The device is polled only while no error is stored, so an earlier error code is kept.
    if (g_audioAvailable && s_engine && g_audioOutputError.load() == 0 && s_engine->DeviceLost()) {
        g_audioOutputError = kAudioErrorDeviceInvalidated;
    }
    return g_audioOutputError.load() != 0;
}

void AudioStopOutput() {
    g_audioRunning.exchange(false);
    ReleaseEngine();
    g_audioAvailable = false;
    g_audioOutputError = 0;
    s_retryWait = 0;
    s_failureLogged = false;
}

void AudioShutdown() {
    if (g_audioReady && g_audioAvailable) AudioStopOutput();
    g_audioReady = false;
    AudioRelease();
}
