#include "app/app.h"
#include "audio/audio.h"
#include "gfx/gfx.h"
#include "input/input.h"
#include "platform/platform.h"
#include "platform/window/window.h"
#include "ui/ui.h"

namespace {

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

bool RunFramePass() {
    if (g_renderer && g_renderer->windowWidth != 0 && g_renderer->windowHeight != 0) {
        g_framePeriod = GetFramePeriod();
        UpdateMouse(0, 0, kNoButton, g_framePeriod);
        if (JoystickPoll(IsInGame(), g_framePeriod)) JoystickScan();
        if (UpdateMenus()) return false;
        ServiceAudioOutput();
        DrawFrame();
        if (g_frontendStarted) g_firstFramePresented = true;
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
    return !TakeCloseRequest();
}

int RunMainLoop() {
    while (RunFramePass()) {
    }
    return 0;
}
