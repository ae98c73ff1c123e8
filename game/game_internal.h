#pragma once
// Shared by the game layer's own sources.

#include <cstdint>

// Host pointer of the byte at a 24-bit address through the read map; null where no memory is
// mapped (registers, save RAM, unmapped blocks).
uint8_t* game_block_pointer(uint32_t address);
// The byte at an address without cycles or I/O; 0 where no memory is mapped.
uint8_t game_peek_byte(uint32_t address);
// One of the fixed lines on standard output.
void game_print(const char* line);
