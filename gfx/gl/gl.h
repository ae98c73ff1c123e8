#pragma once

// The OpenGL 3.3 renderer, its programs and textures. GL types stay inside this folder's sources.

#include <cstdint>
#include <memory>
#include <vector>

#include "gfx/gfx.h"

class Window;

class GlRenderer final : public Renderer {
public:
    // Uses the window's current GL context; `ok` is false when it is not GL 3.3 core or when
    // any GL object cannot be created. Installs itself as g_renderer.
    explicit GlRenderer(Window* window);
    ~GlRenderer() override;
    bool Resize(uint32_t width, uint32_t height) override;
    void BeginFrame() override;
    bool Present() override;
    bool IsFullScreen() const override;
    bool SetFullScreen(bool fullScreen) override;
    int CheckShader(Shader* program) override;
    void Draw() override;
    std::unique_ptr<Shader> CreateShader(const ShaderProgramDef& def) override;
    std::unique_ptr<Texture> CreateTexture(uint32_t textureFlags) override;

    // Reads the back buffer (tests, screenshots): RGBA rows, top row first.
    std::vector<uint8_t> ReadPixels() const;
    Window* GetWindow() const { return m_window; }

private:
    Window* m_window = nullptr;
    uint32_t m_vertexArray = 0;
    uint32_t m_vertexBuffer = 0;
    uint32_t m_indexBuffer = 0;
    uint32_t m_standIn = 0; // 1x1 transparent texture bound when a program holds none
};

class GlShader final : public Shader {
public:
    explicit GlShader(const ShaderProgramDef& def);
    ~GlShader() override;
    uint32_t Program() const { return m_program; }
    int VertexLocation() const { return m_vertexLocation; }
    int PixelLocation() const { return m_pixelLocation; }
    // The GLSL of one stage of this program (constants as defines into the vec4 arrays).
    std::string StageSource(uint8_t stage) const;

private:
    uint32_t m_program = 0;
    int m_vertexLocation = -1;
    int m_pixelLocation = -1;
    int m_samplerLocation = -1;
};

class GlTexture final : public Texture {
public:
    explicit GlTexture(uint32_t textureFlags);
    ~GlTexture() override;
    void Update(uint32_t width, uint32_t height, const void* pixels) override;
    uint32_t Handle() const { return m_texture; }
    uint32_t Sampler() const { return m_sampler; }

private:
    bool Create(uint32_t width, uint32_t height);
    uint32_t m_texture = 0;
    uint32_t m_sampler = 0;
};

std::unique_ptr<Texture> CreateGlTexture(uint32_t textureFlags);

// The GLSL body of a stage file ("image.frag" ...), or null.
const char* FindStageBody(const char* fileName);
// Helpers every pixel stage shares (saturate, guarded ramps, smooth steps, the soft clip).
const char* PixelStageCommon();
