#include "tests/app/driver/driver.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include <unistd.h>

#include "app/app.h"
#include "gfx/gfx_testing.h"
#include "gfx/gl/gl.h"
#include "platform/window/window.h"
#include "platform/window/window_testing.h"
#include "store/store_testing.h"
#include "ui/ui.h"
#include "ui/ui_testing.h"

namespace {

// A canvas point in window pixels from the top left.
bool WindowPoint(Vec2 canvas, int32_t& x, int32_t& y) {
    const Renderer* r = g_renderer;
    if (r == nullptr || r->scaleX <= 0.0f || r->scaleY <= 0.0f) return false;
    x = static_cast<int32_t>((canvas.x - r->viewRect.x) * r->scaleX);
    // Canvas y grows upwards and window y downwards. With the view at the origin, a scale of 0.5
    // and a height of 540, (480, 810) gives x = 240 and y = 540 - 405 = 135.
    y = static_cast<int32_t>(static_cast<float>(r->windowHeight) -
                             (canvas.y - r->viewRect.y) * r->scaleY);
    return true;
}

} // namespace

uint32_t Picture::AtCanvas(Vec2 point) const {
    int32_t x = 0, y = 0;
    // The signs are tested before the casts, which would turn a negative value into a huge one. A
    // point outside returns 0, the same as a black pixel.
    if (!WindowPoint(point, x, y) || x < 0 || y < 0 || uint32_t(x) >= width ||
        uint32_t(y) >= height)
        return 0;
    const uint8_t* p = rgba.data() + (size_t(y) * width + size_t(x)) * 4;
    // Packed as 0xRRGGBB without alpha, so pure red is 0xFF0000.
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

bool Picture::Save(const std::string& path) const {
    if (width == 0 || height == 0) return false;
    return stbi_write_png(path.c_str(), int(width), int(height), 4, rgba.data(), int(width) * 4) !=
           0;
}

bool ProgramDriver::Start(const std::vector<std::string>& arguments) {
    std::vector<const char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(a.c_str());
    m_started = StartProgram(static_cast<int>(argv.size()), argv.data()) == 0;
    // A failed start counts as ended, so Frames and Until run no passes after it.
    m_ended = !m_started;
    return m_started;
}

bool ProgramDriver::Frames(int count) {
    for (int i = 0; i < count && !m_ended; ++i)
        m_ended = !RunFramePass();
    return !m_ended;
}

bool ProgramDriver::Until(const std::function<bool()>& condition, int limit) {
    for (int i = 0; i < limit; ++i) {
        // Tested before each pass and once more after the last, so a condition that already holds
        // costs no frame.
        if (condition()) return true;
        if (!Frames(1)) return false;
    }
    return condition();
}

void ProgramDriver::Key(uint32_t usage, bool down) {
    PushKeyEventForTest(usage, down);
}

void ProgramDriver::Tap(uint32_t usage) {
    Key(usage, true);
    // Press and release go into separate passes, so the program sees the key held for a frame.
    Frames(1);
    Key(usage, false);
    Frames(1);
}

void ProgramDriver::AltTap(uint32_t usage) {
    PushKeyEventForTest(usage, true, false, true);
    Frames(1);
    PushKeyEventForTest(usage, false, false, true);
    Frames(1);
}

void ProgramDriver::Click(Vec2 canvasPoint) {
    int32_t x = 0, y = 0;
    if (!g_mainWindow || !WindowPoint(canvasPoint, x, y)) return;
    PushMouseEventForTest(*g_mainWindow, WindowEventType::MouseMove, x, y);
    PushMouseEventForTest(*g_mainWindow, WindowEventType::ButtonDown, x, y);
    Frames(1);
    PushMouseEventForTest(*g_mainWindow, WindowEventType::ButtonUp, x, y);
    Frames(1);
}

Picture ProgramDriver::Shot() const {
    Picture picture;
    auto* gl = dynamic_cast<GlRenderer*>(g_renderer);
    if (gl == nullptr || CurrentMenuId() == kNoMenu) return picture;
    // Draws the menus directly instead of running a pass, and reads the pixels before anything is
    // presented.
    gl->BeginFrame();
    DrawMenus();
    picture.rgba = gl->ReadPixels();
    picture.width = gl->windowWidth;
    picture.height = gl->windowHeight;
    return picture;
}

bool Settled(MenuId id) {
    return CurrentMenuId() == id && !MenuTransitionRunning();
}

void ProgramDriver::Stop(const std::function<void()>& afterShutdown) {
    if (!m_started) return;
    AppShutdown();
    if (afterShutdown) afterShutdown();
    // What the end of the process would release: a later start builds its screens, pictures and
    // fonts again, on the GL context of its own window.
    ResetMenusForTest();
    ReleaseUserFolderForTest();
    ClearTextureRegistry();
    ClearFontRegistry();
    m_started = false;
}

namespace {

Env ProgramVariables(const std::filesystem::path& root, const Env& extra) {
    Env env{{"XDG_DATA_HOME", root.string()},
            {"SDL_AUDIODRIVER", "dummy"},
            {"SDL_JOYSTICK_DISABLE_UDEV", "1"}};
    // Applied last, so a caller's value replaces a default of the same name.
    for (const auto& [name, value] : extra)
        env[name] = value;
    return env;
}

std::filesystem::path FreshFolder(const std::string& name) {
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("hd_" + name + "_" + std::to_string(getpid()));
    std::filesystem::remove_all(root);
    return root;
}

} // namespace

// The variables are built from m_root, so the class must declare m_root before m_env.
ProgramEnvironment::ProgramEnvironment(const std::string& name, const Env& extra)
    : m_root(FreshFolder(name)), m_env(ProgramVariables(m_root, extra)) {}

ProgramEnvironment::~ProgramEnvironment() {
    // The overload with an error code does not throw on file errors; an exception leaving a
    // destructor would end the process.
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
}

std::filesystem::path ProgramEnvironment::SettingsFile() const {
    return m_root / "HarrowmoorAndDuskvigil" / "quovels.cfg";
}
