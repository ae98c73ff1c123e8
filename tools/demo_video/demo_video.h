#pragma once

// Makers of the interview video, its subtitles and the player's test videos: Ogg files with a
// Theora picture stream and a Vorbis sound stream, written deterministically.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct OgvFormat {
    uint32_t frameWidth = 64; // multiples of 16
    uint32_t frameHeight = 64;
    uint32_t pictureWidth = 64;
    uint32_t pictureHeight = 64;
    uint32_t pictureX = 0; // from the left
    uint32_t pictureY = 0; // from the top
    uint32_t rateNumerator = 25;
    uint32_t rateDenominator = 1;
    bool chroma422 = false; // else 4:2:0
    int quality = 48;       // 0 to 63
    int soundChannels = 2;  // 0: no sound stream
    long soundRate = 48000;
    bool soundFirst = false; // the Vorbis stream's first page before the Theora one
    // Edits the Theora identification header before it is written.
    std::function<void(std::vector<uint8_t>&)> patchHeader;
    // Edits the Vorbis setup header before it is written.
    std::function<void(std::vector<uint8_t>&)> patchSoundSetup;
};

// One frame's planes, each frame-sized (the chroma planes halved as the format says), rows
// from the top.
struct YCbCrPicture {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> y, cb, cr;
};

class OgvWriter final {
public:
    OgvWriter();
    ~OgvWriter();
    OgvWriter(const OgvWriter&) = delete;
    OgvWriter& operator=(const OgvWriter&) = delete;

    [[nodiscard]] bool Open(const OgvFormat& format, std::string& error);
    // A blank picture of the format's frame: luma 16, chroma 128.
    YCbCrPicture NewPicture() const;
    // Adds a picture and `repeats` zero-byte duplicates of it.
    void AddPicture(const YCbCrPicture& picture, int repeats = 0);
    // Adds sound frames, one array per channel.
    void AddSound(const float* const* planes, int frames);
    // Ends both streams and interleaves their pages by time: the file's bytes.
    std::vector<uint8_t> Finish();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// interview.txt (the subtitles) -> <out>/interview.ogv and <out>/interview.<code>.srt.
bool MakeInterview(const std::string& subtitles, const std::string& faceFolder,
                   const std::string& outFolder, std::string& error);
// The player's test videos under <out>.
bool MakeVideoFixtures(const std::string& outFolder, std::string& error);
// <out>/interview_damaged.ogv: the interview with 200 bytes past its first 10,000 set to
// random values, the same on every run.
bool MakeDamagedInterview(const std::string& interview, const std::string& outFolder,
                          std::string& error);
