// General DMA and H-DMA: transfer modes and directions, cost and catch-up, the memory ports
// through DMA, H-DMA tables, deferred drawing around transfers, and bank-end wraps.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "console/cpu/cpu.h"
#include "console/ppu/ppu.h"
#include "tests/console/cpu/cartridge_image.h"

namespace {

// The offset counts from the following instruction, so the branch returns to itself and the CPU
// idles while a test drives the transfers.
constexpr uint8_t LOOP[] = {0x80, 0xFE}; // BRA -2

// Boots a 32 KiB LoROM image whose ROM from $8100 holds 0, 1, 2, ... (mod 251).
void boot(bool hirom = false) {
    ImageOptions options;
    options.hirom = hirom;
    if (hirom) options.size = 0x10000;
    std::vector<uint8_t> image = make_image(options);
    // The reset vector stays at $8000, which is image offset 0 in LoROM but 0x8000 in HiROM.
    const size_t code = hirom ? 0x8000 : lorom_offset(0x8000);
    std::memcpy(&image[code], LOOP, sizeof LOOP);
    for (size_t i = 0; i < 0x3000; ++i)
        image[code + 0x100 + i] = uint8_t(i % 251);
    fix_checksum(image, hirom);
    ASSERT_EQ(boot_image(image), 0);
    // Removes a callback that an earlier test may have left behind after a failed assertion.
    ppu_set_present_callback(nullptr);
}

// The argument order is the reverse of bus_set_byte's: address first, then value.
void write(uint32_t address, uint8_t value) {
    bus_set_byte(value, address);
}

// Channel registers through the bus, as a program sets them.
void set_channel(uint32_t n, uint8_t control, uint8_t b, uint32_t a, uint16_t count) {
    // Channels lie 16 bytes apart, so channel 3 starts at $4330. Base + 7, the data bank for
    // indirect H-DMA, is not written here; a test that needs it sets it afterwards.
    const uint32_t base = 0x4300 + 16 * n;
    write(base + 0, control);
    write(base + 1, b);
    write(base + 2, uint8_t(a));
    write(base + 3, uint8_t(a >> 8));
    write(base + 4, uint8_t(a >> 16));
    write(base + 5, uint8_t(count));
    write(base + 6, uint8_t(count >> 8));
}

void set_wram_address(uint32_t a) {
    // The port address has 17 bits over both work RAM banks: 0x8000 is $7E:8000 and 0x15000 is
    // $7F:5000.
    write(0x2181, uint8_t(a));
    write(0x2182, uint8_t(a >> 8));
    write(0x2183, uint8_t(a >> 16));
}

// Scheduler time starting from a clean point early in line `line`.
void at_line_start(uint32_t line) {
    // These four values have to agree: with cycles at 0 the next thing due on the line is the
    // H-blank start. A transfer that runs past next_event then catches up from a known point.
    cpu_state.v_counter = line;
    cpu_state.cycles = 0;
    cpu_state.next_event = emulator_settings.hblank_start;
    cpu_state.event_kind = HBLANK_START;
}

uint8_t* ram() {
    // Looked up at each use because boot() runs memory_init again, so a saved pointer could be
    // stale.
    return console_memory.ram;
}

// ---- general DMA, memory to register, through the work-RAM port ----

struct WramCase {
    const char* name;
    uint8_t control; // $43x0
    uint32_t source;
    uint16_t count;
    uint16_t end_address;
    std::vector<uint8_t> expected; // first bytes arriving at $7E:8000
};

TEST(Dma, MemoryToWramPortByStep) {
    // Bit 3 of the control byte holds the source address and bit 4 makes it count down. Sixteen
    // bytes down from $1000 end at $0FF0, and the second byte read is $FF from $0FFF.
    const WramCase cases[] = {
        {"increment", 0x00, 0x7E1000, 4, 0x1004, {0x00, 0x01, 0x02, 0x03}},
        {"fixed", 0x08, 0x7E1002, 4, 0x1002, {0x02, 0x02, 0x02, 0x02}},
        {"decrement", 0x10, 0x7E1000, 16, 0x0FF0, {0x00, 0xFF, 0xFE, 0xFD}},
        {"fixed wins over decrement", 0x18, 0x7E1001, 3, 0x1001, {0x01, 0x01, 0x01}},
        {"from ROM", 0x00, 0x008100, 3, 0x8103, {0, 1, 2}},
        {"mode 2 is one register too", 0x02, 0x7E1000, 2, 0x1002, {0x00, 0x01}},
    };
    for (const WramCase& c : cases) {
        SCOPED_TRACE(c.name);
        boot();
        // Only the first 8 KiB are overwritten. The rest keeps the $55 that work RAM holds after a
        // boot, which the tests here use as the mark of an untouched byte.
        for (uint32_t i = 0; i < 0x2000; ++i)
            ram()[i] = uint8_t(i); // $0FF0 holds $F0, $1000 holds $00 ...
        set_wram_address(0x8000);
        set_channel(3, c.control, 0x80, c.source, c.count);
        at_line_start(10);
        write(0x420B, 0x08);
        EXPECT_EQ(0, std::memcmp(ram() + 0x8000, c.expected.data(), c.expected.size()));
        EXPECT_EQ(ram()[0x8000 + c.count], 0x55) << "one byte too many";
        EXPECT_EQ(ppu_state.wram_address, 0x8000u + c.count);
        // The shadow of the port register keeps the last byte sent through it.
        EXPECT_EQ(console_memory.reg_shadow[0x2180], ram()[0x8000 + c.count - 1]);
        // cost: 8 per byte plus 8, and the $420B write itself (6)
        EXPECT_EQ(cpu_state.cycles, 6 + 8 + 8 * c.count);
        EXPECT_EQ(cpu_state.in_dma, 0);
        const DmaChannel& ch = dma_channels[3];
        EXPECT_EQ(ch.a_address, c.end_address);
        EXPECT_EQ(ch.byte_count, 0);
        // General DMA counts down in the same register pair in which H-DMA keeps its indirect
        // address, so this field ends at 0 together with the count.
        EXPECT_EQ(ch.data_address, 0);
        const uint8_t* reg = console_memory.reg_shadow + 0x4330;
        EXPECT_EQ(reg[2] | reg[3] << 8, c.end_address);
        EXPECT_EQ(reg[5], 0);
        EXPECT_EQ(reg[6], 0);
    }
}

TEST(Dma, OtherModesAndTheSilentOnes) {
    // mode 4 to $2180-$2183: a byte, then a new work-RAM address
    boot();
    const uint8_t four[] = {0xAA, 0x00, 0x30, 0x00, 0xBB, 0x10, 0x30, 0x00};
    // The first four bytes store $AA at 0x2000 and then set the address to 0x3000; the next four
    // store $BB there and leave 0x3010. The new address must therefore take effect in the middle
    // of the transfer.
    std::memcpy(ram() + 0x1000, four, sizeof four);
    set_wram_address(0x2000);
    set_channel(0, 0x04, 0x80, 0x7E1000, sizeof four);
    write(0x420B, 0x01);
    EXPECT_EQ(ram()[0x2000], 0xAA);
    EXPECT_EQ(ram()[0x3000], 0xBB);
    EXPECT_EQ(ppu_state.wram_address, 0x3010u);

    // mode 3 to $2121/$2122: address, address, low, high
    const uint8_t three[] = {5, 5, 0x34, 0x12, 9, 9, 0xFF, 0xFF};
    std::memcpy(ram() + 0x1000, three, sizeof three);
    set_channel(0, 0x03, 0x21, 0x7E1000, sizeof three);
    write(0x420B, 0x01);
    EXPECT_EQ(ppu_state.cgram[5], 0x1234);
    // A colour has 15 bits, so $FFFF reads back as $7FFF.
    EXPECT_EQ(ppu_state.cgram[9], 0x7FFF);

    // mode 1 to another register pair: $2121 then $2122
    const uint8_t one[] = {7, 0x21};
    std::memcpy(ram() + 0x1000, one, sizeof one);
    set_channel(0, 0x01, 0x21, 0x7E1000, sizeof one);
    write(0x420B, 0x01);
    // Only one byte goes to $2122, half a colour, so the high byte is left out of the comparison.
    EXPECT_EQ(ppu_state.cgram[7] & 0xFF, 0x21);

    // modes 6 and 7 move nothing but still cost and step
    for (uint8_t mode : {6, 7}) {
        SCOPED_TRACE(int(mode));
        set_wram_address(0x4000);
        ram()[0x4000] = 0x55;
        set_channel(1, mode, 0x80, 0x7E1000, 10);
        cpu_state.cycles = 0;
        dma_do_channel(1);
        EXPECT_EQ(ram()[0x4000], 0x55);
        EXPECT_EQ(ppu_state.wram_address, 0x4000u);
        // Ten bytes cost 8 + 8 * 10 = 88. The transfer is started directly, so the 6 cycles of a
        // $420B write are not included.
        EXPECT_EQ(cpu_state.cycles, 88);
        EXPECT_EQ(dma_channels[1].a_address, 0x100A);
    }
}

// ---- register to memory ----

struct ToMemoryCase {
    // Bit 7 selects register to memory; the remaining bits mean the same as in the other
    // direction.
    uint8_t control;
    uint32_t destination;
    // Differs from the destination when counting down: six bytes from $0105 fill $0100-$0105, and
    // the window starts one byte lower to show that $00FF is untouched.
    uint32_t ram_offset; // where the expected bytes land
    std::vector<uint8_t> expected;
    int32_t cycles;
};

TEST(Dma, RegisterToMemoryByMode) {
    // $2134-$2136 read their shadow; $2137 reads 0
    const ToMemoryCase cases[] = {
        {0x80, 0x7E2000, 0x2000, {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x55}, 48},
        {0x81, 0x7E2000, 0x2000, {0x11, 0x22, 0x11, 0x22, 0x11, 0x22, 0x55}, 48},
        {0x83, 0x7E2000, 0x2000, {0x11, 0x11, 0x22, 0x22, 0x11, 0x11, 0x55}, 48},
        {0x84, 0x7E2000, 0x2000, {0x11, 0x22, 0x33, 0x00, 0x11, 0x22, 0x55}, 48},
        {0x86, 0x7E2000, 0x2000, {0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}, 0},
        // decrementing into work RAM through the low mirror
        {0x90, 0x000105, 0x00FF, {0x55, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x55}, 48},
        // into the palette port: register-area accesses cost nothing during a transfer
        {0x88, 0x002122, 0x2000, {0x55, 0x55, 0x55, 0x55, 0x55, 0x55}, 0},
    };
    // The palette case has to stay last in the table, because the checks after the loop read the
    // state it leaves behind.
    for (const ToMemoryCase& c : cases) {
        SCOPED_TRACE(int(c.control));
        boot();
        uint8_t* reg = console_memory.reg_shadow;
        // Three different values reveal which register each byte came from: mode 4 gives $11, $22,
        // $33 and then the 0 of $2137.
        reg[0x2134] = 0x11;
        reg[0x2135] = 0x22;
        reg[0x2136] = 0x33;
        set_channel(2, c.control, 0x34, c.destination, 6);
        at_line_start(10);
        dma_do_channel(2);
        EXPECT_EQ(
            std::vector<uint8_t>(ram() + c.ram_offset, ram() + c.ram_offset + c.expected.size()),
            c.expected);
        // Six bytes into memory cost 6 * 8 = 48, without the extra 8 that a channel costs in the
        // other direction.
        EXPECT_EQ(cpu_state.cycles, c.cycles);
        const uint16_t start = uint16_t(c.destination);
        // The address stays put for a fixed transfer and also for modes 6 and 7, which move
        // nothing in this direction. That differs from memory to register, where those two modes
        // still step it.
        const uint16_t end = (c.control & 0x08)     ? start
                             : (c.control & 0x10)   ? uint16_t(start - 6)
                             : (c.control & 7) >= 6 ? start
                                                    : uint16_t(start + 6);
        EXPECT_EQ(dma_channels[2].a_address, end);
        EXPECT_EQ(reg[0x4322] | reg[0x4323] << 8, end);
    }
    // six $11 bytes through the palette port: three colours of $1111
    EXPECT_EQ(ppu_state.cgram[0], 0x1111);
    EXPECT_EQ(ppu_state.cgram[2], 0x1111);
    EXPECT_EQ(ppu_state.cgram_address, 3);
}

// ---- the picture processor's memories through DMA ----

// Writes `data` to $2118/$2119 through DMA (mode, B) or through the ports one byte at a time in
// the same order; returns video memory, the word address and the tile states afterwards.
struct VramResult {
    std::vector<uint8_t> vram;
    uint16_t address;
    std::vector<uint8_t> state2;
};

// Starts from a fresh boot each time, so two results can differ only through the way the bytes
// were sent.
VramResult vram_write(uint8_t vmain, uint8_t mode, uint8_t b, const std::vector<uint8_t>& data,
                      bool through_dma) {
    boot();
    write(0x2115, vmain);
    write(0x2116, 0xF8);
    write(0x2117, 0x7F); // near the top, so the plain low-byte form wraps its word address
    // Marking every tile as converted beforehand makes each tile that a write invalidates visible
    // in the returned states.
    std::memset(ppu_memory.tile_state_2bpp, TILE_CONVERTED, TILE_STATE_2BPP_SIZE);
    if (through_dma) {
        std::memcpy(ram() + 0x1000, data.data(), data.size());
        set_channel(0, mode, b, 0x7E1000, uint16_t(data.size()));
        write(0x420B, 0x01);
    } else {
        for (size_t k = 0; k < data.size(); ++k) {
            // Mode 1 alternates between B and B + 1 byte by byte; the other mode tested, 0, stays
            // on B.
            const uint32_t reg = mode == 1 ? 0x2100u + b + (k & 1) : 0x2100u + b;
            write(reg, data[k]);
        }
    }
    return {std::vector<uint8_t>(ppu_memory.vram, ppu_memory.vram + VRAM_SIZE),
            ppu_state.vram_address,
            std::vector<uint8_t>(ppu_memory.tile_state_2bpp,
                                 ppu_memory.tile_state_2bpp + TILE_STATE_2BPP_SIZE)};
}

TEST(Dma, VideoMemoryMatchesThePortWrites) {
    std::vector<uint8_t> data(40);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(0xA0 + i);
    struct Target {
        uint8_t mode, b;
    };
    // The last pair alternates between $2119 and $211A, so half of its bytes leave the data ports
    // and only high bytes reach video memory.
    const Target targets[] = {{1, 0x18}, {0, 0x18}, {0, 0x19}, {1, 0x19}};
    // increment after low / high, by 1, 32, 128, and with each remapping
    const uint8_t vmains[] = {0x00, 0x80, 0x81, 0x83, 0x84, 0x88, 0x8C, 0x04, 0x0D};
    for (const Target& t : targets)
        for (uint8_t vmain : vmains) {
            SCOPED_TRACE(testing::Message()
                         << "mode " << int(t.mode) << " B " << int(t.b) << " $2115 " << int(vmain));
            const VramResult port = vram_write(vmain, t.mode, t.b, data, false);
            const VramResult dma = vram_write(vmain, t.mode, t.b, data, true);
            EXPECT_TRUE(port.vram == dma.vram);
            // Data alone would not show a wrong step count when the last steps write nothing, so
            // the final word address is compared as well.
            EXPECT_EQ(port.address, dma.address);
            EXPECT_TRUE(port.state2 == dma.state2);
            EXPECT_EQ(ppu_derived.first_vram_read, 1);
        }
}

TEST(Dma, VideoMemoryModeOneOddCountReadsBack) {
    boot();
    const uint8_t data[] = {0x11, 0x22, 0x33, 0x44, 0x55};
    std::memcpy(ram() + 0x1000, data, sizeof data);
    write(0x2115, 0x80);
    write(0x2116, 0x00);
    write(0x2117, 0x10);
    set_channel(0, 0x01, 0x18, 0x7E1000, sizeof data);
    write(0x420B, 0x01);
    EXPECT_EQ(ppu_state.vram_address, 0x1002); // two words; the last low byte does not step
    std::vector<uint8_t> read;
    for (uint8_t word = 0; word < 3; ++word) {
        // The address is set again for each word, so every pair read is the first after an address
        // write and the result does not depend on how reads step.
        write(0x2116, word);
        write(0x2117, 0x10);
        read.push_back(bus_get_byte(0x2139));
        read.push_back(bus_get_byte(0x213A));
    }
    // The sixth byte is the high half of the third word, which the odd count never reached.
    EXPECT_EQ(read, (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44, 0x55, 0x00}));
}

TEST(Dma, SpriteAndPaletteFillsReadBack) {
    boot();
    // 544 bytes are the whole sprite memory, 512 for the main table and 32 for the high one, while
    // 512 bytes fill the 256 colours of the palette. Both channels read from the same source.
    for (uint32_t i = 0; i < 544; ++i)
        ram()[0x1000 + i] = uint8_t(i * 7 + 3);
    write(0x2102, 0);
    write(0x2103, 0);
    set_channel(0, 0x00, 0x04, 0x7E1000, 544);
    write(0x2121, 0);
    set_channel(1, 0x00, 0x22, 0x7E1000, 512);
    write(0x420B, 0x03);

    write(0x2102, 0);
    write(0x2103, 0);
    for (uint32_t i = 0; i < 544; ++i)
        ASSERT_EQ(bus_get_byte(0x2138), uint8_t(i * 7 + 3)) << i;
    // A sprite takes four bytes with the vertical position second, so sprite 1 has it in byte 5: 5
    // * 7 + 3 = 38.
    EXPECT_EQ(ppu_state.sprites[1].v_pos, uint8_t(5 * 7 + 3));
    write(0x2121, 0);
    for (uint32_t i = 0; i < 512; ++i) {
        // Bit 7 of a colour's high byte has no storage behind it, so odd bytes are compared
        // without it.
        const uint8_t mask = (i & 1) ? 0x7F : 0xFF;
        ASSERT_EQ(bus_get_byte(0x213B) & mask, uint8_t(i * 7 + 3) & mask) << i;
    }
}

// ---- ordering, nesting, catch-up ----

TEST(Dma, ChannelsRunInOrderAndNeverNest) {
    boot();
    std::memset(ram() + 0x1000, 0xC0, 3);
    std::memset(ram() + 0x1100, 0xC7, 2);
    set_wram_address(0x8000);
    // Channel 7 is set up first on purpose: the order of the bytes must follow the channel number
    // and not the order of setup.
    set_channel(7, 0x00, 0x80, 0x7E1100, 2);
    set_channel(0, 0x00, 0x80, 0x7E1000, 3);
    write(0x420B, 0x81);
    EXPECT_EQ(std::vector<uint8_t>(ram() + 0x8000, ram() + 0x8006),
              (std::vector<uint8_t>{0xC0, 0xC0, 0xC0, 0xC7, 0xC7, 0x55}));

    // The finished transfer left the count at 0, so the channel is set up again before the nested
    // attempt.
    set_channel(0, 0x00, 0x80, 0x7E1000, 3);
    // Setting the flag by hand imitates a call made while another transfer is running. It has to
    // return without spending cycles, moving data or touching the count, and the flag is cleared
    // by hand afterwards.
    cpu_state.in_dma = 1;
    const int32_t cycles = cpu_state.cycles;
    dma_do_channel(0);
    EXPECT_EQ(cpu_state.cycles, cycles);
    EXPECT_EQ(dma_channels[0].byte_count, 3);
    EXPECT_EQ(ram()[0x8005], 0x55);
    cpu_state.in_dma = 0;
}

struct CatchUp {
    int presents = 0;
    int in_dma_at_present = 0;
    // Collects the NMI flag over the callbacks, so it stays 0 only if the flag was clear at each
    // present.
    uint32_t nmi_at_present = 0;
} catch_up;

void count_present(uint32_t, uint32_t, uint32_t) {
    catch_up.presents += 1;
    catch_up.in_dma_at_present += cpu_state.in_dma;
    catch_up.nmi_at_present |= cpu_state.flags & NMI_PENDING;
}

TEST(Dma, TransferAcrossVblankPresentsThenRaisesTheNmi) {
    boot();
    ppu_set_present_callback(count_present);
    catch_up = {};
    // Bit 7 of $4200 enables the V-blank NMI; it is put straight into the shadow, with no bus
    // write and no cycles.
    console_memory.reg_shadow[0x4200] = 0x80;
    set_wram_address(0x8000);
    set_channel(0, 0x00, 0x80, 0x7E1000, 1000);
    at_line_start(224);
    dma_do_channel(0);
    ppu_set_present_callback(nullptr);
    // 8008 cycles: five line ends and the H-blank of line 229
    EXPECT_EQ(cpu_state.v_counter, 229u);
    EXPECT_EQ(cpu_state.cycles, 8008 - 5 * 1368);
    EXPECT_EQ(cpu_state.event_kind, LINE_END);
    EXPECT_EQ(catch_up.presents, 1);
    // The frame was presented while the transfer was still open, and the next check shows that the
    // NMI was not yet pending at that moment.
    EXPECT_EQ(catch_up.in_dma_at_present, 1);
    EXPECT_EQ(catch_up.nmi_at_present, 0u);
    EXPECT_NE(cpu_state.flags & NMI_PENDING, 0u);
    EXPECT_EQ(console_memory.reg_shadow[0x4210], 0x80);
}

TEST(Dma, CountZeroMovesAWholeBankAndRunsEveryEventInside) {
    boot();
    ppu_set_present_callback(count_present);
    catch_up = {};
    console_memory.reg_shadow[0x4200] = 0x80; // NMI on
    // Mixing in the high address byte makes the pages differ, so a copy that is off by whole pages
    // would be noticed.
    for (uint32_t i = 0; i < 0x10000; ++i)
        ram()[0x10000 + i] = uint8_t(i ^ (i >> 8));
    set_wram_address(0x0000);
    // $7F:0000 is offset 0x10000 in work RAM, so the source is the upper bank and the port fills
    // the lower one without overlap.
    set_channel(0, 0x00, 0x80, 0x7F0000, 0);
    at_line_start(224);
    dma_do_channel(0);
    ppu_set_present_callback(nullptr);
    // 8 + 8 * 65536 cycles are 383 lines and 352 cycles: two V-blanks, two frame ends
    EXPECT_EQ(cpu_state.cycles, 352);
    // 224 + 383 is 607, and two frames of 263 lines, 0 to 262, take away 526, which leaves 81.
    EXPECT_EQ(cpu_state.v_counter, 81u);
    EXPECT_EQ(cpu_state.next_event, emulator_settings.hblank_start);
    EXPECT_EQ(catch_up.presents, 2);
    EXPECT_EQ(catch_up.in_dma_at_present, 2);
    EXPECT_NE(cpu_state.flags & FRAME_END, 0u);
    // 65536 steps bring the 16-bit address back to where it began.
    EXPECT_EQ(dma_channels[0].a_address, 0x0000);
    // A step of 0x1111 samples sixteen bytes, including the first and the last of the bank.
    for (uint32_t i = 0; i < 0x10000; i += 0x1111)
        EXPECT_EQ(ram()[i], uint8_t(i ^ (i >> 8))) << i;
    EXPECT_EQ(ppu_state.wram_address, 0x10000u);
}

// ---- H-DMA ----

// Runs H-DMA lines from the frame start and records how many bytes reached the work-RAM port
// on each line, until the mask is empty or `lines` have run.
std::vector<int> hdma_writes_per_line(uint32_t lines) {
    std::vector<int> writes;
    // The setup takes its channels from the $420C shadow, so a caller must store the mask there
    // before calling this.
    hdma_frame_setup();
    uint8_t mask = ppu_derived.hdma_mask;
    for (uint32_t line = 0; line < lines && mask; ++line) {
        const uint32_t before = ppu_state.wram_address;
        mask = hdma_do_line(mask);
        // The distance the port address moved is the number of bytes written, which holds as long
        // as the transfer does not write $2181-$2183 itself.
        writes.push_back(int(ppu_state.wram_address - before));
    }
    // hdma_do_line hands back the channels still active, and the tests look for that result in
    // this field.
    ppu_derived.hdma_mask = mask;
    return writes;
}

TEST(Hdma, DirectTableLineCounts) {
    boot();
    const uint8_t table[] = {0x83, 0xA1, 0xA2, 0xA3, 0x03, 0xB1, 0x80, 0xC1, 0x00};
    std::memcpy(ram() + 0x3000, table, sizeof table);
    set_wram_address(0x4000);
    set_channel(1, 0x00, 0x80, 0x7E3000, 0);
    console_memory.reg_shadow[0x420C] = 0x02;
    const std::vector<int> writes = hdma_writes_per_line(300);
    // $83: three lines written; $03: one written, two waiting; $80: one written, 127 waiting
    std::vector<int> expected = {1, 1, 1, 1, 0, 0, 1};
    // Three lines from $83, three from $03 and the writing line of $80 make 7. Here $80 is 128
    // lines without repeat, so 127 silent ones follow.
    expected.resize(7 + 127, 0);
    expected.push_back(0); // the $00 line stops the channel
    EXPECT_EQ(writes, expected);
    EXPECT_EQ(ppu_derived.hdma_mask, 0);
    EXPECT_EQ(std::vector<uint8_t>(ram() + 0x4000, ram() + 0x4006),
              (std::vector<uint8_t>{0xA1, 0xA2, 0xA3, 0xB1, 0xC1, 0x55}));
    const DmaChannel& ch = dma_channels[1];
    // The table pointer stops on the ending $00 at index 8 and not behind it.
    EXPECT_EQ(ch.table_address, 0x3008);
    EXPECT_EQ(ch.data_address, 0x3008);
    EXPECT_EQ(console_memory.reg_shadow[0x4315] | console_memory.reg_shadow[0x4316] << 8, 0x3008);
}

TEST(Hdma, IndirectTakesTheDataBankFromItsRegister) {
    boot();
    const uint8_t table[] = {0x82, 0x00, 0x50, 0x01, 0x00, 0x60, 0x00};
    // The table holds pointers in place of data: $82 takes two bytes from $5000 on, one per line,
    // and $01 takes one from $6000.
    std::memcpy(ram() + 0x3000, table, sizeof table);
    ram()[0x15000] = 0xD1; // $7F:5000
    ram()[0x15001] = 0xD2;
    ram()[0x16000] = 0xE1; // $7F:6000
    set_wram_address(0x4000);
    set_channel(2, 0x40, 0x80, 0x7E3000, 0);
    // The indirect data bank is separate from the table bank $7E, and set_channel does not write
    // it.
    write(0x4327, 0x7F);
    console_memory.reg_shadow[0x420C] = 0x04;
    EXPECT_EQ(hdma_writes_per_line(10), (std::vector<int>{1, 1, 1, 0}));
    EXPECT_EQ(std::vector<uint8_t>(ram() + 0x4000, ram() + 0x4004),
              (std::vector<uint8_t>{0xD1, 0xD2, 0xE1, 0x55}));
    const DmaChannel& ch = dma_channels[2];
    EXPECT_EQ(ch.data_bank, 0x7F);
    EXPECT_EQ(ch.table_address, 0x3006);
    // The register pair shows where the data pointer stopped, one past the single byte read at
    // $6000.
    EXPECT_EQ(console_memory.reg_shadow[0x4325] | console_memory.reg_shadow[0x4326] << 8, 0x6001);
    EXPECT_EQ(bus_get_byte(0x4327), 0x7F);
}

TEST(Hdma, StoppingChannelsAndTheirOrder) {
    boot();
    // channel 0: an empty table; channel 3: to $2118, which H-DMA never writes; channels 5 and 6
    // write the work-RAM port on the same lines, 5 first
    ram()[0x3000] = 0x00;
    const uint8_t vram_table[] = {0x01, 0x12, 0x34, 0x00};
    std::memcpy(ram() + 0x3100, vram_table, sizeof vram_table);
    const uint8_t five[] = {0x02, 0x51, 0x00}; // write once, wait one line
    const uint8_t six[] = {0x82, 0x61, 0x62, 0x00};
    std::memcpy(ram() + 0x3200, five, sizeof five);
    std::memcpy(ram() + 0x3300, six, sizeof six);
    set_channel(0, 0x00, 0x80, 0x7E3000, 0);
    set_channel(3, 0x01, 0x18, 0x7E3100, 0);
    set_channel(5, 0x00, 0x80, 0x7E3200, 0);
    set_channel(6, 0x00, 0x80, 0x7E3300, 0);
    set_wram_address(0x4000);
    write(0x2115, 0x80);
    write(0x2116, 0);
    write(0x2117, 0);
    // $69 is channels 0, 3, 5 and 6. The first line must drop channel 0 for its empty table and
    // channel 3 for its target, leaving $60.
    console_memory.reg_shadow[0x420C] = 0x69;
    hdma_frame_setup();
    EXPECT_EQ(hdma_do_line(0x69), 0x60);
    EXPECT_EQ(std::vector<uint8_t>(ram() + 0x4000, ram() + 0x4002),
              (std::vector<uint8_t>{0x51, 0x61}));
    EXPECT_EQ(hdma_do_line(0x60), 0x60);
    EXPECT_EQ(ram()[0x4002], 0x62);
    // Both tables cover two lines, $02 with one write and $82 with two, so the third line reads
    // their end marks and stops both channels. That makes three bytes in total and a port address
    // of 0x4003.
    EXPECT_EQ(hdma_do_line(0x60), 0x00);
    EXPECT_EQ(ppu_state.wram_address, 0x4003u);
    EXPECT_EQ(ppu_memory.vram[0], 0);
    EXPECT_EQ(ppu_memory.vram[1], 0);
    EXPECT_EQ(ppu_state.vram_address, 0);
    // an unmapped data block stops the channel too
    boot(true);
    const uint8_t indirect[] = {0x01, 0x00, 0x60};
    std::memcpy(ram() + 0x3000, indirect, sizeof indirect);
    set_channel(4, 0x40, 0x80, 0x7E3000, 0);
    write(0x4347, 0x00); // $00:6000 is unmapped in this layout
    console_memory.reg_shadow[0x420C] = 0x10;
    hdma_frame_setup();
    // The entry itself is valid, one line with its data at $6000, so the unmapped block is what
    // ends the channel.
    EXPECT_EQ(hdma_do_line(0x10), 0x00);
}

struct PatternCase {
    uint8_t mode, b;
    std::vector<uint8_t> data;
    uint16_t colour; // the colour expected in entry `entry`
    uint8_t entry;
    // Patterns that send only one byte of a colour compare the low half alone, since the other
    // half was never sent.
    uint16_t colour_mask;
};

TEST(Hdma, BytesPerLineByMode) {
    const PatternCase cases[] = {
        {0, 0x22, {0x34}, 0x0034, 2, 0x00FF},
        {1, 0x21, {4, 0x56}, 0x0056, 4, 0x00FF},
        {2, 0x22, {0x34, 0x12}, 0x1234, 2, 0x7FFF},
        {3, 0x21, {6, 6, 0x78, 0x56}, 0x5678, 6, 0x7FFF},
        {4, 0x21, {3, 0x9A, 0x00, 0x42}, 0x009A, 3, 0x00FF},
        {5, 0x21, {4, 0x56}, 0x0056, 4, 0x00FF},
        {6, 0x22, {0x34, 0x12}, 0x1234, 2, 0x7FFF},
        {7, 0x21, {6, 6, 0x78, 0x56}, 0x5678, 6, 0x7FFF},
    };
    for (const PatternCase& c : cases) {
        SCOPED_TRACE(int(c.mode));
        boot();
        // Serves the patterns that write only $2122; the ones starting at $2121 send their own
        // colour number as the first byte.
        write(0x2121, 2);
        std::vector<uint8_t> table = {0x01};
        table.insert(table.end(), c.data.begin(), c.data.end());
        std::memcpy(ram() + 0x3000, table.data(), table.size());
        set_channel(0, c.mode, c.b, 0x7E3000, 0);
        console_memory.reg_shadow[0x420C] = 0x01;
        hdma_frame_setup();
        // Cleared after the frame setup, so the cost checked below is that of the line alone.
        cpu_state.cycles = 0;
        hdma_do_line(0x01);
        EXPECT_EQ(ppu_state.cgram[c.entry] & c.colour_mask, c.colour);
        // The pointer moves past the count byte and the data, so this also checks how many bytes
        // the mode takes: four for mode 3 end at 0x3005.
        EXPECT_EQ(dma_channels[0].table_address, 0x3001 + c.data.size());
        // the line-count byte through the bus, then 8 per data byte
        EXPECT_EQ(cpu_state.cycles, int32_t(8 + 8 * c.data.size()));
        if (c.mode == 4) {
            // The fourth register of the pattern is $2124, so $42 arriving there shows that all
            // four bytes were sent.
            EXPECT_EQ(console_memory.reg_shadow[0x2124], 0x42);
        }
    }
}

// ---- deferred drawing around transfers ----

struct Rows {
    ScreenPixel row[4];
} rows;

void capture_rows(uint32_t, uint32_t, uint32_t) {
    // Rows 99 and 100 are the last before and the first after the change; 50 and 150 show that it
    // holds on both sides.
    const uint32_t at[4] = {50, 99, 100, 150};
    for (int i = 0; i < 4; ++i)
        rows.row[i] = frame_buffer[at[i] * 512 + 20];
}

// Steps the scheduler (no instructions) until `line` is reached.
void run_lines_to(uint32_t line) {
    // Jumps from one scheduler event to the next, so no CPU code runs. It returns at once when the
    // counter is already on the line, so reaching the same line in the next frame needs another
    // line in between.
    while (cpu_state.v_counter != line) {
        cpu_state.cycles = cpu_state.next_event;
        process_line_event();
    }
}

TEST(DeferredDrawing, VideoMemoryDmaDrawsPendingLinesFirst) {
    boot();
    ppu_set_present_callback(capture_rows);
    write(0x2105, 0x00); // mode 0
    write(0x2107, 0x04); // BG1 map at word $0400, all tile 0
    write(0x210B, 0x01); // BG1 tiles at word $1000
    write(0x212C, 0x01);
    write(0x2121, 1);
    // Colour 1 becomes $03E0, green only, and colour 3 becomes $001F, red only, so a single pixel
    // tells which version of the tile was drawn.
    write(0x2122, 0xE0); // colour 1 green
    write(0x2122, 0x03);
    write(0x2121, 3);
    write(0x2122, 0x1F); // colour 3 red
    write(0x2122, 0x00);
    // Word $1000 is byte 0x2000. Plane 0 is the low byte of each word, so the even bytes are
    // filled and plane 1 stays 0.
    for (uint32_t r = 0; r < 8; ++r)
        ppu_memory.vram[0x2000 + 2 * r] = 0xFF; // plane 0 of tile 0: colour 1
    write(0x2100, 0x80); // the blanking flag follows bit 7 only when it changes
    write(0x2100, 0x0F);
    std::memset(ram() + 0x1000, 0xFF, 16);
    write(0x2115, 0x80);
    write(0x2116, 0x00);
    write(0x2117, 0x10);
    // Only high bytes are sent, from a fixed source. With $2115 at $80 each one steps the word
    // address, so eight bytes fill plane 1 and turn the whole tile from colour 1 into colour 3.
    set_channel(0, 0x08, 0x19, 0x7E1000, 8); // plane 1: colour 3

    run_lines_to(100); // rows 0-99 latched, none drawn
    ASSERT_NE(ppu_derived.pending_start_line, ppu_derived.current_line);
    dma_do_channel(0);
    // Equal line numbers mean nothing is waiting: the transfer had to draw rows 0-99 with the old
    // tile before changing it.
    EXPECT_EQ(ppu_derived.pending_start_line, ppu_derived.current_line);
    run_lines_to(ppu_state.screen_height + 1);
    ppu_set_present_callback(nullptr);
    EXPECT_EQ(rows.row[0], rows.row[1]);
    EXPECT_EQ(rows.row[2], rows.row[3]);
    // The frame buffer holds red in its top five bits, whereas a palette entry holds it in the
    // lowest five.
    EXPECT_EQ(rows.row[1] >> 11, 0u) << "old tile: green";
    EXPECT_EQ(rows.row[2] >> 11, 31u) << "new tile: red";
}

TEST(DeferredDrawing, EveryTransferReachingTheVideoDataPortsDrawsFirst) {
    struct Case {
        bool hdma;
        uint8_t mode, b;
        bool draws;
    };
    // What counts is whether the registers the mode covers include $2118 or $2119. Mode 4 from $16
    // covers $2116-$2119 and draws; mode 3 from $16 covers only $2116 and $2117 and does not.
    const Case cases[] = {
        {false, 0, 0x18, true},  {false, 0, 0x19, true}, {false, 1, 0x17, true},
        {false, 4, 0x16, true},  {false, 3, 0x19, true}, {false, 4, 0x40, false},
        {false, 0, 0x80, false}, {true, 0, 0x19, true},  {true, 1, 0x17, true},
        {true, 4, 0x15, true},   {true, 3, 0x16, false}, {true, 0, 0x80, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.hdma ? "H-DMA" : "DMA") << " mode " << int(c.mode) << " B " << int(c.b));
        boot();
        const uint8_t table[] = {0x01, 0x12, 0x34, 0x56, 0x78, 0x00};
        std::memcpy(ram() + 0x3000, table, sizeof table);
        // General DMA starts one byte later to skip the line count, so both kinds send the same
        // data bytes.
        set_channel(0, c.mode, c.b, c.hdma ? 0x7E3000 : 0x7E3001, 4);
        run_lines_to(262);
        run_lines_to(50); // 49 rows latched
        ASSERT_NE(ppu_derived.pending_start_line, ppu_derived.current_line);
        if (c.hdma) {
            console_memory.reg_shadow[0x420C] = 0x01;
            hdma_frame_setup();
            hdma_do_line(0x01);
        } else {
            dma_do_channel(0);
        }
        EXPECT_EQ(ppu_derived.pending_start_line == ppu_derived.current_line, c.draws);
    }
}

TEST(DeferredDrawing, HdmaRegisterWriteOfALatchedLineDrawsFirst) {
    boot();
    ppu_set_present_callback(capture_rows);
    write(0x2121, 0);
    write(0x2122, 0xFF);
    write(0x2122, 0x7F); // white backdrop
    write(0x2100, 0x80);
    write(0x2100, 0x0F);
    // brightness 15 for 100 lines, then 8
    const uint8_t table[] = {0x64, 0x0F, 0x01, 0x08, 0x00};
    // $64 is 100 lines without repeat: $0F is written once and kept, and the next entry writes $08
    // on the 101st line.
    std::memcpy(ram() + 0x3000, table, sizeof table);
    set_channel(0, 0x00, 0x00, 0x7E3000, 0);
    console_memory.reg_shadow[0x420C] = 0x01; // armed by the scheduler at the next frame start
    run_lines_to(262);
    run_lines_to(0);
    EXPECT_EQ(ppu_derived.hdma_mask, 0x01);
    run_lines_to(ppu_state.screen_height + 1);
    ppu_set_present_callback(nullptr);
    EXPECT_EQ(ppu_derived.hdma_mask, 0x00);
    // the write in the H-blank of line 100 shows from the next line, row 100
    EXPECT_EQ(rows.row[0], rows.row[1]);
    EXPECT_EQ(rows.row[2], rows.row[3]);
    EXPECT_GT(rows.row[1] >> 11, rows.row[2] >> 11);
    // Brightness 8 must be darker than 15 but not black, which rules out a blanked screen passing
    // as the change.
    EXPECT_GT(rows.row[2] >> 11, 0u);
}

// ---- wraps at bank ends stay inside the buffers ----

TEST(DmaBounds, WholeBankTransfersFromEveryKindOfWindow) {
    struct Start {
        bool hirom;
        uint32_t address;
    };
    const Start starts[] = {
        {false, 0x008000}, {false, 0x00FFFF}, {false, 0x806000}, {false, 0x002000},
        {false, 0x004000}, {false, 0x700000}, {false, 0x7FFFFF}, {false, 0x7E0000},
        {false, 0xFFFFFF}, {true, 0x306000},  {true, 0x006000},  {true, 0xC0FFFF},
    };
    for (const Start& s : starts)
        for (uint8_t control : {0x00, 0x10}) {
            SCOPED_TRACE(testing::Message() << std::hex << s.address << " " << int(control));
            // Booted anew for each start, since a whole-bank transfer overwrites half of the work
            // RAM that the next case may read.
            boot(s.hirom);
            set_wram_address(0x1FFF0);
            set_channel(0, control, 0x80, s.address, 0);
            at_line_start(0);
            dma_do_channel(0);
            // 0x1FFF0 plus 0x10000 is 0x2FFF0, and in the 17 bits of the port address that is
            // 0x0FFF0, so the writes also cross the end of work RAM.
            EXPECT_EQ(ppu_state.wram_address, 0x0FFF0u);
            // 65536 steps, up or down, return to the starting offset; the bank never changes.
            EXPECT_EQ(dma_channels[0].a_address, uint16_t(s.address));
        }
}

TEST(DmaBounds, HdmaRunsPastTheEndOfItsWindow) {
    // 127 repeated lines of four bytes from the last bytes of each window
    for (uint32_t table : {0x7FFFF0u, 0x00FFF0u, 0x007FF0u, 0x703FF0u, 0x00FFFEu}) {
        SCOPED_TRACE(testing::Message() << std::hex << table);
        boot();
        // $7F:FFF0 is offset 0x1FFF0. The count $FF placed there asks for 127 lines of four bytes,
        // 508 in all, where only 15 bytes are left in the buffer.
        ram()[0x1FFF0] = 0xFF;
        console_memory.lorom_extra_ram[0x1FF0] = 0xFF;
        set_channel(0, 0x04, 0x40, table, 0);
        // The same table read as an indirect one, so that the fetching of pointers crosses the end
        // of the window too.
        set_channel(1, 0x44, 0x40, table, 0);
        console_memory.reg_shadow[0x420C] = 0x03;
        hdma_frame_setup();
        uint8_t mask = 0x03;
        for (int line = 0; line < 240 && mask; ++line)
            mask = hdma_do_line(mask);
    }
}

TEST(DmaBounds, ResetAndRandomChannelValues) {
    boot();
    // power-on channels: mode $FF, bank $FF, every address $FFFF
    set_wram_address(0);
    // No channel has been set up since the boot, so this starts all eight with their power-on
    // values.
    write(0x420B, 0xFF);
    console_memory.reg_shadow[0x420C] = 0xFF;
    hdma_frame_setup();
    for (int line = 0; line < 225; ++line)
        ppu_derived.hdma_mask = hdma_do_line(ppu_derived.hdma_mask);
    EXPECT_EQ(console_memory.reg_shadow[0x4300], 0xFF);
    EXPECT_EQ(console_memory.reg_shadow[0x437F], 0xFF);

    // any channel record and port state a thawed state could hold
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        DmaChannel& ch = dma_channels[round & 7];
        // Filling the record byte by byte reaches combinations that writes to the registers could
        // not produce.
        uint8_t bytes[sizeof(DmaChannel)];
        for (uint8_t& b : bytes)
            b = uint8_t(random());
        std::memcpy(&ch, bytes, sizeof ch);
        // About half the rounds use a short count below 1024; the others may move most of a bank
        // and cross many lines.
        if (random() & 1) ch.byte_count &= 0x3FF;
        // Takes a full 32-bit value, beyond the 17 bits a program can set through $2181-$2183.
        ppu_state.wram_address = random();
        ppu_state.vram_address = uint16_t(random());
        ppu_state.oam_address = uint16_t(random() & 0x3FF);
        at_line_start(random() % 262);
        if (random() & 1) {
            dma_do_channel(round & 7);
        } else {
            uint8_t mask = uint8_t(random());
            for (int line = 0; line < 8; ++line)
                mask = hdma_do_line(mask);
        }
        // The flag has to be clear after each round, or every later transfer would be refused as
        // nested.
        EXPECT_EQ(cpu_state.in_dma, 0);
    }
}

} // namespace

// A game with H-DMA running mid-frame, then fresh memory and an image that is refused: the next
// frame must not touch the freed memory (the old channels' pointers) and leaves the machine idle.
TEST(DmaBounds, RefusedImageAfterAnHdmaGameRunsNothing) {
    boot();
    std::vector<uint8_t> table = {0xFF}; // 127 lines, one byte each
    for (int i = 0; i < 127; ++i)
        table.push_back(uint8_t(0xA0 + i));
    std::memcpy(ram() + 0x3000, table.data(), table.size());
    set_wram_address(0x4000);
    set_channel(1, 0x00, 0x80, 0x7E3000, 0);
    console_memory.reg_shadow[0x420C] = 0x02;
    at_line_start(10);
    // Twenty of the 127 lines have run, so the channel is still active and holds pointers into the
    // present work RAM.
    ASSERT_EQ(hdma_writes_per_line(20).size(), 20u);
    ASSERT_EQ(ppu_derived.hdma_mask, 0x02);

    // memory_init is called here and load_rom directly after it, because boot_image would do both
    // and hide the state in between.
    ASSERT_TRUE(memory_init());
    const std::vector<uint8_t> refused(100, 0);
    ASSERT_EQ(load_rom(nullptr, refused.data(), refused.size()), -1);
    const uint32_t line = cpu_state.v_counter;
    const int32_t cycles = cpu_state.cycles;
    // The frame reports success but leaves the line and cycle counters where they were, so nothing
    // was scheduled or executed.
    EXPECT_TRUE(run_frame());
    EXPECT_EQ(cpu_state.v_counter, line);
    EXPECT_EQ(cpu_state.cycles, cycles);
    EXPECT_EQ(ppu_derived.hdma_mask, 0);
    // Bank $FF is the power-on value, which shows that the channel set up above was reset although
    // the image was refused.
    EXPECT_EQ(dma_channels[1].a_bank, 0xFF);
    // Work RAM is all zero here and not $55, as no image was accepted. One more H-DMA line would
    // have left a byte of the old table's data behind.
    for (uint32_t i = 0; i < 0x20000; ++i)
        ASSERT_EQ(ram()[i], 0) << i;
}
