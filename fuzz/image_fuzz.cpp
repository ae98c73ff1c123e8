// PNG and JPEG files: decoding with every requested channel count either fails or yields
// exactly width x height x channels bytes.
//
// Started with an empty corpus folder as its first folder argument, the target writes small
// PNG and JPEG files there (grey, RGB and RGBA).

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/fuzz.h"
#include "gfx/gfx.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

namespace {

void Append(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

// A gradient of w x h pixels with `channels` channels.
std::vector<uint8_t> Pixels(int w, int h, int channels) {
    std::vector<uint8_t> pixels(size_t(w) * h * channels);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 37 + i / 7);
    return pixels;
}

std::vector<uint8_t> Png(int w, int h, int channels) {
    std::vector<uint8_t> out;
    const std::vector<uint8_t> px = Pixels(w, h, channels);
    stbi_write_png_to_func(Append, &out, w, h, channels, px.data(), w * channels);
    return out;
}

std::vector<uint8_t> Jpeg(int w, int h, int channels, int quality) {
    std::vector<uint8_t> out;
    const std::vector<uint8_t> px = Pixels(w, h, channels);
    stbi_write_jpg_to_func(Append, &out, w, h, channels, px.data(), quality);
    return out;
}

std::vector<StartInput> MakeStartInputs() {
    return {
        {"grey-8x8.png", Png(8, 8, 1)},       {"rgb-5x3.png", Png(5, 3, 3)},
        {"rgba-4x4.png", Png(4, 4, 4)},       {"grey-8x8.jpg", Jpeg(8, 8, 1, 90)},
        {"rgb-17x9.jpg", Jpeg(17, 9, 3, 50)}, {"rgb-16x16.jpg", Jpeg(16, 16, 3, 100)},
    };
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    WriteStartInputsIfEmpty(*argc, *argv, MakeStartInputs);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (uint32_t channels : {0u, 1u, 3u, 4u}) {
        DecodedImage image;
        if (!DecodeImage(data, size, channels, image)) continue;
        if (image.pixels.size() != size_t(image.width) * image.height * image.channels) abort();
    }
    return 0;
}
