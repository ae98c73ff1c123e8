#pragma once

// Test support of the audio device: a fake engine that stands in for the SDL one, fails on demand
// and plays its buffers on the calling thread. Included only by tests (and the device, which hands
// out the fake engine and its errors while it is selected).

#include <cstdint>
#include <memory>
#include <string>

#include "platform/audio/audio.h"

struct FakeAudioControl {
    uint32_t failTagMask = 0; // bit t: creating a voice with format tag t fails
    int32_t failResult = kAudioErrorFail;
    int32_t submitResult = kAudioOk; // what the next submissions return
    bool deviceLost = false;
    uint32_t enginesCreated = 0;
    uint32_t enginesAlive = 0;
    uint32_t submits = 0;
    uint16_t lastFormatTag = 0;
    bool started = false;
};

// Makes CreateAudioEngine hand out fake engines (true) or SDL ones (false); resets the control.
void UseFakeAudioEngine(bool fake);
FakeAudioControl& FakeAudio();
// Plays the oldest queued buffer of the live fake engine: the callback runs on the calling
// thread. Copies the played bytes to `played` when given. False when nothing is queued.
bool FakeAudioPlayBuffer(void* played = nullptr, uint32_t capacity = 0);

// The device's side: whether fake engines are selected, a new one, and why one failed.
bool FakeAudioEngineSelected();
std::unique_ptr<AudioEngine> CreateFakeAudioEngine(int32_t& result);
std::string FakeAudioEngineError();
