#include <cmath>

#include "app/app.h"
#include "gfx/gfx.h"
#include "gfx/gl/gl.h"
#include "input/input.h"
#include "platform/platform.h"
#include "platform/window/window.h"
#include "ui/ui.h"

std::unique_ptr<Window> g_mainWindow;

namespace {

std::unique_ptr<GlRenderer> s_glRenderer;
bool s_keyboardsRegistered = false;

// Controller reports go to the menus; a player slot changing hands pauses a running game.
class MenuInputListener final : public InputListener {
public:
    void OnMenuAction(MenuAction action) override { SendMenuAction(action, true, 0); }
    void OnPlayerDeviceChanged() override {
        if (CurrentMenuId() == kGameMenu) SetMenu(kPauseMenu, true);
    }
};

MenuInputListener s_inputListener;

// A button event with the button up: the held-click repeat stops.
void StopHeldClick() {
    UpdateMouse(1, 0, 0, 0.0f);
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
    // A second window (tests) replaces the first; the renderer goes before its context.
    g_renderer = nullptr;
    s_glRenderer.reset();
    g_mainWindow.reset();

    WindowOptions options;
    options.width = g_settings.clientWidth;
    options.height = g_settings.clientHeight;
    g_mainWindow = Window::Create(options);
    if (!g_mainWindow) {
        // No window or no GL 3.3 context: the one error the user is shown.
        Window::ShowMessage("Ostrevane", GetString(1).c_str());
        return -1;
    }

    SetInputListener(&s_inputListener);
    SetPointerRepeatStop(StopHeldClick);
    JoystickInit();

    s_glRenderer = std::make_unique<GlRenderer>(g_mainWindow.get()); // becomes g_renderer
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
        fullScreen = firstStart && !g_windowedOption;
    }
    g_mainWindow->Show();
    g_mainWindow->SetFullScreen(fullScreen);

    BuildKeyNames();
    if (!s_keyboardsRegistered) {
        RegisterKeyboards();
        s_keyboardsRegistered = true;
        DebugLog("Keyboard is%savailable.", " ");
    }
    g_framePeriod = GetFramePeriod();
    return 0;
}
