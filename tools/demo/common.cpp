/*
 * Reads, splits and decodes text, and writes pictures to disk. A picture is first encoded in
 * memory: stb hands its chunks to AppendBytes, PNG data having gone through DeflateForPng, and the
 * finished bytes go to WriteFile. Failures come back as false with a message in `error`.
 */
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tools/demo/demo.h"

#include <zlib.h>

namespace {

// zlib in place of stb's own compressor, which is several times slower.
unsigned char* DeflateForPng(unsigned char* data, int length, int* outLength, int quality) {
    // `size` goes in as the buffer's capacity and comes back from compress2 as the packed length.
    // The buffer must come from malloc, since stb releases it with free.
    uLongf size = compressBound(uLong(length));
    auto* out = static_cast<unsigned char*>(std::malloc(size));
    if (out == nullptr) return nullptr;
    if (compress2(out, &size, data, uLong(length), quality > 6 ? 6 : quality) != Z_OK) {
        std::free(out);
        return nullptr;
    }
    *outLength = int(size);
    return out;
}

} // namespace

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
// Must be defined before the include below, or stb compiles in its own compressor.
#define STBIW_ZLIB_COMPRESS DeflateForPng
#include <stb/stb_image_write.h>

// Appends to `lines` without clearing it, so a caller's earlier entries stay in front.
bool ReadTextFile(const std::string& path, std::vector<std::string>& lines, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return true;
}

// A quote opens a token only at its start: `a "b c" d"e` gives `a`, `b c` and `d"e`. An unclosed
// quote runs to the end of the line, and `""` yields an empty word.
std::vector<std::string> SplitWords(const std::string& line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
        std::string word;
        if (line[i] == '"') {
            size_t end = line.find('"', i + 1);
            if (end == std::string::npos) end = line.size();
            word = line.substr(i + 1, end - i - 1);
            i = end + 1;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t')
                word += line[i++];
        }
        words.push_back(word);
    }
    return words;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
    std::error_code ec;
    // The result in `ec` is not looked at, because a folder that could not be made shows up as a
    // failing fopen.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        error = "cannot write " + path;
        return false;
    }
    // fwrite returns 0 for a zero-sized item, so empty content has to skip it to count as success.
    bool ok = bytes.empty() || std::fwrite(bytes.data(), bytes.size(), 1, f) == 1;
    // fclose comes first in the expression so that it runs even after a failed write; it also
    // reports errors from flushing buffered data.
    ok = std::fclose(f) == 0 && ok;
    if (!ok) error = "cannot write " + path;
    return ok;
}

namespace {

void AppendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* p = static_cast<const uint8_t*>(data);
    out->insert(out->end(), p, p + size);
}

// Set once before any thread writes: Paeth for every row instead of trying all five filters.
const bool s_pngSettings = [] {
    stbi_write_png_compression_level = 6;
    stbi_write_force_png_filter = 4;
    return true;
}();

} // namespace

bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
              std::string& error) {
    std::vector<uint8_t> bytes;
    if (stbi_write_png_to_func(AppendBytes, &bytes, width, height, 4, rgba.data(), width * 4) ==
        0) {
        error = "cannot encode " + path;
        return false;
    }
    return WriteFile(path, bytes, error);
}

bool WriteJpg(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
              std::string& error) {
    std::vector<uint8_t> bytes;
    if (stbi_write_jpg_to_func(AppendBytes, &bytes, width, height, 4, rgba.data(), 80) == 0) {
        error = "cannot encode " + path;
        return false;
    }
    return WriteFile(path, bytes, error);
}

std::vector<uint32_t> DecodeUtf8(const std::string& text) {
    std::vector<uint32_t> out;
    size_t i = 0;
    while (i < text.size()) {
        uint8_t b = uint8_t(text[i]);
        // The lead byte tells how many bytes follow. For C5 92, one follows: (0x05 << 6) | 0x12 =
        // 0x152.
        int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
        uint32_t cp = extra == 3 ? (b & 7u) : extra == 2 ? (b & 15u) : extra == 1 ? (b & 31u) : b;
        // A continuation byte without a lead is dropped.
        if (extra == 0 && b >= 0x80) {
            ++i;
            continue;
        }
        ++i;
        for (int k = 0; k < extra; ++k) {
            // Past the end of the text, 0x80 stands in and adds six zero bits.
            uint8_t c = i < text.size() ? uint8_t(text[i++]) : 0x80;
            cp = (cp << 6) | (c & 63u);
        }
        out.push_back(cp);
    }
    return out;
}
