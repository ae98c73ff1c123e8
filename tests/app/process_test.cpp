// The built program started as a user starts it, in a process of its own.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/support.h"

namespace {

struct ProgramRun {
    std::string output; // standard output and standard error
    int status = -1;    // the exit status; 124 when the guard timeout stopped it
};

// Runs the program with `environment` (env(1) arguments) in front; a guard ends it after 30 s.
ProgramRun RunProgram(const std::string& environment, const std::string& arguments) {
    const std::string command = "env " + environment + " timeout 30 " HD_PROGRAM " " + arguments +
                                " 2>&1; echo \"exit=$?\"";
    ProgramRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.output.append(buffer, n);
    pclose(pipe);
    const size_t at = run.output.rfind("exit=");
    if (at != std::string::npos) run.status = std::stoi(run.output.substr(at + 5));
    return run;
}

TEST(Process, WithoutADisplayItSaysSoAndEndsWithoutSaving) {
    ScratchFolder folder;
    const ProgramRun run = RunProgram(
        "-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_DATA_HOME=" + folder.Path() +
            " SDL_AUDIODRIVER=dummy",
        "-windowed");
    EXPECT_NE(run.status, 0) << run.output;
    EXPECT_NE(run.status, 124) << "still running after 30 s:\n" << run.output;
    EXPECT_NE(run.output.find("cannot open a display: "), std::string::npos) << run.output;
    EXPECT_FALSE(std::filesystem::exists(folder.Path() + "/HarrowmoorAndDuskvigil/quovels.cfg"));
}

} // namespace

namespace {

// The processes whose parent is `parent`.
std::vector<pid_t> ChildrenOf(pid_t parent) {
    std::vector<pid_t> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // pid (comm) state ppid ...
        const size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        pid_t ppid = 0;
        rest >> state >> ppid;
        if (ppid == parent) children.push_back(static_cast<pid_t>(std::stoi(name)));
    }
    return children;
}

bool Alive(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t close = line.rfind(')');
    return close != std::string::npos && line.size() > close + 2 && line[close + 2] != 'Z';
}

} // namespace

// The renderer's error box, shown while the program waits for it, goes when the program is
// killed: it never stays on the screen on its own.
TEST(Process, TheErrorBoxEndsWithTheProgram) {
    if (getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    ScratchFolder folder;
    const pid_t program = fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        setenv("MESA_GL_VERSION_OVERRIDE", "3.0", 1); // no OpenGL 3.3 context
        setenv("XDG_DATA_HOME", folder.Path().c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        execl(HD_PROGRAM, HD_PROGRAM, "-windowed", static_cast<char*>(nullptr));
        _exit(127);
    }
    // The box is a child of the program (SDL's own, or zenity).
    std::vector<pid_t> box;
    for (int i = 0; i < 200 && box.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        int status = 0;
        if (waitpid(program, &status, WNOHANG) == program) {
            GTEST_SKIP() << "no message box can be shown on this display (it went to standard "
                            "error)";
        }
        box = ChildrenOf(program);
    }
    ASSERT_FALSE(box.empty()) << "neither a box nor an exit after 10 s";
    kill(program, SIGKILL);
    waitpid(program, nullptr, 0);
    bool gone = false;
    for (int i = 0; i < 100 && !gone; ++i) {
        gone = !Alive(box[0]);
        if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(gone) << "the box outlived the program";
    if (!gone) kill(box[0], SIGKILL);
}
