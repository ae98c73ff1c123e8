#include "media/media.h"

VideoSound::~VideoSound() {
    Replace(nullptr);
}

// Runs under the mixer's video lock, which Replace takes before it touches the player.
void VideoSound::Pull(int16_t* frames) {
    if (m_player) m_player->PullAudio(frames);
}

void VideoSound::Replace(std::unique_ptr<VideoPlayer> player) {
    m_playing.store(false);
    // A screen built again is built before the old one goes: its sound stays in.
    AudioRemoveVideoStream(this);
    m_player = std::move(player);
    if (m_player) AudioSetVideoStream(this);
}

void VideoSound::Update(float dt) {
    if (m_player && m_playing.load() && !g_audioAvailable) m_player->PlaySilently(dt);
}
