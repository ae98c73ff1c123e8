#pragma once

// Headless test harness for widgets and screens: a renderer that records every draw, textures
// that keep their pixels on the CPU, the demo archive's fonts and pictures loaded onto them, a
// driver for the menu manager and probes of the front end's state. See tests/README.md.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "gfx/gfx.h"
#include "store/store.h"
#include "ui/ui.h"

// ---- recording renderer ----

// One draw: the program, its quad and every constant it holds, in the units the setters were
// given (canvas points, sizes and rectangles; colours and plain floats as they are).
struct DrawRecord {
    std::string program;
    Rect quad;
    std::map<std::string, std::vector<float>> constants;
    std::vector<std::string> setSinceLastDraw; // names set on the program since its last draw
    const Texture* texture = nullptr;
    Rect source; // texels, rows from the first stored row

    bool Has(const std::string& name) const { return constants.count(name) != 0; }
    // The first value of a constant, or NaN when it was never set.
    float F(const std::string& name) const;
    Vec2 P(const std::string& name) const;
    Rect R(const std::string& name) const;
    Color C(const std::string& name) const;
    bool SetNow(const std::string& name) const;
};

class RecordingShader final : public Shader {
public:
    explicit RecordingShader(const ShaderProgramDef& def) : Shader(def) {}
    using Shader::SetVec4;
    void SetFloats(const char* name, uint32_t count, const float* values) override;
    void SetTexture(Texture* texture, const Rect& source) override;
    void SetVec4(const char* name, const float values[4]) override;
    void SetRect(const char* name, const Rect& rect) override;
    void SetSize(const char* name, Vec2 size) override;
    void SetPoint(const char* name, Vec2 point) override;
    void SetFloat(const char* name, float value) override;
    void SetQuadMatrix(const Rect& rect) override;

    // Takes the program's state for a record and starts a new list of names set.
    DrawRecord Snapshot();

private:
    void Keep(const char* name, std::vector<float> values);
    std::map<std::string, std::vector<float>> m_values;
    std::vector<std::string> m_set;
    Rect m_quad;
    Rect m_source;
};

class RecordingRenderer final : public Renderer {
public:
    RecordingRenderer() { ok = true; }
    void BeginFrame() override { ++frames; }
    bool Present() override { return false; }
    int CheckShader(Shader*) override { return 0; }
    void Draw() override;
    std::unique_ptr<Shader> CreateShader(const ShaderProgramDef& def) override;
    // CPU textures.
    std::unique_ptr<Texture> CreateTexture(uint32_t textureFlags) override;

    // The draws of one program, in order.
    std::vector<DrawRecord> Of(const std::string& program) const;

    std::vector<DrawRecord> draws;
    uint32_t frames = 0;
};

// ---- CPU textures ----

// A texture that keeps the size and the pixels of its last update.
class CpuTexture final : public Texture {
public:
    explicit CpuTexture(uint32_t textureFlags) : Texture(textureFlags) {}
    void Update(uint32_t width, uint32_t height, const void* pixels) override;
    // Bytes of the pixel at (x, y), rows counted from the first stored row; null outside.
    const uint8_t* Pixel(uint32_t x, uint32_t y) const;

    std::vector<uint8_t> pixels;
    uint32_t updates = 0;
};

// ---- demo data ----

// Indexes the archive blobs linked into the test (link platform_blobs) and loads the four fonts,
// their pages as textures of g_renderer's kind. Done once per process; false without the blobs.
bool LoadDemoArchive();
// Registers the pictures of a list that are not registered yet, as textures of g_renderer's
// kind.
void LoadDemoImages(std::span<const ImageDef> images);
// The pictures the widgets draw by name: "guns", "arrows", "windows.icons", "clouds" and the
// eight hero pictures.
std::span<const ImageDef> WidgetImages();

// ---- front-end state ----

// Empties the screen table (the footer with it) and the pointer-repeat stop, resets both fades
// to 1, the frame period to 1/60 s, the settings record to its defaults and the language to
// English. Fonts and textures stay loaded.
void ResetFrontEnd();
// For flow tests: a reset front end with an empty texture registry, the demo archive loaded
// and the screens built by CreateMenus (the splash current). False without the demo blobs.
bool StartFrontEnd();
// The text keys the footer shows now, as the screens set them (kNoText for an empty slot).
FooterHintKeys FooterKeys();
// The language GetString uses from now on (0-4).
void SetTestLanguage(int language);

// A screen of given widgets at fixed rectangles in every context, for tests that need a current
// screen (focus, composition by the menu manager) before the real screens exist.
class TestScreen final : public Menu {
public:
    explicit TestScreen(MenuId id) : Menu(id) {}
    // The widget is not owned; it is listed in drawing order.
    void Add(Widget* widget, const Rect& rect);
    void Layout(uint32_t widgetId, WidgetLayout& layout) override;
    Widget* GetWidget(uint32_t widgetId) override;
    void SetFooterHints(bool) override {}
    // Records the widget and part under each press.
    bool OnPointer(Vec2 point, bool isButtonEvent, bool buttonDown, bool handled) override;

    struct Hit {
        uint32_t widget, part;
    };
    std::vector<Hit> hits;

private:
    std::map<uint32_t, std::pair<Widget*, Rect>> m_widgets;
};
// Puts a test screen into a slot of the screen table (which owns it).
TestScreen* InstallTestScreen(MenuId id);

// ---- driver ----

void SetFramePeriod(float seconds);
// Runs UpdateMenus n times; true when one of them reported the end of the program.
bool RunFrames(int n);
// Runs as many frames as cover a number of seconds at the frame period (rounded).
bool RunSeconds(float seconds);
void Press(MenuAction action, uint32_t scanCode = 0);
void Release(MenuAction action, uint32_t scanCode = 0);
// A left-button press and release at a canvas point.
void ClickAt(Vec2 point);
// The centre of a widget of a screen as laid out now (transition included).
Vec2 WidgetCentre(MenuId menu, uint32_t widgetId);
void ClickWidget(MenuId menu, uint32_t widgetId);

// ---- probes ----

MenuId CurrentScreen();
MenuId PreviousScreen();
uint32_t FocusOf(MenuId menu);
SettingsRecord& Settings();
float FadeOpacity();    // fade A
float FadeSaturation(); // fade B

// ---- fixture ----

// Each test starts from a reset front end with a recording renderer of 1920 x 1080 pixels
// (canvas scale 1) holding the ten programs; its textures are CPU textures.
class UiTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Resizes the recording window (scale = width / 1920 for 16:9).
    void ResizeWindow(uint32_t width, uint32_t height);
    // Draws one widget as a screen would and returns its draws.
    std::vector<DrawRecord> DrawWidget(Widget& widget, const WidgetLayout& layout);
    // Composes a frame of the menu manager and returns its draws.
    std::vector<DrawRecord> DrawFrame();

    std::unique_ptr<RecordingRenderer> m_renderer;
};

// UiTest with the demo archive's fonts and the pictures the widgets draw by name.
class WidgetTest : public UiTest {
protected:
    void SetUp() override;
};
