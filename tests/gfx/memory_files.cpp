/*
 * Keeps a process-wide map of named byte buffers that stands in for data files, and encodes pixels
 * to PNG or JPEG with stb_image_write. The implementation macro below makes this translation unit
 * hold the library's code, so no other one linked with it may define the macro too.
 */
#include "tests/gfx/memory_files.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace {

// The encoder may deliver its output in several pieces, so each call adds to the vector passed as
// context.
void Append(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

} // namespace

std::map<std::string, std::vector<uint8_t>>& MemoryFiles() {
    static std::map<std::string, std::vector<uint8_t>> files;
    return files;
}

bool ReadMemoryFile(const std::string& name, std::vector<uint8_t>& bytes) {
    auto it = MemoryFiles().find(name);
    if (it == MemoryFiles().end()) return false;
    bytes = it->second;
    return true;
}

std::vector<uint8_t> EncodePng(int width, int height, int channels, const void* pixels) {
    std::vector<uint8_t> out;
    // The stride is width * channels, so rows must be packed without padding.
    stbi_write_png_to_func(Append, &out, width, height, channels, pixels, width * channels);
    return out;
}

std::vector<uint8_t> EncodeJpeg(int width, int height, int channels, const void* pixels) {
    std::vector<uint8_t> out;
    stbi_write_jpg_to_func(Append, &out, width, height, channels, pixels, 100);
    return out;
}

bool WritePngFile(const std::string& path, int width, int height, int channels,
                  const void* pixels) {
    return stbi_write_png(path.c_str(), width, height, channels, pixels, width * channels) != 0;
}
