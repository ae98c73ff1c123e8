// Sound-CPU instructions: flags, results, addressing, cycles and lengths.

#include "tests/console/apu/apu_test_support.h"

#include <cctype>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Runs sound-CPU instructions one step at a time and compares registers, flags, memory, cost and
// program counter with expected values. A table of before-and-after states drives one
// parameterized test; a sweep over the 256 opcodes, hand-built stack, vector and wrap cases, and
// seeded random programs cover the rest. Each test places code in sound RAM, sets the program
// counter and registers, calls step(), then reads the results. Registers, flags and RAM are shared
// state that carries over from one step() to the next, so a test must reset whatever its next
// check depends on. The packed registers are compared after apu_write_back_registers() in the
// table test, while other tests also read the live state in apu_internal.
constexpr std::uint16_t ORIGIN = 0x0400;

// One byte of sound RAM, used both to seed memory and to check it. The address is absolute, not a
// direct-page offset: the row that reads dp $F4 with P set seeds $01F4.
struct Byte {
    std::uint16_t address;
    std::uint8_t value;
};

// One row is a full machine state before and after a single instruction. Rows are filled by
// position, so a new field in the middle would shift the values of the existing rows.
struct InstructionCase {
    // Doubles as the test name once case_name() has replaced punctuation, so it can hold operand
    // syntax such as "MOV A,(X)+".
    const char* name;
    // Operands stand in memory order: addresses are low byte first, and dp,dp forms give the
    // source before the destination. In the bit forms the word holds a 13-bit address with the bit
    // number above it: $A510 is bit 5 of $0510, mask $20.
    std::vector<std::uint8_t> code; // at ORIGIN
    // Y is the high byte and A the low one, so Y = 5 with A = 0 is written 0x0500.
    std::uint16_t ya;
    std::uint8_t x;
    // Often set to the opposite of the expected result, or to flags that must survive, so that an
    // instruction which fails to touch or keep a flag is caught. DAA and DAS also take H and C as
    // input: $05 with H set becomes $0B.
    std::uint8_t psw;
    std::vector<Byte> ram_in;
    // For DIV the quotient goes to A and the remainder to Y: $1234 / $10 is $123 remainder 4, of
    // which A keeps $23, giving 0x0423.
    std::uint16_t ya_out;
    std::uint8_t x_out;
    // The whole byte is compared, so flags the instruction leaves alone must be listed too. In the
    // SUBW row for H, $0080 - $0001 = $007F gives the overflow term ($0080 ^ $0001) & ($0080 ^
    // $007F) = $0081: bit 7 is set, so H is expected, and bit 15 is clear, so V is not.
    std::uint8_t psw_out;
    // Just the listed bytes are compared; an empty list means the row makes no claim about memory.
    std::vector<Byte> ram_out;
    int cycles; // sound-CPU cycles
    // ORIGIN plus the length for straight-line code, or the target of a taken branch: BMI with
    // offset $F0 goes to $0402 - $10 = $03F2.
    std::uint16_t pc_out;
    // Expected divergence: set where the console itself behaves differently; the result above is
    // what this emulator does on purpose.
    const char* console_differs = nullptr;
};

// Printed by name, so the test list stays readable and the same from build to build.
void PrintTo(const InstructionCase& c, std::ostream* os) {
    *os << c.name;
}

// PSW bits.
constexpr std::uint8_t N = 0x80, V = 0x40, P = 0x20, H = 0x08, Z = 0x02, C = 0x01;

// Rows are independent, as each one runs as its own test. Wrap rows are built so that a missing
// wrap reads a different cell: dp $F0 + X $20 must read $10, not $0110. Decimal rows follow both
// corrections: DAA on $9A adds $60 and then $06, ending at $00 with C set, and DAS on $FF with C
// and H clear subtracts both to reach $99. Where the last field is given, it states how the
// console differs, and the expected values remain those of the emulator.
const std::vector<InstructionCase> kInstructionCases = {
    // ADC, SBC
    {"ADC overflow into bit 7", {0x88, 0x01}, 0x007F, 0, 0, {}, 0x0080, 0, N | V, {}, 2, 0x0402},
    {"ADC carry in and out, H cleared",
     {0x88, 0xFF},
     0x0001,
     0,
     H | C,
     {},
     0x0001,
     0,
     C,
     {},
     2,
     0x0402,
     "H is set by a carry out of bit 3"},
    {"ADC to zero", {0x88, 0x01}, 0x00FF, 0, 0, {}, 0x0000, 0, Z | C, {}, 2, 0x0402},
    {"SBC overflow", {0xA8, 0x01}, 0x0080, 0, C, {}, 0x007F, 0, V | C, {}, 2, 0x0402},
    {"SBC borrow, H cleared", {0xA8, 0x01}, 0x0000, 0, H, {}, 0x00FE, 0, N, {}, 2, 0x0402},
    {"SBC with no borrow out of bit 3, H cleared",
     {0xA8, 0x01},
     0x000F,
     0,
     C,
     {},
     0x000E,
     0,
     C,
     {},
     2,
     0x0402,
     "H is set when bit 3 does not borrow"},
    {"ADC dp,dp stores into the second operand",
     {0x89, 0x10, 0x20},
     0,
     0,
     C,
     {{0x10, 0x05}, {0x20, 0x10}},
     0,
     0,
     0,
     {{0x20, 0x16}, {0x10, 0x05}},
     6,
     0x0403},
    // compares
    {"CMP A,#imm keeps V and H",
     {0x68, 0x20},
     0x0010,
     0,
     V | H,
     {},
     0x0010,
     0,
     N | V | H,
     {},
     2,
     0x0402},
    {"CMP X,#imm equal", {0xC8, 0x05}, 0, 0x05, 0, {}, 0, 0x05, Z | C, {}, 2, 0x0402},
    {"CMP Y,#imm below", {0xAD, 0x06}, 0x0500, 0, C, {}, 0x0500, 0, N, {}, 2, 0x0402},
    {"CMP dp,#imm",
     {0x78, 0x40, 0x10},
     0,
     0,
     0,
     {{0x10, 0x41}},
     0,
     0,
     C,
     {{0x10, 0x41}},
     5,
     0x0403},
    // logic, dp,dp and (X),(Y) forms
    {"OR dp,dp",
     {0x09, 0x10, 0x20},
     0,
     0,
     0,
     {{0x10, 0x0F}, {0x20, 0xF0}},
     0,
     0,
     N,
     {{0x20, 0xFF}},
     6,
     0x0403},
    {"AND dp,#imm",
     {0x38, 0x0F, 0x30},
     0,
     0,
     0,
     {{0x30, 0x3C}},
     0,
     0,
     0,
     {{0x30, 0x0C}},
     5,
     0x0403},
    {"EOR (X),(Y)",
     {0x59},
     0x4100,
     0x40,
     0,
     {{0x40, 0xFF}, {0x41, 0xFF}},
     0x4100,
     0x40,
     Z,
     {{0x40, 0x00}},
     5,
     0x0401},
    // addressing
    {"dp+X wraps in the page",
     {0xF4, 0xF0},
     0,
     0x20,
     0,
     {{0x10, 0x99}},
     0x0099,
     0x20,
     N,
     {},
     4,
     0x0402},
    {"!abs+X wraps at $FFFF",
     {0xF5, 0xFF, 0xFF},
     0,
     0x02,
     0,
     {{0x0001, 0x42}},
     0x0042,
     0x02,
     0,
     {},
     5,
     0x0403},
    {"!abs+Y wraps at $FFFF",
     {0xF6, 0xFE, 0xFF},
     0x0300,
     0,
     0,
     {{0x0001, 0x42}},
     0x0342,
     0,
     0,
     {},
     5,
     0x0403},
    {"[dp+X]",
     {0xE7, 0x10},
     0,
     0x02,
     0,
     {{0x12, 0x00}, {0x13, 0x05}, {0x0500, 0x55}},
     0x0055,
     0x02,
     0,
     {},
     6,
     0x0402},
    {"[dp]+Y",
     {0xF7, 0x10},
     0x1000,
     0,
     0,
     {{0x10, 0xF8}, {0x11, 0x04}, {0x0508, 0x66}},
     0x1066,
     0,
     0,
     {},
     6,
     0x0402},
    {"[dp]+Y pointer at $FF takes its high byte from $0100",
     {0xF7, 0xFF},
     0,
     0,
     0,
     {{0x00FF, 0x10}, {0x0100, 0x05}, {0x0510, 0x77}},
     0x0077,
     0,
     0,
     {},
     6,
     0x0402},
    {"[dp+X] at $FF with P set reads $01FF and $0200",
     {0xE7, 0xFF},
     0,
     0,
     P,
     {{0x01FF, 0x20}, {0x0200, 0x06}, {0x0620, 0x5A}},
     0x005A,
     0,
     P,
     {},
     6,
     0x0402},
    {"P set: dp $F4 is plain RAM",
     {0xE4, 0xF4},
     0,
     0,
     P,
     {{0x01F4, 0x11}},
     0x0011,
     0,
     P,
     {},
     3,
     0x0402},
    {"MOV A,(X)+", {0xBF}, 0, 0x10, 0, {{0x10, 0x80}}, 0x0080, 0x11, N, {}, 4, 0x0401},
    {"MOV (X)+,A sets no flag",
     {0xAF},
     0x0077,
     0x10,
     Z,
     {},
     0x0077,
     0x11,
     Z,
     {{0x10, 0x77}},
     4,
     0x0401},
    {"MOV dp,#imm", {0x8F, 0x55, 0x10}, 0, 0, Z, {}, 0, 0, Z, {{0x10, 0x55}}, 5, 0x0403},
    {"MOV dp,dp", {0xFA, 0x10, 0x20}, 0, 0, 0, {{0x10, 0x81}}, 0, 0, 0, {{0x20, 0x81}}, 5, 0x0403},
    {"MOV X,SP", {0x9D}, 0, 0, 0, {}, 0, 0xFF, N, {}, 2, 0x0401},
    {"MOV A,#0", {0xE8, 0x00}, 0x0033, 0, N, {}, 0x0000, 0, Z, {}, 2, 0x0402},
    // 16-bit
    {"MOVW YA,dp: high byte wraps in the page",
     {0xBA, 0xFF},
     0,
     0,
     P,
     {{0x01FF, 0x34}, {0x0100, 0x12}},
     0x1234,
     0,
     P,
     {},
     5,
     0x0402},
    {"MOVW dp,YA",
     {0xDA, 0x10},
     0xBEEF,
     0,
     0,
     {},
     0xBEEF,
     0,
     0,
     {{0x10, 0xEF}, {0x11, 0xBE}},
     4,
     0x0402},
    {"INCW",
     {0x3A, 0x10},
     0,
     0,
     0,
     {{0x10, 0xFF}, {0x11, 0x7F}},
     0,
     0,
     N,
     {{0x10, 0x00}, {0x11, 0x80}},
     6,
     0x0402},
    {"DECW to zero",
     {0x1A, 0x10},
     0,
     0,
     0,
     {{0x10, 0x01}, {0x11, 0x00}},
     0,
     0,
     Z,
     {{0x10, 0x00}, {0x11, 0x00}},
     6,
     0x0402},
    {"ADDW overflow, H cleared",
     {0x7A, 0x10},
     0x7FFF,
     0,
     H,
     {{0x10, 0x01}, {0x11, 0x00}},
     0x8000,
     0,
     N | V,
     {},
     5,
     0x0402,
     "H is the carry out of bit 11"},
    {"ADDW carry",
     {0x7A, 0x10},
     0xFFFF,
     0,
     0,
     {{0x10, 0x01}, {0x11, 0x00}},
     0x0000,
     0,
     Z | C,
     {},
     5,
     0x0402},
    {"SUBW overflow",
     {0x9A, 0x10},
     0x8000,
     0,
     0,
     {{0x10, 0x01}, {0x11, 0x00}},
     0x7FFF,
     0,
     V | C,
     {},
     5,
     0x0402},
    {"SUBW H from bit 7 of the overflow term",
     {0x9A, 0x10},
     0x0080,
     0,
     0,
     {{0x10, 0x01}, {0x11, 0x00}},
     0x007F,
     0,
     H | C,
     {},
     5,
     0x0402,
     "H is set when bit 11 does not borrow"},
    {"SUBW borrow",
     {0x9A, 0x10},
     0x0000,
     0,
     0,
     {{0x10, 0x01}, {0x11, 0x00}},
     0xFFFF,
     0,
     N,
     {},
     5,
     0x0402},
    {"CMPW keeps V and H",
     {0x5A, 0x10},
     0x1234,
     0,
     V | H,
     {{0x10, 0x35}, {0x11, 0x12}},
     0x1234,
     0,
     N | V | H,
     {},
     4,
     0x0402},
    // MUL, DIV
    {"MUL", {0xCF}, 0x1010, 0, 0, {}, 0x0100, 0, 0, {}, 9, 0x0401},
    {"MUL flags from all 16 bits",
     {0xCF},
     0x0180,
     0,
     0,
     {},
     0x0080,
     0,
     0,
     {},
     9,
     0x0401,
     "N and Z come from Y alone (here Z would be set)"},
    {"DIV",
     {0x9E},
     0x1234,
     0x10,
     V,
     {},
     0x0423,
     0x10,
     0,
     {},
     12,
     0x0401,
     "a quotient above $FF sets V"},
    {"DIV by zero",
     {0x9E},
     0x1234,
     0x00,
     Z,
     {},
     0xFFFF,
     0x00,
     N | V,
     {},
     12,
     0x0401,
     "the result of a division by zero comes from the divider's steps"},
    // decimal adjust
    {"DAA low digit", {0xDF}, 0x001A, 0, 0, {}, 0x0020, 0, 0, {}, 3, 0x0401},
    {"DAA both digits", {0xDF}, 0x009A, 0, 0, {}, 0x0000, 0, Z | C, {}, 3, 0x0401},
    {"DAA with H", {0xDF}, 0x0005, 0, H, {}, 0x000B, 0, H, {}, 3, 0x0401},
    {"DAA from $FA", {0xDF}, 0x00FA, 0, 0, {}, 0x0060, 0, C, {}, 3, 0x0401},
    {"DAS low digit", {0xBE}, 0x001F, 0, C, {}, 0x0019, 0, C, {}, 3, 0x0401},
    {"DAS both digits", {0xBE}, 0x00FF, 0, 0, {}, 0x0099, 0, N, {}, 3, 0x0401},
    {"DAS nothing to adjust", {0xBE}, 0x0020, 0, H | C, {}, 0x0020, 0, H | C, {}, 3, 0x0401},
    // shifts, INC, DEC, XCN
    {"XCN", {0x9F}, 0x0012, 0, 0, {}, 0x0021, 0, 0, {}, 5, 0x0401},
    {"ASL A", {0x1C}, 0x0081, 0, 0, {}, 0x0002, 0, C, {}, 2, 0x0401},
    {"ROR A", {0x7C}, 0x0001, 0, C, {}, 0x0080, 0, N | C, {}, 2, 0x0401},
    {"ROL dp", {0x2B, 0x10}, 0, 0, 0, {{0x10, 0x80}}, 0, 0, Z | C, {{0x10, 0x00}}, 4, 0x0402},
    {"LSR !abs",
     {0x4C, 0x00, 0x05},
     0,
     0,
     0,
     {{0x0500, 0x01}},
     0,
     0,
     Z | C,
     {{0x0500, 0x00}},
     5,
     0x0403},
    {"ASL dp+X", {0x1B, 0xFF}, 0, 0x11, 0, {{0x10, 0x40}}, 0, 0x11, N, {{0x10, 0x80}}, 5, 0x0402},
    {"INC A wraps", {0xBC}, 0x00FF, 0, 0, {}, 0x0000, 0, Z, {}, 2, 0x0401},
    {"DEC X wraps", {0x1D}, 0, 0x00, 0, {}, 0, 0xFF, N, {}, 2, 0x0401},
    {"INC !abs",
     {0xAC, 0x00, 0x05},
     0,
     0,
     0,
     {{0x0500, 0x7F}},
     0,
     0,
     N,
     {{0x0500, 0x80}},
     5,
     0x0403},
    // bit operations
    {"TSET1",
     {0x0E, 0x00, 0x05},
     0x000F,
     0,
     0,
     {{0x0500, 0xF0}},
     0x000F,
     0,
     Z,
     {{0x0500, 0xFF}},
     6,
     0x0403,
     "N and Z come from A - m"},
    {"TCLR1",
     {0x4E, 0x00, 0x05},
     0x000F,
     0,
     Z,
     {{0x0500, 0xFF}},
     0x000F,
     0,
     0,
     {{0x0500, 0xF0}},
     6,
     0x0403,
     "N and Z come from A - m"},
    {"SET1 dp.3", {0x62, 0x10}, 0, 0, 0, {{0x10, 0x00}}, 0, 0, 0, {{0x10, 0x08}}, 4, 0x0402},
    {"CLR1 dp.7", {0xF2, 0x10}, 0, 0, 0, {{0x10, 0xFF}}, 0, 0, 0, {{0x10, 0x7F}}, 4, 0x0402},
    {"MOV1 C,m.b", {0xAA, 0x10, 0xA5}, 0, 0, 0, {{0x0510, 0x20}}, 0, 0, C, {}, 4, 0x0403},
    {"MOV1 m.b,C",
     {0xCA, 0x10, 0xA5},
     0,
     0,
     C,
     {{0x0510, 0x00}},
     0,
     0,
     C,
     {{0x0510, 0x20}},
     6,
     0x0403},
    {"NOT1 m.b",
     {0xEA, 0x10, 0xA5},
     0,
     0,
     0,
     {{0x0510, 0xFF}},
     0,
     0,
     0,
     {{0x0510, 0xDF}},
     5,
     0x0403},
    {"EOR1 C,m.b", {0x8A, 0x10, 0xA5}, 0, 0, C, {{0x0510, 0x20}}, 0, 0, 0, {}, 5, 0x0403},
    {"AND1 C,/m.b", {0x6A, 0x10, 0xA5}, 0, 0, C, {{0x0510, 0x20}}, 0, 0, 0, {}, 4, 0x0403},
    {"OR1 C,/m.b", {0x2A, 0x10, 0xA5}, 0, 0, 0, {{0x0510, 0x00}}, 0, 0, C, {}, 5, 0x0403},
    // branches (a taken conditional branch costs two more cycles)
    {"BNE taken", {0xD0, 0x10}, 0, 0, 0, {}, 0, 0, 0, {}, 4, 0x0412},
    {"BNE not taken", {0xD0, 0x10}, 0, 0, Z, {}, 0, 0, Z, {}, 2, 0x0402},
    {"BMI taken backwards", {0x30, 0xF0}, 0, 0, N, {}, 0, 0, N, {}, 4, 0x03F2},
    {"BRA to itself", {0x2F, 0xFE}, 0, 0, 0, {}, 0, 0, 0, {}, 4, 0x0400},
    {"BBS taken", {0x03, 0x10, 0x05}, 0, 0, 0, {{0x10, 0x01}}, 0, 0, 0, {}, 7, 0x0408},
    {"BBC not taken", {0x13, 0x10, 0x05}, 0, 0, 0, {{0x10, 0x01}}, 0, 0, 0, {}, 5, 0x0403},
    {"CBNE dp not taken",
     {0x2E, 0x10, 0x05},
     0x0005,
     0,
     0,
     {{0x10, 0x05}},
     0x0005,
     0,
     0,
     {},
     5,
     0x0403},
    {"CBNE dp+X taken",
     {0xDE, 0x0F, 0x05},
     0x0005,
     0x01,
     0,
     {{0x10, 0x06}},
     0x0005,
     0x01,
     0,
     {},
     8,
     0x0408},
    {"DBNZ Y taken", {0xFE, 0xFE}, 0x0200, 0, 0, {}, 0x0100, 0, 0, {}, 6, 0x0400},
    {"DBNZ dp stores before the test",
     {0x6E, 0x10, 0x05},
     0,
     0,
     0,
     {{0x10, 0x01}},
     0,
     0,
     0,
     {{0x10, 0x00}},
     5,
     0x0403},
};

// Joins the sound-CPU fixture with GoogleTest's parameter interface, so each table row gets a
// fresh fixture and is read through GetParam().
class SoundCpuInstructionTest : public SoundCpuTest,
                                public ::testing::WithParamInterface<InstructionCase> {};

// Loads the row, executes exactly one instruction, and compares the packed state. SP is not taken
// from the row: it stays as the fixture left it, which the MOV X,SP row expects to be $FF.
TEST_P(SoundCpuInstructionTest, ResultFlagsCyclesAndLength) {
    const InstructionCase& c = GetParam();
    for (std::size_t i = 0; i < c.code.size(); ++i)
        sound_ram()[ORIGIN + i] = c.code[i];
    apu_set_pc(ORIGIN);
    // Seeded after the code, so a row must keep its data away from the instruction bytes at
    // $0400-$0402 or it would overwrite them.
    for (const Byte& b : c.ram_in)
        sound_ram()[b.address] = b.value;
    apu_registers.ya = c.ya;
    apu_registers.x = c.x;
    // The core works on unpacked flags, and P selects the direct page, so the byte has to go
    // through this call; storing it in apu_registers.psw would not be the same thing.
    apu_unpack_psw(c.psw);

    std::int32_t cost = step();
    // Must come before the comparisons: flags such as carry are kept apart in apu_internal while
    // the core runs, and this brings apu_registers up to date with them.
    apu_write_back_registers();

    EXPECT_EQ(apu_registers.ya, c.ya_out);
    EXPECT_EQ(apu_registers.x, c.x_out);
    EXPECT_EQ(apu_registers.psw, c.psw_out);
    for (const Byte& b : c.ram_out)
        EXPECT_EQ(sound_ram()[b.address], b.value) << "at $" << std::hex << b.address;
    // step() reports 21 units for each sound-CPU cycle, so a 2-cycle row expects 42.
    EXPECT_EQ(cost, c.cycles * 21);
    EXPECT_EQ(apu_registers.pc, c.pc_out);
}

// Builds the name GoogleTest shows for a row. Parameter names may hold only letters, digits and
// underscores, so other characters become underscores.
std::string case_name(const ::testing::TestParamInfo<InstructionCase>& info) {
    std::string name;
    // The cast matters because isalnum() is undefined for negative values, which a plain char can
    // hold.
    for (const char* p = info.param.name; *p; ++p)
        name += (std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
    // The index keeps names unique even if two rows differ only in punctuation; the third row
    // becomes ADC_to_zero_2. Inserting a row therefore renames the ones after it.
    return name + "_" + std::to_string(info.index);
}

// Rows appear as Table/SoundCpuInstructionTest.ResultFlagsCyclesAndLength/ followed by the
// generated name, which is the form a test filter has to match.
INSTANTIATE_TEST_SUITE_P(Table, SoundCpuInstructionTest, ::testing::ValuesIn(kInstructionCases),
                         case_name);

// Instruction lengths in bytes, laid out by opcode.
// clang-format off
const std::uint8_t kLength[256] = {
    // 0x
    1, 1, 2, 3, 2, 3, 1, 2, 2, 3, 3, 2, 3, 1, 3, 1,
    // 1x
    2, 1, 2, 3, 2, 3, 3, 2, 3, 1, 2, 2, 1, 1, 3, 3,
    // 2x
    1, 1, 2, 3, 2, 3, 1, 2, 2, 3, 3, 2, 3, 1, 3, 2,
    // 3x
    2, 1, 2, 3, 2, 3, 3, 2, 3, 1, 2, 2, 1, 1, 2, 3,
    // 4x
    1, 1, 2, 3, 2, 3, 1, 2, 2, 3, 3, 2, 3, 1, 3, 2,
    // 5x
    2, 1, 2, 3, 2, 3, 3, 2, 3, 1, 2, 2, 1, 1, 3, 3,
    // 6x
    1, 1, 2, 3, 2, 3, 1, 2, 2, 3, 3, 2, 3, 1, 3, 1,
    // 7x
    2, 1, 2, 3, 2, 3, 3, 2, 3, 1, 2, 2, 1, 1, 2, 1,
    // 8x
    1, 1, 2, 3, 2, 3, 1, 2, 2, 3, 3, 2, 3, 2, 1, 3,
    // 9x
    2, 1, 2, 3, 2, 3, 3, 2, 3, 1, 2, 2, 1, 1, 1, 1,
    // Ax
    1, 1, 2, 3, 2, 3, 1, 2, 2, 3, 3, 2, 3, 2, 1, 1,
    // Bx
    2, 1, 2, 3, 2, 3, 3, 2, 3, 1, 2, 2, 1, 1, 1, 1,
    // Cx
    1, 1, 2, 3, 2, 3, 1, 2, 2, 3, 3, 2, 3, 2, 1, 1,
    // Dx
    2, 1, 2, 3, 2, 3, 3, 2, 2, 2, 2, 2, 1, 1, 3, 1,
    // Ex
    1, 1, 2, 3, 2, 3, 1, 2, 2, 3, 3, 2, 3, 1, 1, 1,
    // Fx
    2, 1, 2, 3, 2, 3, 3, 2, 2, 2, 3, 2, 1, 1, 2, 1,
};
// clang-format on

// Every opcode once from a neutral state (registers, flags and RAM zero, operands $00): each
// costs its table entry, plus two cycles for the branches that are taken, and moves the program
// counter past itself; jumps, calls and returns land where the zeroed memory sends them.
TEST_F(SoundCpuTest, EveryOpcodeCostsItsCyclesAndMovesPastItself) {
    for (int op = 0; op < 256; ++op) {
        // All opcodes share one test, so this adds the opcode, in decimal, to each failure
        // message.
        SCOPED_TRACE(op);
        // Stops below the boot image, which must stay in place; the RAM hidden beneath it is
        // stored separately and cleared next.
        std::memset(sound_ram(), 0, APU_BOOT_AREA);
        // TCALL and BRK fetch their vectors from this hidden RAM, so it must be zero for them to
        // land at $0000.
        std::memset(apu_state.ram_under_boot, 0, sizeof apu_state.ram_under_boot);
        sound_ram()[ORIGIN] = static_cast<std::uint8_t>(op);
        apu_set_pc(ORIGIN);
        apu_registers.ya = 0;
        apu_registers.x = 0;
        // Leaves room in both directions: pushes go down from $01EF, and pops read the zeroed
        // bytes from $01F0 up, so RET and RETI return to $0000.
        apu_registers.sp = 0xEF;
        apu_unpack_psw(0);
        // Opcodes $EF and $FF clear this flag, so it has to be set again before the next opcode is
        // tried.
        apu_internal.apu_executing = 1;

        // Taken from this state: BPL, BVC, BCC, BNE, every BBC, and both DBNZ.
        bool taken = op == 0x10 || op == 0x50 || op == 0x90 || op == 0xD0 || (op & 0x1F) == 0x13 ||
                     op == 0x6E || op == 0xFE;
        // A zero branch offset targets the next instruction, so taken and untaken branches end at
        // the same address and differ just in cost. BNE is 2 bytes long and ends at $0402 either
        // way.
        std::uint16_t pc = static_cast<std::uint16_t>(ORIGIN + kLength[op]);
        switch (op) {
        // The sixteen opcodes ending in 1 are the TCALLs, each jumping through its own zeroed
        // vector.
        case 0x01:
        case 0x11:
        case 0x21:
        case 0x31:
        case 0x41:
        case 0x51:
        case 0x61:
        case 0x71:
        case 0x81:
        case 0x91:
        case 0xA1:
        case 0xB1:
        case 0xC1:
        case 0xD1:
        case 0xE1:
        case 0xF1:
        // From here to $7F the target comes from a zeroed vector, pointer, operand or stack word,
        // hence $0000.
        case 0x0F:
        case 0x1F:
        case 0x3F:
        case 0x5F:
        case 0x6F:
        case 0x7F: pc = 0x0000; break;
        // PCALL supplies the high byte $FF itself, so a zero operand still gives $FF00.
        case 0x4F: pc = 0xFF00; break;
        default: break;
        }

        std::int32_t cost = step();
        // The base cost comes from the core's own table, so this checks that the table is charged
        // correctly, while the instruction rows above pin actual counts. BNE gives 2 * 21 + 42 =
        // 84, matching its 4-cycle row. BRA gets no extra because its base already includes the
        // jump.
        EXPECT_EQ(cost, 21 * apu_base_cycles[op] + (taken ? 42 : 0));
        EXPECT_EQ(apu_pc_offset(), pc);
        // Only these two opcodes halt the CPU; the other 254 must leave it running.
        EXPECT_EQ(apu_internal.apu_executing, (op == 0xEF || op == 0xFF) ? 0 : 1);
    }
}

// ---- stack, calls, vectors ----

TEST_F(SoundCpuTest, WordPushAtStackPointerZeroWritesBothEndsOfPageZeroAndOne) {
    load(ORIGIN, {0x3F, 0x00, 0x06}); // CALL $0600
    poke(0x0600, {0x6F});             // RET
    // The word is stored at $0100 + SP - 1, so SP = 0 puts the low byte at $00FF, below the stack
    // page, and the high byte at $0100.
    apu_registers.sp = 0x00;
    step();
    EXPECT_EQ(apu_pc_offset(), 0x0600);
    EXPECT_EQ(sound_ram()[0x00FF], 0x03); // return address $0403, little-endian
    EXPECT_EQ(sound_ram()[0x0100], 0x04);
    // SP itself wraps in 8 bits: $00 - 2 = $FE.
    EXPECT_EQ(apu_registers.sp, 0xFE);
    // RET has to mirror the push: SP goes from $FE back to $00 before the address is formed, so
    // the word is read from $00FF and $0100 rather than from $01FF up.
    step();
    EXPECT_EQ(apu_pc_offset(), 0x0403);
    EXPECT_EQ(apu_registers.pc, 0x0403);
    EXPECT_EQ(apu_registers.sp, 0x00);
}

TEST_F(SoundCpuTest, TcallAndBrkTakeVectorsFromTheRamUnderTheBootImage) {
    // The boot image shows zeros at $FFDE-$FFE1; the RAM under it holds the vectors.
    apu_set_byte(0x00, 0xFFDE);
    // Vectors are low byte first, so $00 at $FFDE and $07 here make $0700.
    apu_set_byte(0x07, 0xFFDF);
    apu_set_byte(0x00, 0xFFE0);
    apu_set_byte(0x08, 0xFFE1);
    // Proves the write went under the image and not into it. Without this, the jump to $0700 would
    // not show which of the two copies was read.
    ASSERT_EQ(sound_ram()[0xFFDF], 0x00);

    load(ORIGIN, {0x01}); // TCALL 0
    step();
    EXPECT_EQ(apu_pc_offset(), 0x0700);
    EXPECT_EQ(sound_ram()[0x01FE], 0x01); // return address $0401
    EXPECT_EQ(sound_ram()[0x01FF], 0x04);

    load(ORIGIN, {0x0F}); // BRK
    // Moves the stack away from the bytes TCALL pushed. Both instructions return to $0401, so
    // leftovers at $01FE and $01FF could otherwise pass for BRK's own push.
    apu_registers.sp = 0xEF;
    apu_unpack_psw(0x04 | C); // I and C
    step();
    EXPECT_EQ(apu_pc_offset(), 0x0800);
    EXPECT_EQ(sound_ram()[0x01ED], 0x04 | C); // packed PSW below the return address
    EXPECT_EQ(sound_ram()[0x01EE], 0x01);     // $0401
    EXPECT_EQ(sound_ram()[0x01EF], 0x04);
    EXPECT_EQ(apu_registers.psw & 0x14, 0x10); // B set, I clear
}

TEST_F(SoundCpuTest, RetiAfterSetpRestoresTheDirectPageWithPsw) {
    load(ORIGIN, {0x40, 0x7F}); // SETP; RETI
    // A pop reads the byte above SP, so the first one takes the PSW from $01ED and the next two
    // take the return address.
    apu_registers.sp = 0xEC;
    poke(0x01ED, {0x00 | C, 0x00, 0x06}); // PSW with P clear, return $0600
    step();
    // The core holds the direct page as a pointer, so a change of P has to move it as well as the
    // flag.
    EXPECT_EQ(apu_internal.direct_page, sound_ram() + 0x100);
    step();
    // RETI replaces the whole PSW, so it must rebuild the pointer too; otherwise dp accesses would
    // stay in page 1 although P is clear.
    EXPECT_EQ(apu_internal.direct_page, sound_ram());
    EXPECT_EQ(apu_pc_offset(), 0x0600);
    EXPECT_EQ(apu_internal.carry, 1);
    EXPECT_EQ(apu_registers.psw & P, 0);
}

TEST_F(SoundCpuTest, PswWithNAndZBothSetCannotBeHeld) {
    // Expected divergence: the console keeps all eight bits; here Z is lost.
    load(ORIGIN, {0x8E, 0x0D}); // POP PSW; PUSH PSW
    // POP reads $01EF and PUSH writes the same cell, so the final check sees the PSW after a trip
    // through the unpacked flags: $82 comes back as $80.
    apu_registers.sp = 0xEE;
    sound_ram()[0x01EF] = N | Z;
    step();
    step();
    EXPECT_EQ(sound_ram()[0x01EF], N);
}

TEST_F(SoundCpuTest, JumpsThroughTableAndPcall) {
    load(ORIGIN, {0x1F, 0xFE, 0xFF}); // JMP [$FFFE+X], X = 1: pointer at $FFFF and $0000
    apu_registers.x = 1;
    apu_set_byte(0x34, 0xFFFF); // goes under the boot image; the image byte $FF is read
    // The pointer's high byte wraps from $FFFF to $0000. With the image's $FF as low byte the
    // target is $12FF; using the hidden $34 would give $1234.
    sound_ram()[0x0000] = 0x12;
    step();
    EXPECT_EQ(apu_pc_offset(), 0x12FF);

    load(ORIGIN, {0x4F, 0x80}); // PCALL $80
    step();
    EXPECT_EQ(apu_pc_offset(), 0xFF80);
}

// ---- program-counter arithmetic wraps inside sound RAM ----

TEST_F(SoundCpuTest, BranchesWrapAroundTheAddressSpace) {
    // The offset is signed and counts from the byte after the two-byte BRA.
    struct Wrap {
        std::uint16_t origin;
        std::uint8_t rel;
        std::uint16_t target;
    };
    // Covers both directions: $0004 - $10 wraps down to $FFF4, and $FFB2 + $7F = $10031 wraps up
    // to $0031.
    for (Wrap w : {Wrap{0x0002, 0xF0, 0xFFF4}, Wrap{0xFFB0, 0x7F, 0x0031}}) {
        load(w.origin, {0x2F, w.rel}); // BRA
        step();
        EXPECT_EQ(apu_pc_offset(), w.target);
        // Instructions are fetched through a raw pointer, so the pointer itself must be in range,
        // not just the 16-bit offset derived from it.
        EXPECT_GE(apu_internal.apu_pc_ptr, sound_ram());
        EXPECT_LT(apu_internal.apu_pc_ptr, sound_ram() + APU_SOUND_RAM_SIZE);
    }
}

// Random programs from random places: whatever the bytes, the program counter and every access
// stay inside sound RAM (the sanitizer build checks the accesses).
TEST_F(SoundCpuTest, RandomProgramsStayInsideSoundRam) {
    // The fixed seed makes a failure repeatable, since the standard defines this generator's
    // output exactly. Adding or reordering draws changes all the programs that follow.
    std::mt19937 rng(99);
    for (int round = 0; round < 64; ++round) {
        // Leaves the boot image alone; program starts are likewise drawn from below it.
        for (std::uint32_t a = 0; a < APU_BOOT_AREA; ++a)
            sound_ram()[a] = static_cast<std::uint8_t>(rng());
        apu_registers.ya = static_cast<std::uint16_t>(rng());
        apu_registers.x = static_cast<std::uint8_t>(rng());
        apu_registers.sp = static_cast<std::uint8_t>(rng());
        apu_unpack_psw(static_cast<std::uint8_t>(rng()));
        apu_set_pc(static_cast<std::uint16_t>(rng() % APU_BOOT_AREA));
        for (int n = 0; n < 4000; ++n) {
            // a stop or the boot area ends this run; start again somewhere else
            if (!apu_internal.apu_executing || apu_pc_offset() >= APU_BOOT_AREA) {
                // Needed after a halt: with the flag left clear, this restart would be repeated
                // before each remaining step.
                apu_internal.apu_executing = 1;
                apu_set_pc(static_cast<std::uint16_t>(rng() % APU_BOOT_AREA));
            }
            step();
            // ASSERT rather than EXPECT, because another step() would fetch through the bad
            // pointer. The upper bound is strict: one past the end of sound RAM already fails.
            ASSERT_GE(apu_internal.apu_pc_ptr, sound_ram());
            ASSERT_LT(apu_internal.apu_pc_ptr, sound_ram() + APU_SOUND_RAM_SIZE);
        }
    }
}

} // namespace
