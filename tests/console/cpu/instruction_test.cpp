// 65C816 instructions: arithmetic and flags, widths, cycle charges, stack and control flow,
// block moves, interrupt entry and emulation mode.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "console/cpu/cpu.h"
#include "tests/console/cpu/cartridge_image.h"

namespace {

constexpr uint16_t CODE = 0x0200; // test code runs from work RAM in bank 0

class Cpu : public testing::Test {
protected:
    void SetUp() override {
        ImageOptions options;
        std::vector<uint8_t> image = make_image(options);
        // Native vectors at $FFE4.., emulation at $FFF4..: each handler address is $9000 + vector.
        for (uint32_t vector = 0xFFE4; vector < 0x10000; vector += 2) {
            if (vector == 0xFFFC) continue; // reset
            image[lorom_offset(vector)] = static_cast<uint8_t>(vector & 0xFF);
            image[lorom_offset(vector) + 1] = 0x90;
        }
        fix_checksum(image, false);
        ASSERT_EQ(boot_image(image), 0);
    }

    static void load(std::initializer_list<uint8_t> code, bool m16 = false, bool x16 = false,
                     bool emulation = false, uint16_t at = CODE) {
        place_code(code, m16, x16, emulation, at);
    }

    static uint8_t flags() { return packed_flags(); }

    static uint16_t pc() { return static_cast<uint16_t>(cpu_current_pc()); }

    static void poke(uint32_t address, uint8_t value) {
        console_memory.ram[address & 0x1FFFF] = value;
    }
};

TEST_F(Cpu, AdcAndSbcBinaryAndDecimal) {
    struct Case {
        uint8_t opcode; // $69 ADC #, $E9 SBC #
        bool wide;
        bool decimal;
        uint16_t a;
        uint16_t m;
        uint8_t carry;
        uint16_t result;
        uint8_t c, z, v, n;
    };
    const Case cases[] = {
        {0x69, false, false, 0x01, 0x01, 0, 0x02, 0, 0, 0, 0},
        {0x69, false, false, 0x7F, 0x01, 0, 0x80, 0, 0, 1, 1},
        {0x69, false, false, 0xFF, 0x01, 0, 0x00, 1, 1, 0, 0},
        {0x69, false, false, 0x80, 0x80, 0, 0x00, 1, 1, 1, 0},
        {0x69, false, false, 0x10, 0x20, 1, 0x31, 0, 0, 0, 0},
        {0x69, false, true, 0x09, 0x01, 0, 0x10, 0, 0, 0, 0},
        {0x69, false, true, 0x99, 0x01, 0, 0x00, 1, 1, 0, 0},
        {0x69, false, true, 0x58, 0x46, 1, 0x05, 1, 0, 0, 0},
        {0x69, false, true, 0x15, 0x26, 0, 0x41, 0, 0, 0, 0},
        {0x69, true, false, 0x7FFF, 0x0001, 0, 0x8000, 0, 0, 1, 1},
        {0x69, true, false, 0xFFFF, 0x0001, 0, 0x0000, 1, 1, 0, 0},
        {0x69, true, false, 0x00FF, 0x0001, 0, 0x0100, 0, 0, 0, 0},
        {0x69, true, true, 0x9999, 0x0001, 0, 0x0000, 1, 1, 0, 0},
        {0x69, true, true, 0x1234, 0x4321, 0, 0x5555, 0, 0, 0, 0},
        {0x69, true, true, 0x0999, 0x0001, 0, 0x1000, 0, 0, 0, 0},
        {0xE9, false, false, 0x05, 0x03, 1, 0x02, 1, 0, 0, 0},
        {0xE9, false, false, 0x05, 0x03, 0, 0x01, 1, 0, 0, 0},
        {0xE9, false, false, 0x00, 0x01, 1, 0xFF, 0, 0, 0, 1},
        {0xE9, false, false, 0x80, 0x01, 1, 0x7F, 1, 0, 1, 0},
        {0xE9, false, false, 0x42, 0x42, 1, 0x00, 1, 1, 0, 0},
        {0xE9, false, true, 0x10, 0x01, 1, 0x09, 1, 0, 0, 0},
        {0xE9, false, true, 0x00, 0x01, 1, 0x99, 0, 0, 0, 1},
        {0xE9, false, true, 0x46, 0x12, 0, 0x33, 1, 0, 0, 0},
        {0xE9, true, false, 0x0000, 0x0001, 1, 0xFFFF, 0, 0, 0, 1},
        {0xE9, true, false, 0x8000, 0x0001, 1, 0x7FFF, 1, 0, 1, 0},
        {0xE9, true, true, 0x1000, 0x0001, 1, 0x0999, 1, 0, 0, 0},
        {0xE9, true, true, 0x0000, 0x0001, 1, 0x9999, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        load({c.opcode, static_cast<uint8_t>(c.m), static_cast<uint8_t>(c.m >> 8)}, c.wide);
        if (c.decimal) cpu_registers.p |= P_D;
        cpu_registers.a = c.wide ? c.a : static_cast<uint16_t>(0xAB00 | c.a);
        cpu_internals.carry = c.carry;
        step();
        const uint8_t p = flags();
        const uint16_t a = c.wide ? cpu_registers.a : static_cast<uint16_t>(cpu_registers.a & 0xFF);
        SCOPED_TRACE(testing::Message()
                     << std::hex << "op " << int(c.opcode) << " a " << c.a << " m " << c.m
                     << (c.decimal ? " decimal" : "") << (c.wide ? " 16" : " 8"));
        EXPECT_EQ(a, c.result);
        if (!c.wide) {
            EXPECT_EQ(cpu_registers.a >> 8, 0xAB); // high byte kept
        }
        EXPECT_EQ((p & P_C) != 0, c.c);
        EXPECT_EQ((p & P_Z) != 0, c.z);
        EXPECT_EQ((p & P_V) != 0, c.v);
        EXPECT_EQ((p & P_N) != 0, c.n);
        EXPECT_EQ(pc(), CODE + (c.wide ? 3 : 2));
    }
}

TEST_F(Cpu, CompareBitAndTestAndSet) {
    // CMP equal: C and Z.
    load({0xC9, 0x40});
    cpu_registers.a = 0x40;
    step();
    EXPECT_EQ(flags() & (P_C | P_Z), P_C | P_Z);
    // CPX 16-bit smaller: no carry, N from bit 15.
    load({0xE0, 0x01, 0x80}, false, true);
    cpu_registers.x = 0x0001;
    step();
    EXPECT_EQ(flags() & (P_C | P_Z | P_N), P_N);

    // BIT # sets only Z.
    load({0x89, 0xC0});
    cpu_registers.a = 0x01;
    cpu_internals.negative = 0;
    cpu_internals.overflow = 0;
    step();
    EXPECT_EQ(flags() & (P_Z | P_N | P_V), P_Z);
    // BIT dp: N and V from the memory byte.
    poke(0x10, 0xC1);
    load({0x24, 0x10});
    cpu_registers.a = 0x01;
    step();
    EXPECT_EQ(flags() & (P_Z | P_N | P_V), P_N | P_V);
    // BIT abs 16-bit: N from bit 15, V from bit 14.
    poke(0x300, 0x00);
    poke(0x301, 0x40);
    load({0x2C, 0x00, 0x03}, true);
    cpu_registers.a = 0x4000;
    step();
    EXPECT_EQ(flags() & (P_Z | P_N | P_V), P_V);

    // TSB / TRB: Z from A & m, then m | A and m & ~A.
    poke(0x20, 0x0F);
    load({0x04, 0x20, 0x14, 0x20});
    cpu_registers.a = 0x30;
    step();
    EXPECT_EQ(console_memory.ram[0x20], 0x3F);
    EXPECT_EQ(flags() & P_Z, P_Z);
    cpu_registers.a = 0x03;
    step();
    EXPECT_EQ(console_memory.ram[0x20], 0x3C);
    EXPECT_EQ(flags() & P_Z, 0);
}

TEST_F(Cpu, ShiftsAndRotates) {
    struct Case {
        uint8_t opcode;
        bool wide;
        uint16_t a;
        uint8_t carry;
        uint16_t result;
        uint8_t carry_out;
    };
    const Case cases[] = {
        {0x0A, false, 0x81, 0, 0x02, 1},    {0x4A, false, 0x81, 0, 0x40, 1},
        {0x2A, false, 0x80, 1, 0x01, 1},    {0x6A, false, 0x01, 1, 0x80, 1},
        {0x0A, true, 0x8001, 0, 0x0002, 1}, {0x2A, true, 0x4000, 1, 0x8001, 0},
        {0x6A, true, 0x0002, 1, 0x8001, 0}, {0x4A, true, 0x0001, 0, 0x0000, 1},
    };
    for (const Case& c : cases) {
        load({c.opcode}, c.wide);
        cpu_registers.a = c.a;
        cpu_internals.carry = c.carry;
        EXPECT_EQ(step(), 8 + 6);
        EXPECT_EQ(c.wide ? cpu_registers.a : (cpu_registers.a & 0xFF), c.result) << int(c.opcode);
        EXPECT_EQ(cpu_internals.carry, c.carry_out) << int(c.opcode);
    }
    // Memory form, 16 bit: written low byte then high byte at consecutive addresses.
    poke(0x40, 0x80);
    poke(0x41, 0x40);
    load({0x06, 0x40}, true);
    step();
    EXPECT_EQ(console_memory.ram[0x40], 0x00);
    EXPECT_EQ(console_memory.ram[0x41], 0x81);
}

TEST_F(Cpu, InstructionCycleCosts) {
    struct Case {
        const char* what;
        std::vector<uint8_t> code;
        bool m16;
        bool x16;
        bool emulation;
        int32_t cycles;
    };
    // Code and data in work RAM (8 per access), F = 8. Pointers: dp $10 -> $0300 (long $00:0300).
    const Case cases[] = {
        {"LDA #8", {0xA9, 0x01}, false, false, false, 16},
        {"LDA #16", {0xA9, 0x01, 0x02}, true, false, false, 24},
        {"ADC #8 (bus read)", {0x69, 0x01}, false, false, false, 16},
        {"LDA dp", {0xA5, 0x10}, false, false, false, 24},
        {"LDA dp 16", {0xA5, 0x10}, true, false, false, 32},
        {"LDA dp,X", {0xB5, 0x10}, false, false, false, 30},
        {"LDX dp,Y", {0xB6, 0x10}, false, false, false, 30},
        {"LDA (dp)", {0xB2, 0x10}, false, false, false, 40},
        {"LDA (dp,X)", {0xA1, 0x10}, false, false, false, 46},
        {"LDA (dp),Y", {0xB1, 0x10}, false, false, false, 40},
        {"LDA [dp]", {0xA7, 0x10}, false, false, false, 48},
        {"LDA [dp],Y", {0xB7, 0x10}, false, false, false, 48},
        {"LDA abs", {0xAD, 0x00, 0x03}, false, false, false, 32},
        {"LDA abs,X", {0xBD, 0x00, 0x03}, false, false, false, 32},
        {"LDA long", {0xAF, 0x00, 0x03, 0x00}, false, false, false, 40},
        {"LDA long,X", {0xBF, 0x00, 0x03, 0x00}, false, false, false, 40},
        {"LDA sr", {0xA3, 0x01}, false, false, false, 30},
        {"LDA (sr),Y", {0xB3, 0x01}, false, false, false, 52},
        {"STA abs 16", {0x8D, 0x00, 0x03}, true, false, false, 40},
        {"INC dp", {0xE6, 0x10}, false, false, false, 38},
        {"INC dp 16", {0xE6, 0x10}, true, false, false, 54},
        {"TSB abs", {0x0C, 0x00, 0x03}, false, false, false, 46},
        {"ASL A", {0x0A}, false, false, false, 14},
        {"INX", {0xE8}, false, false, false, 14},
        {"TAX", {0xAA}, false, false, false, 14},
        {"XBA", {0xEB}, false, false, false, 20},
        {"NOP", {0xEA}, false, false, false, 14},
        {"XCE", {0xFB}, false, false, false, 14},
        {"REP", {0xC2, 0x00}, false, false, false, 22},
        {"BNE taken", {0xD0, 0x10}, false, false, false, 22},
        {"BEQ not taken", {0xF0, 0x10}, false, false, false, 16},
        {"BRA", {0x80, 0x10}, false, false, false, 22},
        {"BRL", {0x82, 0x00, 0x01}, false, false, false, 30},
        {"JMP abs", {0x4C, 0x00, 0x03}, false, false, false, 24},
        {"JMP (a)", {0x6C, 0x10, 0x00}, false, false, false, 40},
        {"JMP (a,X)", {0x7C, 0x10, 0x00}, false, false, false, 46},
        {"JML [a]", {0xDC, 0x10, 0x00}, false, false, false, 60},
        {"JML long", {0x5C, 0x00, 0x03, 0x00}, false, false, false, 32},
        {"JSR abs", {0x20, 0x00, 0x03}, false, false, false, 46},
        {"JSR (a,X)", {0xFC, 0x10, 0x00}, false, false, false, 62},
        {"JSL", {0x22, 0x00, 0x03, 0x00}, false, false, false, 56},
        {"PHA", {0x48}, false, false, false, 22},
        {"PHA 16", {0x48}, true, false, false, 30},
        {"PLA", {0x68}, false, false, false, 28},
        {"PLX 16", {0xFA}, false, true, false, 36},
        {"PHP", {0x08}, false, false, false, 22},
        {"PEA", {0xF4, 0x00, 0x01}, false, false, false, 40},
        {"PEI", {0xD4, 0x10}, false, false, false, 48},
        {"PER", {0x62, 0x00, 0x01}, false, false, false, 46},
        {"MVN", {0x54, 0x00, 0x00}, false, false, false, 52},
        {"BRK native", {0x00, 0x00}, false, false, false, 68},
        {"BRK emulation", {0x00, 0x00}, false, false, true, 54},
        {"COP native", {0x02, 0x00}, false, false, false, 68},
    };
    for (const Case& c : cases) {
        load({}, c.m16, c.x16, c.emulation);
        std::memcpy(console_memory.ram + CODE, c.code.data(), c.code.size());
        cpu_registers.d = 0;
        cpu_registers.db = 0;
        cpu_internals.db_base = 0;
        cpu_registers.x = 0;
        cpu_registers.y = 0;
        cpu_registers.s = 0x1F0;
        cpu_registers.a = 0;
        cpu_internals.zero = 1; // Z clear: BNE taken, BEQ not
        poke(0x10, 0x00);
        poke(0x11, 0x03);
        poke(0x12, 0x00);
        poke(0x1F1, 0x00);
        poke(0x1F2, 0x03);
        EXPECT_EQ(step(), c.cycles) << c.what;
    }
}

TEST_F(Cpu, FetchCostFollowsTheProgramBlock) {
    // From FastROM ($80:8000 at 6): an immediate load costs 6 + 6; a work-RAM operand still 8.
    bus_set_byte(1, 0x00420D);
    const uint8_t code[] = {0xA9, 0x01, 0xAD, 0x00, 0x03};
    std::memcpy(console_memory.rom, code, sizeof code);
    cpu_registers.pb = 0x80;
    cpu_internals.pb_base = 0x800000;
    bus_set_pc_base(0x808000);
    EXPECT_EQ(step(), 12);
    EXPECT_EQ(step(), 6 + 12 + 8);
}

TEST_F(Cpu, AdcImmediateIsAnIdleCandidateButLdaIsNot) {
    load({0xA9, 0x01, 0x69, 0x01});
    cpu_state.idle_loop_address = nullptr;
    step();
    EXPECT_EQ(cpu_state.idle_loop_address, nullptr);
    step();
    EXPECT_EQ(cpu_state.idle_loop_address, console_memory.ram + CODE + 2);
    // INX clears it again.
    load({0xE8});
    cpu_state.idle_loop_address = console_memory.ram;
    step();
    EXPECT_EQ(cpu_state.idle_loop_address, nullptr);
}

TEST_F(Cpu, WidthSwitching) {
    // SEP #$20 in native mode: the next LDA # takes one operand byte.
    load({0xE2, 0x20, 0xA9, 0x12, 0xEA}, true, true);
    cpu_registers.a = 0x3400;
    steps(2);
    EXPECT_EQ(cpu_registers.a, 0x3412);
    EXPECT_EQ(pc(), CODE + 4);
    EXPECT_EQ(cpu_internals.opcode_table, &opcode_table_m1x0);

    // In emulation mode REP #$30 leaves M and X set and the table M1X1.
    load({0xC2, 0x30}, false, false, true);
    step();
    EXPECT_EQ(cpu_registers.p & (P_M | P_X), P_M | P_X);
    EXPECT_EQ(cpu_internals.opcode_table, &opcode_table_m1x1);

    // SEP #$10 clears the index high bytes; REP #$10 afterwards leaves them 0.
    load({0xE2, 0x10, 0xC2, 0x10}, false, true);
    cpu_registers.x = 0x1234;
    cpu_registers.y = 0xABCD;
    steps(2);
    EXPECT_EQ(cpu_registers.x, 0x0034);
    EXPECT_EQ(cpu_registers.y, 0x00CD);
    EXPECT_EQ(cpu_internals.opcode_table, &opcode_table_m1x0);

    // PLP with X set does the same.
    load({0x28}, true, true);
    cpu_registers.s = 0x1F0;
    poke(0x1F1, P_X);
    cpu_registers.x = 0x1234;
    step();
    EXPECT_EQ(cpu_registers.x, 0x34);
    EXPECT_EQ(cpu_internals.opcode_table, &opcode_table_m0x1);

    // PLP in emulation mode keeps M and X set whatever it pulls: PHP pushes them set and a
    // following CLC, XCE enters native mode with 8-bit registers.
    load({0x28, 0x08, 0x18, 0xFB}, false, false, true);
    cpu_registers.s = 0x1F0;
    poke(0x1F1, 0x00);
    steps(2);
    EXPECT_EQ(console_memory.ram[0x1F1] & (P_M | P_X), P_M | P_X);
    steps(2);
    EXPECT_EQ(cpu_registers.p & (P_E | P_M | P_X), P_M | P_X);
    EXPECT_EQ(cpu_internals.opcode_table, &opcode_table_m1x1);

    // REP/SEP reach the unpacked flags too.
    load({0xE2, 0xC3, 0xC2, 0x41});
    steps(1);
    EXPECT_EQ(flags() & (P_C | P_Z | P_V | P_N), P_C | P_Z | P_V | P_N);
    steps(1);
    EXPECT_EQ(flags() & (P_C | P_Z | P_V | P_N), P_Z | P_N);
}

TEST_F(Cpu, TransfersAndExchange) {
    load({0xEB}, false);
    cpu_registers.a = 0x8001;
    step();
    EXPECT_EQ(cpu_registers.a, 0x0180);
    EXPECT_EQ(flags() & (P_N | P_Z), P_N); // N and Z from the new low byte

    // TAX in 8-bit index mode takes the low byte; TXA 16 takes the zero-extended index.
    load({0xAA, 0x8A}, true, false);
    cpu_registers.a = 0x12FF;
    steps(1);
    EXPECT_EQ(cpu_registers.x, 0x00FF);
    EXPECT_EQ(flags() & P_N, P_N);
    steps(1);
    EXPECT_EQ(cpu_registers.a, 0x00FF);

    // TCS in emulation mode forces the stack into page 1; TSC copies all 16 bits.
    load({0x1B, 0x3B}, false, false, true);
    cpu_registers.a = 0x1234;
    step();
    EXPECT_EQ(cpu_registers.s, 0x0134);
    cpu_registers.s = 0x00F0;
    step();
    EXPECT_EQ(cpu_registers.a, 0x00F0);
}

TEST_F(Cpu, DirectPageAndIndexedAddressesWrapOrCarry) {
    // 16-bit LDA dp with D = $FF00, d = $FF: low byte at $00:FFFF (ROM), high byte at $01:0000.
    console_memory.rom[0x7FFF] = 0x34;
    poke(0x0000, 0x12); // $01:0000 is work RAM $0000
    load({0xA5, 0xFF}, true);
    cpu_registers.d = 0xFF00;
    step();
    EXPECT_EQ(cpu_registers.a, 0x1234);

    // dp,X wraps at $FFFF in bank 0 (no page wrap in emulation mode either).
    poke(0x0005, 0x77);
    load({0xB5, 0x06}, false, false, true);
    cpu_registers.d = 0xFFFF;
    cpu_registers.x = 0x00;
    step();
    EXPECT_EQ(cpu_registers.a & 0xFF, 0x77);

    // LDA $FFFF,X with X = 1 carries into the next bank: $7E:FFFF + 1 = $7F:0000.
    console_memory.ram[0x10000] = 0x5A;
    load({0xBD, 0xFF, 0xFF});
    cpu_registers.db = 0x7E;
    cpu_internals.db_base = 0x7E0000;
    cpu_registers.x = 1;
    step();
    EXPECT_EQ(cpu_registers.a & 0xFF, 0x5A);
}

TEST_F(Cpu, CallsAndReturns) {
    // JSR pushes the address of its last byte; RTS returns after it.
    load({0x20, 0x00, 0x03});
    poke(0x300, 0x60); // RTS
    cpu_registers.s = 0x1FF;
    step();
    EXPECT_EQ(pc(), 0x0300);
    EXPECT_EQ(console_memory.ram[0x1FF], 0x02);
    EXPECT_EQ(console_memory.ram[0x1FE], 0x02);
    step();
    EXPECT_EQ(pc(), CODE + 3);
    EXPECT_EQ(cpu_registers.s, 0x1FF);

    // JSL pushes pb and the return address (three bytes); RTL restores pb.
    const uint8_t rtl[] = {0x6B};
    std::memcpy(console_memory.rom + 0x0100, rtl, 1); // $01:8100: a 32 KiB image repeats
    load({0x22, 0x00, 0x81, 0x01});
    step();
    EXPECT_EQ(cpu_registers.pb, 0x01);
    EXPECT_EQ(cpu_current_pc(), 0x018100u);
    EXPECT_EQ(cpu_registers.s, 0x1FC);
    EXPECT_EQ(console_memory.ram[0x1FF], 0x00);
    step();
    EXPECT_EQ(cpu_registers.pb, 0x00);
    EXPECT_EQ(cpu_current_pc(), CODE + 4u);

    // JSR (a,X) reads the pointer in the program bank, then pushes.
    poke(0x0412, 0x00);
    poke(0x0413, 0x03);
    load({0xFC, 0x10, 0x04});
    cpu_registers.x = 2;
    cpu_registers.s = 0x1FF;
    step();
    EXPECT_EQ(pc(), 0x0300);
    EXPECT_EQ(console_memory.ram[0x1FE], 0x02);
}

TEST_F(Cpu, InterruptEntryAndReturn) {
    // Native BRK: pushes pb, BRK + 2 and p; clears decimal, sets I, pb = 0; D register unchanged.
    load({0x00, 0xEE});
    cpu_registers.p = static_cast<uint16_t>(P_D | P_M | P_X);
    cpu_registers.d = 0x1234;
    cpu_registers.s = 0x1FF;
    cpu_internals.carry = 1;
    step();
    EXPECT_EQ(cpu_current_pc(), 0x0090E6u);
    EXPECT_EQ(console_memory.ram[0x1FF], 0x00);                  // pb
    EXPECT_EQ(console_memory.ram[0x1FE], (CODE + 2) >> 8);       // pc high
    EXPECT_EQ(console_memory.ram[0x1FD], (CODE + 2) & 0xFF);     // pc low
    EXPECT_EQ(console_memory.ram[0x1FC], P_D | P_M | P_X | P_C); // packed p
    EXPECT_EQ(cpu_registers.p & (P_D | P_I), P_I);
    EXPECT_EQ(cpu_registers.d, 0x1234);

    // RTI in native mode pulls p, pc and pb.
    poke(0x0600, 0x40);
    bus_set_pc_base(0x000600);
    cpu_registers.s = 0x1F0;
    poke(0x1F1, 0x00); // p: M and X clear
    poke(0x1F2, 0x34);
    poke(0x1F3, 0x82);
    poke(0x1F4, 0x00); // pb
    cpu_registers.x = 0x0012;
    step();
    EXPECT_EQ(cpu_current_pc(), 0x008234u);
    EXPECT_EQ(cpu_internals.opcode_table, &opcode_table_m0x0);
    EXPECT_EQ(cpu_registers.s, 0x1F4);

    // Emulation BRK pushes BRK + 2 and p only, vector $FFFE; RTI there pulls no pb and sets M, X.
    load({0x00, 0xEE}, false, false, true);
    cpu_registers.s = 0x1FF;
    step();
    EXPECT_EQ(cpu_current_pc(), 0x0090FEu);
    EXPECT_EQ(console_memory.ram[0x1FF], (CODE + 2) >> 8);
    EXPECT_EQ(console_memory.ram[0x1FE], (CODE + 2) & 0xFF);
    EXPECT_EQ(cpu_registers.s, 0x1FC);
    poke(0x0600, 0x40);
    bus_set_pc_base(0x000600);
    poke(0x1FD, 0x00);
    step();
    EXPECT_EQ(cpu_current_pc(), CODE + 2u);
    EXPECT_EQ(cpu_registers.p & (P_M | P_X), P_M | P_X);
    EXPECT_EQ(cpu_registers.s, 0x1FF);

    // Vectors of the four entries in both modes.
    struct Vector {
        void (*enter)();
        bool emulation;
        uint32_t target;
    };
    const Vector vectors[] = {
        {cpu_nmi, false, 0x90EA},
        {cpu_irq, false, 0x90EE},
        {cpu_nmi, true, 0x90FA},
        {cpu_irq, true, 0x90FE},
    };
    for (const Vector& v : vectors) {
        load({0xEA}, false, false, v.emulation);
        cpu_registers.pb = 0x7E;
        cpu_internals.pb_base = 0x7E0000;
        bus_set_pc_base(0x7E0200);
        cpu_registers.s = 0x1FF;
        v.enter();
        EXPECT_EQ(cpu_current_pc(), v.target);
        EXPECT_EQ(cpu_registers.pb, 0);
        EXPECT_EQ(cpu_registers.s, v.emulation ? 0x1FC : 0x1FB);
        if (!v.emulation) {
            EXPECT_EQ(console_memory.ram[0x1FF], 0x7E);
        }
    }
    // COP vectors.
    load({0x02, 0x00});
    step();
    EXPECT_EQ(cpu_current_pc(), 0x0090E4u);
    load({0x02, 0x00}, false, false, true);
    step();
    EXPECT_EQ(cpu_current_pc(), 0x0090F4u);
}

TEST_F(Cpu, EmulationStackIsNotConfinedToPageOne) {
    load({0x48}, false, false, true);
    cpu_registers.s = 0x0100;
    cpu_registers.a = 0x99;
    step();
    EXPECT_EQ(console_memory.ram[0x0100], 0x99);
    load({0x48}, false, false, true);
    step();
    EXPECT_EQ(console_memory.ram[0x00FF], 0x99);
    EXPECT_EQ(cpu_registers.s, 0x00FE);
    // XCE into emulation forces page 1.
    load({0x38, 0xFB});
    cpu_registers.s = 0x0345;
    steps(2);
    EXPECT_EQ(cpu_registers.s, 0x0145);
    EXPECT_EQ(cpu_registers.p & P_E, P_E);
    EXPECT_EQ(cpu_internals.carry, 0);
}

TEST_F(Cpu, BlockMoves) {
    struct Case {
        uint8_t opcode;
        bool x16;
        uint16_t a;
        uint16_t x, y;
        int executions;
        uint16_t end_x, end_y;
    };
    const Case cases[] = {
        {0x54, true, 0, 0x1000, 0x1100, 1, 0x1001, 0x1101},
        {0x54, true, 2, 0x1000, 0x1100, 3, 0x1003, 0x1103},
        {0x44, true, 2, 0x1002, 0x1102, 3, 0x0FFF, 0x10FF},
        {0x54, false, 1, 0x00FF, 0x0010, 2, 0x0001, 0x0012}, // 8-bit index wraps in the byte
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 4; ++i)
            console_memory.ram[0x11000 + (c.x & 0xFF00) + i] = 0;
        for (uint32_t i = 0; i < 0x300; ++i)
            console_memory.ram[0x10000 + 0x0F00 + i] = uint8_t(i);
        load({c.opcode, 0x7E, 0x7F}, true, c.x16);
        cpu_registers.a = c.a;
        cpu_registers.x = c.x;
        cpu_registers.y = c.y;
        int executions = 0;
        while (pc() == CODE && executions < 10) {
            step();
            ++executions;
        }
        EXPECT_EQ(executions, c.executions);
        EXPECT_EQ(cpu_registers.a, 0xFFFF);
        EXPECT_EQ(cpu_registers.x, c.end_x);
        EXPECT_EQ(cpu_registers.y, c.end_y);
        EXPECT_EQ(cpu_registers.db, 0x7E);
        // The first byte moved: source $7F:X to destination $7E:Y.
        EXPECT_EQ(console_memory.ram[c.y], console_memory.ram[0x10000 + c.x]);
    }
}

// An interrupt between two executions returns to the block move, which then carries on.
TEST_F(Cpu, InterruptBetweenBlockMoveExecutions) {
    load({0x54, 0x7E, 0x7E}, true, true);
    cpu_registers.a = 2;
    cpu_registers.x = 0x1000;
    cpu_registers.y = 0x1100;
    cpu_registers.s = 0x1FF;
    step();
    cpu_irq();
    EXPECT_EQ(console_memory.ram[0x1FE], CODE >> 8);
    EXPECT_EQ(console_memory.ram[0x1FD], CODE & 0xFF);
    EXPECT_EQ(cpu_registers.a, 1);
}

TEST_F(Cpu, BranchSkipAfterSoundPortReadWithSoundOff) {
    // Backward BNE falls through even with Z clear; a forward one tests Z.
    load({0xEA, 0xD0, 0xFD});
    cpu_internals.zero = 1;
    step();
    cpu_state.branch_skip = 1;
    step();
    EXPECT_EQ(pc(), CODE + 3);
    EXPECT_EQ(cpu_state.branch_skip, 0);

    load({0xD0, 0x10});
    cpu_internals.zero = 1;
    cpu_state.branch_skip = 1;
    step();
    EXPECT_EQ(pc(), CODE + 2 + 0x10);

    // BRA ignores the flag.
    load({0x80, 0xFE});
    cpu_state.branch_skip = 1;
    step();
    EXPECT_EQ(pc(), CODE);
    EXPECT_EQ(cpu_state.branch_skip, 1);
}

TEST_F(Cpu, BranchesStayInTheirBankAndKeepTheFetchSpeed) {
    load({0x80, 0x00});
    bus_set_pc_base(0x000200);
    // BRA from $FFF0-ish of bank 0 wraps within the bank.
    console_memory.rom[0x7FF0] = 0x80;
    console_memory.rom[0x7FF1] = 0x20;
    bus_set_pc_base(0x00FFF0);
    step();
    EXPECT_EQ(cpu_current_pc(), 0x000012u);
    EXPECT_EQ(cpu_state.fetch_speed, 8u);
}

TEST_F(Cpu, StopAndWait) {
    load({0xDB});
    step();
    step();
    EXPECT_EQ(pc(), CODE);
    EXPECT_EQ(cpu_state.flags & CPU_STOPPED, CPU_STOPPED);

    // WAI with an IRQ source already active continues at once.
    load({0xCB, 0xEA});
    cpu_state.irq_sources = 1;
    EXPECT_EQ(step(), 20);
    EXPECT_EQ(pc(), CODE + 1);
    // Without one it halts on itself; with idle skipping the clock jumps to the next event.
    cpu_state.irq_sources = 0;
    load({0xCB});
    cpu_state.next_event = 1000;
    step();
    EXPECT_EQ(pc(), CODE);
    EXPECT_EQ(cpu_state.waiting, 1);
    EXPECT_EQ(cpu_state.cycles, 1000);
    raise_irq(2);
    EXPECT_EQ(pc(), CODE + 1);
    EXPECT_EQ(cpu_state.waiting, 0);
}

uint32_t hooked_at = 0;
void test_hook() {
    hooked_at =
        cpu_internals.pb_base + static_cast<uint32_t>(cpu_state.opcode_ptr - cpu_state.pc_base_ptr);
    // Run the displaced instruction, LDA #, from the current table.
    cpu_internals.opcode_table->handler[0xA9]();
}

TEST_F(Cpu, WdmRunsTheHookOrSkipsItsSignature) {
    load({0x42, 0x00, 0xEA});
    EXPECT_EQ(step(), 16);
    EXPECT_EQ(pc(), CODE + 2);

    cpu_set_hook_handler(test_hook);
    load({0x42, 0x5A, 0xEA});
    step();
    cpu_set_hook_handler(nullptr);
    EXPECT_EQ(hooked_at, CODE);
    EXPECT_EQ(cpu_registers.a & 0xFF, 0x5A);
    EXPECT_EQ(pc(), CODE + 2);
    for (const OpcodeTable* table :
         {&opcode_table_m0x0, &opcode_table_m0x1, &opcode_table_m1x0, &opcode_table_m1x1})
        EXPECT_EQ(table->handler[0x42], opcode_table_m1x1.handler[0x42]);
}

TEST_F(Cpu, TablesShareExactlyTheWidthIndependentHandlers) {
    const OpcodeTable* tables[] = {&opcode_table_m0x0, &opcode_table_m0x1, &opcode_table_m1x0,
                                   &opcode_table_m1x1};
    // M-only opcodes differ between M0 and M1 and not by X; X-only the other way round.
    const uint8_t m_only[] = {0x69, 0xA5, 0x0A, 0x48, 0x8A, 0x9C, 0x04};
    const uint8_t x_only[] = {0xA2, 0xE8, 0x54, 0xDA, 0xAA, 0xBA, 0x9B};
    const uint8_t shared[] = {0x00, 0x18, 0x20, 0x28, 0x42, 0x80, 0xC2, 0xCB, 0xEB, 0xFB};
    for (uint8_t op : m_only) {
        EXPECT_NE(tables[0]->handler[op], tables[2]->handler[op]) << int(op);
        EXPECT_EQ(tables[0]->handler[op], tables[1]->handler[op]) << int(op);
    }
    for (uint8_t op : x_only) {
        EXPECT_NE(tables[0]->handler[op], tables[1]->handler[op]) << int(op);
        EXPECT_EQ(tables[0]->handler[op], tables[2]->handler[op]) << int(op);
    }
    for (uint8_t op : shared)
        for (const OpcodeTable* t : tables)
            EXPECT_EQ(t->handler[op], tables[0]->handler[op]);
}

} // namespace
