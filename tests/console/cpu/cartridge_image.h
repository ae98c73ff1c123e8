#pragma once
// Builds small cartridge images in memory and runs single instructions on them.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

struct ImageOptions {
    size_t size = 0x8000;
    bool hirom = false;
    uint8_t sram_size_code = 0;
    uint8_t country = 1;
    uint8_t rom_size_code = 8;
    uint16_t reset_vector = 0x8000;
    bool fix_checksum = true;
    const char* name = "TEST CARTRIDGE";
};

// Image with a well-formed header for its layout and a valid checksum.
std::vector<uint8_t> make_image(const ImageOptions& options);
// Writes the header checksum and complement for the image as it stands.
void fix_checksum(std::vector<uint8_t>& image, bool hirom);
// Image offset that a LoROM address in bank $00 ($8000-$FFFF) reads.
inline size_t lorom_offset(uint16_t address) {
    return address - 0x8000u;
}

// memory_init + load_rom of a LoROM image whose code at $00:8000 is `code`; returns load_rom's
// result.
int boot_lorom(std::initializer_list<uint8_t> code, ImageOptions options = {});
int boot_image(const std::vector<uint8_t>& image);

// Places code in work RAM at `at` (bank 0), the program counter on it and the given widths.
void place_code(std::initializer_list<uint8_t> code, bool m16 = false, bool x16 = false,
                bool emulation = false, uint16_t at = 0x0200);
// The status byte with the unpacked flags packed in.
uint8_t packed_flags();

// Fetches and runs one instruction exactly as the run loop does; returns the cycles it took.
int32_t step();
// Runs n instructions.
void steps(int n);
