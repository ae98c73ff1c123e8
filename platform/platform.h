#pragma once

// Platform base: debug log, paths, linked blobs and the system language.

#include <cstddef>
#include <cstdint>

// Printf-style diagnostic line to standard error (a newline is added when missing).
void DebugLog(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
