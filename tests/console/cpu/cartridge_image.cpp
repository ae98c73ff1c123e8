/*
 * Builds cartridge images in memory, boots them and drives the emulated CPU by hand. make_image
 * lays down a header, and fix_checksum has to run again after any later change to the bytes, as
 * boot_lorom does once it has copied the code in. Booting runs memory_init before load_rom, so
 * each boot starts from newly initialised memory. place_code needs a console that is already set
 * up, because it writes into its work RAM and sets the program counter that step then reads from.
 */
#include "tests/console/cpu/cartridge_image.h"

#include <cstring>

#include "console/cpu/cpu.h"

void fix_checksum(std::vector<uint8_t>& image, bool hirom) {
    const size_t h = hirom ? 0xFFB0 : 0x7FB0;
    image[h + 0x2C] = 0xFF;
    image[h + 0x2D] = 0xFF;
    image[h + 0x2E] = 0;
    image[h + 0x2F] = 0;
    const uint64_t size = image.size();
    uint64_t p = 1;
    while (p * 2 <= size)
        p *= 2;
    uint32_t sum = 0;
    for (uint64_t i = 0; i < p; ++i)
        sum += image[i];
    if (size > p) {
        uint32_t high = 0;
        for (uint64_t i = p; i < size; ++i)
            high += image[i];
        // The part above the largest power of two is weighted as if repeated to fill the space: 3
        // MiB gives p = 2 MiB and a rest of 1 MiB, which counts twice.
        sum += static_cast<uint32_t>(p / (size - p)) * high;
    }
    const uint16_t checksum = static_cast<uint16_t>(sum);
    const uint16_t complement = static_cast<uint16_t>(~checksum);
    // The complement bytes were counted as $FF $FF and the checksum as 0: the pair always adds to
    // $1FE, so the sum is unchanged by writing them.
    image[h + 0x2C] = static_cast<uint8_t>(complement);
    image[h + 0x2D] = static_cast<uint8_t>(complement >> 8);
    image[h + 0x2E] = static_cast<uint8_t>(checksum);
    image[h + 0x2F] = static_cast<uint8_t>(checksum >> 8);
}

std::vector<uint8_t> make_image(const ImageOptions& o) {
    std::vector<uint8_t> image(o.size, 0);
    const size_t h = o.hirom ? 0xFFB0 : 0x7FB0;
    // The header ends at h + 0x50, so a HiROM request with the default 32 KiB size grows to 64
    // KiB.
    if (image.size() < h + 0x50) image.resize(h + 0x50);
    std::memcpy(&image[h], "01", 2);
    std::memcpy(&image[h + 2], "TEST", 4);
    std::memset(&image[h + 0x10], ' ', 21);
    std::memcpy(&image[h + 0x10], o.name, std::strlen(o.name) > 21 ? 21 : std::strlen(o.name));
    image[h + 0x25] = o.hirom ? 0x21 : 0x20;
    image[h + 0x27] = o.rom_size_code;
    image[h + 0x28] = o.sram_size_code;
    image[h + 0x29] = o.country;
    image[h + 0x2A] = 0x33;
    image[h + 0x4C] = static_cast<uint8_t>(o.reset_vector);
    image[h + 0x4D] = static_cast<uint8_t>(o.reset_vector >> 8);
    if (o.fix_checksum) fix_checksum(image, o.hirom);
    return image;
}

int boot_image(const std::vector<uint8_t>& image) {
    // The static initialiser runs init_console_memory once per process, however many images are
    // booted.
    static bool started = [] {
        init_console_memory();
        return true;
    }();
    (void)started;
    if (!memory_init()) return -100;
    return load_rom(nullptr, image.data(), image.size());
}

int boot_lorom(std::initializer_list<uint8_t> code, ImageOptions options) {
    std::vector<uint8_t> image = make_image(options);
    size_t at = lorom_offset(options.reset_vector);
    for (uint8_t byte : code)
        image[at++] = byte;
    fix_checksum(image, false);
    return boot_image(image);
}

int32_t step() {
    const int32_t before = cpu_state.cycles;
    cpu_state.opcode_ptr = cpu_state.pc_ptr;
    const uint8_t opcode = *cpu_state.pc_ptr++;
    cpu_state.cycles += cpu_state.fetch_speed;
    cpu_internals.opcode_table->handler[opcode]();
    return cpu_state.cycles - before;
}

void steps(int n) {
    for (int i = 0; i < n; ++i)
        step();
}

void place_code(std::initializer_list<uint8_t> code, bool m16, bool x16, bool emulation,
                uint16_t at) {
    if (code.size()) std::memcpy(console_memory.ram + at, std::data(code), code.size());
    // A set M or X flag means 8-bit, so the width arguments are inverted here.
    cpu_registers.p =
        static_cast<uint16_t>((emulation ? P_E : 0) | (m16 ? 0 : P_M) | (x16 ? 0 : P_X) | P_I);
    cpu_registers.pb = 0;
    cpu_internals.pb_base = 0;
    cpu_choose_opcode_table();
    bus_set_pc_base(at);
    cpu_state.cycles = 0;
}

uint8_t packed_flags() {
    cpu_pack_flags();
    return static_cast<uint8_t>(cpu_registers.p);
}
