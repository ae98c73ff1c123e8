#pragma once

// Image decoding: PNG and JPEG files from memory into pixel rows.

#include <cstddef>
#include <cstdint>
#include <vector>

// Decoded pixel rows, bottom first, `channels` bytes a pixel.
struct DecodedImage {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t channels = 0;
    std::vector<uint8_t> pixels;
};

// Decodes a PNG or JPEG of at most 8192 pixels a side from memory into 8-bit channels, flipped
// vertically; channels 0 keeps the file's own count (a PNG's transparent colour counts as alpha).
[[nodiscard]] bool DecodeImage(const uint8_t* data, size_t size, uint32_t channels,
                               DecodedImage& out);
