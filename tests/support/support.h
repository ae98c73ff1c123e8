#pragma once

// Helpers shared by the tests of several folders.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "store/store.h"

using Env = std::map<std::string, std::optional<std::string>>;

// Sets environment variables for one scope (nullopt unsets one) and restores them after.
class EnvScope final {
public:
    explicit EnvScope(const Env& values) {
        for (const auto& [name, value] : values) {
            const char* old = getenv(name.c_str());
            m_saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
            Set(name, value);
        }
    }
    ~EnvScope() {
        for (const auto& [name, value] : m_saved)
            Set(name, value);
    }
    EnvScope(const EnvScope&) = delete;
    EnvScope& operator=(const EnvScope&) = delete;

private:
    static void Set(const std::string& name, const std::optional<std::string>& value) {
        if (value) {
            setenv(name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }
    Env m_saved;
};

// A whole file's bytes; empty when it cannot be read.
inline std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        uint8_t buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            bytes.insert(bytes.end(), buffer, buffer + n);
        std::fclose(f);
    }
    return bytes;
}

// Writes a whole file; false when it cannot be written.
inline bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && written;
}

// The command-line options and the language choice as before any start.
inline void ResetOptions() {
    g_fullscreenOption = false;
    g_windowedOption = false;
    g_commandLineLanguage = -1;
    g_chosenLanguage = -1;
    g_detectedLanguage = -1;
}

// Runs a scope in another working directory.
class WorkingDirectory final {
public:
    explicit WorkingDirectory(const std::filesystem::path& dir)
        : m_old(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~WorkingDirectory() { std::filesystem::current_path(m_old); }
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

private:
    std::filesystem::path m_old;
};

// Runs a test in a fresh working directory; files go under its extra/ folder.
class ScratchFolder final {
public:
    ScratchFolder() {
        char pattern[] = "/tmp/hd-test-XXXXXX";
        if (mkdtemp(pattern) == nullptr) return;
        m_dir = pattern;
        m_old = std::filesystem::current_path();
        std::filesystem::current_path(m_dir);
    }
    ~ScratchFolder() {
        if (m_dir.empty()) return;
        std::filesystem::current_path(m_old);
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    // name uses '/' separators below extra/.
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        if (m_dir.empty()) return;
        const std::filesystem::path path = std::filesystem::path(m_dir) / "extra" / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    // The folder itself; empty when it could not be made.
    const std::string& Path() const { return m_dir; }

private:
    std::string m_dir;
    std::filesystem::path m_old;
};
