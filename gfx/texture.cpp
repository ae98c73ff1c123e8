#include <algorithm>
#include <cstdio>
#include <cstring>

#include "gfx/data.h"
#include "gfx/gfx_testing.h"
#include "gfx/image.h"
#include "gfx/renderer.h"
#include "gfx/texture.h"
#include "platform/platform.h"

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
