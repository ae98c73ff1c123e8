// Stand-ins for the DMA unit of console/cpu until it is written.

#include "console/ppu/pending_stand_in.h"

DmaChannel dma_channels[8];

__attribute__((weak)) void dma_do_channel(uint32_t) {}
