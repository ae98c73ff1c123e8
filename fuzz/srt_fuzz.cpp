// SubRip subtitle files as they come from extra/: every line form, cue numbers of any size and
// time lines of any shape. The parser must stay inside the bytes, every cue it keeps must have
// text, and the cue lookup must work on whatever order the cues come in.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "media/media.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const SubtitleTrack track = ParseSubtitleTrack(3, data, size);
    size_t textBytes = 0;
    for (const SubtitleEntry& entry : track.entries) {
        if (entry.text.empty() || entry.text.back() == '\n' || entry.text.front() == '\n') abort();
        textBytes += entry.text.size();
    }
    if (textBytes > size) abort();
    const std::vector<SubtitleTrack> tracks = {track, ParseSubtitleTrack(3, data, size / 2)};
    for (float t : {-1.0f, 0.0f, 1.5f, 59.999f, 3600.0f, 1e30f}) {
        const std::string text = FindSubtitle(tracks, 3, t);
        if (text.size() > size) abort();
    }
    // Line by line to the end: each line consumes at least one byte until a NUL or the end.
    const uint8_t* pos = data;
    std::string line;
    while (size_t used = ReadSrtLine(pos, data + size, line)) {
        if (line.size() > used) abort();
        pos += used;
    }
    if (pos > data + size) abort();
    return 0;
}
