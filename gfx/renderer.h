#pragma once

// The renderer: the one drawing interface with the canvas fitted into the window, the null
// renderer of tests and headless runs, and the renderer in use.

#include <cstdint>
#include <memory>
#include <vector>

#include "gfx/geometry.h"

class Shader;
class Texture;
struct ShaderProgramDef;

// The one drawing interface. Fields are public: screens read the canvas rectangles.
class Renderer {
public:
    Renderer();
    /** Frees the program list (not the programs). */
    virtual ~Renderer();
    /** Fits the canvas into a window of w x h pixels; true when the size changed. */
    virtual bool Resize(uint32_t width, uint32_t height);
    /** Binds and clears the back buffer. */
    virtual void BeginFrame() = 0;
    /** Presents with vertical sync; returns the full-screen state. */
    virtual bool Present() = 0;
    /** Whether the picture fills the screen (here: the state last set). */
    virtual bool IsFullScreen() const { return m_fullScreen; }
    /** Switches between full screen and a window at once; false when that fails. */
    virtual bool SetFullScreen(bool fullScreen);
    /** Asked before a program becomes current; 0 allows it. */
    virtual int CheckShader(Shader* program) = 0;
    /** No current program. */
    virtual void ResetShader();
    /** Draws the unit quad with the current program. */
    virtual void Draw() = 0;
    /** Creates the program of one table row for this renderer. */
    virtual std::unique_ptr<Shader> CreateShader(const ShaderProgramDef& def);
    /** Creates an empty texture for this renderer (a NullTexture in the base). */
    virtual std::unique_ptr<Texture> CreateTexture(uint32_t textureFlags);

    // Makes the named program current (clip set to outerRect / picture band) and returns the
    // current program; an unknown name keeps the previous one.
    Shader* UseShader(const char* name);
    // Adds programs and keeps the list sorted by name.
    void AddPrograms(const std::vector<Shader*>& list);
    Rect PictureBand() const;
    // A window pixel (top-left origin) in canvas units (y up), the inverse of what Resize fits;
    // false without a drawable area.
    bool ClientToCanvas(int32_t x, int32_t y, Vec2& out) const;

    uint32_t windowWidth = 0;
    uint32_t windowHeight = 0;
    uint32_t canvasWidth = kCanvasWidth;
    uint32_t canvasHeight = kCanvasHeight;
    Rect canvasRect;
    Rect pictureRect;
    Rect safeRect;
    Rect outerRect;
    Rect viewRect;
    Rect windowRect;
    float marginX = 0.0f;
    float marginY = 0.0f;
    float scaleX = 0.0f;
    float scaleY = 0.0f;
    bool ok = false;
    Shader* currentProgram = nullptr;
    std::vector<Shader*> programs;

protected:
    bool m_fullScreen = false;
};

// Counts draws and keeps nothing on a GPU; for tests and headless runs.
class NullRenderer final : public Renderer {
public:
    NullRenderer();
    void BeginFrame() override { ++frames; }
    bool Present() override { return false; }
    int CheckShader(Shader*) override { return 0; }
    void Draw() override;
    uint32_t frames = 0;
    uint32_t draws = 0;
    uint32_t texturedDraws = 0;
};

extern Renderer* g_renderer;

// Start-up: creates one program per table row on the renderer, adds them sorted by name. The
// programs live until exit (or until DestroyShaderPrograms).
void CreateShaderPrograms(Renderer& renderer);
void DestroyShaderPrograms(Renderer& renderer);
