#include "audio/audio.h"
#include "platform/platform.h"

const SampleFormat AudioFormatCandidates[2] = {Int16, Float32};
std::atomic<bool> AudioRunning{false};
std::atomic<int32_t> AudioOutputError{0};
bool AudioAvailable = false;
uint32_t AudioRetryPasses = 60;

namespace {

callbacks g_callbacks;
std::unique_ptr<AudioEngine> g_engine;
// The two blocks in flight; they outlive every engine.
alignas(16) uint8_t g_blocks[2][kAudioBlockSamples * sizeof(float)];
uint32_t g_retryWait = 0;

uint32_t BytesPerSample(uint32_t format) {
    return format == Float32 ? 4 : 2;
}

void ReleaseEngine() {
    // Closing the device waits for a running callback; only then does the callback lose it.
    std::unique_ptr<AudioEngine> engine = std::move(g_engine);
    engine.reset();
    g_callbacks.engine = nullptr;
}

int32_t Fail(int32_t result) {
    AudioRunning.exchange(false);
    ReleaseEngine();
    return result;
}

} // namespace

void callbacks::OnBufferEnd(void* context) {
    if (!AudioRunning.load()) return;
    const uint32_t f = format.load(std::memory_order_relaxed);
    AudioMixFormat(context, static_cast<SampleFormat>(f));
    const int32_t result =
        engine->SubmitBuffer(context, BytesPerSample(f) * kAudioBlockSamples, context);
    if (result != kAudioOk) AudioOutputError = result;
}

int32_t AudioOutputStart(SampleFormat format) {
    AudioRunning.exchange(false);
    ReleaseEngine();
    int32_t result = kAudioOk;
    g_engine = CreateAudioEngine(result);
    if (!g_engine) return Fail(result != kAudioOk ? result : kAudioErrorFail);
    result = g_engine->CreateMasteringVoice(2, kAudioRate);
    if (result != kAudioOk) return Fail(result);
    g_callbacks.format = format;
    g_callbacks.engine = g_engine.get();
    const uint32_t bytes = BytesPerSample(format);
    AudioWaveFormat wave;
    wave.formatTag = format == Float32 ? kWaveFormatFloat : kWaveFormatPcm;
    wave.channels = 2;
    wave.samplesPerSec = kAudioRate;
    wave.avgBytesPerSec = bytes * 96000;
    wave.blockAlign = static_cast<uint16_t>(bytes * 2);
    wave.bitsPerSample = static_cast<uint16_t>(bytes * 8);
    result = g_engine->CreateSourceVoice(wave, &g_callbacks);
    if (result != kAudioOk) return Fail(result);
    AudioRunning.exchange(true);
    for (auto& block : g_blocks) {
        AudioMixFormat(block, format);
        result = g_engine->SubmitBuffer(block, bytes * kAudioBlockSamples, block);
        if (result != kAudioOk) return Fail(result);
    }
    result = g_engine->Start();
    if (result != kAudioOk) return Fail(result);
    return kAudioOk;
}

bool AudioTryStartOutput() {
    if (g_retryWait > 0) {
        --g_retryWait;
        return false;
    }
    for (SampleFormat f : AudioFormatCandidates) {
        AudioSampleFormat = f;
        if (AudioOutputStart(f) == kAudioOk) {
            AudioAvailable = true;
            AudioOutputError = 0;
            return true;
        }
    }
    g_retryWait = AudioRetryPasses;
    return false;
}

bool AudioOutputFailed() {
    if (AudioAvailable && g_engine && AudioOutputError.load() == 0 && g_engine->DeviceLost()) {
        AudioOutputError = kAudioErrorDeviceInvalidated;
    }
    return AudioOutputError.load() != 0;
}

void AudioStopOutput() {
    AudioRunning.exchange(false);
    ReleaseEngine();
    AudioAvailable = false;
    AudioOutputError = 0;
    g_retryWait = 0;
}

void AudioShutdown() {
    if (AudioReady && AudioAvailable) AudioStopOutput();
    AudioReady = false;
    AudioRelease();
}
