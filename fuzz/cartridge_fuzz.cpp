// Cartridge images: load_rom on outside bytes after memory_init, as a game start does, then two
// frames so the mapping and the first instructions run.
//
// The first byte chooses how the rest becomes an image:
//   bit 7 set    the rest is the image exactly as given;
//   bit 7 clear  an image of kSizes[bits 2-6] zero bytes, the next 0x50 input bytes laid over the
//                internal header (bit 0: at $FFB0 instead of $7FB0, behind a copier header when
//                the size has one), the remaining bytes as the code bank $00:8000 reaches; bit 1
//                sets the checksum and its complement so the image verifies.
// Started with an empty corpus folder as its first folder argument, the target writes a few
// small start inputs of that second form there.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "console/apu/apu.h"
#include "console/cpu/cpu.h"
#include "fuzz/fuzz.h"

namespace {

// clang-format off
constexpr size_t kSizes[32] = {
    // 0x
    0x2000,   0x7FC0,   0x8000,   0x8200,   0xA000,   0x10000,  0x10100,  0x10200,
    0x18000,  0x20000,  0x30000,  0x40000,  0x60000,  0x80000,  0x80200,  0xC0000,
    // 0x10
    0x100000, 0x100200, 0x140000, 0x180000, 0x200000, 0x280000, 0x300000, 0x300200,
    0x380000, 0x400000, 0x400200, 0x500000, 0x5FFE00, 0x600000, 0x600200, 0x600400,
};
// clang-format on

constexpr size_t kHeaderBytes = 0x50;
constexpr uint32_t kLoRomHeader = 0x7FB0;
constexpr uint32_t kHiRomHeader = 0xFFB0;

std::vector<uint8_t> g_image(0x600400 + 0x10000);

// The loader's sum: the part above the largest power of two counts p / rest times.
uint32_t ImageSum(const uint8_t* rom, size_t size) {
    size_t p = 1;
    while (p * 2 <= size)
        p *= 2;
    const size_t rest = size - p;
    uint32_t low = 0;
    for (size_t i = 0; i < p; ++i)
        low += rom[i];
    if (rest == 0) return low;
    uint32_t high = 0;
    for (size_t i = p; i < size; ++i)
        high += rom[i];
    return low + static_cast<uint32_t>(p / rest) * high;
}

// Lays the input over a zeroed image; its size.
size_t BuildImage(const uint8_t* data, size_t size) {
    const uint8_t mode = data[0];
    const size_t image_size = kSizes[(mode >> 2) & 31];
    std::memset(g_image.data(), 0, image_size);
    const size_t copier = (image_size & 0x1FFF) == 0x200 ? 0x200 : 0;
    const bool hirom = (mode & 1) != 0;
    uint8_t* rom = g_image.data() + copier;
    uint8_t* header = rom + (hirom ? kHiRomHeader : kLoRomHeader);

    const uint8_t* in = data + 1;
    size_t left = size - 1;
    const size_t header_count = left < kHeaderBytes ? left : kHeaderBytes;
    std::memcpy(header, in, header_count);
    in += header_count;
    left -= header_count;
    // Bank $00:8000 is image offset 0 in LoROM and 0x8000 in HiROM; the code stops at the header.
    const size_t code_at = hirom ? 0x8000 : 0;
    const size_t room = (hirom ? kHiRomHeader : kLoRomHeader) - code_at;
    std::memcpy(rom + code_at, in, left < room ? left : room);

    if (mode & 2) {
        // Complement $FFFF and checksum 0 add the same to the sum as any verifying pair.
        header[0x2C] = 0xFF, header[0x2D] = 0xFF, header[0x2E] = 0, header[0x2F] = 0;
        const size_t stripped = image_size - copier;
        const size_t rom_size =
            (stripped > ROM_MAX_SIZE ? ROM_MAX_SIZE : stripped) & ~size_t{0x1FFF};
        const uint16_t sum = static_cast<uint16_t>(ImageSum(rom, rom_size));
        header[0x2C] = static_cast<uint8_t>(~sum), header[0x2D] = static_cast<uint8_t>(~sum >> 8);
        header[0x2E] = static_cast<uint8_t>(sum), header[0x2F] = static_cast<uint8_t>(sum >> 8);
    }
    return image_size;
}

// A small program: native mode, a picture and a DMA into video RAM, NMI on, then a loop that
// counts and reads a sound port. Every vector but reset points at its RTI.
std::vector<uint8_t> StartProgram() {
    return {
        0x78, 0x18, 0xFB, 0xC2, 0x30, 0xA2, 0xFF, 0x1F, 0x9A, // SEI CLC XCE REP #$30 LDX TXS
        0xE2, 0x20, 0xA9, 0x0F, 0x8D, 0x00, 0x21,             // SEP #$20; screen on
        0xA9, 0x01, 0x8D, 0x05, 0x21, 0x8D, 0x2C, 0x21,       // mode 1, BG1 on the main screen
        0xA9, 0x80, 0x8D, 0x15, 0x21, 0x9C, 0x16, 0x21, 0x9C, 0x17, 0x21, // VRAM address 0
        0xA9, 0x01, 0x8D, 0x00, 0x43, 0xA9, 0x18, 0x8D, 0x01, 0x43,       // DMA mode 1 to $2118
        0x9C, 0x02, 0x43, 0xA9, 0x80, 0x8D, 0x03, 0x43, 0x9C, 0x04, 0x43, // from $00:8000
        0x9C, 0x05, 0x43, 0xA9, 0x10, 0x8D, 0x06, 0x43,                   // $1000 bytes
        0xA9, 0x01, 0x8D, 0x0B, 0x42,                                     // start
        0xA9, 0x81, 0x8D, 0x00, 0x42, 0x58,                               // NMI, auto-read; CLI
        0xEE, 0x00, 0x00, 0xAD, 0x40, 0x21, 0x80, 0xF8,                   // INC LDA $2140 BRA
        0x40,                                                             // RTI
    };
}

std::vector<uint8_t> StartImage(uint8_t mode, uint8_t map_mode, uint8_t country) {
    std::vector<uint8_t> start{mode};
    std::vector<uint8_t> header(kHeaderBytes, 0);
    std::memcpy(&header[0x00], "01FUZZ", 6);
    std::memcpy(&header[0x10], "CARTRIDGE FUZZ       ", 21);
    header[0x25] = map_mode;
    header[0x26] = 0x02;
    header[0x27] = 0x08;
    header[0x28] = 0x03;
    header[0x29] = country;
    header[0x2A] = 0x33;
    const std::vector<uint8_t> code = StartProgram();
    const uint16_t rti = static_cast<uint16_t>(0x8000 + code.size() - 1);
    for (size_t v = 0x34; v < 0x50; v += 2) {
        header[v] = static_cast<uint8_t>(rti);
        header[v + 1] = static_cast<uint8_t>(rti >> 8);
    }
    header[0x4C] = 0x00;
    header[0x4D] = 0x80;
    start.insert(start.end(), header.begin(), header.end());
    start.insert(start.end(), code.begin(), code.end());
    return start;
}

std::vector<StartInput> MakeStartInputs() {
    return {
        {"lorom-32k", StartImage(2 << 2 | 2, 0x20, 0x01)},
        {"lorom-1m-pal", StartImage(16 << 2 | 2, 0x20, 0x02)},
        {"hirom-64k", StartImage(5 << 2 | 3, 0x21, 0x01)},
        {"hirom-4m", StartImage(25 << 2 | 3, 0x21, 0x01)},
        {"copier-32k", StartImage(3 << 2 | 2, 0x20, 0x01)},
        {"unverified-3m", StartImage(22 << 2, 0x20, 0x01)},
    };
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    WriteStartInputsIfEmpty(*argc, *argv, MakeStartInputs);
    init_console_memory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // A game start: fresh buffers, the image, then the first frames whatever the loader said.
    if (!memory_init()) return 0;
    int loaded;
    if (data[0] & 0x80) {
        // An exact-size copy, so a read past the image's end is caught.
        const std::vector<uint8_t> image(data + 1, data + size);
        loaded = load_rom(nullptr, image.empty() ? nullptr : image.data(), image.size());
    } else {
        const size_t image_size = BuildImage(data, size);
        loaded = load_rom(nullptr, g_image.data(), image_size);
    }
    (void)loaded;
    int16_t samples[SOUND_BLOCK_SAMPLES];
    for (int frame = 0; frame < 2; ++frame) {
        run_frame();
        sound_mix_samples(samples);
    }
    return 0;
}
