/*
 * Makes a twelve-second test clip, with a tone that steps up in pitch, and the subtitle files that
 * go with it. The subtitles come first: their description is parsed in full, then one file per
 * language is written. After that each picture is drawn on a canvas, converted to YCbCr and handed
 * to the writer together with exactly its share of sound, so both streams grow in step. The
 * finished stream is built in memory and written in one go at the end.
 */
#include <cmath>
#include <cstdio>

#include "tools/demo/demo.h"
#include "tools/demo_video/demo_video.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kRate = 48000;
// Must divide kRate evenly: 48000 / 25 gives 1920 samples per picture. With a remainder the sound
// would fall behind the pictures.
constexpr int kPicturesPerSecond = 25;
constexpr int kSeconds = 12;

// Full-range BT.601, as the picture program converts it back.
uint8_t Clamp8(double v) {
    // Clamping comes before the cast because the chroma sums can leave the byte range: pure blue
    // gives a Cb of 128 + 127.5 = 255.5, which becomes 255.
    return uint8_t(std::lround(std::fmin(255.0, std::fmax(0.0, v))));
}

// The canvas as the picture region of `out`, chroma averaged over 2x2 pixels.
void PutCanvas(const Canvas& canvas, uint32_t x0, uint32_t y0, YCbCrPicture& out) {
    // Nothing here checks bounds, so the canvas placed at x0, y0 must fit inside `out`. Both
    // offsets should be even, or the 2x2 blocks no longer line up with the chroma samples.
    auto rgb = [&canvas](int x, int y, int c) {
        return double(canvas.rgba[(size_t(y) * canvas.width + x) * 4 + c]);
    };
    for (int y = 0; y < canvas.height; ++y) {
        for (int x = 0; x < canvas.width; ++x) {
            const double r = rgb(x, y, 0), g = rgb(x, y, 1), b = rgb(x, y, 2);
            // The three weights add up to 1, so grey keeps its value and white stays 255.
            out.y[(y0 + y) * out.width + x0 + x] = Clamp8(0.299 * r + 0.587 * g + 0.114 * b);
        }
    }
    const uint32_t cw = out.width / 2;
    // An odd last row or column has no complete 2x2 block; its chroma keeps what `out` already
    // held.
    for (int y = 0; y + 1 < canvas.height; y += 2) {
        for (int x = 0; x + 1 < canvas.width; x += 2) {
            double r = 0, g = 0, b = 0;
            for (int k = 0; k < 4; ++k) {
                r += rgb(x + k % 2, y + k / 2, 0) / 4;
                g += rgb(x + k % 2, y + k / 2, 1) / 4;
                b += rgb(x + k % 2, y + k / 2, 2) / 4;
            }
            // Halved frame coordinates: in a 640-wide frame with y0 = 4, canvas pixel (0, 0) lands
            // in chroma row 2, at index 2 * 320 = 640.
            const size_t at = size_t((y0 + y) / 2) * cw + (x0 + x) / 2;
            // In both chroma formulas the weights cancel out, so a grey pixel gives exactly 128.
            out.cb[at] = Clamp8(128 - 0.168736 * r - 0.331264 * g + 0.5 * b);
            out.cr[at] = Clamp8(128 + 0.5 * r - 0.418688 * g - 0.081312 * b);
        }
    }
}

// "00:00:01,500" for 1.5 seconds.
std::string SrtTime(double seconds) {
    // Rounding to whole milliseconds before splitting lets the carry reach every field: 59.9996 s
    // becomes 60000 ms and prints as 00:01:00,000, not as 60 seconds.
    const long ms = std::lround(seconds * 1000);
    char text[32];
    std::snprintf(text, sizeof(text), "%02ld:%02ld:%02ld,%03ld", ms / 3600000, ms / 60000 % 60,
                  ms / 1000 % 60, ms % 1000);
    return text;
}

// One output file while it is being assembled. Its options are fixed by the language line, before
// the first cue is added, because the line ending is baked into `text`.
struct SubtitleFile {
    std::string code;
    bool byteOrderMark = false;
    bool crlf = false;
    std::string text;
    // Number of the latest cue; counting restarts for each language line.
    int cues = 0;
};

// A language line opens a file, and the cue lines after it belong to that file until the next
// language line. Files are written only once the whole description has parsed, so a syntax error
// leaves no output behind.
bool WriteSubtitles(const std::string& description, const std::string& outFolder,
                    std::string& error) {
    std::vector<std::string> lines;
    if (!ReadTextFile(description, lines, error)) return false;
    std::vector<SubtitleFile> files;
    for (size_t n = 0; n < lines.size(); ++n) {
        const std::vector<std::string> w = SplitWords(lines[n]);
        if (w.empty() || w[0][0] == '#') continue;
        const std::string where = description + ":" + std::to_string(n + 1) + ": ";
        if (w[0] == "language") {
            if (w.size() < 2) {
                error = where + "language takes a code";
                return false;
            }
            SubtitleFile file;
            file.code = w[1];
            for (size_t i = 2; i < w.size(); ++i) {
                if (w[i] == "bom") {
                    file.byteOrderMark = true;
                } else if (w[i] == "crlf") {
                    file.crlf = true;
                } else {
                    error = where + "unknown file option " + w[i];
                    return false;
                }
            }
            files.push_back(file);
            continue;
        }
        // The text has to arrive as a single word, hence the quotes in the description.
        if (files.empty() || w.size() != 3) {
            error = where + "expected start end \"text\" after a language line";
            return false;
        }
        SubtitleFile& file = files.back();
        const std::string eol = file.crlf ? "\r\n" : "\n";
        std::string text = w[2];
        // A '|' marks a line break inside a cue. The search can resume at the same position
        // because the inserted line ending holds no '|'.
        for (size_t at = text.find('|'); at != std::string::npos; at = text.find('|', at))
            text.replace(at, 1, eol);
        // A cue already ends with a line ending, so one more gives the blank line that separates
        // cues in SRT. The last cue gets none after it.
        if (file.cues > 0) file.text += eol;
        file.text += std::to_string(++file.cues) + eol + SrtTime(std::atof(w[0].c_str())) +
                     " --> " + SrtTime(std::atof(w[1].c_str())) + eol + text + eol;
    }
    for (const SubtitleFile& file : files) {
        std::string bytes = file.byteOrderMark ? "\xEF\xBB\xBF" : "";
        bytes += file.text;
        if (!WriteFile(outFolder + "/interview." + file.code + ".srt",
                       std::vector<uint8_t>(bytes.begin(), bytes.end()), error)) {
            return false;
        }
    }
    return true;
}

} // namespace

bool MakeInterview(const std::string& subtitles, const std::string& faceFolder,
                   const std::string& outFolder, std::string& error) {
    if (!WriteSubtitles(subtitles, outFolder, error)) return false;
    TextPen pen;
    if (!pen.Open(faceFolder + "/DejaVuSans-Bold.ttf", error)) return false;

    // A 640x360 picture in a 640x368 frame, 4 rows down: the player must cut it out.
    OgvFormat format;
    format.frameWidth = 640;
    format.frameHeight = 368;
    format.pictureWidth = 640;
    format.pictureHeight = 360;
    format.pictureY = 4;
    format.rateNumerator = kPicturesPerSecond;
    format.quality = 16;
    OgvWriter writer;
    if (!writer.Open(format, error)) return false;

    const int perPicture = kRate / kPicturesPerSecond;
    std::vector<float> left(perPicture), right(perPicture);
    // Counted in cycles and carried across pictures, so the wave continues smoothly when the pitch
    // changes. Restarting it per picture or per second would cause clicks.
    double phase = 0;
    for (int i = 0; i < kSeconds * kPicturesPerSecond; ++i) {
        const int second = i / kPicturesPerSecond;
        // Each picture shows its index and time; the backdrop's hue turns once a second.
        Canvas canvas(640, 360);
        // One twelfth of a turn per second. The cosines keep each colour channel between 30 and
        // 150, well inside a byte.
        const double hue = second * 2 * kPi / kSeconds;
        canvas.VerticalGradient({uint8_t(90 + 60 * std::cos(hue)),
                                 uint8_t(90 + 60 * std::cos(hue - 2.1)),
                                 uint8_t(90 + 60 * std::cos(hue + 2.1)), 255},
                                {20, 20, 28, 255});
        // A marker that travels along the bottom edge with the time: picture 150 of 300 puts it at
        // x = 320.
        canvas.Rect(i * 640 / (kSeconds * kPicturesPerSecond), 340, 8, 20, {255, 255, 255, 255});
        char index[16], time[16];
        std::snprintf(index, sizeof(index), "#%03d", i);
        std::snprintf(time, sizeof(time), "%.2f s", double(i) / kPicturesPerSecond);
        pen.DrawCentred(canvas, index, 320, 130, 150, {255, 255, 255, 255}, 600);
        pen.DrawCentred(canvas, time, 320, 260, 90, {255, 230, 120, 255}, 600);
        // A fresh picture comes with its planes filled, so the 4 rows above and the 4 below the
        // canvas hold that fill and not leftover data.
        YCbCrPicture picture = writer.NewPicture();
        PutCanvas(canvas, format.pictureX, format.pictureY, picture);
        writer.AddPicture(picture);

        // The tone steps up once a second: 300 Hz, 400 Hz, ...
        const double hertz = 300.0 + 100.0 * second;
        for (int k = 0; k < perPicture; ++k) {
            phase += hertz / kRate;
            left[k] = right[k] = float(0.3 * std::sin(2 * kPi * phase));
        }
        const float* planes[2] = {left.data(), right.data()};
        writer.AddSound(planes, perPicture);
    }
    return WriteFile(outFolder + "/interview.ogv", writer.Finish(), error);
}
