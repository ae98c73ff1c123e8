// The install as a packager and a desktop meet it: `cmake --install` into a temporary prefix, the
// files there, the desktop entry and metainfo (validated when the tools are present), the
// installed program's command-line answers, its window icon and, started from /, its video.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "gfx/gfx.h"
#include "tests/app/driver/driver.h"
#include "tests/support/support.h"

namespace fs = std::filesystem;

namespace {

const std::string kAppId = HD_APP_ID;

struct Result {
    int status = -1; // the exit code, -1 when the command did not exit normally
    std::string output;
};

// Runs a shell command with standard error joined to its output.
Result Shell(const std::string& command) {
    Result result;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.output.append(buffer, n);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

bool HaveTool(const char* name) {
    return Shell(std::string("command -v ") + name).status == 0;
}

std::string ReadText(const fs::path& path) {
    const std::vector<uint8_t> bytes = ReadFileBytes(path.string());
    return std::string(bytes.begin(), bytes.end());
}

class Installed : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        char pattern[] = "/tmp/hd-install-XXXXXX";
        if (mkdtemp(pattern) == nullptr) return;
        s_prefix = pattern;
        s_install = Shell("'" HD_CMAKE_COMMAND "' --install '" HD_BUILD_DIR "' --prefix '" +
                          s_prefix.string() + "'");
    }
    static void TearDownTestSuite() {
        std::error_code ignored;
        if (!s_prefix.empty()) fs::remove_all(s_prefix, ignored);
    }
    void SetUp() override {
        ASSERT_FALSE(s_prefix.empty());
        ASSERT_EQ(0, s_install.status) << s_install.output;
    }
    static fs::path Program() { return s_prefix / "bin" / "harrowmoor"; }
    static fs::path Share() { return s_prefix / "share"; }

    static fs::path s_prefix;
    static Result s_install;
};

fs::path Installed::s_prefix;
Result Installed::s_install;

TEST_F(Installed, ProgramDataDesktopEntryIconAndMetainfo) {
    EXPECT_EQ(0, access(Program().c_str(), X_OK));
    const fs::path extra = Share() / "harrowmoor" / "extra";
    for (const char* name : {"interview.ogv", "interview.en.srt", "interview.fr.srt",
                             "interview.it.srt", "interview.de.srt", "interview.es.srt"})
        EXPECT_GT(fs::file_size(extra / name), 0u) << name;

    const fs::path entry = Share() / "applications" / (kAppId + ".desktop");
    const std::string entryText = ReadText(entry);
    EXPECT_NE(std::string::npos, entryText.find("\nExec=harrowmoor\n")) << entryText;
    EXPECT_NE(std::string::npos, entryText.find("\nIcon=" + kAppId + "\n")) << entryText;
    if (HaveTool("desktop-file-validate")) {
        const Result valid = Shell("desktop-file-validate '" + entry.string() + "'");
        EXPECT_EQ(0, valid.status) << valid.output;
        EXPECT_EQ("", valid.output);
    }

    const fs::path metainfo = Share() / "metainfo" / (kAppId + ".metainfo.xml");
    const std::string metainfoText = ReadText(metainfo);
    EXPECT_NE(std::string::npos, metainfoText.find("<id>" + kAppId + "</id>"));
    EXPECT_NE(std::string::npos, metainfoText.find("desktop-id\">" + kAppId + ".desktop<"));
    // The newest release is the program's version.
    EXPECT_NE(std::string::npos,
              metainfoText.find("<releases>\n    <release version=\"" HD_VERSION "\""))
        << "the metainfo's first release is not " HD_VERSION;
    if (HaveTool("appstreamcli")) {
        const Result valid = Shell("appstreamcli validate --no-net '" + metainfo.string() + "'");
        EXPECT_EQ(0, valid.status) << valid.output;
    }

    const std::vector<uint8_t> png = ReadFileBytes(
        (Share() / "icons" / "hicolor" / "256x256" / "apps" / (kAppId + ".png")).string());
    DecodedImage icon;
    ASSERT_TRUE(DecodeImage(png.data(), png.size(), 0, icon));
    EXPECT_EQ(256u, icon.width);
    EXPECT_EQ(256u, icon.height);
    EXPECT_EQ(4u, icon.channels);
}

// The answers end the program with 0, whatever else is given and in any case, from any folder.
TEST_F(Installed, HelpAndVersionAnswerAndEnd) {
    const std::string version = "Harrowmoor and Duskvigil " HD_VERSION "\n";
    struct Case {
        const char* arguments;
        const char* start; // of the output
    };
    const Case cases[] = {
        {"--version", version.c_str()},
        {"-V", version.c_str()},
        {"-unknown --Version -windowed", version.c_str()},
        {"--help", "Usage: harrowmoor"},
        {"-H", "Usage: harrowmoor"},
        {"-language=spanish -h", "Uso: harrowmoor"},
    };
    for (const Case& c : cases) {
        const Result answer =
            Shell("cd / && LANGUAGE= LC_ALL=C '" + Program().string() + "' " + c.arguments);
        EXPECT_EQ(0, answer.status) << c.arguments;
        EXPECT_EQ(0u, answer.output.rfind(c.start, 0)) << c.arguments << ": " << answer.output;
    }
}

// The installed program started from / uses the installed extra/ folder and carries the
// installed icon on its window; SIGTERM ends it with 0.
TEST_F(Installed, ProgramFromTheRootFindsItsDataAndShowsItsIcon) {
    if (getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    ProgramEnvironment env("install_window");
    const fs::path log = env.Root().string() + ".log";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (chdir("/") != 0 || freopen(log.c_str(), "w", stderr) == nullptr) _exit(127);
        execl(Program().c_str(), "harrowmoor", "-windowed", static_cast<char*>(nullptr));
        _exit(127);
    }

    // Its window (other tests' windows share the title), found by its process id, with the
    // icon's size and three pixels as _NET_WM_ICON holds them: 0xAARRGGBB, top row first.
    const bool xprop = HaveTool("xprop") && HaveTool("xwininfo");
    const std::vector<uint8_t> png = ReadFileBytes(
        (Share() / "icons" / "hicolor" / "256x256" / "apps" / (kAppId + ".png")).string());
    DecodedImage icon;
    ASSERT_TRUE(DecodeImage(png.data(), png.size(), 4, icon));
    ASSERT_EQ(256u, icon.width);
    const uint32_t probes[][2] = {{0, 0}, {88, 124}, {168, 124}};
    std::string expected = "= 256, 256";
    std::string format = " = $0, $1";
    for (const auto& p : probes) {
        const uint8_t* px = &icon.pixels[((255 - p[1]) * 256 + p[0]) * 4]; // stored bottom first
        const uint32_t argb =
            uint32_t(px[3]) << 24 | uint32_t(px[0]) << 16 | uint32_t(px[1]) << 8 | uint32_t(px[2]);
        expected += ", " + std::to_string(argb);
        format += ", $" + std::to_string(2 + p[1] * 256 + p[0]);
    }
    std::string iconProperty;
    bool started = false;
    for (int i = 0; i < 600 && !(started && (!xprop || !iconProperty.empty())); ++i) {
        usleep(100000);
        started = ReadText(log).find("Extra folder:") != std::string::npos;
        if (!xprop || !iconProperty.empty()) continue;
        const Result windows = Shell("xwininfo -root -tree | grep '\"Harrowmoor and Duskvigil\"'");
        std::istringstream lines(windows.output);
        std::string line;
        std::string id;
        while (std::getline(lines, line)) {
            if (!(std::istringstream(line) >> id)) continue;
            const Result owner = Shell("xprop -id " + id + " _NET_WM_PID");
            if (owner.output.find("= " + std::to_string(pid) + "\n") == std::string::npos) continue;
            const Result property =
                Shell("xprop -id " + id + " -f _NET_WM_ICON 32c '" + format + "' _NET_WM_ICON");
            if (property.output.find("= 256") != std::string::npos) iconProperty = property.output;
        }
    }
    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    const std::string logText = ReadText(log);
    fs::remove(log);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << logText;
    EXPECT_NE(std::string::npos,
              logText.find("Extra folder: '" + (Share() / "harrowmoor" / "extra").string() + "/'"))
        << logText;
    if (xprop) {
        EXPECT_NE(std::string::npos, iconProperty.find(expected)) << iconProperty;
    }
}

// The program driver in a program of its own, copied beside the installed program and started
// from /, opens the interview (tests/screens/installed_interview.cpp).
TEST_F(Installed, DriverBesideTheProgramOpensTheInterview) {
    if (getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    const fs::path copy = s_prefix / "bin" / "installed-interview";
    fs::copy_file(HD_INTERVIEW_PROGRAM, copy, fs::copy_options::overwrite_existing);
    const std::string extra = (Share() / "harrowmoor" / "extra").string() + "/";
    const Result inside = Shell("cd / && '" + copy.string() + "' '" + extra + "'");
    fs::remove(copy);
    EXPECT_EQ(0, inside.status) << inside.output;
}

} // namespace
