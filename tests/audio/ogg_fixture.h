#pragma once

// Tiny Ogg Vorbis files made in memory, and a scratch working directory whose extra/ folder
// the data-file loader reads.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "tools/vorbis_encode/vorbis_encode.h"

// A sine of `frames` frames per channel at the given rate, encoded as Ogg Vorbis, with
// `comments` in its comment header.
inline std::vector<uint8_t> MakeOgg(int channels, long rate, int frames, float amplitude = 0.3f,
                                    float hertz = 440.0f,
                                    const std::vector<std::string>& comments = {}) {
    std::vector<float> tone(static_cast<size_t>(std::max(frames, 0)));
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = amplitude * std::sin(2.0f * 3.14159265f * hertz * static_cast<float>(i) /
                                       static_cast<float>(rate));
    const std::vector<std::vector<float>> planes(static_cast<size_t>(std::max(channels, 0)), tone);
    return EncodeVorbis(planes, rate, 0.1f, 1, comments);
}

// Runs a test in a fresh working directory; files go under its extra/ folder.
class ScratchFolder {
public:
    ScratchFolder() {
        char pattern[] = "/tmp/hd-audio-XXXXXX";
        const char* made = mkdtemp(pattern);
        m_dir = made != nullptr ? made : "/tmp";
        m_old = std::filesystem::current_path();
        std::filesystem::current_path(m_dir);
    }
    ~ScratchFolder() {
        std::filesystem::current_path(m_old);
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    // name uses '/' separators below extra/.
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        const std::filesystem::path path = std::filesystem::path(m_dir) / "extra" / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }

private:
    std::string m_dir;
    std::filesystem::path m_old;
};
