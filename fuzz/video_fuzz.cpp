// Ogg files as the video player meets them in extra/: the decode thread identifies the streams,
// reads their headers, checks the picture stream and decodes pictures and sound while this
// thread plays them as the video widget and the mixer do. Every picture must stay inside its
// own buffer, and the thread must end (or stop on request) whatever the pages say.
//
// Start it with the player's test videos as a second corpus folder:
//   build-fuzz/fuzz/video_fuzz -max_total_time=300 NEW fuzz/corpus/video_fuzz
//   build/data/video_fixtures

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "media/media.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (file == nullptr) return 0;
    VideoPlayer player(file);
    int16_t block[kVideoPullFrames * 2];
    double lastPts = -1.0;
    for (int i = 0; i < 3000; ++i) {
        const VideoFrame* picture = player.CurrentPicture();
        if (picture != nullptr) {
            if (picture->width == 0 || picture->height == 0 || picture->width > 1920 ||
                picture->height > 1080 || !(picture->pts >= lastPts)) {
                abort();
            }
            lastPts = picture->pts;
            // Read the whole picture: its buffer must hold width x height x 3 / 2 bytes.
            const size_t bytes = size_t(picture->width) * picture->height * 3 / 2;
            unsigned sum = 0;
            for (size_t k = 0; k < bytes; k += 61)
                sum += picture->pixels[k];
            sum += picture->pixels[bytes - 1];
            if (sum == 0xFFFFFFFFu) abort();
        } else if (player.Ended() && player.QueuedSoundFrames() == 0) {
            break;
        }
        player.PullAudio(block);
        std::this_thread::yield();
    }
    // Destroying the player stops a thread that is still decoding.
    return 0;
}
