#pragma once

// The player's test videos (made by the demo-video maker at build time) and a driver that plays
// a video the way the video widget and the mixer do.

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "media/media.h"
#include "tests/support/support.h"

inline std::string FixturePath(const std::string& name) {
    return std::string(HD_VIDEO_FIXTURES) + "/" + name;
}
inline std::string DemoVideoPath() {
    return std::string(HD_BUILD_DIR) + "/extra/interview.ogv";
}

// An unnamed file holding `bytes`, positioned at its start.
inline FILE* FileOf(const std::vector<uint8_t>& bytes) {
    FILE* f = std::tmpfile();
    if (f != nullptr && !bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    if (f != nullptr) std::rewind(f);
    return f;
}

// Polls `done` until it holds or 30 s pass (a guard against a hang, not a speed check).
inline bool WaitFor(const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

struct Played {
    std::vector<double> pts; // of every picture shown
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> first; // the first picture's pixels
    bool silent = true;         // every pulled sample was 0
};

// Shows each picture in turn and pulls the sound that moves the clock, waiting for the next
// picture before the clock may pass the current one, until nothing is left.
inline Played PlayToEnd(VideoPlayer& player) {
    Played out;
    int16_t block[kVideoPullFrames * 2];
    for (int guard = 0; guard < 1000000; ++guard) {
        WaitFor([&] { return player.FrameCount() >= 2 || player.Ended(); });
        const VideoFrame* picture = player.CurrentPicture();
        if (picture != nullptr && (out.pts.empty() || picture->pts > out.pts.back())) {
            if (out.pts.empty()) {
                out.width = picture->width;
                out.height = picture->height;
                out.first.assign(picture->pixels.get(),
                                 picture->pixels.get() + picture->width * picture->height * 3 / 2);
            }
            out.pts.push_back(picture->pts);
        }
        if (picture == nullptr && player.Ended() && player.QueuedSoundFrames() == 0) break;
        player.PullAudio(block);
        for (int16_t s : block)
            out.silent = out.silent && s == 0;
    }
    return out;
}
