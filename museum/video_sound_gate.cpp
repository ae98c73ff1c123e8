#include <thread>

#include "museum/museum.h"

VideoSoundGate g_videoSound;

// The count of pulls under way and the player pointer are ordered with sequentially consistent
// operations: a pull either counts itself before Attach looks at the count, or it sees the new
// player.
bool VideoSoundGate::Pull(int16_t* out) {
    m_pulls.fetch_add(1);
    bool pulled = false;
    if (m_playing.load()) {
        if (VideoPlayer* player = m_player.load()) {
            player->PullAudio(out);
            pulled = true;
        }
    }
    m_pulls.fetch_sub(1);
    return pulled;
}

void VideoSoundGate::Attach(VideoPlayer* player) {
    m_playing.store(false);
    m_player.store(player);
    // A pull lasts one block's conversion: wait without taking a lock the audio thread needs.
    while (m_pulls.load() != 0)
        std::this_thread::yield();
}
