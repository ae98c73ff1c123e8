// Stand-ins for routines other subsystems have not provided yet; weak, so the real ones win.

#include "console/cpu/cpu.h"
#include "console/cpu/cpu_private.h"

__attribute__((weak)) void dma_reset() {}
__attribute__((weak)) uint8_t hdma_do_line(uint8_t) {
    return 0;
}
__attribute__((weak)) void hdma_frame_setup() {
    ppu_derived.hdma_mask = console_memory.reg_shadow[0x420C];
}
