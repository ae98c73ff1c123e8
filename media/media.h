#pragma once

// Media: the Ogg Theora video player with its decode thread, the subtitle tracks, and the video's
// sound as the mixer's stream.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio.h"

// ---------------------------------------------------------------------------------------------
// Subtitles

struct SubtitleEntry {
    float start = 0.0f; // seconds
    float end = 0.0f;
    std::string text; // UTF-8 as read; lines joined by "\n"
};

struct SubtitleTrack {
    uint32_t language = 0;              // 0 English, 1 French, 2 Italian, 3 German, 4 Spanish
    std::vector<SubtitleEntry> entries; // file order
};

constexpr uint32_t kSubtitleLanguages = 5;
// A cue keeps at most this many bytes of its text (about four screens of subtitle lines); the
// rest is cut off at a character boundary as the file is read.
constexpr size_t kMaxCueBytes = 2048;

// One line from `pos`: its text up to the first CR, LF or NUL byte or `end`, then its line
// break (CR LF, LF CR, CR or LF). The bytes consumed; 0 at a NUL byte or at `end`.
size_t ReadSrtLine(const uint8_t* pos, const uint8_t* end, std::string& text);

// The cues of one SubRip file held in memory (a UTF-8 byte-order mark is skipped); cues without
// text are left out.
SubtitleTrack ParseSubtitleTrack(uint32_t language, const uint8_t* data, size_t size);

// One track per language whose file (the pattern filled with the language code, looked up in
// the extra folder, then the archive) has bytes.
std::vector<SubtitleTrack> LoadSubtitleTracks(const std::string& pattern);

// The text of the first track of `language` whose cue covers t (start <= t < end); the cues
// are taken to be in ascending order of their ends. "" when none covers it.
const std::string& FindSubtitle(const std::vector<SubtitleTrack>& tracks, uint32_t language,
                                float t);

// ---------------------------------------------------------------------------------------------
// Video player

constexpr uint32_t kVideoSoundRate = 48000; // the clock counts this many frames a second
constexpr uint32_t kVideoPullFrames = 1024;
constexpr uint32_t kVideoQueuedPictures = 60; // the decode thread waits while this many wait
// The decode thread waits while more sound than this is queued: a file whose pictures stop
// (or never start) must not be decoded whole into memory.
constexpr uint32_t kVideoQueuedSoundFrames = 4 * kVideoSoundRate;
// One decoded picture: `height` rows of `width` luma bytes, then height / 2 rows each holding
// width / 2 Cb bytes and width / 2 Cr bytes of one chroma row; rows bottom first.
struct VideoFrame {
    double pts = 0.0; // picture index / frame rate
    double duration = 0.0;
    uint32_t width = 0;
    uint32_t height = 0;
    std::unique_ptr<uint8_t[]> pixels; // width x height x 3 / 2 bytes
};

class VideoPlayer final {
public:
    // Takes the file (null: a player that has ended at once) and starts decoding it.
    explicit VideoPlayer(FILE* file, std::vector<SubtitleTrack> tracks = {});
    ~VideoPlayer();
    VideoPlayer(const VideoPlayer&) = delete;
    VideoPlayer& operator=(const VideoPlayer&) = delete;

    // Stops and joins the decode thread, then decodes `file` on a new one; null only stops.
    void Start(FILE* file);

    // Audio thread: 1024 stereo frames of the queued sound, padded with the last frame written;
    // the clock moves to the end of the sound handed out. Sound that starts more than a block
    // after the clock (after a gap) waits for the clock. With nothing handed out and no sound to
    // come for now (the queued sound starts later, the thread has ended, the file has no sound
    // stream, or the thread waits for room for pictures, as it does where damage took the sound
    // away) the clock moves on by the block's length.
    void PullAudio(int16_t* out);
    // Main thread, while no audio output pulls the sound: plays `seconds` of it as pulls would,
    // without handing it out, so the clock runs on the caller's clock. Fractions of a sample
    // frame carry over to the next call.
    void PlaySilently(double seconds);

    // Main thread: drops the queued pictures that end before the clock and returns the head
    // picture left (null when none); it stays valid until the next call.
    const VideoFrame* CurrentPicture();
    uint32_t FrameCount();
    // Sample frames queued and not yet freed.
    uint32_t QueuedSoundFrames();

    double Clock() const;
    // The decode thread has ended, or there was nothing to decode.
    bool Ended() const;
    // The decode thread reached the end of the file.
    bool Finished() const;
    // The player was made with a file (for OpenVideo: the file opened).
    bool HasFile() const;
    const std::vector<SubtitleTrack>& Tracks() const;

private:
    void DecodeThread(FILE* file);
    // Under the pull lock: up to `frames` frames of the queued sound, stereo into `out` (none
    // when null), moving the clock as PullAudio says for a block of that many frames. The
    // frames taken.
    uint32_t TakeSound(int16_t* out, uint32_t frames);
    void AppendPicture(std::unique_ptr<VideoFrame> frame);
    // Sleeps in steps of 100 ms while the picture queue (or the sound queue) is full, until a
    // stop.
    void WaitForRoom(bool pictures);

    // The queues, the clock and the decode thread, kept out of this header.
    struct State;
    std::unique_ptr<State> m;
};

// Opens <file name> in the extra folder (ExtraFolder) and, when a subtitle pattern is given
// (one "%s" for the language code), its subtitle tracks. Never null: a file that does not open
// gives a player that has ended, without tracks.
std::unique_ptr<VideoPlayer> OpenVideo(const std::string& fileName, const char* subtitlePattern);

// ---------------------------------------------------------------------------------------------
// The video's sound for the mixer

// The player the video widget shows, as the mixer's video stream: the mixer pulls its sound
// while the playing flag is set. The player is replaced only while the stream is out of the
// mixer, so a pull under way never meets a player being destroyed.
class VideoSound final : public AudioStream {
public:
    VideoSound() = default;
    ~VideoSound() override;
    VideoSound(const VideoSound&) = delete;
    VideoSound& operator=(const VideoSound&) = delete;

    bool IsPlaying() override { return m_playing.load(); }
    void Pull(int16_t* frames) override;

    // Main thread: clears the playing flag, takes the stream out of the mixer (waiting for a
    // pull under way), destroys the player it had and hands the stream back with `player`
    // (none for null). A rewind is Replace(nullptr), then Replace(OpenVideo(...)).
    void Replace(std::unique_ptr<VideoPlayer> player);
    VideoPlayer* Player() const { return m_player.get(); }
    void SetPlaying(bool playing) { m_playing.store(playing); }
    // Main thread, once a frame: while the stream plays and no audio output runs (nothing
    // pulls), the player's sound plays silently for the frame's time, so the clock runs on the
    // frame clock; once an output runs the pulls take over from where the clock is.
    void Update(float dt);

private:
    std::unique_ptr<VideoPlayer> m_player;
    std::atomic<bool> m_playing{false};
};
