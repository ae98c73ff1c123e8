// The video player on the interview video: decoding and playing it whole, and stopping a decode
// thread that waits with its picture queue full.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "media/media.h"

namespace {

const char* const kVideo = HD_BUILD_DIR "/extra/interview.ogv";

std::unique_ptr<VideoPlayer> Open() {
    return std::make_unique<VideoPlayer>(std::fopen(kVideo, "rb"));
}

// Plays as fast as the decode thread allows: every pull waits for the next picture.
void BM_PlayInterview(benchmark::State& state) {
    int16_t block[kVideoPullFrames * 2];
    int64_t pictures = 0;
    for (auto _ : state) {
        auto player = Open();
        double last = -1.0;
        for (;;) {
            while (player->FrameCount() < 2 && !player->Ended())
                std::this_thread::yield();
            const VideoFrame* picture = player->CurrentPicture();
            if (picture != nullptr && picture->pts > last) {
                last = picture->pts;
                ++pictures;
            }
            if (picture == nullptr && player->Ended() && player->QueuedSoundFrames() == 0) break;
            player->PullAudio(block);
        }
    }
    state.counters["pictures/s"] =
        benchmark::Counter(double(pictures), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlayInterview)->Unit(benchmark::kMillisecond)->UseRealTime();

// A stop (as every rewind does) while the thread sleeps between looks at a full queue.
void BM_StopWithFullQueue(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto player = Open();
        while (player->FrameCount() < kVideoQueuedPictures && !player->Ended())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        state.ResumeTiming();
        player->Start(nullptr);
        state.PauseTiming();
        player.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StopWithFullQueue)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

} // namespace
