#include <cmath>
#include <cstdio>

#include "app/app.h"
#include "gfx/gfx.h"
#include "gfx/gl/gl.h"
#include "input/input.h"
#include "platform/platform.h"
#include "platform/window/window.h"
#include "ui/ui.h"

std::unique_ptr<Window> g_mainWindow;
bool g_firstFramePresented = false;

namespace {

constexpr float kCursorHideSeconds = 3.0f;

std::unique_ptr<GlRenderer> s_glRenderer;
bool s_keyboardsRegistered = false;
bool s_closeRequested = false;

struct PointerState {
    uint8_t buttonEvent = 1;
    uint8_t held = 0;
    uint32_t button = 0;
    float repeatTimer = 0.0f;
    float cursorTimer = kCursorHideSeconds;
};

PointerState s_pointer;

// Pausing and resuming take fresh presses of Back: the repeats of a held key or button would
// flip between the two screens.
bool RepeatTaken(MenuAction action, bool repeat) {
    const MenuId screen = CurrentMenuId();
    return !repeat || action != kActionBack || (screen != kGameMenu && screen != kPauseMenu);
}

// Controller reports go to the menus; a player slot changing hands pauses a running game.
class MenuInputListener final : public InputListener {
public:
    void OnMenuAction(MenuAction action, bool repeat) override {
        if (RepeatTaken(action, repeat)) SendMenuAction(action, true, 0);
    }
    void OnPlayerDeviceChanged() override {
        if (CurrentMenuId() == kGameMenu) SetMenu(kPauseMenu, true);
    }
};

MenuInputListener s_inputListener;

// A button event with the button up: the held-click repeat stops.
void StopHeldClick() {
    UpdateMouse(1, 0, 0, 0.0f);
}

// A client pixel in canvas units; false without a renderer or a drawable area.
bool CanvasPoint(int32_t x, int32_t y, Vec2& out) {
    return g_renderer != nullptr && g_renderer->ClientToCanvas(x, y, out);
}

// The program's icon, linked in beside the archive, on the window.
void SetWindowIcon(Window& window) {
    const PlatformBlob icon = GetBlob(kIconBlob);
    DecodedImage image;
    if (icon.data == nullptr || !DecodeImage(icon.data, icon.size, 4, image)) return;
    window.SetIcon(image.pixels.data(), image.width, image.height);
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
    if (!g_mainWindow && Window::NoDisplay()) {
        // Nothing can be shown, not even a message box.
        std::fprintf(stderr, "cannot open a display: %s\n", Window::FailureReason().c_str());
        return -1;
    }
    if (!g_mainWindow) {
        // No window or no GL 3.3 context: the one error the user is shown.
        DebugLog("%s", Window::FailureReason().c_str());
        Window::ShowMessage("Ostrevane", GetString(1).c_str());
        return -1;
    }

    SetInputListener(&s_inputListener);
    SetPointerRepeatStop(StopHeldClick);
    JoystickInit();

    s_glRenderer = std::make_unique<GlRenderer>(g_mainWindow.get()); // becomes g_renderer
    g_renderer->marginX = 0.025f;
    g_renderer->marginY = 0.025f;
    if (!g_renderer->ok) {
        Window::ShowMessage("Ostrevane", GetString(1).c_str());
        return -1;
    }

    // A first start opens full screen, unless a window was asked for on the command line.
    const bool fullScreen = g_settings.fullScreen == 1 || (firstStart && !g_windowedOption);
    SetWindowIcon(*g_mainWindow);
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

void DrawFrame() {
    g_renderer->BeginFrame();
    DrawMenus();
    g_settings.fullScreen = g_renderer->Present() ? 1 : 0;
}

bool TakeCloseRequest() {
    const bool requested = s_closeRequested;
    s_closeRequested = false;
    return requested;
}

void UpdateMouse(uint8_t buttonEvent, uint8_t held, uint32_t button, float dt) {
    PointerState& p = s_pointer;
    if (dt <= 0.0f) {
        if (button != kNoButton &&
            (buttonEvent != p.buttonEvent || held != p.held || button != p.button)) {
            p.buttonEvent = buttonEvent;
            p.held = held;
            p.button = button;
            p.repeatTimer = GetKeyRepeatDelay();
        }
        if (p.cursorTimer < kEpsilon) {
            SetCursorVisible(true);
            p.cursorTimer = kCursorHideSeconds;
        }
        return;
    }
    if (p.held) {
        p.repeatTimer -= dt;
        int32_t x = 0, y = 0;
        if (p.repeatTimer < kEpsilon && g_mainWindow &&
            GetCursorClientPosition(*g_mainWindow, x, y)) {
            Vec2 point;
            if (CanvasPoint(x, y, point)) SendMenuPointer(point, true, true);
            p.repeatTimer += GetKeyRepeatPeriod();
        }
    }
    if (p.cursorTimer >= kEpsilon) {
        p.cursorTimer -= dt;
        if (p.cursorTimer < kEpsilon) SetCursorVisible(false);
    }
}

int MainWndProc(const WindowEvent& event) {
    switch (event.type) {
    case WindowEventType::KeyMapChanged: BuildKeyNames(); break;
    case WindowEventType::Close: s_closeRequested = true; break;
    case WindowEventType::SizeChanged:
        if (!g_renderer) break;
        if (g_mainWindow) {
            // The settings keep the last restored size, never a minimised window's 0 x 0.
            uint32_t w = 0, h = 0;
            g_mainWindow->GetRestoredSize(w, h);
            if (!g_mainWindow->IsFullScreen() && w != 0 && h != 0) {
                g_settings.clientWidth = w;
                g_settings.clientHeight = h;
            }
        }
        if (event.width < 1 || event.height < 1) {
            g_renderer->Resize(0, 0);
        } else if (event.width != g_renderer->windowWidth ||
                   event.height != g_renderer->windowHeight) {
            g_renderer->Resize(event.width, event.height);
            DrawFrame();
        }
        break;
    case WindowEventType::KeyDown:
    case WindowEventType::KeyUp: {
        const bool down = event.type == WindowEventType::KeyDown;
        MenuAction action = kActionNone;
        if (KeyInput(event.virtualKey, event.scanCode, down, IsInGame(), action) &&
            RepeatTaken(action, event.repeat))
            SendMenuAction(action, down, event.scanCode);
        break;
    }
    case WindowEventType::MouseMove: {
        Vec2 point;
        if (CurrentMenuId() != kNoMenu && CanvasPoint(event.x, event.y, point)) {
            SendMenuPointer(point, false, event.leftDown);
        }
        UpdateMouse(0, event.leftDown ? 1 : 0, kNoButton, 0.0f);
        break;
    }
    case WindowEventType::ButtonDown:
    case WindowEventType::ButtonUp: {
        const bool down = event.type == WindowEventType::ButtonDown;
        UpdateMouse(1, down ? 1 : 0, 0, 0.0f);
        Vec2 point;
        if (CurrentMenuId() != kNoMenu && CanvasPoint(event.x, event.y, point)) {
            SendMenuPointer(point, true, down);
        }
        break;
    }
    case WindowEventType::DeviceArrival:
    case WindowEventType::DeviceRemoval: JoystickScan(); break;
    }
    return 0;
}
