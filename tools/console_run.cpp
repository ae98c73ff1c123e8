// console-run: runs a cartridge image headless for a number of frames and writes what it
// produced (last frame, sound, work RAM, hashes). Used by the console test programs, the
// benchmarks and by hand.

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/apu/apu.h"
#include "console/cpu/cpu.h"
#include "console/ppu/ppu.h"
#include "platform/platform.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

namespace {

// Callers see these values and HELP_TEXT spells them out, so constants and text have to change
// together. EXIT_BAD_IMAGE also covers a failure to allocate console memory.
constexpr int EXIT_FINISHED = 0;
constexpr int EXIT_UNTIL_NOT_MET = 1;
constexpr int EXIT_BAD_ARGUMENTS = 2;
constexpr int EXIT_BAD_IMAGE = 3;
constexpr int EXIT_OUTPUT_FAILED = 4;

constexpr uint32_t DEFAULT_FRAMES = 60;
constexpr uint32_t DEFAULT_UNTIL_FRAMES = 3600;
// Bounds --frames. The product of frame count and sound rate in main still outgrows 32 bits at
// this size and is therefore computed in 64.
constexpr uint32_t MAX_FRAMES = 10000000;

const char* const HELP_TEXT =
    "usage: console-run [options] IMAGE\n"
    "Runs a cartridge image on the emulated console without a window.\n"
    "\n"
    "  --frames N            run N frames (default 60; with --until-ram the limit, default 3600)\n"
    "  --until-ram ADDR=VAL  stop after the first frame at whose end work RAM holds VAL at ADDR;\n"
    "                        ADDR is a hex offset into work RAM (0-1FFFF, or 7E0000-7FFFFF);\n"
    "                        VAL is hex: up to two digits compare a byte, three or four a\n"
    "                        little-endian word\n"
    "  --input FILE          joypad script, one change per line: FRAME PAD BUTTONS\n"
    "                        FRAME counts from 0 (the change holds from that frame on), PAD is\n"
    "                        1 or 2, BUTTONS a hex word ($8000, 0x8000) or names joined by '+'\n"
    "                        (B Y Select Start Up Down Left Right A X L R) or 'none';\n"
    "                        '#' starts a comment\n"
    "  --png FILE            write the last frame as PNG (rendered width x height, top row first)\n"
    "  --wav FILE            write the sound as WAV (48 kHz, 16-bit stereo)\n"
    "  --ram FILE            write work RAM (128 KiB) at the end of the run\n"
    "  --no-idle-skip        turn idle-loop skipping off\n"
    "  --hash                print one line: ram HASH frame HASH sound HASH (64-bit FNV-1a,\n"
    "                        the sound's over words of four samples)\n"
    "  --hash-all            the same line with two more: frames HASH over every frame handed\n"
    "                        over, memory HASH over video, palette, sprite and sound RAM\n"
    "  --regs                print the CPU registers at the end of the run\n"
    "  --help                show this text\n"
    "\n"
    "Exit status: 0 finished, 1 --until-ram not met within the frame limit,\n"
    "2 bad arguments or input script, 3 image does not load, 4 an output file could not be\n"
    "written.\n";

// Replaces the whole button word of one pad. It holds until the next change for that pad, so
// releasing a button takes a line of its own.
struct PadChange {
    uint32_t frame;
    uint32_t pad; // 0 or 1
    uint16_t buttons;
};

struct Options {
    uint32_t frames = DEFAULT_FRAMES;
    bool frames_given = false;
    bool until = false;
    uint32_t until_address = 0;
    uint32_t until_value = 0;
    bool until_word = false;
    std::string input_path;
    std::string png_path;
    std::string wav_path;
    std::string ram_path;
    bool idle_skip = true;
    bool hash = false;
    bool hash_all = false;
    bool regs = false;
    std::string image_path;
};

// The last frame handed over by the picture processor, copied out at V-blank because the next
// frame may start drawing into the same buffer before the run ends. Only the frames that may be
// the last one are copied, and only when an option asks for the picture.
struct CapturedFrame {
    bool wanted = false;
    uint32_t width = 256;
    uint32_t height = 224;
    // Zero pixels in a 256 x 224 shape, so a run that presents nothing, such as `--frames 0`,
    // still has a picture to write and hash.
    std::vector<ScreenPixel> pixels = std::vector<ScreenPixel>(256 * 224, 0);
    uint32_t presents = 0;
};

// The present callback receives no context pointer, so its target has to be global. main sets
// `wanted` before each frame and reads the picture after the run.
CapturedFrame captured;

void capture_frame(uint32_t width, uint32_t height, uint32_t pitch) {
    if (!captured.wanted) return;
    // Clamp to the buffer's shape whatever the picture processor reports.
    if (width > FRAME_ROW_PIXELS) width = FRAME_ROW_PIXELS;
    // A pitch shorter than a row would make rows overlap, so it is raised to one row. Dividing the
    // buffer's bytes by the pitch then limits the rows so that height * pitch stays inside the
    // buffer.
    if (pitch < width * sizeof(ScreenPixel)) pitch = width * sizeof(ScreenPixel);
    const uint32_t max_rows = FRAME_ROWS * FRAME_PITCH_BYTES / pitch;
    if (height > max_rows) height = max_rows;
    captured.width = width;
    captured.height = height;
    // Rows are stored without padding, so neither the PNG nor the frame hash depends on the pitch.
    captured.pixels.resize(static_cast<size_t>(width) * height);
    const uint8_t* base = reinterpret_cast<const uint8_t*>(frame_buffer);
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(&captured.pixels[static_cast<size_t>(y) * width], base + size_t{y} * pitch,
                    width * sizeof(ScreenPixel));
    ++captured.presents;
}

// Takes a whole string as a number or fails and leaves `out` as it was. strtoull turns a negative
// number into a large unsigned one instead of failing, hence the test for '-'. Parsing in 64 bits
// lets 4294967296 be refused rather than cut to 0.
bool parse_u32(const char* text, int base, uint32_t& out) {
    if (!text || !*text) return false;
    // strtoull reports overflow through errno but does not clear it on success, so an older error
    // would look like a failure here.
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, base);
    if (errno != 0 || *end != '\0' || value > 0xFFFFFFFFull || text[0] == '-') return false;
    out = static_cast<uint32_t>(value);
    return true;
}

// "$8000", "0x8000", "8000" (hex) or "B+A+Start" or "none".
bool parse_buttons(const std::string& text, uint16_t& out) {
    static const struct {
        const char* name;
        uint16_t bit;
    } names[] = {{"B", 0x8000},  {"Y", 0x4000},    {"Select", 0x2000}, {"Start", 0x1000},
                 {"Up", 0x0800}, {"Down", 0x0400}, {"Left", 0x0200},   {"Right", 0x0100},
                 {"A", 0x0080},  {"X", 0x0040},    {"L", 0x0020},      {"R", 0x0010}};
    if (text == "none" || text == "-") {
        out = 0;
        return true;
    }
    std::string digits = text;
    if (digits.rfind("0x", 0) == 0 || digits.rfind("0X", 0) == 0)
        digits = digits.substr(2);
    else if (digits.rfind("$", 0) == 0)
        digits = digits.substr(1);
    uint32_t value = 0;
    // `A` and `B` are buttons as well as hex digits. Text without a prefix counts as hex only if
    // it begins with a decimal digit: `B` is the button 0x8000, while `$B` and `0B` are the number
    // 0x000B. Four digits at most keep the cast to 16 bits lossless.
    if ((digits.size() != text.size() || std::isdigit(static_cast<unsigned char>(text[0]))) &&
        digits.size() <= 4 && parse_u32(digits.c_str(), 16, value)) {
        out = static_cast<uint16_t>(value);
        return true;
    }
    uint16_t bits = 0;
    size_t start = 0;
    // `<=` gives a trailing '+' one more, empty name, which is not in the table, so `B+` is
    // refused. Empty text fails in the same way. `B+Start` gives 0x8000 | 0x1000 = 0x9000.
    while (start <= text.size()) {
        size_t end = text.find('+', start);
        if (end == std::string::npos) end = text.size();
        const std::string name = text.substr(start, end - start);
        bool found = false;
        for (const auto& entry : names) {
            if (strcasecmp(name.c_str(), entry.name) == 0) {
                bits |= entry.bit;
                found = true;
            }
        }
        if (!found) return false;
        start = end + 1;
    }
    out = bits;
    return true;
}

// Opens a regular file for reading; null with the reason on the diagnostic stream otherwise.
std::FILE* open_regular_file(const std::string& path, const char* what) {
    // Opened without blocking, so a FIFO is refused rather than waited on.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        DebugLog("console-run: cannot open %s %s: %s", what, path.c_str(), std::strerror(errno));
        return nullptr;
    }
    struct stat info;
    // Asks the open descriptor, not the path, so the answer is about the very file that will be
    // read.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        DebugLog("console-run: %s %s is not a regular file", what, path.c_str());
        close(fd);
        return nullptr;
    }
    std::FILE* f = fdopen(fd, "rb");
    // On success the stream owns the descriptor and fclose closes it; on failure it is still ours
    // to close.
    if (!f) close(fd);
    return f;
}

// Appends one PadChange per script line and stops at the first bad one. `changes` may then hold
// the lines before it, so a caller must not use it after a false return.
bool load_input_script(const std::string& path, std::vector<PadChange>& changes) {
    std::FILE* f = open_regular_file(path, "input script");
    if (!f) return false;
    // getline allocates this buffer and grows it as needed. It is reused for all lines and freed
    // once after the loop, which the error path reaches too.
    char* line = nullptr;
    size_t capacity = 0;
    uint32_t number = 0;
    bool ok = true;
    // Whole lines, however long.
    for (ssize_t length; ok && (length = getline(&line, &capacity, f)) >= 0;) {
        ++number;
        std::string text(line, static_cast<size_t>(length));
        // Without a '#' find returns npos and substr keeps the whole line.
        text = text.substr(0, text.find('#'));
        std::vector<std::string> fields;
        for (size_t at = 0;;) {
            at = text.find_first_not_of(" \t\r\n\v\f", at);
            if (at == std::string::npos) break;
            const size_t end = text.find_first_of(" \t\r\n\v\f", at);
            fields.push_back(text.substr(at, end - at));
            // For the last field of a line `end` can be npos. The next search then starts at npos,
            // finds nothing and ends the loop.
            at = end;
        }
        // Blank and comment lines are skipped after counting, so `number` in a message is the
        // line's place in the file.
        if (fields.empty()) continue;
        PadChange change{};
        uint32_t pad = 0;
        // The parsers below take C strings and would stop at a NUL byte, reading only the part
        // before it, so a line that contains one is refused.
        if (fields.size() != 3 || text.find('\0') != std::string::npos ||
            !parse_u32(fields[0].c_str(), 10, change.frame) ||
            !parse_u32(fields[1].c_str(), 10, pad) || pad < 1 || pad > 2 ||
            !parse_buttons(fields[2], change.buttons)) {
            DebugLog("console-run: %s:%u: expected FRAME PAD BUTTONS", path.c_str(), number);
            ok = false;
            break;
        }
        // Pads are 1 and 2 in the script but 0 and 1 as an index into joypad_words.
        change.pad = pad - 1;
        changes.push_back(change);
    }
    // getline returns -1 both at the end of the file and on a read error; only ferror tells them
    // apart. Without this a script cut short would run as if complete.
    if (ok && std::ferror(f)) {
        DebugLog("console-run: cannot read input script %s", path.c_str());
        ok = false;
    }
    std::free(line);
    std::fclose(f);
    // Changes apply in frame order; lines of one frame in file order.
    std::stable_sort(changes.begin(), changes.end(),
                     [](const PadChange& a, const PadChange& b) { return a.frame < b.frame; });
    return ok;
}

// Splits ADDR=VAL at the first '=' and reduces the address to an offset into work RAM.
// `options.until` is set only once both halves have passed.
bool parse_until(const char* text, Options& options) {
    const char* eq = std::strchr(text, '=');
    if (!eq) return false;
    std::string address(text, eq);
    std::string value(eq + 1);
    if (value.rfind("0x", 0) == 0 || value.rfind("$", 0) == 0)
        value = value.substr(value[0] == '$' ? 1 : 2);
    if (address.rfind("0x", 0) == 0 || address.rfind("$", 0) == 0)
        address = address.substr(address[0] == '$' ? 1 : 2);
    uint32_t a = 0, v = 0;
    if (value.empty() || value.size() > 4 || !parse_u32(address.c_str(), 16, a) ||
        !parse_u32(value.c_str(), 16, v))
        return false;
    // A bus address becomes an offset: 7E0010 gives 10, and 7F0000 gives 10000. Smaller numbers
    // are taken as offsets already.
    if (a >= 0x7E0000 && a <= 0x7FFFFF) a -= 0x7E0000;
    options.until_word = value.size() > 2;
    // A word needs a second byte inside RAM, so the last offset can be compared with `12` but not
    // with `0012`.
    if (a >= RAM_SIZE || (options.until_word && a + 1 >= RAM_SIZE)) return false;
    options.until = true;
    options.until_address = a;
    options.until_value = v;
    return true;
}

// 0 on success, else the exit status; `help` is set for --help.
int parse_arguments(int argc, char** argv, Options& options, bool& help) {
    help = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                DebugLog("console-run: %s needs a value", name);
                return nullptr;
            }
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            help = true;
            return 0;
        } else if (arg == "--frames") {
            const char* v = value("--frames");
            if (!v || !parse_u32(v, 10, options.frames) || options.frames > MAX_FRAMES) {
                DebugLog("console-run: bad frame count %s", v ? v : "");
                return EXIT_BAD_ARGUMENTS;
            }
            options.frames_given = true;
        } else if (arg == "--until-ram") {
            const char* v = value("--until-ram");
            if (!v || !parse_until(v, options)) {
                DebugLog("console-run: bad --until-ram %s (want ADDR=VALUE in hex)", v ? v : "");
                return EXIT_BAD_ARGUMENTS;
            }
        } else if (arg == "--input" || arg == "--png" || arg == "--wav" || arg == "--ram") {
            const char* v = value(arg.c_str());
            if (!v || !*v) return EXIT_BAD_ARGUMENTS;
            (arg == "--input" ? options.input_path
             : arg == "--png" ? options.png_path
             : arg == "--wav" ? options.wav_path
                              : options.ram_path) = v;
        } else if (arg == "--no-idle-skip") {
            options.idle_skip = false;
        } else if (arg == "--hash") {
            options.hash = true;
        } else if (arg == "--hash-all") {
            options.hash = options.hash_all = true;
        } else if (arg == "--regs") {
            options.regs = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            DebugLog("console-run: unknown option %s", arg.c_str());
            return EXIT_BAD_ARGUMENTS;
        } else if (options.image_path.empty()) {
            options.image_path = arg;
        } else {
            DebugLog("console-run: more than one image given (%s)", arg.c_str());
            return EXIT_BAD_ARGUMENTS;
        }
    }
    if (options.image_path.empty()) {
        DebugLog("console-run: %s", "no image given (see --help)");
        return EXIT_BAD_ARGUMENTS;
    }
    if (options.until && !options.frames_given) options.frames = DEFAULT_UNTIL_FRAMES;
    return 0;
}

constexpr uint64_t FNV_OFFSET = 0xCBF29CE484222325ull;

uint64_t fnv1a(const void* data, size_t size, uint64_t hash = FNV_OFFSET) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= 0x100000001B3ull;
    }
    return hash;
}

// The captured frame's size and pixels folded into `hash`.
uint64_t captured_hash(uint64_t hash) {
    hash = fnv1a(&captured.width, sizeof captured.width, hash);
    hash = fnv1a(&captured.height, sizeof captured.height, hash);
    return fnv1a(captured.pixels.data(), captured.pixels.size() * sizeof(ScreenPixel), hash);
}

bool write_file(const std::string& path, const void* data, size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    // fclose writes out what is still buffered, so a full disk may show only here. It stands first
    // in the condition so that the file is closed even after a short write.
    return std::fclose(f) == 0 && ok;
}

// The PNG is made in memory, so that its write is checked like the other outputs.
bool write_png(const std::string& path, const std::vector<uint8_t>& rgb, uint32_t width,
               uint32_t height) {
    int length = 0;
    unsigned char* png =
        stbi_write_png_to_mem(rgb.data(), static_cast<int>(width * 3), static_cast<int>(width),
                              static_cast<int>(height), 3, &length);
    if (!png) return false;
    const bool ok = write_file(path, png, static_cast<size_t>(length));
    STBIW_FREE(png);
    return ok;
}

// Red bits 11-15, green 6-10, blue 0-4, each widened to 8 bits.
std::vector<uint8_t> frame_rgb() {
    std::vector<uint8_t> rgb(captured.pixels.size() * 3);
    for (size_t i = 0; i < captured.pixels.size(); ++i) {
        const uint32_t p = captured.pixels[i];
        const uint32_t r = (p >> 11) & 31, g = (p >> 6) & 31, b = p & 31;
        // Repeating the top three bits below the shifted value spreads 0-31 over the full range:
        // 31 gives 248 | 7 = 255 and 16 gives 128 | 4 = 132. The shift alone would end at 248.
        rgb[i * 3 + 0] = static_cast<uint8_t>((r << 3) | (r >> 2));
        rgb[i * 3 + 1] = static_cast<uint8_t>((g << 3) | (g >> 2));
        rgb[i * 3 + 2] = static_cast<uint8_t>((b << 3) | (b >> 2));
    }
    return rgb;
}

// Lowest byte first whatever the host's byte order: 0x1234 in two bytes is written as 34 12.
void put_le(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

std::vector<uint8_t> wav_header(uint32_t data_bytes) {
    std::vector<uint8_t> out;
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    put_le(out, 36 + data_bytes, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put_le(out, 16, 4);
    put_le(out, 1, 2); // PCM
    put_le(out, 2, 2); // stereo
    put_le(out, SOUND_RATE, 4);
    put_le(out, SOUND_RATE * 4, 4);
    put_le(out, 4, 2);
    put_le(out, 16, 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put_le(out, data_bytes, 4);
    return out;
}

// The WAV file, written as the sound is handed out so that a long run needs no more memory than
// a short one. The header states the length the run asks for and is written again at the end
// when the run stopped early.
struct WavOut {
    std::FILE* file = nullptr;
    bool failed = false;
    uint32_t header_bytes = 0; // the data length the header states
    uint32_t data_bytes = 0;   // written so far

    bool open(const std::string& path, uint32_t expected_bytes) {
        file = std::fopen(path.c_str(), "wb");
        header_bytes = expected_bytes;
        const std::vector<uint8_t> header = wav_header(header_bytes);
        failed = !file || std::fwrite(header.data(), 1, header.size(), file) != header.size();
        return !failed;
    }

    void write(const int16_t* samples, size_t count) {
        static_assert(std::endian::native == std::endian::little, "WAV samples are little-endian");
        if (failed) return;
        failed = std::fwrite(samples, sizeof(int16_t), count, file) != count;
        data_bytes += static_cast<uint32_t>(count * sizeof(int16_t));
    }

    // False when any part of the file could not be written.
    bool close() {
        if (!file) return false;
        if (!failed && data_bytes != header_bytes) {
            const std::vector<uint8_t> header = wav_header(data_bytes);
            failed = std::fseek(file, 0, SEEK_SET) != 0 ||
                     std::fwrite(header.data(), 1, header.size(), file) != header.size();
        }
        failed = std::fclose(file) != 0 || failed;
        file = nullptr;
        return !failed;
    }
};

struct SoundOut {
    WavOut* wav = nullptr;                 // null when no WAV is written
    uint64_t hash = 0xCBF29CE484222325ull; // FNV-1a, a 64-bit word of samples a step
    int16_t tail[4] = {};                  // samples handed out but not hashed yet
    size_t tail_count = 0;
    uint64_t frames_out = 0;
    std::vector<int16_t> pending; // rendered, not yet due

    static uint64_t mix_word(uint64_t into, const int16_t* four) {
        uint64_t word;
        // Samples are aligned for 16 bits only, so the word is copied rather than read through a
        // cast pointer. Its value follows the host's byte order, and so does the hash.
        std::memcpy(&word, four, sizeof word);
        return (into ^ word) * 0x100000001B3ull;
    }

    void hash_samples(const int16_t* samples, size_t count) {
        size_t i = 0;
        // Completes the word left open by the previous call before starting new ones. With 2
        // samples in the tail and 1600 arriving, 2 fill the tail, 399 words take 1596 and the last
        // 2 form the new tail.
        while (tail_count > 0 && tail_count < 4 && i < count)
            tail[tail_count++] = samples[i++];
        if (tail_count == 4) {
            hash = mix_word(hash, tail);
            tail_count = 0;
        }
        for (; i + 4 <= count; i += 4)
            hash = mix_word(hash, samples + i);
        for (; i < count; ++i)
            tail[tail_count++] = samples[i];
    }

    // The hash of every sample handed out, the last word padded with zeros.
    uint64_t final_hash() const {
        // Without this return a sample count divisible by four would get an extra word of zeros
        // mixed in.
        if (tail_count == 0) return hash;
        int16_t last[4] = {};
        std::memcpy(last, tail, tail_count * sizeof(int16_t));
        return mix_word(hash, last);
    }

    // Hands out the stereo frames up to `due`, rendering blocks as needed.
    void advance_to(uint64_t due) {
        while (frames_out + pending.size() / 2 < due) {
            const size_t at = pending.size();
            pending.resize(at + SOUND_BLOCK_SAMPLES);
            sound_mix_samples(&pending[at]);
        }
        const size_t samples = static_cast<size_t>(due - frames_out) * 2;
        hash_samples(pending.data(), samples);
        if (wav) wav->write(pending.data(), samples);
        pending.erase(pending.begin(), pending.begin() + samples);
        frames_out = due;
    }
};

bool until_met(const Options& options) {
    const uint8_t* ram = console_memory.ram;
    uint32_t value = ram[options.until_address];
    // Low byte first: with 34 at the address and 12 after it, the word is 1234.
    if (options.until_word) value |= static_cast<uint32_t>(ram[options.until_address + 1]) << 8;
    return value == options.until_value;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    bool help = false;
    if (const int status = parse_arguments(argc, argv, options, help)) return status;
    if (help) {
        std::fputs(HELP_TEXT, stdout);
        return EXIT_FINISHED;
    }
    std::vector<PadChange> changes;
    if (!options.input_path.empty() && !load_input_script(options.input_path, changes))
        return EXIT_BAD_ARGUMENTS;

    init_console_memory();
    if (!memory_init()) {
        DebugLog("console-run: %s", "cannot allocate console memory");
        return EXIT_BAD_IMAGE;
    }
    emulator_settings.idle_skip_default = options.idle_skip ? 1 : 0;
    ppu_set_present_callback(capture_frame);
    const int loaded = load_rom(options.image_path.c_str(), nullptr, 0);
    if (loaded == -1 || console_memory.rom_size == 0) {
        DebugLog("console-run: cannot load image %s", options.image_path.c_str());
        memory_free();
        return EXIT_BAD_IMAGE;
    }
    if (loaded == -2) {
        // The loader maps the image but leaves the machine unreset; run it anyway.
        DebugLog("console-run: %s: checksum does not match, running anyway",
                 options.image_path.c_str());
        machine_reset();
    }

    const bool want_sound = options.hash || !options.wav_path.empty();
    const bool want_frame = options.hash || !options.png_path.empty();
    const uint32_t fps = console_memory.frames_per_second ? console_memory.frames_per_second : 60;
    if (!options.wav_path.empty() &&
        uint64_t{options.frames} * SOUND_RATE / fps * 4 > 0xFFFFFFFFull - 44) {
        DebugLog("console-run: %u frames of sound do not fit in a WAV file", options.frames);
        memory_free();
        return EXIT_BAD_ARGUMENTS;
    }
    // Sound is rendered in whole blocks as emulated time asks for it; the frames that are due
    // are hashed (and written to the WAV) as they come, the rest waits in `pending`.
    SoundOut sound;
    WavOut wav;
    if (!options.wav_path.empty()) {
        sound.wav = &wav;
        wav.open(options.wav_path,
                 static_cast<uint32_t>(uint64_t{options.frames} * SOUND_RATE / fps * 4));
    }

    joypad_words[0] = joypad_words[1] = 0;
    size_t next_change = 0;
    uint32_t frame = 0;
    bool reached = !options.until;
    uint64_t frames_hash = FNV_OFFSET;
    for (; frame < options.frames; ++frame) {
        while (next_change < changes.size() && changes[next_change].frame <= frame) {
            joypad_words[changes[next_change].pad] = changes[next_change].buttons;
            ++next_change;
        }
        captured.wanted =
            want_frame && (options.until || options.hash_all || frame + 1 == options.frames);
        const uint32_t presents = captured.presents;
        run_frame();
        if (options.hash_all && captured.presents != presents)
            frames_hash = captured_hash(frames_hash);
        if (want_sound) sound.advance_to((uint64_t{frame} + 1) * SOUND_RATE / fps);
        if (options.until && until_met(options)) {
            reached = true;
            ++frame;
            break;
        }
    }

    int status = reached ? EXIT_FINISHED : EXIT_UNTIL_NOT_MET;
    if (!reached) DebugLog("console-run: --until-ram not met after %u frames", frame);

    if (!options.ram_path.empty() && !write_file(options.ram_path, console_memory.ram, RAM_SIZE)) {
        DebugLog("console-run: cannot write %s", options.ram_path.c_str());
        status = EXIT_OUTPUT_FAILED;
    }
    if (!options.png_path.empty()) {
        if (!write_png(options.png_path, frame_rgb(), captured.width, captured.height)) {
            DebugLog("console-run: cannot write %s", options.png_path.c_str());
            status = EXIT_OUTPUT_FAILED;
        }
    }
    if (!options.wav_path.empty() && !wav.close()) {
        DebugLog("console-run: cannot write %s", options.wav_path.c_str());
        status = EXIT_OUTPUT_FAILED;
    }
    if (options.hash) {
        const uint64_t ram_hash = fnv1a(console_memory.ram, RAM_SIZE);
        const uint64_t frame_hash = captured_hash(FNV_OFFSET);
        const uint64_t sound_hash = sound.final_hash();
        std::printf("ram %016" PRIx64 " frame %016" PRIx64 " sound %016" PRIx64, ram_hash,
                    frame_hash, sound_hash);
        if (options.hash_all) {
            uint64_t memory_hash = fnv1a(ppu_memory.vram, VRAM_SIZE);
            memory_hash = fnv1a(ppu_state.cgram, sizeof ppu_state.cgram, memory_hash);
            memory_hash = fnv1a(ppu_state.oam_raw, sizeof ppu_state.oam_raw, memory_hash);
            if (apu_internal.sound_ram)
                memory_hash = fnv1a(apu_internal.sound_ram, 0x10000, memory_hash);
            std::printf(" frames %016" PRIx64 " memory %016" PRIx64, frames_hash, memory_hash);
        }
        std::printf("\n");
    }
    if (options.regs) {
        const CpuRegisters& r = cpu_registers;
        std::printf("pc %02X:%04X a %04X x %04X y %04X s %04X d %04X db %02X p %03X v %u\n", r.pb,
                    r.pc, r.a, r.x, r.y, r.s, r.d, r.db, r.p, cpu_state.v_counter);
    }
    memory_free();
    return status;
}
