#include <cstring>

#include "gfx/gl/gl.h"
#include "gfx/gl/gl_api.h"
#include "platform/platform.h"
#include "platform/window/window.h"

namespace {

// The unit quad: (x, y, u, v) per vertex; texture coordinate (0, 0) at the bottom left.
const float s_quadVertices[16] = {-1.0f, -1.0f, 0.0f, 0.0f, 1.0f,  -1.0f, 1.0f, 0.0f,
                                  1.0f,  1.0f,  1.0f, 1.0f, -1.0f, 1.0f,  0.0f, 1.0f};
const uint32_t s_quadIndices[6] = {0, 1, 2, 2, 3, 0};

// A context older than 3.0 rejects these queries with an error and leaves the zeros in place, so
// both checks matter. 3.3 and 4.1 pass; 3.2 does not.
bool HasGl33Core() {
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    return glGetError() == GL_NO_ERROR && (major > 3 || (major == 3 && minor >= 3));
}

} // namespace

// g_renderer is set before any check, so it points here even after an early return; users have to
// test `ok`.
GlRenderer::GlRenderer(Window* window) : m_window(window) {
    g_renderer = this;
    if (window == nullptr || !window->MakeCurrent() || !HasGl33Core()) {
        DebugLog("The graphics device cannot be created: no OpenGL 3.3 core context.");
        return;
    }
    // Drops errors left from earlier calls, so the final check reports only this setup.
    while (glGetError() != GL_NO_ERROR) {
    }
    uint32_t w = 0, h = 0;
    window->GetDrawableSize(w, h);

    glGenVertexArrays(1, &m_vertexArray);
    glGenBuffers(1, &m_vertexBuffer);
    glGenBuffers(1, &m_indexBuffer);
    if (m_vertexArray == 0 || m_vertexBuffer == 0 || m_indexBuffer == 0) return;
    glBindVertexArray(m_vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(s_quadVertices), s_quadVertices, GL_STATIC_DRAW);
    // The index buffer binding is recorded in the bound vertex array, which is why the array is
    // bound first and Draw needs to bind only the array.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(s_quadIndices), s_quadIndices, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    // Stride 16 is four floats, and the texture coordinate starts at byte 8, after x and y.
    // Locations 0 and 1 match the vertex stages.
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<void*>(8));

    // Colour by source alpha; destination alpha written as zero.
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    // A source alpha of 0.25 yields a quarter of the new colour plus three quarters of the old.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ZERO);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_MULTISAMPLE);
    // Rows are tightly packed; the default alignment of 4 would expect padding after a 3-byte row.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glViewport(0, 0, GLsizei(w), GLsizei(h));
    glScissor(0, 0, GLsizei(w), GLsizei(h));

    // Sampling with no texture reads transparent black, as an unbound resource does.
    glGenTextures(1, &m_standIn);
    if (m_standIn == 0) return;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_standIn);
    const uint8_t clear[4] = {0, 0, 0, 0};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, clear);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    ok = glGetError() == GL_NO_ERROR;
}

// The window must outlive the renderer, and its context must be current for the deletes. Zero
// names are skipped because construction can stop halfway.
GlRenderer::~GlRenderer() {
    if (m_window != nullptr && m_window->IsFullScreen()) m_window->SetFullScreen(false);
    if (m_standIn != 0) glDeleteTextures(1, &m_standIn);
    if (m_indexBuffer != 0) glDeleteBuffers(1, &m_indexBuffer);
    if (m_vertexBuffer != 0) glDeleteBuffers(1, &m_vertexBuffer);
    if (m_vertexArray != 0) glDeleteVertexArrays(1, &m_vertexArray);
}

std::unique_ptr<Texture> GlRenderer::CreateTexture(uint32_t textureFlags) {
    return ok ? CreateGlTexture(textureFlags) : Renderer::CreateTexture(textureFlags);
}

bool GlRenderer::Resize(uint32_t width, uint32_t height) {
    // The base class may refuse the size, in which case the viewport stays as it was. Without a
    // working GL setup an accepted size still counts as success.
    if (!Renderer::Resize(width, height)) return false;
    if (!ok) return true;
    // The default framebuffer follows the window; only the viewport changes.
    glViewport(0, 0, GLsizei(width), GLsizei(height));
    glScissor(0, 0, GLsizei(width), GLsizei(height));
    return true;
}

void GlRenderer::BeginFrame() {
    if (!ok) return;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, GLsizei(windowWidth), GLsizei(windowHeight));
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

bool GlRenderer::Present() {
    if (m_window == nullptr) return false;
    m_window->SwapBuffers();
    return m_window->IsFullScreen();
}

bool GlRenderer::IsFullScreen() const {
    return m_window != nullptr && m_window->IsFullScreen();
}

bool GlRenderer::SetFullScreen(bool fullScreen) {
    return m_window != nullptr && m_window->SetFullScreen(fullScreen);
}

int GlRenderer::CheckShader(Shader*) {
    return 0;
}

std::unique_ptr<Shader> GlRenderer::CreateShader(const ShaderProgramDef& def) {
    return std::make_unique<GlShader>(def);
}

void GlRenderer::Draw() {
    if (!ok || currentProgram == nullptr) return;
    // A program of another Shader class, or one with no GL program, is skipped without drawing.
    GlShader* p = dynamic_cast<GlShader*>(currentProgram);
    if (p == nullptr || p->Program() == 0) return;
    glUseProgram(p->Program());
    const std::vector<uint8_t>& vs = p->Shadow(ShaderStageVertex);
    const std::vector<uint8_t>& fs = p->Shadow(ShaderStagePixel);
    if (!vs.empty() && p->VertexLocation() >= 0) {
        // One vec4 is 16 bytes, so a 48-byte buffer uploads 3 elements.
        glUniform4fv(p->VertexLocation(), GLsizei(vs.size() / 16),
                     reinterpret_cast<const float*>(vs.data()));
    }
    if (!fs.empty() && p->PixelLocation() >= 0) {
        glUniform4fv(p->PixelLocation(), GLsizei(fs.size() / 16),
                     reinterpret_cast<const float*>(fs.data()));
    }
    glBindVertexArray(m_vertexArray);
    glActiveTexture(GL_TEXTURE0);
    const GlTexture* t = dynamic_cast<const GlTexture*>(p->GetTexture());
    if (t != nullptr && t->Handle() != 0 && t->HasSize()) {
        glBindTexture(GL_TEXTURE_2D, t->Handle());
        glBindSampler(0, t->Sampler());
    } else {
        glBindTexture(GL_TEXTURE_2D, m_standIn);
        // A bound sampler object overrides the texture's own filters, so a previous draw's sampler
        // must be removed here.
        glBindSampler(0, 0);
    }
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
}

// Call this before Present, since a swap leaves the back buffer's contents undefined. The result
// is empty when `ok` is false or the window has no area.
std::vector<uint8_t> GlRenderer::ReadPixels() const {
    std::vector<uint8_t> out;
    if (!ok || windowWidth == 0 || windowHeight == 0) return out;
    const size_t row = size_t(windowWidth) * 4;
    std::vector<uint8_t> raw(row * windowHeight);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, GLsizei(windowWidth), GLsizei(windowHeight), GL_RGBA, GL_UNSIGNED_BYTE,
                 raw.data());
    out.resize(raw.size());
    for (uint32_t y = 0; y < windowHeight; ++y) {
        // GL returns the bottom row first, so with height 3 output row 0 comes from raw row 2.
        memcpy(out.data() + size_t(y) * row, raw.data() + size_t(windowHeight - 1 - y) * row, row);
    }
    return out;
}
