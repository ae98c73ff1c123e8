#pragma once

// Textures: GPU images with their sampler flags, the null texture, creation from image files and
// the registry of named textures.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

enum TextureFlags : uint32_t {
    TextureMipmaps = 1,
    TextureCopied = 2,
    TextureFormatA8 = 4,
    TextureFormatR8G8 = 8,
    TextureFormatRGB = 16,
    TextureFormatRGBA = 32,
    TextureFormatMask = 60,
    TextureLinearMin = 64,
    TextureLinearMag = 128,
    TextureNoEffect = 256,
};

// Stored flag bits of a texture (compacted from TextureFlags).
enum TextureStateFlags : uint32_t {
    TextureStateMipmaps = 1,
    TextureStateCopied = 2,
    TextureStateLinearMin = 4,
    TextureStateLinearMag = 8,
};

// A GPU image with its sampler. Width and height are those of the last creation, 0 before.
class Texture {
public:
    explicit Texture(uint32_t textureFlags);
    /** Releases the image. */
    virtual ~Texture() = default;
    /** Uploads a picture of width x height pixels, rows of bytesPerPixel x width bytes. */
    virtual void Update(uint32_t width, uint32_t height, const void* pixels) = 0;

    uint32_t Width() const { return m_width; }
    uint32_t Height() const { return m_height; }
    uint32_t Flags() const { return m_flags; }
    uint32_t BytesPerPixel() const { return m_bytesPerPixel; }
    // Both sides non-zero: something can be drawn from it.
    bool HasSize() const { return m_width != 0 && m_height != 0; }

protected:
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    uint32_t m_flags = 0;
    uint32_t m_bytesPerPixel = 0;
};

// A texture without a GPU image: keeps the size of its last update (null renderer, tests).
class NullTexture final : public Texture {
public:
    explicit NullTexture(uint32_t textureFlags) : Texture(textureFlags) {}
    void Update(uint32_t width, uint32_t height, const void* pixels) override;
    uint32_t updates = 0;
};

// Bytes per pixel of the format bits of TextureFlags: 1, 2, 3, 4, or 0 for none.
uint32_t TextureBytesPerPixel(uint32_t textureFlags);

// Creates an empty texture of g_renderer's kind (a NullTexture without a renderer).
std::unique_ptr<Texture> CreateTexture(uint32_t textureFlags);

// Creates a texture from the image file named by pathFormat formatted with id (PNG or JPEG, stored
// bottom row first). A missing or undecodable file leaves a texture of no size.
std::unique_ptr<Texture> CreateTextureFromFile(uint32_t textureFlags, const char* pathFormat,
                                               const char* id);

struct ImageDef {
    uint32_t flags;
    const char* pathFormat; // printf pattern with one %s, or null for an empty texture
    const char* id;
};

struct TextureEntry {
    std::string name;
    Texture* texture;
};

// Creates every texture of the list, appends it to the registry and sorts the registry by name.
int LoadTextures(std::span<const ImageDef> defs);
// The registered texture of exactly that name, or null.
Texture* FindTexture(const char* name);
const std::vector<TextureEntry>& TextureRegistry();

// Byte-wise name order, shorter first on a common prefix.
bool NameLess(const std::string& a, const char* b);
