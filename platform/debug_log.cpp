/*
 * Formats into a fixed stack buffer, cutting text beyond 2047 characters, and writes nothing when
 * formatting fails.
 */
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"

void DebugLog(const char* fmt, ...) {
    char line[2048];
    va_list args;
    va_start(args, fmt);
    int n = vsnprintf(line, sizeof(line), fmt, args);
    va_end(args);
    if (n < 0) return;
    size_t len = strlen(line);
    if (len == 0 || line[len - 1] != '\n') {
        fprintf(stderr, "%s\n", line);
    } else {
        fputs(line, stderr);
    }
}
