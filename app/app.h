#pragma once

// The shell: start-up and shutdown in order, the main window with its messages, the frame loop
// and the keyboard path.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "store/store.h"

extern bool g_frontendStarted;

// The program's start: reads the options of the command line, then AppInit.
int StartProgram(int argc, const char* const* argv);
// Brings every subsystem up in order: 0 when ready, -1 when the window cannot be created.
int AppInit(const std::vector<std::string>& arguments);

// Saves the settings and releases what start-up made.
void AppShutdown();

// ---------------------------------------------------------------------------------------------
// Main window, frame loop and window messages

struct WindowEvent;
class Window;

extern bool g_firstFramePresented;
// Start-up without the window, the renderer and the screens (tests of the settings path).
extern bool g_headlessStartUp;
extern std::unique_ptr<Window> g_mainWindow;

// Creates the window and the renderer; -1 (after the message box for a renderer failure) when
// either cannot be created.
int CreateMainWindow(bool firstStart);
// Runs frame passes until the program is to end; 0.
int RunMainLoop();
// One pass of the frame loop; false when the loop ends.
bool RunFramePass();
// Handles one window message; 0.
int MainWndProc(const WindowEvent& event);
// dt > 0: the per-frame update; otherwise records a pointer event (button ~0 for moves).
void UpdateMouse(uint8_t buttonEvent, uint8_t held, uint32_t button, float dt);
// Seconds per displayed frame; the current period when the display cannot say.
float GetFramePeriod();

// The menu action of a key outside the game (keypad Enter has none).
uint32_t MenuActionForKey(uint32_t virtualKey, uint32_t scanCode);
// The keyboard path of the window procedure.
void HandleKey(uint32_t virtualKey, uint32_t scanCode, bool pressed);
