#include <cmath>

#include "app/app.h"
#include "gfx/gfx.h"
#include "gfx/gl/gl.h"
#include "platform/platform.h"
#include "platform/window/window.h"
#include "ui/ui.h"

FrameLoopHooks g_frameLoopHooks;
CursorHooks g_cursorHooks;
std::unique_ptr<Window> g_mainWindow;

namespace {

std::unique_ptr<_Renderer> g_glRenderer;
bool g_keyboardsRegistered = false;

bool WindowIsFullScreen() {
    return g_mainWindow && g_mainWindow->IsFullScreen();
}

// The size to keep: the last restored one, never the 0 x 0 of a minimised window.
bool WindowClientSize(uint32_t* width, uint32_t* height) {
    if (!g_mainWindow) return false;
    g_mainWindow->GetRestoredSize(*width, *height);
    return *width != 0 && *height != 0;
}

void CursorVisible(bool visible) {
    SetCursorVisible(visible);
}

bool CursorPosition(int32_t* x, int32_t* y) {
    return g_mainWindow && GetCursorClientPosition(*g_mainWindow, *x, *y);
}

int CurrentLanguage() {
    return GetLanguage();
}

} // namespace

float GetFramePeriod() {
    if (!g_mainWindow) return g_framePeriod;
    const double rate = g_mainWindow->RefreshRate();
    if (!(rate > 0.0)) return g_framePeriod;
    const float period = static_cast<float>(1.0 / rate);
    if (std::fabs(period - g_framePeriod) > kEpsilon) {
        DebugLog("Refresh rate: %.02f frames/sec.", rate + 0.005 - kEpsilon);
    }
    return period;
}

int CreateMainWindow(bool firstStart) {
    SetLanguageSource(CurrentLanguage);

    // A second window (tests) replaces the first; the renderer goes before its context.
    g_renderer = nullptr;
    g_glRenderer.reset();
    g_mainWindow.reset();

    WindowOptions options;
    options.width = g_settings.clientWidth;
    options.height = g_settings.clientHeight;
    g_mainWindow = Window::Create(options);
    if (!g_mainWindow) return -1;
    g_settingsSources.isFullScreen = WindowIsFullScreen;
    g_settingsSources.clientSize = WindowClientSize;
    g_cursorHooks.setVisible = CursorVisible;
    g_cursorHooks.position = CursorPosition;

    if (g_frameLoopHooks.joystickInit) g_frameLoopHooks.joystickInit();

    g_glRenderer = std::make_unique<_Renderer>(g_mainWindow.get()); // becomes g_renderer
    g_renderer->marginX = 0.025f;
    g_renderer->marginY = 0.025f;
    g_renderer->fullScreenField = &g_settings.fullScreen;
    if (!g_renderer->ok) {
        Window::ShowMessage("Ostrevane", GetString(1).c_str());
        return -1;
    }

    bool fullScreen = g_settings.fullScreen == 1;
    if (!fullScreen) {
        g_settings.fullScreen = 0;
        // A first start opens full screen, unless a window was asked for on the command line.
        fullScreen = firstStart && !windowedOption;
    }
    g_mainWindow->Show();
    g_mainWindow->SetFullScreen(fullScreen);

    if (g_frameLoopHooks.buildKeyNames) g_frameLoopHooks.buildKeyNames();
    if (!g_keyboardsRegistered) {
        if (g_frameLoopHooks.registerKeyboards) g_frameLoopHooks.registerKeyboards();
        g_keyboardsRegistered = true;
        DebugLog("Keyboard is%savailable.", " ");
    }
    g_framePeriod = GetFramePeriod();
    return 0;
}
