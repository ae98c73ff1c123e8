// The real program as its own process: the signals that end it (a closed terminal's hang-up, a
// terminate, an interrupt) end it through its exit, which saves the settings and exits 0.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

std::string ReadText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Starts the program in a window with its user folder in `root` and its standard error in `log`
// (with hang-ups ignored, as nohup starts it, when asked).
pid_t StartProgram(const fs::path& root, const fs::path& log, bool ignoreHangUp = false) {
    const pid_t child = fork();
    if (child != 0) return child;
    if (ignoreHangUp) signal(SIGHUP, SIG_IGN);
    setenv("XDG_DATA_HOME", root.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("SDL_JOYSTICK_DISABLE_UDEV", "1", 1);
    const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) dup2(fd, 2);
    execl(HD_PROGRAM, "harrowmoor", "-windowed", static_cast<char*>(nullptr));
    _exit(127);
}

// Waits for the process to end: its wait status, or -1 after `seconds`.
int WaitFor(pid_t child, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

// Waits until the program's window is up: the keyboards are registered then.
bool WaitUntilReady(const fs::path& log) {
    for (int i = 0; i < 1500; ++i) {
        if (ReadText(log).find("Keyboard is available.") != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

fs::path FreshRoot(int signal) {
    const fs::path root = fs::temp_directory_path() /
                          ("hd_signal_" + std::to_string(getpid()) + "_" + std::to_string(signal));
    fs::remove_all(root);
    fs::create_directories(root);
    return root;
}

TEST(Signals, HangUpTerminateAndInterruptSaveAndExitZero) {
    if (getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    for (const int signal : {SIGHUP, SIGTERM, SIGINT}) {
        const fs::path root = FreshRoot(signal);
        const fs::path log = root / "stderr.txt";
        const pid_t child = StartProgram(root, log);
        ASSERT_GT(child, 0);
        EXPECT_TRUE(WaitUntilReady(log)) << ReadText(log);
        kill(child, signal);
        const int status = WaitFor(child, 60);
        if (status == -1) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        ASSERT_TRUE(status != -1 && WIFEXITED(status))
            << "signal " << signal << ": " << status << "\n"
            << ReadText(log);
        EXPECT_EQ(0, WEXITSTATUS(status)) << "signal " << signal << "\n" << ReadText(log);
        const fs::path saved = root / "HarrowmoorAndDuskvigil/quovels.cfg";
        EXPECT_TRUE(fs::exists(saved)) << "signal " << signal;
        if (fs::exists(saved)) {
            EXPECT_EQ(448u, fs::file_size(saved)) << "signal " << signal;
        }
        fs::remove_all(root);
    }
}

// Started with hang-ups ignored (nohup), the program keeps running through one.
TEST(Signals, AnIgnoredHangUpStaysIgnored) {
    if (getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    const fs::path root = FreshRoot(0);
    const fs::path log = root / "stderr.txt";
    const pid_t child = StartProgram(root, log, true);
    ASSERT_GT(child, 0);
    EXPECT_TRUE(WaitUntilReady(log)) << ReadText(log);
    kill(child, SIGHUP);
    EXPECT_EQ(-1, WaitFor(child, 1));
    kill(child, SIGTERM);
    const int status = WaitFor(child, 60);
    if (status == -1) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    fs::remove_all(root);
}

} // namespace
