#pragma once
// Routines shared between the register file, the memory ports and the renderer.

#include <cstdint>

// $2118 / $2119 and $2139 / $213A (high = 0 for the low byte, 1 for the high byte).
void ppu_write_vram_register(uint8_t value, uint32_t high);
uint8_t ppu_read_vram_register(uint32_t high);
// $2138 and $213B.
uint8_t ppu_read_oam_data();
uint8_t ppu_read_cgram_data();
// The planar-to-packed tables of the tile cache (part of gfx_init).
void ppu_build_tile_tables();
