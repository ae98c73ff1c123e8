#pragma once

// Tiny Ogg Vorbis files made in memory (ScratchFolder, in the shared support header, gives the
// working directory whose extra/ folder the data-file loader reads).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/support.h"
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
