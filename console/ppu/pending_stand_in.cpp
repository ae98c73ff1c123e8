// Stand-ins for routines of console/cpu that are not written yet.

#include "console/ppu/pending_stand_in.h"
#include "console/cpu/cpu.h"

DmaChannel dma_channels[8];

__attribute__((weak)) void dma_do_channel(uint32_t) {}

__attribute__((weak)) void raise_irq(uint8_t source) {
    cpu_state.irq_sources |= source;
    cpu_state.flags |= IRQ_PENDING;
    cpu_state.irq_countdown = 3;
    if (cpu_state.waiting) {
        cpu_state.pc_ptr += 1;
        cpu_state.waiting = 0;
        cpu_state.irq_countdown = 0;
    }
}
