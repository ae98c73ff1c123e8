#pragma once

// Test support of the window: synthetic desktop input and the message box's stand-in. Included
// only by tests (and the window's code, which defines these and hands messages to the stand-in
// while one is set).

#include <cstdint>

#include "platform/window/window.h"

// Messages of Window::ShowMessage go to this function instead of a box (null restores the box),
// with the window the box would have as its parent (null for none).
using MessageSink = void (*)(const char* caption, const char* text, SDL_Window* parent);
void SetMessageSinkForTest(MessageSink sink);

// Synthetic input, queued as the desktop would send it (alt: with the left Alt held).
void PushKeyEventForTest(uint32_t usage, bool down, bool repeat = false, bool alt = false);
void PushMouseEventForTest(Window& window, WindowEventType type, int32_t x, int32_t y);
void PushResizeForTest(Window& window, uint32_t width, uint32_t height);
void PushCloseForTest();
// Moves the pointer into the window at drawable pixel (x, y); whether the cursor is shown.
void WarpCursorForTest(Window& window, int32_t x, int32_t y);
bool CursorShownForTest();
