#pragma once

// Platform base: debug log, linked data blobs, folders and the system language.

#include <cstddef>
#include <cstdint>
#include <string>

// Printf-style diagnostic line to standard error (a newline is added when missing).
void DebugLog(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// A read-only data blob linked into the executable; lives as long as the process.
struct PlatformBlob {
    const uint8_t* data = nullptr;
    size_t size = 0;
};

// The program's icon, a PNG, linked in beside the archive blobs.
constexpr int kIconBlob = 1;

// The blob with the given id (1024, 1025 or kIconBlob); empty when it is not linked in.
PlatformBlob GetBlob(int id);

// The user's local data folder without a trailing '/': $XDG_DATA_HOME when it is absolute,
// else $HOME/.local/share when $HOME is absolute, else the home folder from the user database.
// False when none.
bool GetLocalDataFolder(std::string& folder);

// The full path of the running executable. False when it cannot be read.
bool GetExecutablePath(std::string& path);

// The working directory without a trailing '/'. False when it cannot be read.
bool GetWorkingDirectory(std::string& folder);

// The user's interface language as a locale name ("de_DE.UTF-8", "fr", "C"): the first
// item of LANGUAGE, else LC_ALL, LC_MESSAGES, LANG; empty when none is set.
std::string GetSystemLanguageName();
