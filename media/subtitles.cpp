#include <algorithm>
#include <climits>

#include "media/media.h"
#include "store/store.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A decimal integer read the way the C scanner's %d reads one: blanks, an optional sign and
// digits, at most `width` characters after the blanks (0: any number). False when no digit
// comes or the value does not fit an int.
bool ScanInt(const char*& p, const char* end, size_t width, int& value) {
    while (p < end && IsBlank(*p))
        ++p;
    const char* limit = width == 0 || size_t(end - p) < width ? end : p + width;
    const char* q = p;
    bool negative = false;
    if (q < limit && (*q == '+' || *q == '-')) negative = *q++ == '-';
    const char* digits = q;
    int64_t magnitude = 0;
    bool overflow = false;
    for (; q < limit && *q >= '0' && *q <= '9'; ++q) {
        magnitude = magnitude * 10 + (*q - '0');
        if (magnitude > int64_t(INT_MAX) + 1) {
            overflow = true;
            magnitude = int64_t(INT_MAX) + 1;
        }
    }
    if (q == digits) return false;
    p = q;
    const int64_t signedValue = negative ? -magnitude : magnitude;
    if (overflow || signedValue > INT_MAX || signedValue < INT_MIN) return false;
    value = int(signedValue);
    return true;
}

// "%02d:%02d:%02d,%03d --> %02d:%02d:%02d,%03d" with the C scanner's rules: the number of
// fields read.
int ScanTimeLine(const std::string& line, int (&fields)[8]) {
    static const size_t kWidths[8] = {2, 2, 2, 3, 2, 2, 2, 3};
    static const char kAfter[7] = {':', ':', ',', ' ', ':', ':', ','};
    const char* p = line.data();
    const char* end = p + line.size();
    for (int i = 0; i < 8; ++i) {
        if (!ScanInt(p, end, kWidths[i], fields[i])) return i;
        if (i == 7) break;
        if (kAfter[i] == ' ') {
            // " --> ": a blank in the pattern takes any run of blanks, even none.
            while (p < end && IsBlank(*p))
                ++p;
            for (const char c : {'-', '-', '>'}) {
                if (p == end || *p != c) return i + 1;
                ++p;
            }
        } else {
            if (p == end || *p != kAfter[i]) return i + 1;
            ++p;
        }
    }
    return 8;
}

// Adds a line to a cue's text as far as kMaxCueBytes allows, never ending inside a character.
void AppendCueLine(std::string& text, const std::string& line) {
    const size_t separator = text.empty() ? 0 : 1;
    if (text.size() + separator >= kMaxCueBytes) return;
    size_t n = std::min(line.size(), kMaxCueBytes - text.size() - separator);
    if (n < line.size()) {
        while (n > 0 && (uint8_t(line[n]) & 0xC0) == 0x80)
            --n;
    }
    if (n == 0) return;
    if (!text.empty()) text += '\n';
    text.append(line, 0, n);
}

float Seconds(const int* f) {
    return float((f[0] * 60 + f[1]) * 60 + f[2]) + float(f[3]) / 1000.0f;
}

// The code of a language in subtitle file names ("en", "fr", "it", "de", "es"); "" past 4.
const char* SubtitleLanguageCode(uint32_t language) {
    static const char* const kCodes[kSubtitleLanguages] = {"en", "fr", "it", "de", "es"};
    return language < kSubtitleLanguages ? kCodes[language] : "";
}

// One cue from `pos`: the bytes consumed, 0 at the end of the text. A line that is not the
// expected cue number is consumed alone; a cue whose time line is malformed gives only its
// number line (its number counts). `entry` holds the cue when the whole cue was read, its text
// cut to kMaxCueBytes.
size_t ParseSrtEntry(const uint8_t* pos, const uint8_t* end, int64_t& expected,
                     SubtitleEntry& entry) {
    entry = SubtitleEntry();
    std::string line;
    const size_t numberBytes = ReadSrtLine(pos, end, line);
    if (numberBytes == 0) return 0;
    const char* p = line.data();
    int number = 0;
    if (!ScanInt(p, p + line.size(), 0, number) || number != expected) return numberBytes;

    const size_t timeBytes = ReadSrtLine(pos + numberBytes, end, line);
    int fields[8];
    if (ScanTimeLine(line, fields) < 8) {
        // The time line and the text are then skipped line by line.
        ++expected;
        return numberBytes;
    }
    entry.start = Seconds(fields);
    entry.end = Seconds(fields + 4);
    size_t used = numberBytes + timeBytes;
    for (;;) {
        const size_t got = ReadSrtLine(pos + used, end, line);
        if (got == 0) break;
        used += got;
        if (line.empty()) break;
        AppendCueLine(entry.text, line);
    }
    ++expected;
    return used;
}

} // namespace

size_t ReadSrtLine(const uint8_t* pos, const uint8_t* end, std::string& text) {
    const uint8_t* p = pos;
    while (p < end && *p != '\r' && *p != '\n' && *p != 0)
        ++p;
    text.assign(reinterpret_cast<const char*>(pos), size_t(p - pos));
    if (p < end && (*p == '\r' || *p == '\n')) {
        // CR LF, LF CR, CR and LF each end one line; a repeat of the first byte starts the next.
        const uint8_t first = *p++;
        while (p < end && (*p == '\r' || *p == '\n') && *p != first)
            ++p;
    }
    return size_t(p - pos);
}

SubtitleTrack ParseSubtitleTrack(uint32_t language, const uint8_t* data, size_t size) {
    SubtitleTrack track;
    track.language = language;
    if (data == nullptr) return track;
    const uint8_t* pos = data;
    const uint8_t* end = data + size;
    if (size >= 4 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) pos += 3;
    int64_t expected = 1;
    for (;;) {
        SubtitleEntry entry;
        const size_t used = ParseSrtEntry(pos, end, expected, entry);
        if (used == 0) break;
        if (!entry.text.empty()) track.entries.push_back(std::move(entry));
        pos += used;
    }
    return track;
}

std::vector<SubtitleTrack> LoadSubtitleTracks(const std::string& pattern) {
    std::vector<SubtitleTrack> tracks;
    for (uint32_t language = 0; language < kSubtitleLanguages; ++language) {
        // Without UserFile, flag 8 looks in the extra folder, then in the archive.
        DataFile file(pattern.c_str(), SubtitleLanguageCode(language), InExeFolder);
        if (file.data == nullptr || file.size == 0) continue;
        tracks.push_back(ParseSubtitleTrack(language, file.data, size_t(file.size)));
    }
    return tracks;
}

const std::string& FindSubtitle(const std::vector<SubtitleTrack>& tracks, uint32_t language,
                                float t) {
    static const std::string kNone;
    for (const SubtitleTrack& track : tracks) {
        if (track.language != language) continue;
        const auto& entries = track.entries;
        const auto cue = std::lower_bound(
            entries.begin(), entries.end(), t,
            [](const SubtitleEntry& entry, float time) { return entry.end < time; });
        if (cue != entries.end()) return cue->start <= t && t < cue->end ? cue->text : kNone;
    }
    return kNone;
}
