// The built program started as a user starts it, in a process of its own.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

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
