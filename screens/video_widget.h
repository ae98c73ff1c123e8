#pragma once

// The interview video as a widget of the museum: the queued picture of the playback time,
// fitted into the layout rectangle, with the subtitle of that picture's time over it; a note
// when the video file was not found.

#include <memory>
#include <string>

#include "media/media.h"
#include "ui/ui.h"

constexpr uint32_t kVideoWidget = 141;

class Video final : public Image {
public:
    // Opens the video (its decode thread starts) and its subtitles; paused on the first picture.
    Video();

    // While playing with no audio output, the clock runs on the frame clock.
    void Update(float dt) override;
    void Draw(const WidgetLayout& layout, bool primary) override;
    // Opens the video again from its start: a new player, paused.
    void Rewind();
    // Stops the player for good: no pictures, no sound, no rewind.
    void Stop();

    void SetPlaying(bool playing) { m_sound.SetPlaying(playing); }
    bool Playing() { return m_sound.IsPlaying(); }
    VideoPlayer* Player() const { return m_sound.Player(); }
    // Whether the video's file opened; without it the widget shows the note instead.
    bool HasVideo() const { return Player() != nullptr && Player()->HasFile(); }
    Paragraph& Subtitle() { return m_subtitle; }
    Text& Note() { return m_note; }

    // The picture rectangle of a video of this aspect (width / height) fitted into r, centred.
    static Rect Fit(const Rect& r, float aspect);

    // The museum's blend towards its full-screen view (0 windowed, 1 full screen), set by the
    // museum's update: the subtitle grows with it.
    float fullScreenFactor = 0.0f;

private:
    VideoSound m_sound; // owns the player
    Paragraph m_subtitle;
    Text m_note; // the video file was not found: one line across the middle
    std::string m_fileName;
    std::string m_subtitlePattern;
    double m_lastPts = -1.0; // of the picture last uploaded
};
