// Stand-ins for routines other subsystems have not provided yet; weak, so the real ones win.

#include <cstdarg>
#include <cstdio>

#include "console/cpu/cpu.h"
#include "console/cpu/cpu_private.h"

void cpu_log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}

__attribute__((weak)) void dma_reset() {}
__attribute__((weak)) uint8_t hdma_do_line(uint8_t) {
    return 0;
}
__attribute__((weak)) void hdma_frame_setup() {
    ppu_derived.hdma_mask = console_memory.reg_shadow[0x420C];
}
