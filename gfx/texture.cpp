#include <algorithm>
#include <cstdio>
#include <cstring>

#include "gfx/gfx.h"
#include "platform/platform.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS 8192 // refuses images that would need gigabytes
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#endif
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace {

struct Registry {
    std::vector<TextureEntry> entries;
    std::vector<std::unique_ptr<Texture>> owned;
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

void SortRegistry() {
    std::vector<TextureEntry>& e = TheRegistry().entries;
    std::stable_sort(e.begin(), e.end(), [](const TextureEntry& a, const TextureEntry& b) {
        return NameLess(a.name, b.name.c_str());
    });
}

// stb_image's JPEG reader writes past its Huffman size table when the sixteen code counts of
// a table add up to more than 256. Walks the markers as that reader does and says whether every
// Huffman table is whole and within bounds; files that are not JPEG pass.
bool JpegHuffmanTablesFit(const uint8_t* data, size_t size) {
    // The reader takes fill bytes before the start marker too: everything that begins with one.
    if (size < 2 || data[0] != 0xFF) return true;
    size_t at = 0;
    while (at < size) {
        // Bytes between segments are skipped one by one, fill bytes before a marker too.
        if (data[at] != 0xFF) {
            ++at;
            continue;
        }
        while (at < size && data[at] == 0xFF)
            ++at;
        if (at >= size) break;
        const uint8_t marker = data[at++];
        if (marker == 0xD9) break; // end of image
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;
        if (size - at < 2) break;
        const size_t length = size_t(data[at]) << 8 | data[at + 1];
        if (length < 2) return false;
        if (marker == 0xC4) {
            // Tables follow one another while the segment's count lasts, as the reader reads them.
            size_t table = at + 2;
            int64_t left = int64_t(length) - 2;
            while (left > 0) {
                if (size - table < 17 || (data[table] >> 4) > 1 || (data[table] & 15) > 3) {
                    return false;
                }
                size_t codes = 0;
                for (size_t i = 1; i <= 16; ++i)
                    codes += data[table + i];
                if (codes > 256 || size - table - 17 < codes) return false;
                table += 17 + codes;
                left -= int64_t(17 + codes);
            }
        }
        if (size - at < length) break;
        at += length;
        if (marker == 0xDA) {
            // Entropy-coded data up to the next marker other than a stuffed zero or a restart.
            while (at + 1 < size &&
                   !(data[at] == 0xFF && data[at + 1] != 0x00 && data[at + 1] != 0xFF &&
                     !(data[at + 1] >= 0xD0 && data[at + 1] <= 0xD7))) {
                ++at;
            }
        }
    }
    return true;
}

// Two faults of stb_image's PNG reader on hostile files: it copies an empty image-data chunk that
// comes first from a null buffer, and it allocates the declared length of an image-data chunk
// (gigabytes from a small file) before it finds the file too short. False refuses a file whose
// image-data chunk runs past its end; `out` receives the file without its empty image-data chunks
// when it has some (such a chunk holds nothing), else stays empty.
bool PngDataChunksFit(const uint8_t* data, size_t size, std::vector<uint8_t>& out) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    out.clear();
    if (size < 8 || memcmp(data, kSignature, 8) != 0) return true;
    size_t at = 8, copied = 0;
    while (size - at >= 12) {
        const uint32_t length = uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 |
                                uint32_t(data[at + 2]) << 8 | data[at + 3];
        const bool imageData = memcmp(data + at + 4, "IDAT", 4) == 0;
        if (length > size - at - 12) {
            if (imageData) return false;
            break;
        }
        if (length == 0 && imageData) {
            out.insert(out.end(), data + copied, data + at);
            copied = at + 12;
        }
        at += 12 + size_t(length);
    }
    if (copied != 0) out.insert(out.end(), data + copied, data + size);
    return true;
}

} // namespace

std::string FormatPath(const char* pattern, const char* argument) {
    std::string out;
    if (pattern == nullptr) return out;
    const char* arg = argument != nullptr ? argument : "";
    bool used = false;
    for (const char* p = pattern; *p != '\0'; ++p) {
        if (p[0] == '%' && p[1] == 's' && !used) {
            out += arg;
            used = true;
            ++p;
        } else if (p[0] == '%' && p[1] == '%') {
            out += '%';
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

uint32_t TextureBytesPerPixel(uint32_t textureFlags) {
    switch (textureFlags & TextureFormatMask) {
    case TextureFormatA8: return 1;
    case TextureFormatR8G8: return 2;
    case TextureFormatRGB: return 3;
    case TextureFormatRGBA: return 4;
    default: return 0;
    }
}

Texture::Texture(uint32_t textureFlags) {
    m_flags = (textureFlags & (TextureMipmaps | TextureCopied)) |
              ((textureFlags & TextureLinearMin) ? uint32_t(TextureStateLinearMin) : 0u) |
              ((textureFlags & TextureLinearMag) ? uint32_t(TextureStateLinearMag) : 0u);
    m_bytesPerPixel = TextureBytesPerPixel(textureFlags);
}

void NullTexture::Update(uint32_t width, uint32_t height, const void* pixels) {
    (void)pixels;
    if (m_bytesPerPixel == 0 || m_bytesPerPixel == 3) return; // no GPU format
    m_width = width;
    m_height = height;
    ++updates;
}

std::unique_ptr<Texture> CreateTexture(uint32_t textureFlags) {
    if (g_renderer != nullptr) return g_renderer->CreateTexture(textureFlags);
    return std::make_unique<NullTexture>(textureFlags);
}

bool DecodeImage(const uint8_t* data, size_t size, uint32_t channels, DecodedImage& out) {
    out = DecodedImage{};
    if (data == nullptr || size == 0 || size > 0x7FFFFFFF || channels > 4) return false;
    if (!JpegHuffmanTablesFit(data, size)) return false;
    std::vector<uint8_t> png;
    if (!PngDataChunksFit(data, size, png)) return false;
    if (!png.empty()) {
        data = png.data();
        size = png.size();
    }
    int w = 0, h = 0, n = 0;
    stbi_set_flip_vertically_on_load(1);
    stbi_uc* pixels = stbi_load_from_memory(data, int(size), &w, &h, &n, int(channels));
    stbi_set_flip_vertically_on_load(0);
    if (pixels == nullptr) return false;
    if (w <= 0 || h <= 0) {
        stbi_image_free(pixels);
        return false;
    }
    uint32_t c = channels != 0 ? channels : uint32_t(n);
    out.width = uint32_t(w);
    out.height = uint32_t(h);
    out.channels = c;
    out.pixels.assign(pixels, pixels + size_t(w) * size_t(h) * c);
    stbi_image_free(pixels);
    return true;
}

std::unique_ptr<Texture> CreateTextureFromFile(uint32_t textureFlags, const char* pathFormat,
                                               const char* id) {
    std::unique_ptr<Texture> texture = CreateTexture(textureFlags);
    if (!texture || pathFormat == nullptr) return texture;
    std::string path = FormatPath(pathFormat, id);
    std::vector<uint8_t> bytes;
    if (!ReadDataFile(path, bytes) || bytes.empty()) {
        DebugLog("Image '%s' is missing.", path.c_str());
        return texture;
    }
    // The requested channel count follows the format; R8G8 and none keep the file's own.
    uint32_t bpp = texture->BytesPerPixel();
    uint32_t channels = (bpp == 1 || bpp == 3 || bpp == 4) ? bpp : 0;
    DecodedImage image;
    if (!DecodeImage(bytes.data(), bytes.size(), channels, image)) {
        DebugLog("Image '%s' cannot be decoded.", path.c_str());
        return texture;
    }
    if (channels == 0 && image.channels != bpp) {
        DebugLog("Image '%s' does not match its texture format.", path.c_str());
        return texture;
    }
    texture->Update(image.width, image.height, image.pixels.data());
    if (!texture->HasSize()) texture->Update(image.width, image.height, image.pixels.data());
    if (!texture->HasSize()) {
        DebugLog("Image '%s' (%ux%u) cannot be made a texture.", path.c_str(), image.width,
                 image.height);
    }
    return texture;
}

int LoadTextures(std::span<const ImageDef> defs) {
    Registry& r = TheRegistry();
    for (const ImageDef& def : defs) {
        std::unique_ptr<Texture> t = def.pathFormat != nullptr
                                         ? CreateTextureFromFile(def.flags, def.pathFormat, def.id)
                                         : CreateTexture(def.flags);
        if (!t) continue;
        r.entries.push_back({def.id != nullptr ? def.id : "", t.get()});
        r.owned.push_back(std::move(t));
    }
    SortRegistry();
    return 0;
}

Texture* RegisterTexture(const char* name, std::unique_ptr<Texture> texture) {
    if (!texture) return nullptr;
    Registry& r = TheRegistry();
    Texture* t = texture.get();
    r.entries.push_back({name != nullptr ? name : "", t});
    r.owned.push_back(std::move(texture));
    SortRegistry();
    return t;
}

Texture* FindTexture(const char* name) {
    if (name == nullptr) return nullptr;
    const std::vector<TextureEntry>& e = TheRegistry().entries;
    auto it = std::lower_bound(e.begin(), e.end(), name, [](const TextureEntry& a, const char* n) {
        return NameLess(a.name, n);
    });
    if (it == e.end() || it->name != name) return nullptr;
    return it->texture;
}

const std::vector<TextureEntry>& TextureRegistry() {
    return TheRegistry().entries;
}

void ClearTextureRegistry() {
    TheRegistry().entries.clear();
    TheRegistry().owned.clear();
}
