/*
 * Synthesises the stereo sounds listed in a text file and writes them as Vorbis files. Each line
 * gives a path, a length in seconds, a kind and that kind's arguments. MakeDemoSounds splits the
 * line, Synthesise fills two float channels at 48 kHz and fades their ends, and the encoder's
 * bytes go under the output root. The noise seed and the stream serials are fixed, so a repeated
 * run starts from the same samples and serials. The first bad line ends the run.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "tools/demo/demo.h"
#include "tools/vorbis_encode/vorbis_encode.h"

namespace {

constexpr int kRate = 48000;
constexpr double kPi = 3.14159265358979323846;

// Deterministic noise in [-1, 1].
struct Noise {
    // Each rumble makes its own Noise, so its samples do not depend on the sounds before it.
    uint32_t state = 0x12345678;
    double Next() {
        state = state * 1664525u + 1013904223u;
        // Drops the low 8 bits, which repeat soonest in this kind of generator. The remaining 24
        // bits divided by 2^23 span 0 to just under 2, then shift down by 1.
        return double(state >> 8) / double(1u << 23) - 1.0;
    }
};

// The phase counts cycles, not radians, and its whole part is ignored. The triangle goes from -1
// at 0 through 0 at 0.25 to 1 at 0.5 and back. An unknown kind sounds as a sine.
double Wave(const std::string& kind, double phase) {
    double f = phase - std::floor(phase);
    if (kind == "square") return f < 0.5 ? 0.6 : -0.6;
    if (kind == "triangle") return f < 0.5 ? 4 * f - 1 : 3 - 4 * f;
    if (kind == "saw") return 2 * f - 1;
    return std::sin(2 * kPi * f);
}

// "C4", "F#3", "Bb5" to hertz; 0 for a rest ("-") or a malformed name.
double NoteFrequency(const std::string& name) {
    // Counted from C, where the octave number changes, so A and B stand at the top of their
    // octave.
    static const int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    if (name.size() < 2 || name[0] < 'A' || name[0] > 'G') return 0;
    int semitone = kSemitone[name[0] - 'A'];
    size_t i = 1;
    if (name[i] == '#')
        semitone++, i++;
    else if (name[i] == 'b')
        semitone--, i++;
    if (i >= name.size() || name[i] < '0' || name[i] > '8') return 0;
    // "A4" gives 12 x 5 + 9 = 69, which is 440 Hz; "Bb5" gives 72 + 10 = 82, about 932 Hz. "Cb4"
    // gives 59, the same as "B3".
    int midi = 12 * (name[i] - '0' + 1) + semitone;
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

struct Stereo {
    std::vector<float> left, right;
};

// Short fades at both ends so a sound starts and stops without a click.
void FadeEnds(Stereo& s, int frames) {
    size_t n = s.left.size();
    for (size_t i = 0; i < n && int(i) < frames; ++i) {
        float g = float(i) / float(frames);
        s.left[i] *= g;
        s.right[i] *= g;
        s.left[n - 1 - i] *= g;
        s.right[n - 1 - i] *= g;
    }
}

// Needs at least three words, which the caller checks. Messages carry no position; the caller puts
// the file and line in front.
bool Synthesise(const std::vector<std::string>& w, Stereo& out, std::string& error) {
    double seconds = std::atof(w[1].c_str());
    const std::string& kind = w[2];
    // atof gives 0 for text that is not a number, so that ends here too. The upper limit bounds
    // each channel to 1,440,000 samples.
    if (seconds <= 0 || seconds > 30) {
        error = "length out of range";
        return false;
    }
    size_t frames = size_t(seconds * kRate);
    out.left.assign(frames, 0.0f);
    out.right.assign(frames, 0.0f);
    if (kind == "chirp" || kind == "buzz") {
        // A sweep from the first to the second frequency with a falling envelope.
        if (w.size() != 5) {
            error = kind + " takes two frequencies";
            return false;
        }
        double f0 = std::atof(w[3].c_str()), f1 = std::atof(w[4].c_str());
        double phase = 0;
        for (size_t i = 0; i < frames; ++i) {
            double t = double(i) / double(frames);
            // Adding up the momentary frequency keeps the wave continuous. Multiplying it by the
            // elapsed time would overshoot: a sweep from 400 to 800 Hz would end at 1200.
            phase += (f0 + (f1 - f0) * t) / kRate;
            double env = (1 - t) * (1 - t);
            double v = (kind == "chirp" ? Wave("sine", phase) : Wave("square", phase)) * env * 0.7;
            out.left[i] = float(v);
            out.right[i] = float(v * 0.8);
        }
    } else if (kind == "rumble") {
        if (w.size() != 4) {
            error = "rumble takes one frequency";
            return false;
        }
        double f = std::atof(w[3].c_str());
        Noise noise;
        double low = 0;
        for (size_t i = 0; i < frames; ++i) {
            double t = double(i) / double(frames);
            // Moves 5% of the way to the new noise value at each sample, which leaves mostly the
            // low frequencies.
            low += (noise.Next() - low) * 0.05; // low-passed noise
            double env = std::exp(-4 * t);
            double v = (std::sin(2 * kPi * f * double(i) / kRate) * 0.5 + low * 2.5) * env;
            // The tone and the amplified noise can add up to more than full scale, so the sum is
            // limited.
            out.left[i] = float(std::clamp(v, -0.9, 0.9));
            out.right[i] = float(std::clamp(v * 0.9, -0.9, 0.9));
        }
    } else if (kind == "tune") {
        // tune <beats per minute> <lead wave> <notes...>: one note a beat, repeated to the
        // length, over a bass of each bar's first note two octaves down.
        if (w.size() < 6) {
            error = "tune takes a tempo, a wave and notes";
            return false;
        }
        double bpm = std::atof(w[3].c_str());
        if (bpm < 30 || bpm > 600) {
            error = "tempo out of range";
            return false;
        }
        const std::string& wave = w[4];
        std::vector<double> notes;
        for (size_t i = 5; i < w.size(); ++i)
            notes.push_back(NoteFrequency(w[i]));
        // The tempo limits keep this between 4800 and 96000 samples, so the divisions by beat
        // below are never by zero; 120 beats a minute give 24000.
        size_t beat = size_t(kRate * 60.0 / bpm);
        double lead = 0, bass = 0, bassFreq = 0;
        for (size_t i = 0; i < frames; ++i) {
            size_t index = (i / beat) % notes.size();
            size_t at = i % beat;
            // A bar is four notes counted from the start of the tune, so the count restarts at
            // each repeat. A rest on the first beat keeps the previous bass note.
            if (index % 4 == 0 && at == 0 && notes[index] > 0) bassFreq = notes[index] / 4;
            double f = notes[index];
            // Each note decays to about 5% by the end of its beat; a rest is silent.
            double env = f > 0 ? std::exp(-3.0 * double(at) / double(beat)) : 0;
            lead += f / kRate;
            bass += bassFreq / kRate;
            double l = Wave(wave, lead) * env * 0.35;
            double b = Wave("triangle", bass) * 0.3;
            // The lead leans left and the bass right. The peaks add up to 0.495 and 0.48, so no
            // clamp is needed.
            out.left[i] = float(l * 0.9 + b * 0.6);
            out.right[i] = float(l * 0.6 + b * 0.9);
        }
    } else {
        error = "unknown sound kind " + kind;
        return false;
    }
    // 240 samples are 5 ms at 48 kHz.
    FadeEnds(out, 240);
    return true;
}

} // namespace

bool MakeDemoSounds(const std::string& description, const std::string& outRoot,
                    std::string& error) {
    std::vector<std::string> lines;
    if (!ReadTextFile(description, lines, error)) return false;
    // Advances once per sound, not per line, so comments and blank lines do not change the
    // serials, but a sound inserted earlier shifts those after it.
    int serial = 1;
    for (size_t n = 0; n < lines.size(); ++n) {
        std::vector<std::string> w = SplitWords(lines[n]);
        if (w.empty() || w[0][0] == '#') continue;
        std::string where = description + ":" + std::to_string(n + 1) + ": ";
        if (w.size() < 3) {
            error = where + "expected path seconds kind";
            return false;
        }
        Stereo sound;
        if (!Synthesise(w, sound, error)) {
            error = where + error;
            return false;
        }
        // A fixed serial keeps the output the same on every build.
        const std::vector<uint8_t> bytes =
            EncodeVorbis({sound.left, sound.right}, kRate, 0.0f, serial++);
        // An empty result is the encoder's sign of failure.
        if (bytes.empty()) {
            error = where + "the Vorbis encoder refuses 48 kHz stereo";
            return false;
        }
        if (!WriteFile(outRoot + "/" + w[0], bytes, error)) return false;
    }
    return true;
}
