#include <algorithm>
#include <cstring>

#include "gfx/renderer.h"
#include "gfx/shader.h"
#include "gfx/texture.h"

Renderer* g_renderer = nullptr;

namespace {

// Owns the shaders, while Renderer::programs holds plain pointers to them. The list is shared by
// all renderers, so DestroyShaderPrograms frees everything in it.
std::vector<std::unique_ptr<Shader>> s_ownedPrograms;

bool ProgramLess(const Shader* a, const Shader* b) {
    return NameLess(a->Name(), b->Name().c_str());
}

} // namespace

// Sorting and binary search of both programs and shader variables rely on this one order; a search
// with a different order would miss names.
bool NameLess(const std::string& a, const char* b) {
    // Byte-wise on unsigned bytes; a proper prefix sorts first.
    size_t bl = strlen(b);
    size_t n = std::min(a.size(), bl);
    int c = memcmp(a.data(), b, n);
    if (c != 0) return c < 0;
    return a.size() < bl;
}

Renderer::Renderer() {
    canvasRect = {0.0f, 0.0f, float(kCanvasWidth), float(kCanvasHeight)};
    viewRect = canvasRect;
}

Renderer::~Renderer() {
    if (g_renderer == this) g_renderer = nullptr;
}

bool Renderer::SetFullScreen(bool fullScreen) {
    m_fullScreen = fullScreen;
    return true;
}

bool Renderer::ClientToCanvas(int32_t x, int32_t y, Vec2& out) const {
    if (scaleX <= 0.0f || scaleY <= 0.0f) return false;
    out.x = static_cast<float>(x) / scaleX + viewRect.x;
    out.y = (static_cast<float>(windowHeight) - static_cast<float>(y)) / scaleY + viewRect.y;
    return true;
}

bool Renderer::Resize(uint32_t w, uint32_t h) {
    const float cw = float(canvasWidth);
    const float ch = float(canvasHeight);
    bool changed = w != windowWidth || h != windowHeight;
    windowWidth = w;
    windowHeight = h;
    windowRect = {0.0f, 0.0f, float(w), float(h)};
    canvasRect = {0.0f, 0.0f, cw, ch};

    float rx = 1.0f;
    float ry = 1.0f;
    // A window with one empty side keeps the canvas shape rather than divide by zero.
    int64_t k = (w == 0 || h == 0) ? 0 : 9 * int64_t(w) - 16 * int64_t(h);
    // Grows the view on one axis so the whole canvas stays visible. For a 1600 x 900 canvas in a
    // 1200 x 900 window, k is -3600 and ry is 4/3, so the view is 1600 x 1200 starting at y =
    // -150, and both scales become 0.75.
    if (k > 0) rx = (float(w) / float(h)) / (cw / ch);
    if (k < 0) ry = (float(h) / float(w)) / (ch / cw);
    const Rect V = {(1.0f - rx) * cw / 2.0f, (1.0f - ry) * ch / 2.0f, rx * cw, ry * ch};
    viewRect = V;

    // Fits the largest centred 4:3 rectangle into the view. A 1600 x 900 view gives q = 1200, so
    // the picture is 1200 wide and starts at x = 200.
    int64_t q = int64_t(3.0f * V.width) - int64_t(4.0f * V.height);
    if (q > 0) {
        float pw = 4.0f * V.height / 3.0f;
        pictureRect = {cw / 2.0f - pw / 2.0f, V.y, pw, V.height};
    } else if (q < 0) {
        float ph = 3.0f * V.width / 4.0f;
        pictureRect = {V.x, ch / 2.0f - ph / 2.0f, V.width, ph};
    } else {
        pictureRect = V;
    }

    const Rect& D = canvasRect;
    const Rect& A = pictureRect;
    outerRect = {D.x - D.width / 4.0f, A.y - A.height / 4.0f, 1.5f * D.width, 1.5f * A.height};

    // The margins are fractions of the box that encloses both canvas and picture, taken off at
    // each side.
    float left = std::min(D.x, A.x);
    float bottom = std::min(D.y, A.y);
    float right = std::max(D.x + D.width, A.x + A.width);
    float top = std::max(D.y + D.height, A.y + A.height);
    float uw = right - left;
    float uh = top - bottom;
    safeRect = {left + uw * marginX, bottom + uh * marginY, uw - 2.0f * uw * marginX,
                uh - 2.0f * uh * marginY};

    scaleX = float(w) / V.width;
    scaleY = float(h) / V.height;
    return changed;
}

void Renderer::ResetShader() {
    currentProgram = nullptr;
}

std::unique_ptr<Texture> Renderer::CreateTexture(uint32_t textureFlags) {
    return std::make_unique<NullTexture>(textureFlags);
}

std::unique_ptr<Shader> Renderer::CreateShader(const ShaderProgramDef& def) {
    return std::make_unique<Shader>(def);
}

Rect Renderer::PictureBand() const {
    return {canvasRect.x, pictureRect.y, canvasRect.width, pictureRect.height};
}

// An unknown name, or a program that CheckShader rejects, leaves the current program in place. The
// result may therefore be a different program from the one asked for, or null.
Shader* Renderer::UseShader(const char* name) {
    if (name == nullptr) return currentProgram;
    auto it =
        std::lower_bound(programs.begin(), programs.end(), name,
                         [](const Shader* s, const char* n) { return NameLess(s->Name(), n); });
    if (it != programs.end() && (*it)->Name() == name && CheckShader(*it) == 0) {
        currentProgram = *it;
        SetBounds(currentProgram, outerRect, PictureBand());
    }
    return currentProgram;
}

void Renderer::AddPrograms(const std::vector<Shader*>& list) {
    for (Shader* s : list) {
        if (s != nullptr) programs.push_back(s);
    }
    // UseShader needs the list sorted. The stable sort keeps equal names in the order added, so
    // the earliest one is found.
    std::stable_sort(programs.begin(), programs.end(), ProgramLess);
}

NullRenderer::NullRenderer() {
    ok = true;
}

void NullRenderer::Draw() {
    if (currentProgram == nullptr) return;
    ++draws;
    if (currentProgram->GetTexture() != nullptr) ++texturedDraws;
}

void CreateShaderPrograms(Renderer& renderer) {
    std::vector<Shader*> created;
    for (const ShaderProgramDef& def : ShaderProgramTable()) {
        std::unique_ptr<Shader> s = renderer.CreateShader(def);
        if (!s) continue;
        created.push_back(s.get());
        s_ownedPrograms.push_back(std::move(s));
    }
    renderer.AddPrograms(created);
}

void DestroyShaderPrograms(Renderer& renderer) {
    // The plain pointers go first, so none is left pointing at a freed shader.
    renderer.programs.clear();
    renderer.currentProgram = nullptr;
    s_ownedPrograms.clear();
}
