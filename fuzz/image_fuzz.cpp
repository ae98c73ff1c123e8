// PNG and JPEG files: decoding with every requested channel count either fails or yields
// exactly width x height x channels bytes.

#include <cstdint>
#include <cstdlib>

#include "gfx/gfx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (uint32_t channels : {0u, 1u, 3u, 4u}) {
        DecodedImage image;
        if (!DecodeImage(data, size, channels, image)) continue;
        if (image.pixels.size() != size_t(image.width) * image.height * image.channels) abort();
    }
    return 0;
}
