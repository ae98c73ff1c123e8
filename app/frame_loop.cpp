/*
 * Drives the running program. While the window has an area, a pass updates timing, pointer,
 * controllers and menus, draws, and services the audio output; either way it then drains the
 * queued window messages. MainWndProc turns a message into menu, key or resize work, and a close
 * only sets s_quitPosted, which RunFramePass reads after the drain. UpdateMouse serves both sides
 * through s_pointer: message handlers pass dt 0 to record events, the pass gives the frame period
 * to run the timers.
 */
#include "app/app.h"
#include "audio/audio.h"
#include "gfx/gfx.h"
#include "input/input.h"
#include "platform/platform.h"
#include "platform/window/window.h"
#include "ui/ui.h"

bool g_firstFramePresented = false;

namespace {

constexpr float kCursorHideSeconds = 3.0f;
// Lets a move bring the cursor back without changing the recorded press or its repeat timer.
constexpr uint32_t kNoButton = ~0u;

struct PointerState {
    uint8_t buttonEvent = 1;
    uint8_t held = 0;
    uint32_t button = 0;
    float repeatTimer = 0.0f;
    // Seconds left until the cursor is hidden; a value below kEpsilon means it is hidden now.
    float cursorTimer = kCursorHideSeconds;
};

PointerState s_pointer;
bool s_quitPosted = false;

// A client pixel (top-left origin) in canvas units (y up); false without a drawable area.
bool CanvasPosition(int32_t x, int32_t y, Vec2& out) {
    // A zero scale would divide by zero below.
    if (!g_renderer || g_renderer->scaleX <= 0.0f || g_renderer->scaleY <= 0.0f) return false;
    const float h = static_cast<float>(g_renderer->windowHeight);
    out.x = static_cast<float>(x) / g_renderer->scaleX + g_renderer->viewRect.x;
    // The y axis is flipped: in a window 600 high with scaleY 2 and viewRect.y 0, pixel row 100
    // becomes (600 - 100) / 2 = 250.
    out.y = (h - static_cast<float>(y)) / g_renderer->scaleY + g_renderer->viewRect.y;
    return true;
}

// Draws without updating the menus, so a resize can repaint inside its own message. The caller
// checks g_renderer first.
void Redraw() {
    g_renderer->BeginFrame();
    DrawMenus();
    g_renderer->Present();
}

void ServiceAudioOutput() {
    if (!g_audioReady) return;
    if (!g_audioAvailable) {
        if (AudioTryStartOutput()) DebugLog("Audio is available.");
    } else if (AudioOutputFailed()) {
        AudioStopOutput();
        DebugLog("Audio is NOT available.");
    }
}

} // namespace

void UpdateMouse(uint8_t buttonEvent, uint8_t held, uint32_t button, float dt) {
    PointerState& p = s_pointer;
    if (dt <= 0.0f) {
        // Only a changed state restarts the delay; a repeated identical event leaves the running
        // repeat alone.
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
            if (CanvasPosition(x, y, point)) SendMenuPointer(point, true, true);
            // Adding the period instead of assigning it keeps the overshoot: at -0.01 with a
            // period of 0.10 the next repeat is due in 0.09, so the average rate holds.
            p.repeatTimer += GetKeyRepeatPeriod();
        }
    }
    // The outer test stops the countdown once it has run out, so the cursor is hidden once and not
    // on each pass.
    if (p.cursorTimer >= kEpsilon) {
        p.cursorTimer -= dt;
        if (p.cursorTimer < kEpsilon) SetCursorVisible(false);
    }
}

int MainWndProc(const WindowEvent& event) {
    switch (event.type) {
    case WindowEventType::KeyMapChanged: BuildKeyNames(); break;
    case WindowEventType::Close: s_quitPosted = true; break;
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
            // Covers a minimised window, and skips the redraw because there is no area to draw on.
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
        // Recorded before the menu sees the event: if handling it calls the repeat stop, that
        // later call wins and the held click stays stopped.
        UpdateMouse(1, down ? 1 : 0, 0, 0.0f);
        Vec2 point;
        if (CurrentMenuId() != kNoMenu && CanvasPosition(event.x, event.y, point)) {
            SendMenuPointer(point, true, down);
        }
        break;
    }
    case WindowEventType::DeviceArrival:
    case WindowEventType::DeviceRemoval: JoystickScan(); break;
    }
    return 0;
}

bool RunFramePass() {
    if (g_renderer && g_renderer->windowWidth != 0 && g_renderer->windowHeight != 0) {
        // Measured first because the pointer timers and the controller poll below both advance by
        // it.
        g_framePeriod = GetFramePeriod();
        UpdateMouse(0, 0, kNoButton, g_framePeriod);
        if (JoystickPoll(IsInGame(), g_framePeriod)) JoystickScan();
        // Ends the loop before anything is drawn and before waiting messages are handled.
        if (UpdateMenus()) return false;
        g_renderer->BeginFrame();
        DrawMenus();
        ServiceAudioOutput();
        if (g_frontendStarted) g_firstFramePresented = true;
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
    if (s_quitPosted) {
        // Cleared so that a later run of the loop does not end on its first pass.
        s_quitPosted = false;
        return false;
    }
    return true;
}

int RunMainLoop() {
    while (RunFramePass()) {
    }
    return 0;
}
