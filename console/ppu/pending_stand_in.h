/*
 * Lets code build against eight shared DMA channel records and a routine taking a channel number,
 * whose weak definition gives way to a strong one at link time.
 */
#pragma once
// Declarations of the DMA unit until console/cpu provides them.

#include <cstdint>

struct DmaChannel {
    uint8_t to_cpu;
    uint8_t a_fixed;
    uint8_t a_decrement;
    uint8_t transfer_mode;
    uint8_t a_bank;
    uint16_t a_address;
    uint16_t table_address;
    uint8_t b_address;
    uint16_t byte_count;
    uint8_t indirect;
    uint16_t data_address;
    uint8_t data_bank;
    uint8_t write_once;
    uint8_t line_count;
    uint8_t first_line;
};

extern DmaChannel dma_channels[8];
void dma_do_channel(uint32_t channel);
