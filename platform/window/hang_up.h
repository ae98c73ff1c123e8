#pragma once

// The window's own: the hang-up that ends the program like a close.

// A hang-up (SIGHUP: the terminal the program was started from closed) arrives as a Close, so the
// program ends through its usual exit and its save, as SDL has SIGINT and SIGTERM do. A hang-up
// that is ignored (nohup) stays ignored. Window::Create calls it.
void CatchHangUp();
