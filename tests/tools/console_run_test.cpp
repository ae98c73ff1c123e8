// The headless runner as a program: its exit statuses, input scripts, stop condition and
// output files.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "gfx/gfx.h"

namespace {

const std::string runner = HD_CONSOLE_RUN;
const std::string smoke = std::string(HD_ROM_DIR) + "/smoke_boot.sfc";
const std::string work = HD_WORK_DIR;

struct Result {
    int status = -1;
    std::string out;
};

// Runs the runner with `args` (a shell fragment); standard error is dropped, or kept in the
// output with `with_errors`. A run that hangs is ended after a minute.
Result run(const std::string& args, bool with_errors = false) {
    Result result;
    const std::string command =
        "timeout 60 " + runner + " " + args + (with_errors ? " 2>&1" : " 2>/dev/null");
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe))
        result.out += buffer;
    const int raw = pclose(pipe);
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return result;
}

// Runs the runner itself (no shell or timeout in between) and reports its peak memory in KiB.
Result run_measured(const std::string& args, long& peak_kib) {
    Result result;
    peak_kib = -1;
    const pid_t child = fork();
    if (child < 0) return result;
    if (child == 0) {
        const std::string command = "exec " + runner + " " + args + " 2>/dev/null";
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int raw = 0;
    rusage usage{};
    if (wait4(child, &raw, 0, &usage) != child) return result;
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    peak_kib = usage.ru_maxrss;
    return result;
}

std::string write_file(const std::string& name, const std::string& text) {
    const std::string path = work + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// "ram H frame H sound H\n" with 16 lower-case hex digits each.
bool is_hash_line(const std::string& line) {
    const char* names[] = {"ram ", " frame ", " sound "};
    size_t at = 0;
    for (const char* name : names) {
        const std::string word = name;
        if (line.compare(at, word.size(), word) != 0) return false;
        at += word.size();
        for (int i = 0; i < 16; ++i, ++at)
            if (at >= line.size() || !std::isxdigit(static_cast<unsigned char>(line[at])) ||
                std::isupper(static_cast<unsigned char>(line[at])))
                return false;
    }
    return line.substr(at) == "\n";
}

TEST(ConsoleRun, BadArgumentsExitWithTwo) {
    const std::string cases[] = {
        "",
        "--frames",
        "--frames x " + smoke,
        "--frames -1 " + smoke,
        "--frames 99999999999 " + smoke,
        "--bogus " + smoke,
        smoke + " " + smoke,
        "--until-ram 1F00 " + smoke,
        "--until-ram 20000=1 " + smoke,
        "--until-ram 1FFFF=1234 " + smoke,
        "--until-ram 1F00=12345 " + smoke,
        "--until-ram =12 " + smoke,
        "--input /nonexistent/script " + smoke,
        "--png",
        // more sound than a WAV file can hold
        "--frames 9000000 --wav " + work + "/long.wav " + smoke,
    };
    for (const std::string& args : cases)
        EXPECT_EQ(run(args).status, 2) << args;
}

TEST(ConsoleRun, ImagesThatDoNotLoadExitWithThree) {
    const std::string cases[] = {
        "/nonexistent/image.sfc",
        write_file("empty.sfc", ""),
        write_file("tiny.sfc", std::string(100, '\xEA')),
    };
    for (const std::string& image : cases)
        EXPECT_EQ(run("--frames 1 " + image).status, 3) << image;
}

// Whatever the image path names, the runner gives up at once with exit 3 and says why.
TEST(ConsoleRun, ImagesThatAreNotWholeRegularFilesAreRefusedWithTheReason) {
    const std::string fifo = work + "/image.fifo";
    std::remove(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // One byte more than the largest image the loader takes (6 MiB and a copier header).
    const std::string large = work + "/large.sfc";
    std::ofstream(large, std::ios::binary).seekp(6 * 1024 * 1024 + 512) << '\0';
    struct Case {
        std::string image;
        const char* reason;
    };
    const Case cases[] = {
        {"/nonexistent/image.sfc", "No such file or directory"},
        {fifo, "is not a regular file"},
        {"/dev/zero", "is not a regular file"},
        {work, "is not a regular file"},
        {large, "is larger than the largest image"},
        {write_file("short.sfc", std::string(0x1FFF, '\xEA')), "is too small"},
        // A copier header and nothing after it: the size given is the one reported.
        {write_file("header_only.sfc", std::string(512, '\0')),
         "an image of 512 bytes is too small"},
    };
    for (const Case& c : cases) {
        const Result r = run("--frames 1 " + c.image, true);
        EXPECT_EQ(r.status, 3) << c.image;
        EXPECT_NE(r.out.find(c.reason), std::string::npos) << c.image << ": " << r.out;
    }
    // An input script that is not a regular file is refused the same way.
    const Result script = run("--frames 1 --input " + fifo + " " + smoke, true);
    EXPECT_EQ(script.status, 2);
    EXPECT_NE(script.out.find("is not a regular file"), std::string::npos) << script.out;
    std::remove(fifo.c_str());
    std::remove(large.c_str());
}

TEST(ConsoleRun, ImageWithABadChecksumStillRuns) {
    std::vector<uint8_t> image = read_file(smoke);
    ASSERT_GT(image.size(), 0x7FDFu);
    image[0x7FDE] ^= 0xFF; // the checksum's low byte
    const std::string bad = write_file("bad_checksum.sfc", std::string(image.begin(), image.end()));
    const std::string ram = work + "/bad_checksum.ram";
    ASSERT_EQ(run("--frames 2 --ram " + ram + " " + bad).status, 0);
    const std::vector<uint8_t> memory = read_file(ram);
    ASSERT_EQ(memory.size(), 128u * 1024u);
    EXPECT_EQ(memory[0x1F00] | memory[0x1F01] << 8, 0x600D);
}

// Random program bytes behind a valid LoROM header: whatever the code does to the console, the
// run ends normally (the sanitizer build checks the memory accesses).
TEST(ConsoleRun, RandomProgramsRunToTheEnd) {
    for (uint32_t pattern = 1; pattern <= 8; ++pattern) {
        std::mt19937 random(pattern);
        std::string image(0x20000, '\0');
        for (char& byte : image)
            byte = static_cast<char>(random());
        const size_t header = 0x7FB0;
        for (size_t i = 0; i < 6; ++i)
            image[header + i] = 'A';
        image[header + 0x25] = 0x20;                           // LoROM
        image[header + 0x27] = 0x07;                           // 128 KiB
        image[header + 0x28] = static_cast<char>(pattern % 4); // save RAM size
        image[header + 0x29] = static_cast<char>(pattern % 3); // NTSC or PAL
        image[header + 0x2A] = 0x33;
        image[0x7FFC] = 0x00; // reset vector $8000
        image[0x7FFD] = static_cast<char>(0x80);
        image[header + 0x2C] = image[header + 0x2D] = static_cast<char>(0xFF);
        image[header + 0x2E] = image[header + 0x2F] = 0;
        uint32_t sum = 0;
        for (char byte : image)
            sum += static_cast<uint8_t>(byte);
        image[header + 0x2C] = static_cast<char>(~sum);
        image[header + 0x2D] = static_cast<char>(~sum >> 8);
        image[header + 0x2E] = static_cast<char>(sum);
        image[header + 0x2F] = static_cast<char>(sum >> 8);
        const std::string path = write_file("random" + std::to_string(pattern) + ".sfc", image);
        EXPECT_EQ(run("--frames 10 --hash " + path).status, 0) << "pattern " << pattern;
    }
}

TEST(ConsoleRun, InputScripts) {
    struct Case {
        const char* text;
        int status;
    };
    const Case cases[] = {
        {"# comment only\n\n", 0},
        {"0 1 none\n3 2 B+Left+Start # trailing comment\n5 1 $8000\n6 2 0x0F00\n", 0},
        {"2 1 a+b+x+y+l+r+up+down+select\n", 0},
        {"0 3 B\n", 2},
        {"0 0 B\n", 2},
        {"0 1 Jump\n", 2},
        {"0 1\n", 2},
        {"0 1 B extra\n", 2},
        {"x 1 B\n", 2},
        {"0 1 $10000\n", 2},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string script = write_file("script" + std::to_string(n++) + ".txt", c.text);
        EXPECT_EQ(run("--frames 1 --input " + script + " " + smoke).status, c.status) << c.text;
    }
}

// Lines are read whole: nothing of a long comment becomes a line of its own, and a long line
// is one change. The joypad program keeps the latched pad words in its RAM, so the hash shows
// every press.
TEST(ConsoleRun, LongScriptLinesAreReadWhole) {
    const std::string joypad = std::string(HD_ROM_DIR) + "/joypad_autoread.sfc";
    auto hash_with = [&](const std::string& name, const std::string& text) {
        const Result r = run("--frames 8 --hash --input " + write_file(name, text) + " " + joypad);
        EXPECT_EQ(r.status, 0) << name;
        return r.out;
    };
    const std::string none = hash_with("none.txt", "");
    const std::string start = hash_with("start.txt", "5 1 Start\n");
    ASSERT_NE(none, start);
    EXPECT_EQ(hash_with("long_comment.txt", "# " + std::string(600, '-') + " 5 1 Start\n"), none);
    EXPECT_EQ(hash_with("long_line.txt", "5 1 " + std::string(600, ' ') + "Start # pressed\n"),
              start);
}

TEST(ConsoleRun, UntilRamStopsAtTheFirstMatchingFrame) {
    // The smoke program writes its pass word in the first frame: one frame of sound, 800
    // stereo frames of 4 bytes.
    const std::string wav = work + "/until.wav";
    EXPECT_EQ(run("--until-ram 7E1F00=600D --frames 50 --wav " + wav + " " + smoke).status, 0);
    const std::vector<uint8_t> sound = read_file(wav);
    ASSERT_EQ(sound.size(), 44u + 800u * 4u);
    // The header states the length written, not the frame limit's.
    EXPECT_EQ(le32(sound, 40), 800u * 4u);
    EXPECT_EQ(le32(sound, 4), sound.size() - 8);
    // a byte comparison, then a value that never appears within the limit
    EXPECT_EQ(run("--until-ram 1F01=60 " + smoke).status, 0);
    EXPECT_EQ(run("--until-ram 1F00=1234 --frames 5 " + smoke).status, 1);
}

TEST(ConsoleRun, OutputFiles) {
    const std::string png = work + "/out.png", wav = work + "/out.wav", ram = work + "/out.ram";
    ASSERT_EQ(
        run("--frames 6 --png " + png + " --wav " + wav + " --ram " + ram + " " + smoke).status, 0);
    const std::vector<uint8_t> picture = read_file(png);
    DecodedImage image;
    ASSERT_TRUE(DecodeImage(picture.data(), picture.size(), 0, image));
    EXPECT_EQ(image.width, 256u);
    EXPECT_EQ(image.height, 224u);
    EXPECT_EQ(image.channels, 3u);

    const std::vector<uint8_t> sound = read_file(wav);
    ASSERT_EQ(sound.size(), 44u + 6u * 800u * 4u);
    EXPECT_EQ(std::string(sound.begin(), sound.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(sound.begin() + 8, sound.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(le32(sound, 24), 48000u);         // rate
    EXPECT_EQ(sound[22] | sound[23] << 8, 2);   // channels
    EXPECT_EQ(le32(sound, 40), 6u * 800u * 4u); // data bytes
    EXPECT_EQ(le32(sound, 4), static_cast<uint32_t>(sound.size() - 8));

    const std::vector<uint8_t> memory = read_file(ram);
    ASSERT_EQ(memory.size(), 128u * 1024u);
    EXPECT_EQ(memory[0x1F00] | memory[0x1F01] << 8, 0x600D);

    EXPECT_EQ(run("--frames 1 --ram /nonexistent/dir/ram.bin " + smoke).status, 4);
}

// Every output whose write fails exits with 4, a full disk included.
TEST(ConsoleRun, OutputsThatCannotBeWrittenExitWithFour) {
    for (const char* option : {"--png", "--wav", "--ram"}) {
        for (const char* path : {"/dev/full", "/nonexistent/dir/out"}) {
            const Result r =
                run("--frames 2 " + std::string(option) + " " + path + " " + smoke, true);
            EXPECT_EQ(r.status, 4) << option << " " << path;
            EXPECT_NE(r.out.find("cannot write"), std::string::npos) << option << ": " << r.out;
        }
    }
}

// The sound goes to the WAV as it is made: a long run needs no more memory than a short one.
TEST(ConsoleRun, ALongWavIsWrittenAsTheSoundIsMade) {
    long short_peak = 0, long_peak = 0;
    ASSERT_EQ(run_measured("--frames 100 --wav /dev/null " + smoke, short_peak).status, 0);
    // 20000 frames are 64 MB of sound, which a run that kept it all would hold twice.
    ASSERT_EQ(run_measured("--frames 20000 --wav /dev/null " + smoke, long_peak).status, 0);
    EXPECT_LT(long_peak - short_peak, 16 * 1024) << short_peak << " KiB, then " << long_peak;
}

TEST(ConsoleRun, SoundLengthFollowsTheFrameRate) {
    struct Case {
        std::string image;
        uint32_t frames, samples_per_frame;
    };
    const Case cases[] = {
        {smoke, 7, 800},                                       // 60 frames per second
        {std::string(HD_ROM_DIR) + "/timing_pal.sfc", 7, 960}, // PAL: 50
    };
    for (const Case& c : cases) {
        const std::string wav = work + "/length.wav";
        ASSERT_EQ(
            run("--frames " + std::to_string(c.frames) + " --wav " + wav + " " + c.image).status,
            0);
        EXPECT_EQ(read_file(wav).size(), 44u + c.frames * c.samples_per_frame * 4u) << c.image;
    }
}

TEST(ConsoleRun, HashLineIsStableAndFollowsTheRun) {
    const Result a = run("--frames 3 --hash " + smoke);
    const Result b = run("--frames 3 --hash " + smoke);
    ASSERT_EQ(a.status, 0);
    EXPECT_TRUE(is_hash_line(a.out)) << a.out;
    EXPECT_EQ(a.out, b.out);
    // a longer run renders more sound
    const Result c = run("--frames 4 --hash " + smoke);
    EXPECT_NE(a.out.substr(a.out.find("sound")), c.out.substr(c.out.find("sound")));
}

TEST(ConsoleRun, HelpNamesEveryOption) {
    const Result help = run("--help");
    EXPECT_EQ(help.status, 0);
    for (const char* option : {"--frames", "--until-ram", "--input", "--png", "--wav", "--ram",
                               "--no-idle-skip", "--hash", "--regs"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
}

} // namespace
