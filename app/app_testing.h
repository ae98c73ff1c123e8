#pragma once

// Test support of the shell. Included only by tests.

// Start-up without the window, the renderer and the screens (tests of the settings path).
extern bool g_headlessStartUp;
