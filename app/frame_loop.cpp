#include "app/app.h"
#include "gfx/gfx.h"
#include "platform/platform.h"
#include "platform/window/window.h"
#include "ui/ui.h"

bool firstFramePresented = false;

namespace {

constexpr float kCursorHideSeconds = 3.0f;
constexpr uint32_t kNoButton = ~0u;

struct PointerState {
    uint8_t buttonEvent = 1;
    uint8_t held = 0;
    uint32_t button = 0;
    float repeatTimer = 0.0f;
    float cursorTimer = kCursorHideSeconds;
};

PointerState g_pointer;
bool g_quitPosted = false;

float RepeatDelay() {
    return g_frameLoopHooks.keyRepeatDelay ? g_frameLoopHooks.keyRepeatDelay() : 0.5f;
}

float RepeatPeriod() {
    return g_frameLoopHooks.keyRepeatPeriod ? g_frameLoopHooks.keyRepeatPeriod() : 1.0f / 30.0f;
}

void ShowCursor(bool visible) {
    if (g_cursorHooks.setVisible) g_cursorHooks.setVisible(visible);
}

// A client pixel (top-left origin) in canvas units (y up); false without a drawable area.
bool CanvasPosition(int32_t x, int32_t y, Vec2& out) {
    if (!g_renderer || g_renderer->scaleX <= 0.0f || g_renderer->scaleY <= 0.0f) return false;
    const float h = static_cast<float>(g_renderer->windowHeight);
    out.x = static_cast<float>(x) / g_renderer->scaleX + g_renderer->viewRect.x;
    out.y = (h - static_cast<float>(y)) / g_renderer->scaleY + g_renderer->viewRect.y;
    return true;
}

void Redraw() {
    g_renderer->BeginFrame();
    DrawMenus();
    g_renderer->Present();
}

void ServiceAudioOutput() {
    const FrameLoopHooks& h = g_frameLoopHooks;
    if (!h.audioMixerReady || !h.audioMixerReady()) return;
    const bool running = h.audioOutputRunning && h.audioOutputRunning();
    if (!running) {
        if (h.audioStartOutput && h.audioStartOutput()) DebugLog("Audio is available.");
    } else if (h.audioOutputFailed && h.audioOutputFailed()) {
        if (h.audioStopOutput) h.audioStopOutput();
        DebugLog("Audio is NOT available.");
    }
}

} // namespace

void UpdateMouse(uint8_t buttonEvent, uint8_t held, uint32_t button, float dt) {
    PointerState& p = g_pointer;
    if (dt <= 0.0f) {
        if (button != kNoButton &&
            (buttonEvent != p.buttonEvent || held != p.held || button != p.button)) {
            p.buttonEvent = buttonEvent;
            p.held = held;
            p.button = button;
            p.repeatTimer = RepeatDelay();
        }
        if (p.cursorTimer < kEpsilon) {
            ShowCursor(true);
            p.cursorTimer = kCursorHideSeconds;
        }
        return;
    }
    if (p.held) {
        p.repeatTimer -= dt;
        int32_t x = 0, y = 0;
        if (p.repeatTimer < kEpsilon && g_cursorHooks.position && g_cursorHooks.position(&x, &y)) {
            Vec2 point;
            if (CanvasPosition(x, y, point)) SendMenuPointer(point, true, true);
            p.repeatTimer += RepeatPeriod();
        }
    }
    if (p.cursorTimer >= kEpsilon) {
        p.cursorTimer -= dt;
        if (p.cursorTimer < kEpsilon) ShowCursor(false);
    }
}

int MainWndProc(const WindowEvent& event) {
    switch (event.type) {
    case WindowEventType::KeyMapChanged:
        if (g_frameLoopHooks.buildKeyNames) g_frameLoopHooks.buildKeyNames();
        break;
    case WindowEventType::Close: g_quitPosted = true; break;
    case WindowEventType::SizeChanged:
        if (!g_renderer) break;
        if (g_mainWindow) {
            uint32_t w, h;
            g_mainWindow->GetRestoredSize(w, h); // keeps the restored size current
        }
        if (event.width < 1 || event.height < 1) {
            g_renderer->Resize(0, 0);
        } else if (event.width != g_renderer->windowWidth ||
                   event.height != g_renderer->windowHeight) {
            g_renderer->Resize(event.width, event.height);
            Redraw();
        }
        break;
    case WindowEventType::KeyDown:
    case WindowEventType::KeyUp:
        HandleKey(event.virtualKey, event.scanCode, event.type == WindowEventType::KeyDown);
        break;
    case WindowEventType::MouseMove: {
        Vec2 point;
        if (CurrentMenuId() != kNoMenu && CanvasPosition(event.x, event.y, point)) {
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
        if (CurrentMenuId() != kNoMenu && CanvasPosition(event.x, event.y, point)) {
            SendMenuPointer(point, true, down);
        }
        break;
    }
    case WindowEventType::DeviceArrival:
    case WindowEventType::DeviceRemoval:
        if (g_frameLoopHooks.joystickScan) g_frameLoopHooks.joystickScan();
        break;
    }
    return 0;
}

bool RunFramePass() {
    if (g_renderer && g_renderer->windowWidth != 0 && g_renderer->windowHeight != 0) {
        g_framePeriod = GetFramePeriod();
        UpdateMouse(0, 0, kNoButton, g_framePeriod);
        if (g_frameLoopHooks.joystickPoll && g_frameLoopHooks.joystickPoll() &&
            g_frameLoopHooks.joystickScan) {
            g_frameLoopHooks.joystickScan();
        }
        if (UpdateMenus()) return false;
        g_renderer->BeginFrame();
        DrawMenus();
        ServiceAudioOutput();
        if (frontendStarted) firstFramePresented = true;
        g_renderer->Present();
    } else if (g_mainWindow) {
        // Minimised: nothing to draw; wait for the next message instead of spinning.
        WindowEvent event;
        if (WaitWindowEvent(*g_mainWindow, event, 100)) MainWndProc(event);
    }
    if (g_mainWindow) {
        WindowEvent event;
        while (PollWindowEvent(*g_mainWindow, event))
            MainWndProc(event);
    }
    if (g_quitPosted) {
        g_quitPosted = false;
        return false;
    }
    return true;
}

int RunMainLoop() {
    while (RunFramePass()) {
    }
    return 0;
}
