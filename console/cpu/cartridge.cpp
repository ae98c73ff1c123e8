// The cartridge loader: copier-header removal, LoROM/HiROM detection by header score, header
// fields, save-RAM size, video standard and checksum.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/cpu/cpu.h"
#include "console/cpu/cpu_private.h"
#include "platform/platform.h"

// Takes a ROM image from memory or a file to a mapped and reset machine. load_rom fills the shared
// image buffer, drops a 512-byte copier header, compares two header scores to choose the layout
// and trims the size to whole 8 KiB units. It then calls init_rom, which needs rom_size and hirom
// already set, to read the header fields, have the maps built and verify the checksum. Results are
// left in console_memory and the settings structs; a checksum mismatch is reported only after the
// machine has been reset.
static constexpr uint32_t LOROM_HEADER = 0x7FB0;
static constexpr uint32_t HIROM_HEADER = 0xFFB0;
static constexpr size_t COPIER_HEADER_SIZE = 512;
static constexpr size_t NAME_LENGTH = 254;

// One buffer serves every call, so a pointer returned by printable_header_string holds its text
// only until the next call.
static char* printable_buffer = nullptr;
static size_t printable_capacity = 0;

// Bytes outside 0x20 to 0x7E become '?', so 41 07 42 is returned as "A?B". The buffer grows but
// does not shrink; a null argument frees it.
const char* printable_header_string(const char* text) {
    if (!text) {
        std::free(printable_buffer);
        printable_buffer = nullptr;
        printable_capacity = 0;
        return nullptr;
    }
    const size_t length = std::strlen(text);
    if (length + 1 > printable_capacity) {
        char* grown = static_cast<char*>(std::realloc(printable_buffer, length + 1));
        // A failed realloc leaves the old block allocated, so the pointer and capacity still
        // match.
        if (!grown) return "";
        printable_buffer = grown;
        printable_capacity = length + 1;
    }
    for (size_t i = 0; i < length; ++i) {
        const unsigned char ch = static_cast<unsigned char>(text[i]);
        printable_buffer[i] = (ch < 0x20 || ch > 0x7E) ? '?' : static_cast<char>(ch);
    }
    printable_buffer[length] = '\0';
    return printable_buffer;
}

static inline bool printable(uint8_t byte) {
    return byte >= 0x20 && byte <= 0x7E;
}

// Little-endian: the bytes 34 12 give 0x1234.
static inline uint16_t rom_word(uint32_t offset) {
    const uint8_t* rom = console_memory.rom;
    return static_cast<uint16_t>(rom[offset] | (rom[offset + 1] << 8));
}

// Every offset read here lies below $10300, inside the zeroed image buffer.
static int score_header(uint32_t base, bool hirom, size_t image_size) {
    const uint8_t* rom = console_memory.rom;
    int score = 0;
    // A checksum and its complement add up to 0xFFFF, as 0x1234 and 0xEDCB do. The sum is computed
    // as int, so it cannot wrap into a match.
    if (rom_word(base + 0x2C) + rom_word(base + 0x2E) == 0xFFFF) score += 2;
    if (rom[base + 0x2A] == 0x33) score += 2;
    if ((rom[base + 0x25] & 0xF) < 4) score += 2;
    // 0x7FB0 + 0x4D is 0x7FFD, the high byte of the reset vector. A start address below $8000 lies
    // outside the cartridge area of bank 0, hence the heavy penalty.
    if (rom[base + 0x4D] < 0x80) score -= 4;
    if (hirom) {
        if (image_size > 0x300000) score += 4;
    } else if (image_size <= 0x1000000) {
        score += 2;
    }
    // Size code 13 gives 1 << 6 = 64 and costs a point; 12 gives 32 and does not. The mask keeps
    // the shift defined for codes below 7: code 0 becomes 25.
    const uint32_t shift = (static_cast<uint32_t>(rom[base + 0x27]) - 7u) & 31u;
    if ((1u << shift) >= 49) score -= 1;
    bool all = true;
    for (uint32_t i = 0; i < 6; ++i)
        all = all && printable(rom[base + i]);
    if (!all) score -= 1;
    all = true;
    for (uint32_t i = 0; i < NAME_LENGTH; ++i)
        all = all && printable(rom[base + 0x10 + i]);
    if (!all) score -= 1;
    return score;
}

// Cuts the text to capacity - 1 characters and terminates it, so capacity must be at least 1.
static void copy_header_string(char* field, size_t capacity, const char* source) {
    const char* text = printable_header_string(source);
    std::strncpy(field, text ? text : "", capacity - 1);
    field[capacity - 1] = '\0';
}

// rom_size must not be 0, or size - p below would wrap. By the time -1 is returned, the fields are
// filled and the maps requested, which lets load_rom go on to the reset.
int init_rom() {
    ConsoleMemory& m = console_memory;
    std::memset(m.block_is_ram, 0, sizeof m.block_is_ram);
    std::memset(m.block_is_rom, 0, sizeof m.block_is_rom);
    std::memset(m.block_speed, 8, sizeof m.block_speed);
    std::memset(m.game_code, 0, sizeof m.game_code);

    const uint32_t h = m.hirom ? HIROM_HEADER : LOROM_HEADER;
    const uint8_t* header = m.rom + h;
    m.sram_size_code = header[0x28];
    size_t name_length = 0;
    while (name_length < NAME_LENGTH && header[0x10 + name_length] != 0)
        ++name_length;
    std::memcpy(m.rom_name, header + 0x10, name_length);
    m.rom_name[name_length] = '\0';
    m.map_mode = header[0x25];
    m.cart_type = header[0x26];
    m.rom_size_code = header[0x27];
    m.checksum_complement = rom_word(h + 0x2C);
    m.checksum = rom_word(h + 0x2E);
    std::memcpy(m.game_code, header + 0x02, 4);
    m.game_code[4] = '\0';
    std::memcpy(m.maker_code, header, 2);
    m.maker_code[2] = '\0';
    if (m.hirom)
        map_hirom();
    else
        map_lorom();

    // The part above the largest power of two counts p / rest times.
    const uint64_t size = m.rom_size;
    // For 3 MiB, p becomes 2 MiB and rest 1 MiB, so the upper part counts twice, as if mirrored to
    // fill 4 MiB.
    uint64_t p = 1;
    while (p * 2 <= size)
        p *= 2;
    const uint64_t rest = size - p;
    uint32_t low_sum = 0;
    for (uint64_t i = 0; i < p; ++i)
        low_sum += m.rom[i];
    uint32_t sum = low_sum;
    if (rest > 0) {
        uint32_t high_sum = 0;
        for (uint64_t i = p; i < size; ++i)
            high_sum += m.rom[i];
        sum += static_cast<uint32_t>(p / rest) * high_sum;
    }

    ppu_settings.pal = header[0x29] >= 2;
    m.frames_per_second = ppu_settings.pal ? 50 : 60;
    while (name_length > 0 && m.rom_name[name_length - 1] == ' ')
        m.rom_name[--name_length] = '\0';
    // Code 3 gives 1024 << 3 = 8192 bytes and the mask 0x1FFF. From code 6 on the size reaches 64
    // KiB, which already needs all 16 mask bits.
    if (m.sram_size_code == 0)
        m.sram_mask = 0;
    else if (m.sram_size_code >= 6)
        m.sram_mask = 0xFFFF;
    else
        m.sram_mask = static_cast<uint16_t>((1024u << m.sram_size_code) - 1);

    emulator_settings.idle_skip = emulator_settings.idle_skip_default;
    apu_internal.one_cycle = 21;
    apu_internal.two_cycles = 42;
    cpu_state.nmi_delay = 4;

    char name[sizeof m.rom_name];
    std::memcpy(name, m.rom_name, sizeof name);
    copy_header_string(m.rom_name, sizeof m.rom_name, name);
    char code[sizeof m.game_code];
    std::memcpy(code, m.game_code, sizeof code);
    copy_header_string(m.game_code, sizeof m.game_code, code);
    ppu_settings.game_code_aqt = std::strncmp(m.game_code, "AQT", 3) == 0;
    char maker[sizeof m.maker_code];
    std::memcpy(maker, m.maker_code, sizeof maker);
    copy_header_string(m.maker_code, sizeof m.maker_code, maker);

    if (m.checksum_complement + m.checksum != 0xFFFF || m.checksum != (sum & 0xFFFF)) return -1;
    return 0;
}

// Reads a regular file of at most `limit` bytes into the image buffer; -1 with the reason on the
// diagnostic stream when it is missing, unreadable, not a regular file or larger than `limit`.
static int64_t read_image_file(const char* path, size_t limit) {
    if (!path) return -1;
    // Opened without blocking, so a FIFO is refused rather than waited on.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        DebugLog("load_rom: cannot open %s: %s", path, std::strerror(errno));
        return -1;
    }
    struct stat info;
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (!ok) DebugLog("load_rom: %s is not a regular file", path);
    size_t count = 0;
    bool larger = ok && static_cast<uint64_t>(info.st_size) > limit;
    while (ok && !larger) {
        // A read past the limit tells a file that grew since it was examined.
        uint8_t spare;
        // With the buffer full, the byte goes to `spare`; end of file at that point means the
        // image fits exactly.
        const bool full = count == limit;
        const ssize_t got =
            read(fd, full ? &spare : console_memory.rom + count, full ? 1 : limit - count);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            DebugLog("load_rom: %s cannot be read: %s", path, std::strerror(errno));
            ok = false;
        }
        if (got <= 0) break;
        larger = full;
        count += static_cast<size_t>(got);
    }
    close(fd);
    if (larger) {
        DebugLog("load_rom: %s is larger than the largest image (%zu bytes)", path, limit);
        return -1;
    }
    return ok ? static_cast<int64_t>(count) : -1;
}

int load_rom(const char* path, const uint8_t* image, size_t size) {
    ConsoleMemory& m = console_memory;
    if (!m.rom) return -1;
    std::memset(m.lorom_extra_ram, 0, LOROM_EXTRA_RAM_SIZE);
    m.rom_size = 0;
    m.copier_header_count = 0;

    size_t count;
    if (image) {
        count = size < ROM_BUFFER_SIZE ? size : ROM_BUFFER_SIZE;
        std::memmove(m.rom, image, count);
    } else {
        const int64_t read = read_image_file(path, ROM_BUFFER_SIZE);
        if (read < 0) return -1;
        count = static_cast<size_t>(read);
    }
    const size_t given = count;
    // Scoring reads fixed offsets whatever the size: never stale bytes of an earlier image.
    std::memset(m.rom + count, 0, ROM_BUFFER_SIZE - count);

    if ((count & 0x1FFF) == 0x200) {
        count -= COPIER_HEADER_SIZE;
        std::memmove(m.rom, m.rom + COPIER_HEADER_SIZE, count & ~size_t{0x1FFF});
        m.copier_header_count = 1;
    }
    const int h = score_header(HIROM_HEADER, true, count);
    const int l = score_header(LOROM_HEADER, false, count);
    if (!m.copier_header_count && count >= COPIER_HEADER_SIZE) {
        const bool unannounced = h <= l ? score_header(LOROM_HEADER + 0x200, false, count) > l
                                        : score_header(HIROM_HEADER + 0x200, true, count) > h;
        if (unannounced) {
            count -= COPIER_HEADER_SIZE;
            std::memmove(m.rom, m.rom + COPIER_HEADER_SIZE, count);
            std::printf("Try specifying the -nhd command line option if the game doesn't work\n\n");
        }
    }
    m.rom_size = count & ~size_t{0x1FFF};
    std::memset(m.rom + m.rom_size, 0, ROM_BUFFER_SIZE - m.rom_size);
    if (m.rom_size == 0) {
        // Nothing to map: refuse rather than build maps over an empty image.
        DebugLog("load_rom: an image of %zu bytes is too small (8192 bytes at least)", given);
        return -1;
    }
    m.hirom = l < h ? 1 : 0;

    const int result = init_rom();
    // The machine is reset even after a checksum mismatch, so the CPU never runs on stale state.
    machine_reset();
    return result == -1 ? -2 : 0;
}
