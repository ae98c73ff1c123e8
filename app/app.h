#pragma once

// The shell: start-up and shutdown in order, the main window with its window procedure, and the
// frame loop.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "store/store.h"

extern bool g_frontendStarted;

// The program's start: reads the options of the command line, then AppInit.
int StartProgram(int argc, const char* const* argv);
// Brings every subsystem up in order: 0 when ready, -1 when the window cannot be created.
int AppInit();

// Saves the settings and releases what start-up made: the exit status, 0, or 1 when the save
// failed (the user was told).
int AppShutdown();

// ---------------------------------------------------------------------------------------------
// Main window and its window procedure

struct WindowEvent;
class Window;

extern bool g_firstFramePresented;
extern std::unique_ptr<Window> g_mainWindow;

// Creates the window and the renderer; -1 (after the message box for a renderer failure) when
// either cannot be created.
int CreateMainWindow(bool firstStart);
// Handles one window message; 0.
int MainWndProc(const WindowEvent& event);
// True once when the window was asked to close since the last call.
bool TakeCloseRequest();
// Draws every screen and presents the picture; the settings record keeps the full-screen state
// the present reports.
void DrawFrame();
// The button of a pointer event that is a move.
constexpr uint32_t kNoButton = ~0u;
// dt > 0: the per-frame update; otherwise records a pointer event (button kNoButton for moves).
void UpdateMouse(uint8_t buttonEvent, uint8_t held, uint32_t button, float dt);
// Seconds per displayed frame; the current period when the display cannot say.
float GetFramePeriod();

// ---------------------------------------------------------------------------------------------
// Frame loop

// Runs frame passes until the program is to end; 0.
int RunMainLoop();
// One pass of the frame loop; false when the loop ends.
bool RunFramePass();
