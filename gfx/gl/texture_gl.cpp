/*
 * Keeps a 2D texture and its sampling state in two separate GL objects. The sampler is made once
 * in the constructor from the flags, while Create makes the storage and may replace it later
 * without touching the sampler. Update is the upload path: it calls Create when there is no
 * storage yet or the size differs, then copies the pixels and rebuilds the mip levels if the flags
 * ask for them.
 */
#include <cfloat>

#include "gfx/gl/gl.h"
#include "gfx/gl/gl_api.h"
#include "platform/platform.h"

GlTexture::GlTexture(uint32_t textureFlags) : Texture(textureFlags) {
    glGenSamplers(1, &m_sampler);
    if (m_sampler == 0) return;
    const bool mips = (m_flags & TextureStateMipmaps) != 0;
    const bool linMin = (m_flags & TextureStateLinearMin) != 0;
    const bool linMag = (m_flags & TextureStateLinearMag) != 0;
    // Either linear bit makes the mip interpolation linear.
    GLint minFilter = linMin ? GL_LINEAR : GL_NEAREST;
    // With only the magnify bit set, the filter takes the nearest texel in each level but blends
    // between levels; with neither bit it picks the nearest level too.
    if (mips) {
        if (linMin) {
            minFilter = GL_LINEAR_MIPMAP_LINEAR;
        } else {
            minFilter = linMag ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST;
        }
    }
    glSamplerParameteri(m_sampler, GL_TEXTURE_MIN_FILTER, minFilter);
    glSamplerParameteri(m_sampler, GL_TEXTURE_MAG_FILTER, linMag ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(m_sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(m_sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(m_sampler, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    glSamplerParameterf(m_sampler, GL_TEXTURE_LOD_BIAS, 0.0f);
    glSamplerParameterf(m_sampler, GL_TEXTURE_MIN_LOD, 0.0f);
    // A maximum of 0 pins sampling to level 0 when there are no mip levels.
    glSamplerParameterf(m_sampler, GL_TEXTURE_MAX_LOD, mips ? FLT_MAX : 0.0f);
    const float border[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glSamplerParameterfv(m_sampler, GL_TEXTURE_BORDER_COLOR, border);
}

GlTexture::~GlTexture() {
    if (m_texture != 0) glDeleteTextures(1, &m_texture);
    if (m_sampler != 0) glDeleteSamplers(1, &m_sampler);
}

namespace {

struct GlFormat {
    GLint internal;
    GLenum format;
};

bool FormatOf(uint32_t bytesPerPixel, GlFormat& out) {
    switch (bytesPerPixel) {
    case 1: out = {GL_R8, GL_RED}; return true;
    case 2: out = {GL_RG8, GL_RG}; return true;
    case 4: out = {GL_RGBA8, GL_RGBA}; return true;
    default: return false; // three bytes and none have no GPU format
    }
}

} // namespace

// Bad formats and sizes are refused before the old storage is touched, so they leave the existing
// texture usable. Once the old one is deleted, a later failure leaves the object with no texture
// and a size of 0 x 0.
bool GlTexture::Create(uint32_t width, uint32_t height) {
    GlFormat fmt;
    if (!FormatOf(m_bytesPerPixel, fmt)) return false;
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (width == 0 || height == 0 || width > uint32_t(maxSize) || height > uint32_t(maxSize)) {
        return false;
    }
    if (m_texture != 0) {
        glDeleteTextures(1, &m_texture);
        m_texture = 0;
        m_width = 0;
        m_height = 0;
    }
    // Drops errors left by earlier GL calls, so the check after glTexImage2D does not blame this
    // allocation for them.
    while (glGetError() != GL_NO_ERROR) {
    }
    GLuint t = 0;
    glGenTextures(1, &t);
    if (t == 0) return false;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, t);
    const bool mips = (m_flags & TextureStateMipmaps) != 0;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    if (!mips) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    if (m_bytesPerPixel == 1) {
        // One byte per pixel samples as alpha, colour zero.
        const GLint swizzle[4] = {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED};
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    } else if (m_bytesPerPixel == 2) {
        const GLint swizzle[4] = {GL_RED, GL_GREEN, GL_ZERO, GL_ONE};
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    }
    // A null pointer reserves storage without filling it; the contents are undefined until Update
    // uploads pixels.
    glTexImage2D(GL_TEXTURE_2D, 0, fmt.internal, GLsizei(width), GLsizei(height), 0, fmt.format,
                 GL_UNSIGNED_BYTE, nullptr);
    if (glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &t);
        return false;
    }
    // The members change only after the allocation has succeeded, so m_texture and the stored size
    // agree.
    m_texture = t;
    m_width = width;
    m_height = height;
    return true;
}

void GlTexture::Update(uint32_t width, uint32_t height, const void* pixels) {
    GlFormat fmt;
    if (!FormatOf(m_bytesPerPixel, fmt)) return;
    if (m_texture == 0 || width != m_width || height != m_height) {
        if (!Create(width, height)) return;
    }
    // Null pixels are a way to allocate, or resize, without uploading.
    if (pixels == nullptr) return;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_texture);
    // Rows are tightly packed. At 1 byte per pixel and width 3 a row is 3 bytes, but GL's default
    // alignment of 4 would step 4 bytes and skew the image.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(width), GLsizei(height), fmt.format,
                    GL_UNSIGNED_BYTE, pixels);
    // The upload changes level 0 alone, so the smaller levels are rebuilt from it each time.
    if (m_flags & TextureStateMipmaps) glGenerateMipmap(GL_TEXTURE_2D);
}

std::unique_ptr<Texture> CreateGlTexture(uint32_t textureFlags) {
    return std::make_unique<GlTexture>(textureFlags);
}
