#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

#include "platform/platform.h"

// A variable set to nothing counts as unset.
static const char* NonEmptyEnv(const char* name) {
    const char* value = getenv(name);
    return (value != nullptr && value[0] != '\0') ? value : nullptr;
}

static void TrimTrailingSlashes(std::string& folder) {
    // A lone "/" is kept, since trimming it would turn the root into an empty path; "/home/u//"
    // becomes "/home/u".
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
}

bool GetLocalDataFolder(std::string& folder) {
    if (const char* xdg = NonEmptyEnv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
        folder = xdg;
        TrimTrailingSlashes(folder);
        return true;
    }
    std::string home;
    // A relative HOME would put the folder under whatever the working directory is.
    if (const char* env_home = NonEmptyEnv("HOME"); env_home != nullptr && env_home[0] == '/') {
        home = env_home;
    } else {
        std::vector<char> buffer(16384);
        passwd entry;
        passwd* found = nullptr;
        if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
            found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] == '\0') {
            return false;
        }
        home = found->pw_dir;
    }
    TrimTrailingSlashes(home);
    if (home == "/") home.clear();
    folder = home + "/.local/share";
    return true;
}

bool GetExecutablePath(std::string& path) {
    // readlink does not say when the buffer was too small: a full buffer means retry larger.
    std::vector<char> buffer(256);
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return false;
        if (static_cast<size_t>(n) < buffer.size()) {
            path.assign(buffer.data(), static_cast<size_t>(n));
            return true;
        }
        // Twelve doublings take 256 bytes to this limit of 1 MiB, which ends the loop.
        if (buffer.size() >= (1u << 20)) return false;
        buffer.resize(buffer.size() * 2);
    }
}

bool GetWorkingDirectory(std::string& folder) {
    std::vector<char> buffer(256);
    for (;;) {
        if (getcwd(buffer.data(), buffer.size()) != nullptr) {
            folder = buffer.data();
            TrimTrailingSlashes(folder);
            return true;
        }
        // Only ERANGE means the buffer was too small; a larger one would not cure other errors.
        if (errno != ERANGE || buffer.size() >= (1u << 20)) return false;
        buffer.resize(buffer.size() * 2);
    }
}

std::string GetSystemLanguageName() {
    if (const char* list = NonEmptyEnv("LANGUAGE"); list != nullptr) {
        std::string first(list);
        // "de:en" gives "de", and a list without a colon is taken whole. A leading colon gives an
        // empty item, and the search moves on to the locale variables.
        first = first.substr(0, first.find(':'));
        if (!first.empty()) return first;
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const char* value = NonEmptyEnv(name); value != nullptr) return value;
    }
    return {};
}
