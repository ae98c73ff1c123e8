// The 65C816: register file, operand routines, arithmetic, the instruction handlers and the four
// opcode tables.

#include "console/cpu/cpu.h"
#include "console/cpu/cpu_private.h"

// Executes the instructions of the 65C816: four 256-entry tables, one for each pair of accumulator
// and index widths, lead from an opcode to its handler. A handler starts with pc_ptr just past the
// opcode, fetches operands there, forms an address with an addr_ helper, reaches memory through
// the bus or the block maps and applies an alu_ helper, adding to cpu_state.cycles on the way. C,
// Z, N and V live unpacked in cpu_internals, the other flags in cpu_registers.p, so P must be
// packed before it is stored and unpacked after it is loaded. Code that changes M, X or E has to
// finish with cpu_choose_opcode_table.
CpuRegisters cpu_registers;
// carry and overflow hold 0 or 1. The Z flag is set when `zero` is 0, and N is bit 7 of
// `negative`. pb_base and db_base are the two bank registers shifted to bits 16 to 23 and must be
// kept in step with them.
CpuInternals cpu_internals;
// The program counter is held as a host pointer: pc_ptr minus pc_base_ptr is the offset in the
// program bank. opcode_ptr is where the running instruction began, which WAI and STP use to stay
// on themselves.
CpuState cpu_state;

// Null means that WDM runs as a plain two-byte instruction.
static OpcodeHandler hook_handler = nullptr;

// ---- operand fetch ----

[[gnu::always_inline]] static inline uint8_t fetch8() {
    cpu_state.cycles += cpu_state.fetch_speed;
    return *cpu_state.pc_ptr++;
}

// Both bytes are charged in one step through fetch_speed2. The low byte comes first, so 34 12 is
// 0x1234.
[[gnu::always_inline]] static inline uint16_t fetch16() {
    cpu_state.cycles += cpu_state.fetch_speed2;
    const uint16_t value = static_cast<uint16_t>(cpu_state.pc_ptr[0] | (cpu_state.pc_ptr[1] << 8));
    cpu_state.pc_ptr += 2;
    return value;
}

// The bank byte comes last: 34 12 7E is $7E1234.
[[gnu::always_inline]] static inline uint32_t fetch24() {
    cpu_state.cycles += cpu_state.fetch_speed2 + cpu_state.fetch_speed;
    const uint32_t value =
        cpu_state.pc_ptr[0] | (cpu_state.pc_ptr[1] << 8) | (cpu_state.pc_ptr[2] << 16);
    cpu_state.pc_ptr += 3;
    return value;
}

// The difference is not cut to 16 bits: after a fetch at offset 0xFFFF it is 0x10000. Callers that
// need a 16-bit PC cast or mask it.
[[gnu::always_inline]] static inline uint32_t current_pc() {
    return static_cast<uint32_t>(cpu_state.pc_ptr - cpu_state.pc_base_ptr);
}

// ADC and SBC read their immediate operand through the bus at the program counter.
[[gnu::always_inline]] static inline uint8_t fetch_bus8() {
    // Nothing is added to the cycle count here, unlike in fetch8; the charge is left to the bus
    // access.
    const uint8_t value = bus_get_byte(cpu_internals.pb_base + current_pc());
    ++cpu_state.pc_ptr;
    return value;
}

// Declared early because fetch_bus16 uses it ahead of the data access section.
[[gnu::always_inline]] static inline uint16_t read_word(uint32_t address);

// pc_ptr moves only after the read, since the address is worked out from it.
[[gnu::always_inline]] static inline uint16_t fetch_bus16() {
    const uint16_t value = read_word(cpu_internals.pb_base + current_pc());
    cpu_state.pc_ptr += 2;
    return value;
}

// ---- data access ----

// A word across a block edge or in a register area, save RAM or an unmapped block.
[[gnu::noinline]] static uint16_t read_word_slow(uint32_t address) {
    // The low byte is read first, which matters in a register area where a read can have effects.
    // The second address is the plain sum, so a word at $7EFFFF continues at $7F0000.
    const uint8_t low = bus_get_byte(address);
    const uint8_t high = bus_get_byte(address + 1);
    return static_cast<uint16_t>(low | (high << 8));
}

// Stores the low byte first, the same order in which read_word_slow reads. Each byte goes through
// the bus separately because the two may lie in blocks of different kinds.
[[gnu::noinline]] static void write_word_slow(uint32_t address, uint16_t value) {
    bus_set_byte(static_cast<uint8_t>(value), address);
    bus_set_byte(static_cast<uint8_t>(value >> 8), address + 1);
}

// Both bytes of a word in one host-pointer block: the two bus accesses with one map look-up.
[[gnu::always_inline]] static inline uint16_t read_word(uint32_t address) {
    // Bits 12 to 23 select one of 4096 blocks of 4 KiB: $7E1234 lies in block 0x7E1.
    const uint32_t block = (address >> 12) & 0xFFF;
    const uintptr_t entry = console_memory.read_map[block];
    // Map entries below MAP_SENTINEL_LIMIT are codes rather than pointers and must not be
    // dereferenced. An offset of 0xFFF is turned away because the second byte belongs to the next
    // block, whose entry and speed may differ.
    if ((address & 0xFFF) != 0xFFF && entry >= MAP_SENTINEL_LIMIT) [[likely]] {
        cpu_state.cycles += 2 * console_memory.block_speed[block];
        // A read from RAM notes the running opcode as a possible idle loop. Writes and register
        // counting set the note back to null, because a loop that does either makes progress.
        if (console_memory.block_is_ram[block]) cpu_state.idle_loop_address = cpu_state.opcode_ptr;
        // The offset is the low 16 bits, not the low 12, so an entry points to where offset 0 of
        // the bank would lie, not to the start of its own 4 KiB block.
        const uint8_t* byte = reinterpret_cast<const uint8_t*>(entry) + (address & 0xFFFF);
        return static_cast<uint16_t>(byte[0] | (byte[1] << 8));
    }
    return read_word_slow(address);
}

// Fetches the 24-bit pointers of the long indirect modes through three bus reads, low byte first.
// It has no fast path, so it also copes with a pointer that straddles a block edge.
[[gnu::always_inline]] static inline uint32_t read_long(uint32_t address) {
    const uint8_t low = bus_get_byte(address);
    const uint8_t middle = bus_get_byte(address + 1);
    const uint8_t high = bus_get_byte(address + 2);
    return low | (middle << 8) | (high << 16);
}

// Works like read_word but consults write_map, because a block can be readable through a pointer
// without being writable through one.
[[gnu::always_inline]] static inline void write_word(uint32_t address, uint16_t value) {
    const uint32_t block = (address >> 12) & 0xFFF;
    const uintptr_t entry = console_memory.write_map[block];
    if ((address & 0xFFF) != 0xFFF && entry >= MAP_SENTINEL_LIMIT) [[likely]] {
        // A loop that stores to memory is doing work, so the instruction noted by an earlier RAM
        // read no longer counts as idle.
        cpu_state.idle_loop_address = nullptr;
        cpu_state.cycles += 2 * console_memory.block_speed[block];
        uint8_t* byte = reinterpret_cast<uint8_t*>(entry) + (address & 0xFFFF);
        byte[0] = static_cast<uint8_t>(value);
        byte[1] = static_cast<uint8_t>(value >> 8);
        return;
    }
    write_word_slow(address, value);
}

// The stack lives in bank 0; a pull reads at the plain sums S + 1 and S + 2.
[[gnu::always_inline]] static inline void push8(uint8_t value) {
    // S points at the next free byte: the value is stored first and S lowered afterwards.
    bus_set_byte(value, cpu_registers.s);
    --cpu_registers.s;
}

// The high byte goes to the higher address, so the word lies in memory in little-endian order.
// With S = 0x01FF, pushing 0x1234 puts 0x12 at $01FF and 0x34 at $01FE and leaves S = 0x01FD. The
// cast keeps the second address in bank 0 when S is 0.
[[gnu::always_inline]] static inline void push16(uint16_t value) {
    bus_set_byte(static_cast<uint8_t>(value >> 8), cpu_registers.s);
    bus_set_byte(static_cast<uint8_t>(value), static_cast<uint16_t>(cpu_registers.s - 1));
    cpu_registers.s = static_cast<uint16_t>(cpu_registers.s - 2);
}

// S names a free byte, so the last pushed one is at S + 1. The sum is 32 bits wide: with S =
// 0xFFFF the address passed is $010000, while S itself wraps to 0.
[[gnu::always_inline]] static inline uint8_t pull8() {
    const uint8_t value = bus_get_byte(cpu_registers.s + 1u);
    ++cpu_registers.s;
    return value;
}

// Undoes push16: the low byte lies at S + 1 and the high byte at S + 2. S is raised by 2 only
// after both reads, so the addresses are taken from the old value.
[[gnu::always_inline]] static inline uint16_t pull16() {
    const uint8_t low = bus_get_byte(cpu_registers.s + 1u);
    const uint8_t high = bus_get_byte(cpu_registers.s + 2u);
    cpu_registers.s = static_cast<uint16_t>(cpu_registers.s + 2);
    return static_cast<uint16_t>(low | (high << 8));
}

// ---- flags ----

[[gnu::always_inline]] static inline void set_nz8(uint8_t value) {
    // Keeping the raw result puts off the flag work until a branch tests it or cpu_pack_flags
    // builds P, which is cheaper than computing Z and N after each instruction.
    cpu_internals.zero = value;
    cpu_internals.negative = value;
}

// `zero` is reduced to 0 or 1 because a result such as 0x0100 is not zero although its low byte
// is. The sign is bit 15, which the shift brings to bit 7, where the branches look for it.
[[gnu::always_inline]] static inline void set_nz16(uint16_t value) {
    cpu_internals.zero = value != 0;
    cpu_internals.negative = static_cast<uint8_t>(value >> 8);
}

// Leaves the high byte of A alone, as the 65C816 does with an 8-bit accumulator: A = 0x12FF with
// value 0x05 becomes 0x1205.
[[gnu::always_inline]] static inline void set_a8(uint8_t value) {
    cpu_registers.a = static_cast<uint16_t>((cpu_registers.a & 0xFF00) | value);
}

// E is kept in the upper byte of P, outside the 8 bits that programs push and pull. That is why
// code loading P from the stack preserves p & 0xFF00.
[[gnu::always_inline]] static inline bool emulation() {
    return (cpu_registers.p & P_E) != 0;
}

// The mask 0x3C keeps I, D, X and M from P, and the other four flags are rebuilt from their
// unpacked form. With carry 1, overflow 0, zero and negative both 0x80 and P = 0x30, the low byte
// becomes 0xB1. Must run before P is pushed, since its C, Z, V and N bits are otherwise out of
// date.
void cpu_pack_flags() {
    const CpuInternals& c = cpu_internals;
    uint16_t low =
        static_cast<uint16_t>(c.carry | (c.zero == 0 ? P_Z : 0) | (cpu_registers.p & 0x3C) |
                              (c.overflow ? P_V : 0) | (c.negative & 0x80));
    cpu_registers.p = static_cast<uint16_t>((cpu_registers.p & 0xFF00) | low);
}

// Note the inversion: `zero` is 0 when Z is set. Z and N need separate fields because a pulled P
// may have both set, which no single result value can express.
void cpu_unpack_flags() {
    const uint16_t p = cpu_registers.p;
    cpu_internals.carry = p & P_C;
    cpu_internals.zero = (p & P_Z) ? 0 : 1;
    cpu_internals.negative = p & P_N;
    cpu_internals.overflow = (p & P_V) ? 1 : 0;
}

// Must follow each change of M, X or E, or the next instruction would run with the wrong operand
// width and length. Setting X also clears the high bytes of the index registers, so X = 0x1234
// becomes 0x0034; the addressing helpers rely on this, as they add the whole 16-bit register.
// Emulation mode selects the 8-bit table whatever M and X say.
void cpu_choose_opcode_table() {
    const uint16_t p = cpu_registers.p;
    if (p & P_X) {
        cpu_registers.x &= 0xFF;
        cpu_registers.y &= 0xFF;
    }
    if (p & P_E)
        cpu_internals.opcode_table = &opcode_table_m1x1;
    else if (p & P_M)
        cpu_internals.opcode_table = (p & P_X) ? &opcode_table_m1x1 : &opcode_table_m1x0;
    else
        cpu_internals.opcode_table = (p & P_X) ? &opcode_table_m0x1 : &opcode_table_m0x0;
}

// Gives the full 24-bit address for code outside. The mask drops a carry out of bank 0xFF.
uint32_t cpu_current_pc() {
    return (cpu_internals.pb_base + current_pc()) & 0xFFFFFF;
}

// Keeps pb and pb_base in step, but pc_ptr still points into the old bank. Callers therefore go on
// to bus_set_pc_base before another instruction byte is fetched.
[[gnu::always_inline]] static inline void set_pb(uint8_t bank) {
    cpu_registers.pb = bank;
    cpu_internals.pb_base = static_cast<uint32_t>(bank) << 16;
}

// Data addresses are built from db_base, so changing db alone would have no effect on loads and
// stores.
[[gnu::always_inline]] static inline void set_db(uint8_t bank) {
    cpu_registers.db = bank;
    cpu_internals.db_base = static_cast<uint32_t>(bank) << 16;
}

// Moves the program counter within the bank without a new placement.
[[gnu::always_inline]] static inline void move_pc(uint32_t pc) {
    // pc_base_ptr and the fetch speeds stay as they are. Targets wrap within the bank: 0x0005 -
    // 0x10 lands on 0xFFF5.
    cpu_state.pc_ptr = cpu_state.pc_base_ptr + (pc & 0xFFFF);
}

// ---- addressing modes: each returns the effective address and charges the mode cost ----

[[gnu::always_inline]] static inline uint32_t addr_dp() {
    // The cast wraps the sum inside bank 0: D = 0xFFF0 with offset 0x20 gives 0x0010.
    return static_cast<uint16_t>(cpu_registers.d + fetch8());
}

// D, offset and X are added and cut to 16 bits, so D = 0x0100, offset 0x10 and X = 0x05 give
// 0x0115. The extra 6 cycles pay for the indexing step.
[[gnu::always_inline]] static inline uint32_t addr_dpx() {
    const uint8_t offset = fetch8();
    cpu_state.cycles += 6;
    return static_cast<uint16_t>(cpu_registers.d + offset + cpu_registers.x);
}

// The Y counterpart of addr_dpx. LDX and STX use it, since X is the register they load or store.
[[gnu::always_inline]] static inline uint32_t addr_dpy() {
    const uint8_t offset = fetch8();
    cpu_state.cycles += 6;
    return static_cast<uint16_t>(cpu_registers.d + offset + cpu_registers.y);
}

// The pointer itself is read from bank 0, but the 16-bit address found there is taken to lie in
// the data bank.
[[gnu::always_inline]] static inline uint32_t addr_dpind() {
    return cpu_internals.db_base + read_word(addr_dp());
}

// X is added before the pointer is read, so it picks one pointer out of a table in the direct
// page. Compare addr_dpindy, where the index moves the address the pointer gives.
[[gnu::always_inline]] static inline uint32_t addr_dpxind() {
    return cpu_internals.db_base + read_word(addr_dpx());
}

// Y is added to the full address, so a carry reaches the next bank: data bank 0x7E, pointer 0xFFFF
// and Y = 2 give $7F0001.
[[gnu::always_inline]] static inline uint32_t addr_dpindy() {
    return cpu_internals.db_base + read_word(addr_dp()) + cpu_registers.y;
}

// The three-byte pointer brings its own bank, so the data bank register plays no part.
[[gnu::always_inline]] static inline uint32_t addr_dpindl() {
    return read_long(addr_dp());
}

// Y is added to the whole 24-bit pointer, and a carry out of the low 16 bits moves on to the next
// bank.
[[gnu::always_inline]] static inline uint32_t addr_dpindly() {
    return read_long(addr_dp()) + cpu_registers.y;
}

// The operand gives only the low 16 bits; the bank comes from db_base, so the same instruction
// reaches another bank after PLB or a block move.
[[gnu::always_inline]] static inline uint32_t addr_abs() {
    return cpu_internals.db_base + fetch16();
}

// The index is added to the 24-bit sum and is not confined to the bank: $7EFFF0 with X = 0x20
// reaches $7F0010.
[[gnu::always_inline]] static inline uint32_t addr_absx() {
    return cpu_internals.db_base + fetch16() + cpu_registers.x;
}

// Carries into the next bank as addr_absx does. LDX takes this form because it cannot use X as its
// index.
[[gnu::always_inline]] static inline uint32_t addr_absy() {
    return cpu_internals.db_base + fetch16() + cpu_registers.y;
}

// The operand is the complete address, so neither bank register is consulted.
[[gnu::always_inline]] static inline uint32_t addr_long() {
    return fetch24();
}

// The mask wraps the end of the address space: $FFFFFF with X = 1 becomes $000000.
[[gnu::always_inline]] static inline uint32_t addr_longx() {
    return (fetch24() + cpu_registers.x) & 0xFFFFFF;
}

// S is read but not moved. As S points at a free byte, offset 1 names the byte pushed last. The
// cast keeps the sum in bank 0.
[[gnu::always_inline]] static inline uint32_t addr_sr() {
    const uint8_t offset = fetch8();
    cpu_state.cycles += 6;
    return static_cast<uint16_t>(cpu_registers.s + offset);
}

// Follows a 16-bit pointer lying on the stack, for instance an argument pushed by a caller. The
// pointer is read in bank 0, the data bank is added, then Y; the result is cut to 24 bits. The 12
// cycles cover both internal steps, the stack offset and the index.
[[gnu::always_inline]] static inline uint32_t addr_srindy() {
    const uint8_t offset = fetch8();
    cpu_state.cycles += 12;
    const uint16_t pointer = read_word(static_cast<uint16_t>(cpu_registers.s + offset));
    return (cpu_internals.db_base + pointer + cpu_registers.y) & 0xFFFFFF;
}

// Jump targets: (a) in bank 0, (a,X) in the program bank, [a] a 24-bit pointer in bank 0.
[[gnu::always_inline]] static inline uint16_t addr_absind() {
    return read_word(fetch16());
}

// The cast wraps operand + X inside the program bank: 0xFFFE with X = 4 reads the pointer at
// 0x0002. The table of jump targets therefore has to lie in the bank of the running code.
[[gnu::always_inline]] static inline uint16_t addr_absxind() {
    const uint16_t operand = fetch16();
    return read_word(cpu_internals.pb_base + static_cast<uint16_t>(operand + cpu_registers.x));
}

// Unlike addr_absind, this returns a bank as well, so the caller must update PB from bits 16 to
// 23.
[[gnu::always_inline]] static inline uint32_t addr_absindl() {
    return read_long(fetch16());
}

// ---- arithmetic ----

[[gnu::always_inline]] static inline void alu_lda8(uint8_t m) {
    // The 8-bit logic and add/subtract helpers end here too, so they share its rule: the high byte
    // of A survives and N and Z follow the low byte.
    set_a8(m);
    set_nz8(m);
}

// Replaces all of A and takes the sign from bit 15. The 16-bit logic and add/subtract helpers
// finish through this one.
[[gnu::always_inline]] static inline void alu_lda16(uint16_t m) {
    cpu_registers.a = m;
    set_nz16(m);
}

// Assigning the byte to the whole register clears its high half. This keeps the rule that an index
// register is below 0x100 while the X flag is set.
[[gnu::always_inline]] static inline void alu_ldx8(uint8_t m) {
    cpu_registers.x = m;
    set_nz8(m);
}

[[gnu::always_inline]] static inline void alu_ldx16(uint16_t m) {
    cpu_registers.x = m;
    set_nz16(m);
}

// As for X, the high byte of Y becomes 0, unlike the accumulator, whose high byte outlives 8-bit
// loads.
[[gnu::always_inline]] static inline void alu_ldy8(uint8_t m) {
    cpu_registers.y = m;
    set_nz8(m);
}

[[gnu::always_inline]] static inline void alu_ldy16(uint16_t m) {
    cpu_registers.y = m;
    set_nz16(m);
}

// The cast drops the high byte of A before the result goes back through alu_lda8, which writes the
// low half only.
[[gnu::always_inline]] static inline void alu_and8(uint8_t m) {
    alu_lda8(static_cast<uint8_t>(cpu_registers.a & m));
}

[[gnu::always_inline]] static inline void alu_and16(uint16_t m) {
    alu_lda16(static_cast<uint16_t>(cpu_registers.a & m));
}

[[gnu::always_inline]] static inline void alu_ora8(uint8_t m) {
    alu_lda8(static_cast<uint8_t>(cpu_registers.a | m));
}

[[gnu::always_inline]] static inline void alu_ora16(uint16_t m) {
    alu_lda16(static_cast<uint16_t>(cpu_registers.a | m));
}

[[gnu::always_inline]] static inline void alu_eor8(uint8_t m) {
    alu_lda8(static_cast<uint8_t>(cpu_registers.a ^ m));
}

[[gnu::always_inline]] static inline void alu_eor16(uint16_t m) {
    alu_lda16(static_cast<uint16_t>(cpu_registers.a ^ m));
}

// Decimal addition of `digits` 4-bit digits: each digit above 9 is corrected once (reduced by 10
// and kept to 4 bits) and carries 1 into the next; the result is the carry out of the top digit.
static inline uint32_t decimal_add(uint32_t a, uint32_t m, int digits, uint8_t* carry) {
    // Worked example for two digits, 0x58 + 0x67 with carry 0: 8 + 7 = 15 gives digit 5 and carry
    // 1, then 5 + 6 + 1 = 12 gives digit 2 and carry 1. The result is 0x25 with the carry set,
    // standing for 125.
    uint32_t result = 0;
    uint32_t c = *carry;
    for (int i = 0; i < digits; ++i) {
        uint32_t digit = ((a >> (4 * i)) & 0xF) + ((m >> (4 * i)) & 0xF) + c;
        c = 0;
        if (digit > 9) {
            // Operand digits above 9 are accepted: F + F + 1 is 31, less 10 is 21, which the mask
            // cuts to 5. Without the mask the surplus would spill into the next digit.
            digit = (digit - 10) & 0xF;
            c = 1;
        }
        result |= digit << (4 * i);
    }
    *carry = static_cast<uint8_t>(c);
    return result;
}

// Decimal subtraction: digits are unsigned bytes; a digit above 9 went negative, gets 10 added
// (kept to 4 bits) and borrows 1 from the next. Carry 0 when the top digit was corrected.
static inline uint32_t decimal_subtract(uint32_t a, uint32_t m, int digits, uint8_t* carry) {
    // Worked example for two digits, 0x42 - 0x17 with carry 1: 2 - 7 is -5, stored as 251; adding
    // 10 and masking gives 5 and a borrow. Then 4 - 1 - 1 = 2 needs no correction, so the result
    // is 0x25 and the carry stays 1.
    uint32_t result = 0;
    // The processor's carry is an inverted borrow: carry 1 means that nothing is owed from an
    // earlier, lower part.
    uint8_t borrow = static_cast<uint8_t>(1 - *carry);
    bool top_corrected = false;
    for (int i = 0; i < digits; ++i) {
        // The cast to a byte turns a negative difference into a large one, 0 - 1 into 255, so a
        // single test against 9 finds it.
        uint8_t digit =
            static_cast<uint8_t>(((a >> (4 * i)) & 0xF) - ((m >> (4 * i)) & 0xF) - borrow);
        borrow = 0;
        if (digit > 9) {
            digit = static_cast<uint8_t>((digit + 10) & 0xF);
            borrow = 1;
            // Only the correction of the highest digit means a borrow out of the whole number.
            // Lower digits evaluate this to false.
            top_corrected = i == digits - 1;
        }
        result |= static_cast<uint32_t>(digit) << (4 * i);
    }
    *carry = top_corrected ? 0 : 1;
    return result;
}

// Adds the carry in and leaves the carry out, which lets programs chain additions over several
// bytes. Decimal mode is looked up on each call because D is not part of the opcode table choice.
[[gnu::always_inline]] static inline void alu_adc8(uint8_t m) {
    const uint8_t a = static_cast<uint8_t>(cpu_registers.a);
    uint8_t r;
    if (cpu_registers.p & P_D) {
        r = static_cast<uint8_t>(decimal_add(a, m, 2, &cpu_internals.carry));
    } else {
        // The sum is wider than the operand, so the carry can be read from it: 0xFF + 0x01 is
        // 0x100, giving carry 1 and result 0.
        const uint32_t sum = a + m + cpu_internals.carry;
        cpu_internals.carry = sum > 0xFF;
        r = static_cast<uint8_t>(sum);
    }
    // Overflow means that both operands have the same sign and the result has the other one: 0x50
    // + 0x50 = 0xA0 sets V with carry 0. In decimal mode the test uses the corrected result.
    cpu_internals.overflow = ((~(a ^ m) & (m ^ r)) & 0x80) ? 1 : 0;
    alu_lda8(r);
}

// The 16-bit form corrects four decimal digits instead of two and takes its signs from bit 15:
// 0x7FFF + 1 = 0x8000 sets V and N and leaves the carry clear.
[[gnu::always_inline]] static inline void alu_adc16(uint16_t m) {
    const uint16_t a = cpu_registers.a;
    uint16_t r;
    if (cpu_registers.p & P_D) {
        r = static_cast<uint16_t>(decimal_add(a, m, 4, &cpu_internals.carry));
    } else {
        const uint32_t sum = a + m + cpu_internals.carry;
        cpu_internals.carry = sum > 0xFFFF;
        r = static_cast<uint16_t>(sum);
    }
    cpu_internals.overflow = ((~(a ^ m) & (m ^ r)) & 0x8000) ? 1 : 0;
    alu_lda16(r);
}

// A program sets the carry before the first subtraction of a chain; a clear carry takes away one
// more.
[[gnu::always_inline]] static inline void alu_sbc8(uint8_t m) {
    const uint8_t a = static_cast<uint8_t>(cpu_registers.a);
    uint8_t r;
    if (cpu_registers.p & P_D) {
        r = static_cast<uint8_t>(decimal_subtract(a, m, 2, &cpu_internals.carry));
    } else {
        // The signed type lets a borrow show as a negative value: 0x10 - 0x20 with carry 1 is -16,
        // so the carry becomes 0 and the result 0xF0.
        const int32_t difference = a - m - (1 - cpu_internals.carry);
        cpu_internals.carry = difference >= 0;
        r = static_cast<uint8_t>(difference);
    }
    // Overflow needs operands of different sign and a result whose sign differs from A: 0x80 -
    // 0x01 = 0x7F sets V.
    cpu_internals.overflow = (((a ^ m) & (a ^ r)) & 0x80) ? 1 : 0;
    alu_lda8(r);
}

// Needs 32 signed bits to tell a borrow from a large value: 0x0000 - 0x0001 with carry 1 is -1,
// giving carry 0 and result 0xFFFF.
[[gnu::always_inline]] static inline void alu_sbc16(uint16_t m) {
    const uint16_t a = cpu_registers.a;
    uint16_t r;
    if (cpu_registers.p & P_D) {
        r = static_cast<uint16_t>(decimal_subtract(a, m, 4, &cpu_internals.carry));
    } else {
        const int32_t difference = a - m - (1 - cpu_internals.carry);
        cpu_internals.carry = difference >= 0;
        r = static_cast<uint16_t>(difference);
    }
    cpu_internals.overflow = (((a ^ m) & (a ^ r)) & 0x8000) ? 1 : 0;
    alu_lda16(r);
}

// A subtraction whose result is thrown away. It ignores the carry in and decimal mode and leaves V
// alone. Comparing 0x10 with 0x20 clears the carry and sets N from 0xF0; equal values set both
// carry and Z.
[[gnu::always_inline]] static inline void alu_cmp8(uint8_t reg, uint8_t m) {
    cpu_internals.carry = reg >= m;
    set_nz8(static_cast<uint8_t>(reg - m));
}

// The carry answers an unsigned comparison, so 0x8000 counts as greater than 0x7FFF.
[[gnu::always_inline]] static inline void alu_cmp16(uint16_t reg, uint16_t m) {
    cpu_internals.carry = reg >= m;
    set_nz16(static_cast<uint16_t>(reg - m));
}

// The immediate form changes Z alone. N and V keep their values, unlike in the memory forms below.
[[gnu::always_inline]] static inline void alu_bit_imm8(uint8_t m) {
    cpu_internals.zero = static_cast<uint8_t>(cpu_registers.a & m);
}

[[gnu::always_inline]] static inline void alu_bit_imm16(uint16_t m) {
    cpu_internals.zero = (cpu_registers.a & m) != 0;
}

// N and V copy bits 7 and 6 of the memory value, not of the masked result. With A = 0x0F and
// memory 0xC0, N, V and Z are all set. A itself is not changed.
[[gnu::always_inline]] static inline void alu_bit8(uint8_t m) {
    cpu_internals.negative = m;
    cpu_internals.overflow = (m >> 6) & 1;
    cpu_internals.zero = static_cast<uint8_t>(cpu_registers.a & m);
}

// With 16 bits, N and V come from bits 15 and 14. Shifting by 8 puts bit 15 where `negative` is
// tested.
[[gnu::always_inline]] static inline void alu_bit16(uint16_t m) {
    cpu_internals.negative = static_cast<uint8_t>(m >> 8);
    cpu_internals.overflow = (m >> 14) & 1;
    cpu_internals.zero = (cpu_registers.a & m) != 0;
}

// The top bit has to be saved to the carry before the shift loses it: 0x81 becomes 0x02 with carry
// 1.
[[gnu::always_inline]] static inline uint8_t alu_asl8(uint8_t v) {
    cpu_internals.carry = v >> 7;
    v = static_cast<uint8_t>(v << 1);
    set_nz8(v);
    return v;
}

// Bit 15 goes to the carry: 0x8001 becomes 0x0002 with carry 1.
[[gnu::always_inline]] static inline uint16_t alu_asl16(uint16_t v) {
    cpu_internals.carry = v >> 15;
    v = static_cast<uint16_t>(v << 1);
    set_nz16(v);
    return v;
}

// A zero enters at the top, so N always ends up clear. 0x01 becomes 0x00 with carry 1 and Z set.
[[gnu::always_inline]] static inline uint8_t alu_lsr8(uint8_t v) {
    cpu_internals.carry = v & 1;
    v = static_cast<uint8_t>(v >> 1);
    set_nz8(v);
    return v;
}

[[gnu::always_inline]] static inline uint16_t alu_lsr16(uint16_t v) {
    cpu_internals.carry = v & 1;
    v = static_cast<uint16_t>(v >> 1);
    set_nz16(v);
    return v;
}

// The old carry has to be copied first because the next line overwrites it. 0x80 with carry 1
// becomes 0x01 with carry 1, so nine rotations bring back the original value.
[[gnu::always_inline]] static inline uint8_t alu_rol8(uint8_t v) {
    const uint8_t carry_in = cpu_internals.carry;
    cpu_internals.carry = v >> 7;
    v = static_cast<uint8_t>((v << 1) | carry_in);
    set_nz8(v);
    return v;
}

// Here the carry is a 17th bit: 0x8000 with carry 0 becomes 0x0000 with carry 1 and Z set.
[[gnu::always_inline]] static inline uint16_t alu_rol16(uint16_t v) {
    const uint16_t carry_in = cpu_internals.carry;
    cpu_internals.carry = v >> 15;
    v = static_cast<uint16_t>((v << 1) | carry_in);
    set_nz16(v);
    return v;
}

// The old carry enters at bit 7: 0x01 with carry 1 becomes 0x80 with carry 1, and N is set. N
// after a ROR is thus the carry from before it.
[[gnu::always_inline]] static inline uint8_t alu_ror8(uint8_t v) {
    const uint8_t carry_in = cpu_internals.carry;
    cpu_internals.carry = v & 1;
    v = static_cast<uint8_t>((v >> 1) | (carry_in << 7));
    set_nz8(v);
    return v;
}

// The old carry enters at bit 15, so a 16-bit ROR following a 16-bit LSR can shift a 32-bit number
// right, upper word first.
[[gnu::always_inline]] static inline uint16_t alu_ror16(uint16_t v) {
    const uint16_t carry_in = cpu_internals.carry;
    cpu_internals.carry = v & 1;
    v = static_cast<uint16_t>((v >> 1) | (carry_in << 15));
    set_nz16(v);
    return v;
}

// Wraps from 0xFF to 0 and sets Z. The carry is left alone, so counting inside a multi-byte
// addition does not disturb it.
[[gnu::always_inline]] static inline uint8_t alu_inc8(uint8_t v) {
    v = static_cast<uint8_t>(v + 1);
    set_nz8(v);
    return v;
}

[[gnu::always_inline]] static inline uint16_t alu_inc16(uint16_t v) {
    v = static_cast<uint16_t>(v + 1);
    set_nz16(v);
    return v;
}

// Wraps from 0 to 0xFF, which sets N but, as with alu_inc8, not the carry.
[[gnu::always_inline]] static inline uint8_t alu_dec8(uint8_t v) {
    v = static_cast<uint8_t>(v - 1);
    set_nz8(v);
    return v;
}

[[gnu::always_inline]] static inline uint16_t alu_dec16(uint16_t v) {
    v = static_cast<uint16_t>(v - 1);
    set_nz16(v);
    return v;
}

// Z reports whether A and the old memory value had a bit in common; N and V are not touched. With
// A = 0xF0 and memory 0x0F, Z is set and 0xFF is written back.
[[gnu::always_inline]] static inline uint8_t alu_tsb8(uint8_t v) {
    cpu_internals.zero = static_cast<uint8_t>(cpu_registers.a & v);
    return static_cast<uint8_t>(v | cpu_registers.a);
}

// The test must come before the merge: after it, v | A contains every bit of A, and the answer
// would no longer depend on memory.
[[gnu::always_inline]] static inline uint16_t alu_tsb16(uint16_t v) {
    cpu_internals.zero = (cpu_registers.a & v) != 0;
    return static_cast<uint16_t>(v | cpu_registers.a);
}

// Clears in memory the bits that are set in A, with the same Z test as TSB. A = 0x0F and memory
// 0xFF give 0xF0 with Z clear.
[[gnu::always_inline]] static inline uint8_t alu_trb8(uint8_t v) {
    cpu_internals.zero = static_cast<uint8_t>(cpu_registers.a & v);
    return static_cast<uint8_t>(v & ~cpu_registers.a);
}

[[gnu::always_inline]] static inline uint16_t alu_trb16(uint16_t v) {
    cpu_internals.zero = (cpu_registers.a & v) != 0;
    return static_cast<uint16_t>(v & ~cpu_registers.a);
}

// ---- read-modify-write on memory: read, 6 cycles, write (16 bit: low byte first) ----

[[gnu::always_inline]] static inline void rmw8(uint32_t address, uint8_t (*operation)(uint8_t)) {
    // The operation sets the flags and returns the byte to store. It runs after the read and the 6
    // internal cycles and before the write.
    const uint8_t value = bus_get_byte(address);
    cpu_state.cycles += 6;
    bus_set_byte(operation(value), address);
}

// Because it is built on read_word and write_word, both halves take the fast path when the map
// allows it and the byte-by-byte path for registers.
[[gnu::always_inline]] static inline void rmw16(uint32_t address, uint16_t (*operation)(uint16_t)) {
    const uint16_t value = read_word(address);
    cpu_state.cycles += 6;
    write_word(address, operation(value));
}

// These wrappers tie an alu_ operation to its width, leaving a handler to supply just the address.
// Passing an 8-bit operation to rmw16 would not compile.
[[gnu::always_inline]] static inline void rmw_asl8(uint32_t address) {
    rmw8(address, alu_asl8);
}
[[gnu::always_inline]] static inline void rmw_asl16(uint32_t address) {
    rmw16(address, alu_asl16);
}
[[gnu::always_inline]] static inline void rmw_lsr8(uint32_t address) {
    rmw8(address, alu_lsr8);
}
[[gnu::always_inline]] static inline void rmw_lsr16(uint32_t address) {
    rmw16(address, alu_lsr16);
}
[[gnu::always_inline]] static inline void rmw_rol8(uint32_t address) {
    rmw8(address, alu_rol8);
}
[[gnu::always_inline]] static inline void rmw_rol16(uint32_t address) {
    rmw16(address, alu_rol16);
}
[[gnu::always_inline]] static inline void rmw_ror8(uint32_t address) {
    rmw8(address, alu_ror8);
}
[[gnu::always_inline]] static inline void rmw_ror16(uint32_t address) {
    rmw16(address, alu_ror16);
}
[[gnu::always_inline]] static inline void rmw_inc8(uint32_t address) {
    rmw8(address, alu_inc8);
}
[[gnu::always_inline]] static inline void rmw_inc16(uint32_t address) {
    rmw16(address, alu_inc16);
}
[[gnu::always_inline]] static inline void rmw_dec8(uint32_t address) {
    rmw8(address, alu_dec8);
}
[[gnu::always_inline]] static inline void rmw_dec16(uint32_t address) {
    rmw16(address, alu_dec16);
}
[[gnu::always_inline]] static inline void rmw_tsb8(uint32_t address) {
    rmw8(address, alu_tsb8);
}
[[gnu::always_inline]] static inline void rmw_tsb16(uint32_t address) {
    rmw16(address, alu_tsb16);
}
[[gnu::always_inline]] static inline void rmw_trb8(uint32_t address) {
    rmw8(address, alu_trb8);
}
[[gnu::always_inline]] static inline void rmw_trb16(uint32_t address) {
    rmw16(address, alu_trb16);
}

// ---- block moves: one byte per execution; the instruction repeats until A wraps to $FFFF ----

[[gnu::always_inline]] static inline void block_move(int step, uint16_t index_mask) {
    // In the instruction bytes the destination bank comes before the source bank, the reverse of
    // the usual assembler notation.
    const uint8_t destination = fetch8();
    const uint8_t source = fetch8();
    cpu_state.cycles += 12;
    // The data bank register keeps the destination bank after the move. Programs that need the old
    // bank have to save and restore it themselves.
    set_db(destination);
    const uint8_t value = bus_get_byte((static_cast<uint32_t>(source) << 16) | cpu_registers.x);
    bus_set_byte(value, cpu_internals.db_base | cpu_registers.y);
    // The mask keeps an 8-bit index in range: 0x00 stepped down becomes 0xFF, not 0xFFFF. The
    // index wraps in its bank and does not carry into the bank number.
    cpu_registers.x = static_cast<uint16_t>((cpu_registers.x + step) & index_mask);
    cpu_registers.y = static_cast<uint16_t>((cpu_registers.y + step) & index_mask);
    // A holds the number of bytes less one and counts with all 16 bits whatever the accumulator
    // width. A = 2 moves three bytes and ends at 0xFFFF.
    --cpu_registers.a;
    // Going back three bytes, over the opcode and both banks, makes the same instruction run
    // again. The progress is held in A, X and Y, so an interrupt between two bytes can return and
    // continue.
    if (cpu_registers.a != 0xFFFF) cpu_state.pc_ptr -= 3;
}

static void block_move8(int step) {
    block_move(step, 0x00FF);
}
static void block_move16(int step) {
    block_move(step, 0xFFFF);
}

// ---- interrupts ----

static void interrupt_entry(uint16_t return_pc, uint16_t native_vector, uint16_t emulation_vector) {
    // P is pushed below, so C, Z, N and V have to be gathered into it first.
    cpu_pack_flags();
    // Emulation mode saves three bytes and native mode four, with the program bank first.
    // op_rti_stack makes the same distinction when it pulls.
    if (emulation()) {
        push16(return_pc);
        push8(static_cast<uint8_t>(cpu_registers.p));
        cpu_state.cycles += 6;
    } else {
        push8(cpu_registers.pb);
        push16(return_pc);
        push8(static_cast<uint8_t>(cpu_registers.p));
        cpu_state.cycles += 12;
    }
    // The decimal flag is cleared; the direct-page register is left alone.
    cpu_registers.p = static_cast<uint16_t>((cpu_registers.p & ~P_D) | P_I);
    // This must come after the pushes, which still need the old bank, and before the jump, because
    // handlers start in bank 0.
    set_pb(0);
    // The vector is a 16-bit address in bank 0, and the mode selects which of the two vectors is
    // read.
    const uint16_t vector = read_word(emulation() ? emulation_vector : native_vector);
    bus_set_pc_base(vector);
}

void cpu_irq() {
    interrupt_entry(static_cast<uint16_t>(current_pc()), 0xFFEE, 0xFFFE);
}

// Shares its entry sequence with cpu_irq and differs in the vectors only. RTI ends both.
void cpu_nmi() {
    interrupt_entry(static_cast<uint16_t>(current_pc()), 0xFFEA, 0xFFFA);
}

// ---- shared handlers ----

static void op_brk_stack() {
    // Skipping this byte makes RTI resume two bytes after the BRK opcode. In emulation mode BRK
    // shares the vector 0xFFFE with cpu_irq.
    ++cpu_state.pc_ptr; // signature byte
    interrupt_entry(static_cast<uint16_t>(current_pc()), 0xFFE6, 0xFFFE);
}

static void op_cop_stack() {
    // As with BRK, the byte after the opcode is passed over, and the return address points behind
    // it.
    ++cpu_state.pc_ptr; // signature byte
    interrupt_entry(static_cast<uint16_t>(current_pc()), 0xFFE4, 0xFFF4);
}

// Conditional branch: after a sound-port read with sound off, a backward branch falls through.
[[gnu::always_inline]] static inline void branch_if(bool condition) {
    // The offset is signed and counts from the byte after it: with that PC at 0x8002, 0xFE is -2
    // and leads back to 0x8000. The byte is fetched even if the branch is not taken, so that the
    // PC ends behind it.
    const int8_t offset = static_cast<int8_t>(fetch8());
    const uint32_t pc = current_pc();
    const uint32_t target = (pc + offset) & 0xFFFF;
    // The request is used up by the next conditional branch of either direction. A forward branch
    // is then decided by its condition as usual, while a backward one is dropped before the
    // condition is looked at.
    if (cpu_state.branch_skip) {
        cpu_state.branch_skip = 0;
        if (target < pc) return;
    }
    if (!condition) return;
    // The PC is moved first, so the idle-loop check sees the branch target. A branch not taken
    // pays only for the operand fetch.
    move_pc(target);
    cpu_state.cycles += 6;
    cpu_idle_skip_on_branch();
}

// `negative` holds a raw result byte, so bit 7 must be isolated; comparing the whole byte with 0
// would give wrong answers for results such as 0x01.
static void op_bpl_rel() {
    branch_if((cpu_internals.negative & 0x80) == 0);
}
static void op_bmi_rel() {
    branch_if((cpu_internals.negative & 0x80) != 0);
}
static void op_bvc_rel() {
    branch_if(cpu_internals.overflow == 0);
}
static void op_bvs_rel() {
    branch_if(cpu_internals.overflow != 0);
}
static void op_bcc_rel() {
    branch_if(cpu_internals.carry == 0);
}
static void op_bcs_rel() {
    branch_if(cpu_internals.carry != 0);
}
// `zero` holds a value, not the flag: anything but 0 means that Z is clear and BNE branches.
static void op_bne_rel() {
    branch_if(cpu_internals.zero != 0);
}
static void op_beq_rel() {
    branch_if(cpu_internals.zero == 0);
}

static void op_bra_rel() {
    const int32_t start = cpu_state.cycles - int32_t(cpu_state.fetch_speed);
    const int8_t offset = static_cast<int8_t>(fetch8());
    move_pc(current_pc() + offset);
    cpu_state.cycles += 6;
    if (cpu_state.pc_ptr == cpu_state.opcode_ptr)
        cpu_idle_skip_on_jump(start);
    else
        cpu_idle_skip_on_branch();
}

static void op_brl_rell() {
    const int32_t start = cpu_state.cycles - int32_t(cpu_state.fetch_speed);
    const int16_t offset = static_cast<int16_t>(fetch16());
    cpu_state.cycles += 6;
    bus_set_pc_base(cpu_internals.pb_base | ((current_pc() + offset) & 0xFFFF));
    cpu_idle_skip_on_jump(start);
}

// C is cleared in its unpacked form only. The copy in P is stale until cpu_pack_flags runs, which
// is why this file tests cpu_internals.carry.
static void op_clc_impl() {
    cpu_state.cycles += 6;
    cpu_internals.carry = 0;
}

static void op_sec_impl() {
    cpu_state.cycles += 6;
    cpu_internals.carry = 1;
}

static void op_cli_impl() {
    cpu_state.cycles += 6;
    cpu_registers.p &= static_cast<uint16_t>(~P_I);
}

static void op_sei_impl() {
    cpu_state.cycles += 6;
    cpu_registers.p |= P_I;
}

static void op_cld_impl() {
    cpu_state.cycles += 6;
    cpu_registers.p &= static_cast<uint16_t>(~P_D);
}

// Takes effect with the next ADC or SBC, which test D themselves. No table change is needed.
static void op_sed_impl() {
    cpu_state.cycles += 6;
    cpu_registers.p |= P_D;
}

static void op_clv_impl() {
    cpu_state.cycles += 6;
    cpu_internals.overflow = 0;
}

static void op_nop_impl() {
    cpu_state.cycles += 6;
}

static void op_jmp_abs() {
    const int32_t start = cpu_state.cycles - int32_t(cpu_state.fetch_speed);
    const uint16_t target = fetch16();
    bus_set_pc_base(cpu_internals.pb_base | target);
    cpu_idle_skip_on_jump(start);
}

// PB is taken from bits 16 to 23 of the target before the new placement, so that pb_base and
// pc_base_ptr describe the same bank.
static void op_jml_long() {
    const uint32_t target = fetch24();
    set_pb(static_cast<uint8_t>(target >> 16));
    bus_set_pc_base(target);
}

// The pointer is read from bank 0, but the jump stays in the program bank.
static void op_jmp_absind() {
    const uint16_t target = addr_absind();
    bus_set_pc_base(cpu_internals.pb_base | target);
}

static void op_jmp_absxind() {
    const uint16_t target = addr_absxind();
    cpu_state.cycles += 6;
    bus_set_pc_base(cpu_internals.pb_base | target);
}

// The only indirect jump that also changes PB: the pointer's third byte is the new bank.
static void op_jml_absindl() {
    const uint32_t target = addr_absindl();
    cpu_state.cycles += 12;
    set_pb(static_cast<uint8_t>(target >> 16));
    bus_set_pc_base(target);
}

// The pushed address is that of the last operand byte, not of the next instruction. For a JSR at
// 0x8000 the PC is 0x8003 after the fetch and 0x8002 is pushed; op_rts_stack adds the 1 back.
static void op_jsr_abs() {
    const uint16_t target = fetch16();
    cpu_state.cycles += 6;
    push16(static_cast<uint16_t>(current_pc() - 1));
    bus_set_pc_base(cpu_internals.pb_base | target);
}

// The pointer is read before the return address is pushed.
static void op_jsr_absxind() {
    const uint16_t target = addr_absxind();
    cpu_state.cycles += 6;
    push16(static_cast<uint16_t>(current_pc() - 1));
    bus_set_pc_base(cpu_internals.pb_base | target);
}

// PB goes on the stack before set_pb replaces it, followed by the PC less 1. The return has to be
// RTL, as RTS would leave the bank byte on the stack.
static void op_jsl_long() {
    const uint32_t target = fetch24();
    push8(cpu_registers.pb);
    push16(static_cast<uint16_t>(current_pc() - 1));
    set_pb(static_cast<uint8_t>(target >> 16));
    bus_set_pc_base(target);
}

// Adds the 1 that JSR took off. The cast wraps 0xFFFF to 0x0000 within the bank, and PB is left as
// it is.
static void op_rts_stack() {
    const uint16_t pc = pull16();
    cpu_state.cycles += 18;
    bus_set_pc_base(cpu_internals.pb_base | static_cast<uint16_t>(pc + 1));
}

// Pulls in the reverse order of JSL, the PC and then the bank. set_pb has to run before the jump
// because pb_base forms the target.
static void op_rtl_stack() {
    const uint16_t pc = pull16();
    set_pb(pull8());
    cpu_state.cycles += 12;
    bus_set_pc_base(cpu_internals.pb_base | static_cast<uint16_t>(pc + 1));
}

// P comes off the stack first. E lies in the preserved upper byte, so the two emulation() tests
// still see the mode the CPU is in. Unlike RTS, nothing is added to the PC, since interrupts push
// the exact address to resume at. The new table is chosen before the next opcode, as the pulled P
// may change the widths.
static void op_rti_stack() {
    const uint8_t p = pull8();
    cpu_registers.p = static_cast<uint16_t>((cpu_registers.p & 0xFF00) | p);
    if (emulation()) cpu_registers.p |= P_M | P_X;
    cpu_unpack_flags();
    const uint16_t pc = pull16();
    if (!emulation()) set_pb(pull8());
    cpu_state.cycles += 12;
    cpu_choose_opcode_table();
    bus_set_pc_base(cpu_internals.pb_base | pc);
}

// Packing has to come first, otherwise the pushed byte would hold old C, Z, V and N bits.
static void op_php_stack() {
    cpu_state.cycles += 6;
    cpu_pack_flags();
    push8(static_cast<uint8_t>(cpu_registers.p));
}

static void op_plp_stack() {
    cpu_state.cycles += 12;
    const uint8_t p = pull8();
    cpu_registers.p = static_cast<uint16_t>((cpu_registers.p & 0xFF00) | p);
    // M and X stay set in emulation mode, as after RTI, so a later XCE enters native mode 8 bit
    if (emulation()) cpu_registers.p |= P_M | P_X;
    // The pulled byte may alter both the arithmetic flags and the register widths, so unpacking
    // and the table choice are both needed.
    cpu_unpack_flags();
    cpu_choose_opcode_table();
}

static void op_phb_stack() {
    cpu_state.cycles += 6;
    push8(cpu_registers.db);
}

// Sets N and Z from the bank, which is always treated as 8 bits. PHB and PHK leave the flags
// alone.
static void op_plb_stack() {
    cpu_state.cycles += 12;
    const uint8_t bank = pull8();
    set_db(bank);
    set_nz8(bank);
}

// D is pushed and pulled as 16 bits in each of the four tables, so PHD and PLD match whatever M
// and X are.
static void op_phd_stack() {
    cpu_state.cycles += 6;
    push16(cpu_registers.d);
}

static void op_pld_stack() {
    cpu_state.cycles += 12;
    cpu_registers.d = pull16();
    set_nz16(cpu_registers.d);
}

static void op_phk_stack() {
    cpu_state.cycles += 6;
    push8(cpu_registers.pb);
}

// The operand itself is the value pushed; despite the absolute-style notation, no data memory is
// read.
static void op_pea_stack() {
    push16(fetch16());
}

// Pushes the word found in the direct page, where PEA pushes its operand.
static void op_pei_stack() {
    push16(read_word(addr_dp()));
}

// The offset counts from the next instruction, which gives addresses that move with the code: PER
// at 0x8000 with 0x0010 pushes 0x8013. A sum past 0xFFFF wraps.
static void op_per_stack() {
    const uint16_t offset = fetch16();
    cpu_state.cycles += 6;
    push16(static_cast<uint16_t>(current_pc() + offset));
}

// Flags named by the operand are cleared in P and in their unpacked form as well, because
// cpu_pack_flags would otherwise bring the old values back. REP #$30 selects 16-bit accumulator
// and index registers.
static void op_rep_imm() {
    const uint8_t bits = fetch8();
    cpu_state.cycles += 6;
    cpu_registers.p &= static_cast<uint16_t>(~bits);
    if (bits & P_C) cpu_internals.carry = 0;
    // Any nonzero value means Z clear, so 1 is enough.
    if (bits & P_Z) cpu_internals.zero = 1;
    if (bits & P_V) cpu_internals.overflow = 0;
    if (bits & P_N) cpu_internals.negative = 0;
    // Emulation mode has no 16-bit registers, so M and X are put back. This has to precede the
    // table choice, which looks at X to trim the index registers.
    if (emulation()) cpu_registers.p |= P_M | P_X;
    cpu_choose_opcode_table();
}

// Mirrors REP: Z set is stored as 0 and N set as 0x80. Setting X here makes
// cpu_choose_opcode_table drop the high bytes of X and Y, and a later REP does not bring them
// back.
static void op_sep_imm() {
    const uint8_t bits = fetch8();
    cpu_state.cycles += 6;
    cpu_registers.p |= bits;
    if (bits & P_C) cpu_internals.carry = 1;
    if (bits & P_Z) cpu_internals.zero = 0;
    if (bits & P_V) cpu_internals.overflow = 1;
    if (bits & P_N) cpu_internals.negative = 0x80;
    cpu_choose_opcode_table();
}

// Exchanges C and E, so the old carry has to be kept before it is overwritten. The usual CLC, XCE
// enters native mode and leaves C = 1 if the CPU was in emulation mode.
static void op_xce_impl() {
    cpu_state.cycles += 6;
    const uint8_t old_carry = cpu_internals.carry;
    cpu_internals.carry = emulation() ? 1 : 0;
    if (old_carry) {
        // Emulation implies 8-bit registers and a stack in page 1: S = 0x1FF0 becomes 0x01F0.
        cpu_registers.p |= P_E | P_M | P_X;
        cpu_registers.s = static_cast<uint16_t>(0x0100 | (cpu_registers.s & 0xFF));
    } else {
        // M and X stay as they were, so after leaving emulation the registers are still 8 bits
        // wide until REP clears the bits.
        cpu_registers.p &= static_cast<uint16_t>(~P_E);
    }
    cpu_choose_opcode_table();
}

// Uses all 16 bits of A whatever M says, except that emulation mode pins the high byte of S to
// 0x01. N and Z are not changed.
static void op_tcs_impl() {
    cpu_state.cycles += 6;
    cpu_registers.s =
        emulation() ? static_cast<uint16_t>(0x0100 | (cpu_registers.a & 0xFF)) : cpu_registers.a;
}

// In native mode with 8-bit index registers the high byte of X is 0, so S ends up in page 0. Like
// TCS, this sets no flags.
static void op_txs_impl() {
    cpu_state.cycles += 6;
    cpu_registers.s =
        emulation() ? static_cast<uint16_t>(0x0100 | (cpu_registers.x & 0xFF)) : cpu_registers.x;
}

// Copies 16 bits even with an 8-bit accumulator, so the hidden high byte of A is overwritten. TDC
// does the same.
static void op_tsc_impl() {
    cpu_state.cycles += 6;
    cpu_registers.a = cpu_registers.s;
    set_nz16(cpu_registers.a);
}

// The full A goes to D in each width, and N and Z reflect 16 bits. Later direct-page accesses
// start from the new D.
static void op_tcd_impl() {
    cpu_state.cycles += 6;
    cpu_registers.d = cpu_registers.a;
    set_nz16(cpu_registers.d);
}

static void op_tdc_impl() {
    cpu_state.cycles += 6;
    cpu_registers.a = cpu_registers.d;
    set_nz16(cpu_registers.a);
}

// N and Z from the new low byte.
static void op_xba_impl() {
    // Swaps the halves of A in each width: 0x1280 becomes 0x8012, and N and Z come from 0x12.
    cpu_state.cycles += 12;
    cpu_registers.a = static_cast<uint16_t>((cpu_registers.a >> 8) | (cpu_registers.a << 8));
    set_nz8(static_cast<uint8_t>(cpu_registers.a));
}

// Without a pending IRQ source the CPU halts here: the opcode runs again on every pass until the
// run loop (or raise_irq) steps past it.
static void op_wai_impl() {
    if (cpu_state.irq_sources != 0) {
        cpu_state.cycles += 12;
        return;
    }
    // The PC goes back to the WAI opcode itself, and `waiting` records why it does not advance. No
    // cycles are added on this path by the handler; with idle_skip on, cpu_skip_to_next_event is
    // called so that the wait is not spent pass by pass.
    cpu_state.pc_ptr = cpu_state.opcode_ptr;
    cpu_state.waiting = 1;
    if (emulator_settings.idle_skip) cpu_skip_to_next_event();
}

// The PC is left on the STP opcode, so the CPU would meet it again if it ran on. The flag is set
// before cpu_break_run is called.
static void op_stp_impl() {
    cpu_state.pc_ptr = cpu_state.opcode_ptr;
    cpu_state.flags |= CPU_STOPPED;
    cpu_break_run();
}

// Consumes the signature byte and has no other effect, which keeps the PC right for this two-byte
// opcode.
void cpu_execute_wdm() {
    (void)fetch8(); // signature byte
}

// A null handler restores the plain WDM. An installed handler is called with pc_ptr on the
// signature byte and must step over it, for instance by calling cpu_execute_wdm.
void cpu_set_hook_handler(OpcodeHandler handler) {
    hook_handler = handler;
}

static void op_wdm_impl() {
    if (hook_handler)
        hook_handler();
    else
        cpu_execute_wdm();
}

// ---- width-specific handlers ----

static void op_ora_dpxind_m8() {
    // The nesting fixes the order: operand and address first, then the read, then the operation
    // with its flags. The m8 handlers read through bus_get_byte and the m16 ones through
    // read_word, so no handler in this section tests M or X; the chosen table has already settled
    // the width.
    alu_ora8(bus_get_byte(addr_dpxind()));
}

static void op_ora_dpxind_m16() {
    alu_ora16(read_word(addr_dpxind()));
}

// Reaches a value on the stack without pulling it.
static void op_ora_sr_m8() {
    alu_ora8(bus_get_byte(addr_sr()));
}

static void op_ora_sr_m16() {
    alu_ora16(read_word(addr_sr()));
}

// Z comes from memory AND A as it was before the bits are set, so one instruction both tests and
// claims a flag bit.
static void op_tsb_dp_m8() {
    rmw_tsb8(addr_dp());
}

static void op_tsb_dp_m16() {
    rmw_tsb16(addr_dp());
}

static void op_ora_dp_m8() {
    alu_ora8(bus_get_byte(addr_dp()));
}

static void op_ora_dp_m16() {
    alu_ora16(read_word(addr_dp()));
}

static void op_asl_dp_m8() {
    rmw_asl8(addr_dp());
}

static void op_asl_dp_m16() {
    rmw_asl16(addr_dp());
}

static void op_ora_dpindl_m8() {
    alu_ora8(bus_get_byte(addr_dpindl()));
}

static void op_ora_dpindl_m16() {
    alu_ora16(read_word(addr_dpindl()));
}

// The operand follows the opcode, one byte here and two in the m16 form. The wrong table would
// therefore shift the decoding of what follows.
static void op_ora_imm_m8() {
    alu_ora8(fetch8());
}

static void op_ora_imm_m16() {
    alu_ora16(fetch16());
}

// alu_asl8 sees only the low byte, and set_a8 puts it back under the untouched high byte: A =
// 0x1281 becomes 0x1202 with carry 1.
static void op_asl_acc_m8() {
    cpu_state.cycles += 6;
    set_a8(alu_asl8(static_cast<uint8_t>(cpu_registers.a)));
}

static void op_asl_acc_m16() {
    cpu_state.cycles += 6;
    cpu_registers.a = alu_asl16(cpu_registers.a);
}

static void op_tsb_abs_m8() {
    rmw_tsb8(addr_abs());
}

static void op_tsb_abs_m16() {
    rmw_tsb16(addr_abs());
}

static void op_ora_abs_m8() {
    alu_ora8(bus_get_byte(addr_abs()));
}

static void op_ora_abs_m16() {
    alu_ora16(read_word(addr_abs()));
}

static void op_asl_abs_m8() {
    rmw_asl8(addr_abs());
}

static void op_asl_abs_m16() {
    rmw_asl16(addr_abs());
}

// The address carries its own bank, so the result does not depend on the data bank.
static void op_ora_long_m8() {
    alu_ora8(bus_get_byte(addr_long()));
}

static void op_ora_long_m16() {
    alu_ora16(read_word(addr_long()));
}

static void op_ora_dpindy_m8() {
    alu_ora8(bus_get_byte(addr_dpindy()));
}

static void op_ora_dpindy_m16() {
    alu_ora16(read_word(addr_dpindy()));
}

static void op_ora_dpind_m8() {
    alu_ora8(bus_get_byte(addr_dpind()));
}

static void op_ora_dpind_m16() {
    alu_ora16(read_word(addr_dpind()));
}

static void op_ora_srindy_m8() {
    alu_ora8(bus_get_byte(addr_srindy()));
}

static void op_ora_srindy_m16() {
    alu_ora16(read_word(addr_srindy()));
}

// Z tells whether any of the bits selected by A had been set; those bits are then cleared in
// memory.
static void op_trb_dp_m8() {
    rmw_trb8(addr_dp());
}

static void op_trb_dp_m16() {
    rmw_trb16(addr_dp());
}

static void op_ora_dpx_m8() {
    alu_ora8(bus_get_byte(addr_dpx()));
}

static void op_ora_dpx_m16() {
    alu_ora16(read_word(addr_dpx()));
}

static void op_asl_dpx_m8() {
    rmw_asl8(addr_dpx());
}

static void op_asl_dpx_m16() {
    rmw_asl16(addr_dpx());
}

static void op_ora_dpindly_m8() {
    alu_ora8(bus_get_byte(addr_dpindly()));
}

static void op_ora_dpindly_m16() {
    alu_ora16(read_word(addr_dpindly()));
}

static void op_ora_absy_m8() {
    alu_ora8(bus_get_byte(addr_absy()));
}

static void op_ora_absy_m16() {
    alu_ora16(read_word(addr_absy()));
}

// A loop that counts in a register is making progress, so the idle-loop note is dropped. Only the
// low byte wraps: A = 0x12FF becomes 0x1200 and sets Z.
static void op_inc_acc_m8() {
    cpu_state.cycles += 6;
    cpu_state.idle_loop_address = nullptr;
    set_a8(alu_inc8(static_cast<uint8_t>(cpu_registers.a)));
}

// The carry runs on into the high byte here: 0x12FF becomes 0x1300 with Z clear.
static void op_inc_acc_m16() {
    cpu_state.cycles += 6;
    cpu_state.idle_loop_address = nullptr;
    cpu_registers.a = alu_inc16(cpu_registers.a);
}

static void op_trb_abs_m8() {
    rmw_trb8(addr_abs());
}

static void op_trb_abs_m16() {
    rmw_trb16(addr_abs());
}

static void op_ora_absx_m8() {
    alu_ora8(bus_get_byte(addr_absx()));
}

static void op_ora_absx_m16() {
    alu_ora16(read_word(addr_absx()));
}

static void op_asl_absx_m8() {
    rmw_asl8(addr_absx());
}

static void op_asl_absx_m16() {
    rmw_asl16(addr_absx());
}

static void op_ora_longx_m8() {
    alu_ora8(bus_get_byte(addr_longx()));
}

static void op_ora_longx_m16() {
    alu_ora16(read_word(addr_longx()));
}

static void op_and_dpxind_m8() {
    alu_and8(bus_get_byte(addr_dpxind()));
}

static void op_and_dpxind_m16() {
    alu_and16(read_word(addr_dpxind()));
}

static void op_and_sr_m8() {
    alu_and8(bus_get_byte(addr_sr()));
}

static void op_and_sr_m16() {
    alu_and16(read_word(addr_sr()));
}

// A is only compared: the masked value sets Z and is thrown away, while N and V are copied from
// the memory byte.
static void op_bit_dp_m8() {
    alu_bit8(bus_get_byte(addr_dp()));
}

static void op_bit_dp_m16() {
    alu_bit16(read_word(addr_dp()));
}

static void op_and_dp_m8() {
    alu_and8(bus_get_byte(addr_dp()));
}

static void op_and_dp_m16() {
    alu_and16(read_word(addr_dp()));
}

static void op_rol_dp_m8() {
    rmw_rol8(addr_dp());
}

static void op_rol_dp_m16() {
    rmw_rol16(addr_dp());
}

static void op_and_dpindl_m8() {
    alu_and8(bus_get_byte(addr_dpindl()));
}

static void op_and_dpindl_m16() {
    alu_and16(read_word(addr_dpindl()));
}

static void op_and_imm_m8() {
    alu_and8(fetch8());
}

static void op_and_imm_m16() {
    alu_and16(fetch16());
}

// Rotates the low byte through the carry; the high byte of A takes no part, so bit 7 goes to the
// carry and not to bit 8.
static void op_rol_acc_m8() {
    cpu_state.cycles += 6;
    set_a8(alu_rol8(static_cast<uint8_t>(cpu_registers.a)));
}

static void op_rol_acc_m16() {
    cpu_state.cycles += 6;
    cpu_registers.a = alu_rol16(cpu_registers.a);
}

static void op_bit_abs_m8() {
    alu_bit8(bus_get_byte(addr_abs()));
}

static void op_bit_abs_m16() {
    alu_bit16(read_word(addr_abs()));
}

static void op_and_abs_m8() {
    alu_and8(bus_get_byte(addr_abs()));
}

static void op_and_abs_m16() {
    alu_and16(read_word(addr_abs()));
}

static void op_rol_abs_m8() {
    rmw_rol8(addr_abs());
}

static void op_rol_abs_m16() {
    rmw_rol16(addr_abs());
}

static void op_and_long_m8() {
    alu_and8(bus_get_byte(addr_long()));
}

static void op_and_long_m16() {
    alu_and16(read_word(addr_long()));
}

static void op_and_dpindy_m8() {
    alu_and8(bus_get_byte(addr_dpindy()));
}

static void op_and_dpindy_m16() {
    alu_and16(read_word(addr_dpindy()));
}

static void op_and_dpind_m8() {
    alu_and8(bus_get_byte(addr_dpind()));
}

static void op_and_dpind_m16() {
    alu_and16(read_word(addr_dpind()));
}

static void op_and_srindy_m8() {
    alu_and8(bus_get_byte(addr_srindy()));
}

static void op_and_srindy_m16() {
    alu_and16(read_word(addr_srindy()));
}

static void op_bit_dpx_m8() {
    alu_bit8(bus_get_byte(addr_dpx()));
}

static void op_bit_dpx_m16() {
    alu_bit16(read_word(addr_dpx()));
}

static void op_and_dpx_m8() {
    alu_and8(bus_get_byte(addr_dpx()));
}

static void op_and_dpx_m16() {
    alu_and16(read_word(addr_dpx()));
}

static void op_rol_dpx_m8() {
    rmw_rol8(addr_dpx());
}

static void op_rol_dpx_m16() {
    rmw_rol16(addr_dpx());
}

static void op_and_dpindly_m8() {
    alu_and8(bus_get_byte(addr_dpindly()));
}

static void op_and_dpindly_m16() {
    alu_and16(read_word(addr_dpindly()));
}

static void op_and_absy_m8() {
    alu_and8(bus_get_byte(addr_absy()));
}

static void op_and_absy_m16() {
    alu_and16(read_word(addr_absy()));
}

// Like INC A, this clears the idle-loop note, because a delay loop must run its full count. A =
// 0x1200 becomes 0x12FF, without a borrow from the high byte.
static void op_dec_acc_m8() {
    cpu_state.cycles += 6;
    cpu_state.idle_loop_address = nullptr;
    set_a8(alu_dec8(static_cast<uint8_t>(cpu_registers.a)));
}

static void op_dec_acc_m16() {
    cpu_state.cycles += 6;
    cpu_state.idle_loop_address = nullptr;
    cpu_registers.a = alu_dec16(cpu_registers.a);
}

static void op_bit_absx_m8() {
    alu_bit8(bus_get_byte(addr_absx()));
}

static void op_bit_absx_m16() {
    alu_bit16(read_word(addr_absx()));
}

static void op_and_absx_m8() {
    alu_and8(bus_get_byte(addr_absx()));
}

static void op_and_absx_m16() {
    alu_and16(read_word(addr_absx()));
}

static void op_rol_absx_m8() {
    rmw_rol8(addr_absx());
}

static void op_rol_absx_m16() {
    rmw_rol16(addr_absx());
}

static void op_and_longx_m8() {
    alu_and8(bus_get_byte(addr_longx()));
}

static void op_and_longx_m16() {
    alu_and16(read_word(addr_longx()));
}

static void op_eor_dpxind_m8() {
    alu_eor8(bus_get_byte(addr_dpxind()));
}

static void op_eor_dpxind_m16() {
    alu_eor16(read_word(addr_dpxind()));
}

static void op_eor_sr_m8() {
    alu_eor8(bus_get_byte(addr_sr()));
}

static void op_eor_sr_m16() {
    alu_eor16(read_word(addr_sr()));
}

// Steps downwards, so X and Y start at the last byte of each block. This direction suits a
// destination that overlaps its source at higher addresses, since bytes are read before they are
// overwritten.
static void op_mvp_block_x8() {
    block_move8(-1);
}

// The accumulator width does not matter to a block move; the index width selects between this
// handler and the x8 one.
static void op_mvp_block_x16() {
    block_move16(-1);
}

static void op_eor_dp_m8() {
    alu_eor8(bus_get_byte(addr_dp()));
}

static void op_eor_dp_m16() {
    alu_eor16(read_word(addr_dp()));
}

static void op_lsr_dp_m8() {
    rmw_lsr8(addr_dp());
}

static void op_lsr_dp_m16() {
    rmw_lsr16(addr_dp());
}

static void op_eor_dpindl_m8() {
    alu_eor8(bus_get_byte(addr_dpindl()));
}

static void op_eor_dpindl_m16() {
    alu_eor16(read_word(addr_dpindl()));
}

// Pushes a single byte, so it must be paired with a pull of the same width. Changing M between PHA
// and PLA would leave S off by one.
static void op_pha_stack_m8() {
    cpu_state.cycles += 6;
    push8(static_cast<uint8_t>(cpu_registers.a));
}

static void op_pha_stack_m16() {
    cpu_state.cycles += 6;
    push16(cpu_registers.a);
}

static void op_eor_imm_m8() {
    alu_eor8(fetch8());
}

static void op_eor_imm_m16() {
    alu_eor16(fetch16());
}

// Bit 8 does not move down into bit 7: only the low byte takes part, and a 0 enters from above.
static void op_lsr_acc_m8() {
    cpu_state.cycles += 6;
    set_a8(alu_lsr8(static_cast<uint8_t>(cpu_registers.a)));
}

static void op_lsr_acc_m16() {
    cpu_state.cycles += 6;
    cpu_registers.a = alu_lsr16(cpu_registers.a);
}

static void op_eor_abs_m8() {
    alu_eor8(bus_get_byte(addr_abs()));
}

static void op_eor_abs_m16() {
    alu_eor16(read_word(addr_abs()));
}

static void op_lsr_abs_m8() {
    rmw_lsr8(addr_abs());
}

static void op_lsr_abs_m16() {
    rmw_lsr16(addr_abs());
}

static void op_eor_long_m8() {
    alu_eor8(bus_get_byte(addr_long()));
}

static void op_eor_long_m16() {
    alu_eor16(read_word(addr_long()));
}

static void op_eor_dpindy_m8() {
    alu_eor8(bus_get_byte(addr_dpindy()));
}

static void op_eor_dpindy_m16() {
    alu_eor16(read_word(addr_dpindy()));
}

static void op_eor_dpind_m8() {
    alu_eor8(bus_get_byte(addr_dpind()));
}

static void op_eor_dpind_m16() {
    alu_eor16(read_word(addr_dpind()));
}

static void op_eor_srindy_m8() {
    alu_eor8(bus_get_byte(addr_srindy()));
}

static void op_eor_srindy_m16() {
    alu_eor16(read_word(addr_srindy()));
}

// Steps upwards, with X and Y starting at the first byte of each block. It suits a destination
// that overlaps its source at lower addresses.
static void op_mvn_block_x8() {
    block_move8(1);
}

static void op_mvn_block_x16() {
    block_move16(1);
}

static void op_eor_dpx_m8() {
    alu_eor8(bus_get_byte(addr_dpx()));
}

static void op_eor_dpx_m16() {
    alu_eor16(read_word(addr_dpx()));
}

static void op_lsr_dpx_m8() {
    rmw_lsr8(addr_dpx());
}

static void op_lsr_dpx_m16() {
    rmw_lsr16(addr_dpx());
}

static void op_eor_dpindly_m8() {
    alu_eor8(bus_get_byte(addr_dpindly()));
}

static void op_eor_dpindly_m16() {
    alu_eor16(read_word(addr_dpindly()));
}

static void op_eor_absy_m8() {
    alu_eor8(bus_get_byte(addr_absy()));
}

static void op_eor_absy_m16() {
    alu_eor16(read_word(addr_absy()));
}

// Depends on the index width, not on that of the accumulator, so PHA and PHY can push different
// sizes in the same program state.
static void op_phy_stack_x8() {
    cpu_state.cycles += 6;
    push8(static_cast<uint8_t>(cpu_registers.y));
}

static void op_phy_stack_x16() {
    cpu_state.cycles += 6;
    push16(cpu_registers.y);
}

static void op_eor_absx_m8() {
    alu_eor8(bus_get_byte(addr_absx()));
}

static void op_eor_absx_m16() {
    alu_eor16(read_word(addr_absx()));
}

static void op_lsr_absx_m8() {
    rmw_lsr8(addr_absx());
}

// Bit 0 of the word goes to the carry, and as 0 enters at bit 15, N ends up clear.
static void op_lsr_absx_m16() {
    rmw_lsr16(addr_absx());
}

static void op_eor_longx_m8() {
    alu_eor8(bus_get_byte(addr_longx()));
}

static void op_eor_longx_m16() {
    alu_eor16(read_word(addr_longx()));
}

static void op_adc_dpxind_m8() {
    alu_adc8(bus_get_byte(addr_dpxind()));
}

static void op_adc_dpxind_m16() {
    alu_adc16(read_word(addr_dpxind()));
}

static void op_adc_sr_m8() {
    alu_adc8(bus_get_byte(addr_sr()));
}

static void op_adc_sr_m16() {
    alu_adc16(read_word(addr_sr()));
}

// Clears memory without using A and without changing any flag.
static void op_stz_dp_m8() {
    bus_set_byte(0, addr_dp());
}

// write_word takes the address first, whereas bus_set_byte takes the value first. Both are plain
// integers, so a swapped call would compile without an error.
static void op_stz_dp_m16() {
    write_word(addr_dp(), 0);
}

static void op_adc_dp_m8() {
    alu_adc8(bus_get_byte(addr_dp()));
}

static void op_adc_dp_m16() {
    alu_adc16(read_word(addr_dp()));
}

static void op_ror_dp_m8() {
    rmw_ror8(addr_dp());
}

static void op_ror_dp_m16() {
    rmw_ror16(addr_dp());
}

static void op_adc_dpindl_m8() {
    alu_adc8(bus_get_byte(addr_dpindl()));
}

static void op_adc_dpindl_m16() {
    alu_adc16(read_word(addr_dpindl()));
}

// Pulling sets N and Z, unlike pushing. The high byte of A is kept, because alu_lda8 writes the
// low half only.
static void op_pla_stack_m8() {
    cpu_state.cycles += 12;
    alu_lda8(pull8());
}

static void op_pla_stack_m16() {
    cpu_state.cycles += 12;
    alu_lda16(pull16());
}

// Goes through fetch_bus8 instead of fetch8, so the cost is that of a bus access at the PC.
static void op_adc_imm_m8() {
    alu_adc8(fetch_bus8());
}

// read_word does the access here, so an immediate that lies in RAM also notes the opcode as a
// possible idle loop.
static void op_adc_imm_m16() {
    alu_adc16(fetch_bus16());
}

// The bit that enters at bit 7 is the old carry, not bit 8 of A.
static void op_ror_acc_m8() {
    cpu_state.cycles += 6;
    set_a8(alu_ror8(static_cast<uint8_t>(cpu_registers.a)));
}

static void op_ror_acc_m16() {
    cpu_state.cycles += 6;
    cpu_registers.a = alu_ror16(cpu_registers.a);
}

static void op_adc_abs_m8() {
    alu_adc8(bus_get_byte(addr_abs()));
}

static void op_adc_abs_m16() {
    alu_adc16(read_word(addr_abs()));
}

static void op_ror_abs_m8() {
    rmw_ror8(addr_abs());
}

static void op_ror_abs_m16() {
    rmw_ror16(addr_abs());
}

static void op_adc_long_m8() {
    alu_adc8(bus_get_byte(addr_long()));
}

static void op_adc_long_m16() {
    alu_adc16(read_word(addr_long()));
}

static void op_adc_dpindy_m8() {
    alu_adc8(bus_get_byte(addr_dpindy()));
}

static void op_adc_dpindy_m16() {
    alu_adc16(read_word(addr_dpindy()));
}

static void op_adc_dpind_m8() {
    alu_adc8(bus_get_byte(addr_dpind()));
}

static void op_adc_dpind_m16() {
    alu_adc16(read_word(addr_dpind()));
}

static void op_adc_srindy_m8() {
    alu_adc8(bus_get_byte(addr_srindy()));
}

static void op_adc_srindy_m16() {
    alu_adc16(read_word(addr_srindy()));
}

// Zero is stored at the indexed address, and X serves as the index only; its width does not affect
// the size of the store.
static void op_stz_dpx_m8() {
    bus_set_byte(0, addr_dpx());
}

static void op_stz_dpx_m16() {
    write_word(addr_dpx(), 0);
}

static void op_adc_dpx_m8() {
    alu_adc8(bus_get_byte(addr_dpx()));
}

static void op_adc_dpx_m16() {
    alu_adc16(read_word(addr_dpx()));
}

static void op_ror_dpx_m8() {
    rmw_ror8(addr_dpx());
}

static void op_ror_dpx_m16() {
    rmw_ror16(addr_dpx());
}

static void op_adc_dpindly_m8() {
    alu_adc8(bus_get_byte(addr_dpindly()));
}

static void op_adc_dpindly_m16() {
    alu_adc16(read_word(addr_dpindly()));
}

static void op_adc_absy_m8() {
    alu_adc8(bus_get_byte(addr_absy()));
}

static void op_adc_absy_m16() {
    alu_adc16(read_word(addr_absy()));
}

// The byte replaces the whole register, so the high half of Y becomes 0, and N and Z follow the
// byte.
static void op_ply_stack_x8() {
    cpu_state.cycles += 12;
    alu_ldy8(pull8());
}

static void op_ply_stack_x16() {
    cpu_state.cycles += 12;
    alu_ldy16(pull16());
}

static void op_adc_absx_m8() {
    alu_adc8(bus_get_byte(addr_absx()));
}

static void op_adc_absx_m16() {
    alu_adc16(read_word(addr_absx()));
}

static void op_ror_absx_m8() {
    rmw_ror8(addr_absx());
}

static void op_ror_absx_m16() {
    rmw_ror16(addr_absx());
}

static void op_adc_longx_m8() {
    alu_adc8(bus_get_byte(addr_longx()));
}

static void op_adc_longx_m16() {
    alu_adc16(read_word(addr_longx()));
}

// Stores change no flags. None of the addr_ helpers assigns A, so it does not matter which of the
// two arguments C++ evaluates first.
static void op_sta_dpxind_m8() {
    bus_set_byte(static_cast<uint8_t>(cpu_registers.a), addr_dpxind());
}

// The pointer is read before the store begins, so a store that overwrites its own pointer still
// goes to the old target.
static void op_sta_dpxind_m16() {
    write_word(addr_dpxind(), cpu_registers.a);
}

static void op_sta_sr_m8() {
    bus_set_byte(static_cast<uint8_t>(cpu_registers.a), addr_sr());
}

static void op_sta_sr_m16() {
    write_word(addr_sr(), cpu_registers.a);
}

// The size follows the index width: one byte here, two in the x16 form, independent of what STA
// does at the same moment.
static void op_sty_dp_x8() {
    bus_set_byte(static_cast<uint8_t>(cpu_registers.y), addr_dp());
}

static void op_sty_dp_x16() {
    write_word(addr_dp(), cpu_registers.y);
}

static void op_sta_dp_m8() {
    bus_set_byte(static_cast<uint8_t>(cpu_registers.a), addr_dp());
}

static void op_sta_dp_m16() {
    write_word(addr_dp(), cpu_registers.a);
}

static void op_stx_dp_x8() {
    bus_set_byte(static_cast<uint8_t>(cpu_registers.x), addr_dp());
}

static void op_stx_dp_x16() {
    write_word(addr_dp(), cpu_registers.x);
}

static void op_sta_dpindl_m8() {
    bus_set_byte(static_cast<uint8_t>(cpu_registers.a), addr_dpindl());
}

static void op_sta_dpindl_m16() {
    write_word(addr_dpindl(), cpu_registers.a);
}

// The cast keeps Y within 8 bits: 0x00 becomes 0xFF, not 0xFFFF, and sets N. The idle-loop note is
// dropped as in the other counting instructions.
static void op_dey_impl_x8() {
    cpu_state.cycles += 6;
    cpu_state.idle_loop_address = nullptr;
    cpu_registers.y = static_cast<uint8_t>(cpu_registers.y - 1);
    set_nz8(static_cast<uint8_t>(cpu_registers.y));
}

// Wraps from 0x0000 to 0xFFFF. Z is set only when all 16 bits are 0, so a DEY/BNE loop can run up
// to 65536 times.
static void op_dey_impl_x16() {
    cpu_state.cycles += 6;
    cpu_state.idle_loop_address = nullptr;
    cpu_registers.y = static_cast<uint16_t>(cpu_registers.y - 1);
    set_nz16(cpu_registers.y);
}

// Only Z is affected, so a program cannot read bits 7 and 6 of an immediate through N and V.
static void op_bit_imm_m8() {
    alu_bit_imm8(fetch8());
}

static void op_bit_imm_m16() {
    alu_bit_imm16(fetch16());
}

// The destination decides the size: with M set only the low byte moves, so X = 0x1234 and A =
// 0xAB00 give A = 0xAB34.
static void op_txa_impl_m8() {
    cpu_state.cycles += 6;
    alu_lda8(static_cast<uint8_t>(cpu_registers.x));
}

// With 8-bit index registers the high byte of X is 0, so this clears the high byte of A.
static void op_txa_impl_m16() {
    cpu_state.cycles += 6;
    alu_lda16(cpu_registers.x);
}

static void op_sty_abs_x8() {
    bus_set_byte(static_cast<uint8_t>(cpu_registers.y), addr_abs());
}

static void op_sty_abs_x16() {
    write_word(addr_abs(), cpu_registers.y);
}

static void op_sta_abs_m8() {
    bus_set_byte(static_cast<uint8_t>(cpu_registers.a), addr_abs());
}

static void op_sta_abs_m16() {
    write_word(addr_abs(), cpu_registers.a);
}

static void op_stx_abs_x8() {
    bus_set_byte(static_cast<uint8_t>(cpu_registers.x), addr_abs());
}

static void op_stx_abs_x16() {
    write_word(addr_abs(), cpu_registers.x);
}

static void op_sta_long_m8() {
    bus_set_byte(static_cast<uint8_t>(cpu_registers.a), addr_long());
}

static void op_sta_long_m16() {
    write_word(addr_long(), cpu_registers.a);
}

static void op_sta_dpindy_m8() {
    bus_set_byte(static_cast<uint8_t>(cpu_registers.a), addr_dpindy());
}

static void op_sta_dpindy_m16() {
    write_word(addr_dpindy(), cpu_registers.a);
}

static void op_sta_dpind_m8() {
    bus_set_byte(static_cast<uint8_t>(cpu_registers.a), addr_dpind());
}

static void op_sta_dpind_m16() {
    write_word(addr_dpind(), cpu_registers.a);
}

static void op_sta_srindy_m8() {
    bus_set_byte(static_cast<uint8_t>(cpu_registers.a), addr_srindy());
}

static void op_sta_srindy_m16() {
    write_word(addr_srindy(), cpu_registers.a);
}

static void op_sty_dpx_x8() {
    bus_set_byte(static_cast<uint8_t>(cpu_registers.y), addr_dpx());
}

static void op_sty_dpx_x16() {
    write_word(addr_dpx(), cpu_registers.y);
}

static void op_sta_dpx_m8() {
    bus_set_byte(static_cast<uint8_t>(cpu_registers.a), addr_dpx());
}

static void op_sta_dpx_m16() {
    write_word(addr_dpx(), cpu_registers.a);
}

// The index is Y because X is the value being stored.
static void op_stx_dpy_x8() {
    bus_set_byte(static_cast<uint8_t>(cpu_registers.x), addr_dpy());
}

static void op_stx_dpy_x16() {
    write_word(addr_dpy(), cpu_registers.x);
}

static void op_sta_dpindly_m8() {
    bus_set_byte(static_cast<uint8_t>(cpu_registers.a), addr_dpindly());
}

static void op_sta_dpindly_m16() {
    write_word(addr_dpindly(), cpu_registers.a);
}

// Follows the M width like TXA, so the high byte of A is kept.
static void op_tya_impl_m8() {
    cpu_state.cycles += 6;
    alu_lda8(static_cast<uint8_t>(cpu_registers.y));
}

static void op_tya_impl_m16() {
    cpu_state.cycles += 6;
    alu_lda16(cpu_registers.y);
}

static void op_sta_absy_m8() {
    bus_set_byte(static_cast<uint8_t>(cpu_registers.a), addr_absy());
}

static void op_sta_absy_m16() {
    write_word(addr_absy(), cpu_registers.a);
}

// Both registers share the index width, so no high byte has to be preserved.
static void op_txy_impl_x8() {
    cpu_state.cycles += 6;
    alu_ldy8(static_cast<uint8_t>(cpu_registers.x));
}

static void op_txy_impl_x16() {
    cpu_state.cycles += 6;
    alu_ldy16(cpu_registers.x);
}

static void op_stz_abs_m8() {
    bus_set_byte(0, addr_abs());
}

static void op_stz_abs_m16() {
    write_word(addr_abs(), 0);
}

static void op_sta_absx_m8() {
    bus_set_byte(static_cast<uint8_t>(cpu_registers.a), addr_absx());
}

static void op_sta_absx_m16() {
    write_word(addr_absx(), cpu_registers.a);
}

static void op_stz_absx_m8() {
    bus_set_byte(0, addr_absx());
}

static void op_stz_absx_m16() {
    write_word(addr_absx(), 0);
}

static void op_sta_longx_m8() {
    bus_set_byte(static_cast<uint8_t>(cpu_registers.a), addr_longx());
}

static void op_sta_longx_m16() {
    write_word(addr_longx(), cpu_registers.a);
}

// The X flag sets the length of this instruction: two bytes here and three in the x16 form. A
// program that is wrong about the flag would run operand bytes as opcodes.
static void op_ldy_imm_x8() {
    alu_ldy8(fetch8());
}

static void op_ldy_imm_x16() {
    alu_ldy16(fetch16());
}

// For a load the operation is the plain assignment, with N and Z taken from the value; C and V
// keep what earlier arithmetic left.
static void op_lda_dpxind_m8() {
    alu_lda8(bus_get_byte(addr_dpxind()));
}

static void op_lda_dpxind_m16() {
    alu_lda16(read_word(addr_dpxind()));
}

// Clears the high half of X together with the load, as alu_ldx8 assigns the whole register.
static void op_ldx_imm_x8() {
    alu_ldx8(fetch8());
}

static void op_ldx_imm_x16() {
    alu_ldx16(fetch16());
}

static void op_lda_sr_m8() {
    alu_lda8(bus_get_byte(addr_sr()));
}

static void op_lda_sr_m16() {
    alu_lda16(read_word(addr_sr()));
}

static void op_ldy_dp_x8() {
    alu_ldy8(bus_get_byte(addr_dp()));
}

static void op_ldy_dp_x16() {
    alu_ldy16(read_word(addr_dp()));
}

static void op_lda_dp_m8() {
    alu_lda8(bus_get_byte(addr_dp()));
}

static void op_lda_dp_m16() {
    alu_lda16(read_word(addr_dp()));
}

static void op_ldx_dp_x8() {
    alu_ldx8(bus_get_byte(addr_dp()));
}

static void op_ldx_dp_x16() {
    alu_ldx16(read_word(addr_dp()));
}

// Reaches any bank without changing DB, as the pointer in the direct page holds three bytes.
static void op_lda_dpindl_m8() {
    alu_lda8(bus_get_byte(addr_dpindl()));
}

static void op_lda_dpindl_m16() {
    alu_lda16(read_word(addr_dpindl()));
}

// The index width decides the size, so only the low byte of A is taken even when the accumulator
// is 16 bits wide.
static void op_tay_impl_x8() {
    cpu_state.cycles += 6;
    alu_ldy8(static_cast<uint8_t>(cpu_registers.a));
}

// Takes all 16 bits even with an 8-bit accumulator, including the high byte that 8-bit loads leave
// behind: after LDA #$05 with A = 0x1200 before, Y becomes 0x1205.
static void op_tay_impl_x16() {
    cpu_state.cycles += 6;
    alu_ldy16(cpu_registers.a);
}

static void op_lda_imm_m8() {
    alu_lda8(fetch8());
}

static void op_lda_imm_m16() {
    alu_lda16(fetch16());
}

static void op_tax_impl_x8() {
    cpu_state.cycles += 6;
    alu_ldx8(static_cast<uint8_t>(cpu_registers.a));
}

// Like TAY, this brings along the hidden high byte of A in the table with an 8-bit accumulator and
// 16-bit index registers.
static void op_tax_impl_x16() {
    cpu_state.cycles += 6;
    alu_ldx16(cpu_registers.a);
}

static void op_ldy_abs_x8() {
    alu_ldy8(bus_get_byte(addr_abs()));
}

static void op_ldy_abs_x16() {
    alu_ldy16(read_word(addr_abs()));
}

static void op_lda_abs_m8() {
    alu_lda8(bus_get_byte(addr_abs()));
}

static void op_lda_abs_m16() {
    alu_lda16(read_word(addr_abs()));
}

static void op_ldx_abs_x8() {
    alu_ldx8(bus_get_byte(addr_abs()));
}

static void op_ldx_abs_x16() {
    alu_ldx16(read_word(addr_abs()));
}

static void op_lda_long_m8() {
    alu_lda8(bus_get_byte(addr_long()));
}

static void op_lda_long_m16() {
    alu_lda16(read_word(addr_long()));
}

// The 16-bit pointer comes from bank 0 and its target from the data bank, with Y added last. This
// is the usual way to walk through a buffer.
static void op_lda_dpindy_m8() {
    alu_lda8(bus_get_byte(addr_dpindy()));
}

static void op_lda_dpindy_m16() {
    alu_lda16(read_word(addr_dpindy()));
}

static void op_lda_dpind_m8() {
    alu_lda8(bus_get_byte(addr_dpind()));
}

static void op_lda_dpind_m16() {
    alu_lda16(read_word(addr_dpind()));
}

static void op_lda_srindy_m8() {
    alu_lda8(bus_get_byte(addr_srindy()));
}

static void op_lda_srindy_m16() {
    alu_lda16(read_word(addr_srindy()));
}

static void op_ldy_dpx_x8() {
    alu_ldy8(bus_get_byte(addr_dpx()));
}

static void op_ldy_dpx_x16() {
    alu_ldy16(read_word(addr_dpx()));
}

static void op_lda_dpx_m8() {
    alu_lda8(bus_get_byte(addr_dpx()));
}

static void op_lda_dpx_m16() {
    alu_lda16(read_word(addr_dpx()));
}

// Y is the index here, since X is being replaced.
static void op_ldx_dpy_x8() {
    alu_ldx8(bus_get_byte(addr_dpy()));
}

static void op_ldx_dpy_x16() {
    alu_ldx16(read_word(addr_dpy()));
}

static void op_lda_dpindly_m8() {
    alu_lda8(bus_get_byte(addr_dpindly()));
}

static void op_lda_dpindly_m16() {
    alu_lda16(read_word(addr_dpindly()));
}

static void op_lda_absy_m8() {
    alu_lda8(bus_get_byte(addr_absy()));
}

static void op_lda_absy_m16() {
    alu_lda16(read_word(addr_absy()));
}

// With 8-bit index registers only the low byte of S arrives: S = 0x1FF0 gives X = 0xF0. Unlike
// TXS, this sets N and Z.
static void op_tsx_impl_x8() {
    cpu_state.cycles += 6;
    alu_ldx8(static_cast<uint8_t>(cpu_registers.s));
}

static void op_tsx_impl_x16() {
    cpu_state.cycles += 6;
    alu_ldx16(cpu_registers.s);
}

// Sets N and Z from the value moved, although X and Y are both index registers.
static void op_tyx_impl_x8() {
    cpu_state.cycles += 6;
    alu_ldx8(static_cast<uint8_t>(cpu_registers.y));
}

static void op_tyx_impl_x16() {
    cpu_state.cycles += 6;
    alu_ldx16(cpu_registers.y);
}

static void op_ldy_absx_x8() {
    alu_ldy8(bus_get_byte(addr_absx()));
}

static void op_ldy_absx_x16() {
    alu_ldy16(read_word(addr_absx()));
}

static void op_lda_absx_m8() {
    alu_lda8(bus_get_byte(addr_absx()));
}

static void op_lda_absx_m16() {
    alu_lda16(read_word(addr_absx()));
}

static void op_ldx_absy_x8() {
    alu_ldx8(bus_get_byte(addr_absy()));
}

static void op_ldx_absy_x16() {
    alu_ldx16(read_word(addr_absy()));
}

static void op_lda_longx_m8() {
    alu_lda8(bus_get_byte(addr_longx()));
}

static void op_lda_longx_m16() {
    alu_lda16(read_word(addr_longx()));
}

// The cast picks the low byte of Y. The x8 handlers would work without it, as the high byte is 0,
// but alu_cmp8 takes bytes.
static void op_cpy_imm_x8() {
    alu_cmp8(static_cast<uint8_t>(cpu_registers.y), fetch8());
}

static void op_cpy_imm_x16() {
    alu_cmp16(cpu_registers.y, fetch16());
}

// Only the low byte of A is compared; a nonzero high byte does not influence the result while M is
// set.
static void op_cmp_dpxind_m8() {
    alu_cmp8(static_cast<uint8_t>(cpu_registers.a), bus_get_byte(addr_dpxind()));
}

static void op_cmp_dpxind_m16() {
    alu_cmp16(cpu_registers.a, read_word(addr_dpxind()));
}

static void op_cmp_sr_m8() {
    alu_cmp8(static_cast<uint8_t>(cpu_registers.a), bus_get_byte(addr_sr()));
}

static void op_cmp_sr_m16() {
    alu_cmp16(cpu_registers.a, read_word(addr_sr()));
}

// The carry is set when Y is at or above the memory value, so BCS after it means "not below".
static void op_cpy_dp_x8() {
    alu_cmp8(static_cast<uint8_t>(cpu_registers.y), bus_get_byte(addr_dp()));
}

static void op_cpy_dp_x16() {
    alu_cmp16(cpu_registers.y, read_word(addr_dp()));
}

static void op_cmp_dp_m8() {
    alu_cmp8(static_cast<uint8_t>(cpu_registers.a), bus_get_byte(addr_dp()));
}

static void op_cmp_dp_m16() {
    alu_cmp16(cpu_registers.a, read_word(addr_dp()));
}

// N and Z describe the new memory value, and neither A nor the carry changes.
static void op_dec_dp_m8() {
    rmw_dec8(addr_dp());
}

static void op_dec_dp_m16() {
    rmw_dec16(addr_dp());
}

static void op_cmp_dpindl_m8() {
    alu_cmp8(static_cast<uint8_t>(cpu_registers.a), bus_get_byte(addr_dpindl()));
}

static void op_cmp_dpindl_m16() {
    alu_cmp16(cpu_registers.a, read_word(addr_dpindl()));
}

// Wraps from 0xFF to 0x00 and sets Z; the cast keeps the high byte of Y at 0.
static void op_iny_impl_x8() {
    cpu_state.cycles += 6;
    cpu_state.idle_loop_address = nullptr;
    cpu_registers.y = static_cast<uint8_t>(cpu_registers.y + 1);
    set_nz8(static_cast<uint8_t>(cpu_registers.y));
}

static void op_iny_impl_x16() {
    cpu_state.cycles += 6;
    cpu_state.idle_loop_address = nullptr;
    cpu_registers.y = static_cast<uint16_t>(cpu_registers.y + 1);
    set_nz16(cpu_registers.y);
}

static void op_cmp_imm_m8() {
    alu_cmp8(static_cast<uint8_t>(cpu_registers.a), fetch8());
}

static void op_cmp_imm_m16() {
    alu_cmp16(cpu_registers.a, fetch16());
}

// Dropping the idle-loop note matters for DEX/BNE delay loops: they look idle, yet their length
// depends on X, which changes with each pass.
static void op_dex_impl_x8() {
    cpu_state.cycles += 6;
    cpu_state.idle_loop_address = nullptr;
    cpu_registers.x = static_cast<uint8_t>(cpu_registers.x - 1);
    set_nz8(static_cast<uint8_t>(cpu_registers.x));
}

// Counts over 16 bits: 0x0100 becomes 0x00FF, which leaves N clear since bit 15 is 0.
static void op_dex_impl_x16() {
    cpu_state.cycles += 6;
    cpu_state.idle_loop_address = nullptr;
    cpu_registers.x = static_cast<uint16_t>(cpu_registers.x - 1);
    set_nz16(cpu_registers.x);
}

static void op_cpy_abs_x8() {
    alu_cmp8(static_cast<uint8_t>(cpu_registers.y), bus_get_byte(addr_abs()));
}

static void op_cpy_abs_x16() {
    alu_cmp16(cpu_registers.y, read_word(addr_abs()));
}

static void op_cmp_abs_m8() {
    alu_cmp8(static_cast<uint8_t>(cpu_registers.a), bus_get_byte(addr_abs()));
}

static void op_cmp_abs_m16() {
    alu_cmp16(cpu_registers.a, read_word(addr_abs()));
}

static void op_dec_abs_m8() {
    rmw_dec8(addr_abs());
}

static void op_dec_abs_m16() {
    rmw_dec16(addr_abs());
}

static void op_cmp_long_m8() {
    alu_cmp8(static_cast<uint8_t>(cpu_registers.a), bus_get_byte(addr_long()));
}

static void op_cmp_long_m16() {
    alu_cmp16(cpu_registers.a, read_word(addr_long()));
}

static void op_cmp_dpindy_m8() {
    alu_cmp8(static_cast<uint8_t>(cpu_registers.a), bus_get_byte(addr_dpindy()));
}

static void op_cmp_dpindy_m16() {
    alu_cmp16(cpu_registers.a, read_word(addr_dpindy()));
}

static void op_cmp_dpind_m8() {
    alu_cmp8(static_cast<uint8_t>(cpu_registers.a), bus_get_byte(addr_dpind()));
}

static void op_cmp_dpind_m16() {
    alu_cmp16(cpu_registers.a, read_word(addr_dpind()));
}

// Compares A with an element that is found through a pointer on the stack, leaving the pointer in
// place for the next access.
static void op_cmp_srindy_m8() {
    alu_cmp8(static_cast<uint8_t>(cpu_registers.a), bus_get_byte(addr_srindy()));
}

static void op_cmp_srindy_m16() {
    alu_cmp16(cpu_registers.a, read_word(addr_srindy()));
}

static void op_cmp_dpx_m8() {
    alu_cmp8(static_cast<uint8_t>(cpu_registers.a), bus_get_byte(addr_dpx()));
}

static void op_cmp_dpx_m16() {
    alu_cmp16(cpu_registers.a, read_word(addr_dpx()));
}

static void op_dec_dpx_m8() {
    rmw_dec8(addr_dpx());
}

static void op_dec_dpx_m16() {
    rmw_dec16(addr_dpx());
}

// The long pointer and Y are combined first, so a comparison can run across a bank boundary.
static void op_cmp_dpindly_m8() {
    alu_cmp8(static_cast<uint8_t>(cpu_registers.a), bus_get_byte(addr_dpindly()));
}

static void op_cmp_dpindly_m16() {
    alu_cmp16(cpu_registers.a, read_word(addr_dpindly()));
}

static void op_cmp_absy_m8() {
    alu_cmp8(static_cast<uint8_t>(cpu_registers.a), bus_get_byte(addr_absy()));
}

static void op_cmp_absy_m16() {
    alu_cmp16(cpu_registers.a, read_word(addr_absy()));
}

// One byte is pushed, which calls for PLX with the same index width later.
static void op_phx_stack_x8() {
    cpu_state.cycles += 6;
    push8(static_cast<uint8_t>(cpu_registers.x));
}

static void op_phx_stack_x16() {
    cpu_state.cycles += 6;
    push16(cpu_registers.x);
}

static void op_cmp_absx_m8() {
    alu_cmp8(static_cast<uint8_t>(cpu_registers.a), bus_get_byte(addr_absx()));
}

static void op_cmp_absx_m16() {
    alu_cmp16(cpu_registers.a, read_word(addr_absx()));
}

// Reads and writes through the same address, which is worked out once; the operand is fetched a
// single time.
static void op_dec_absx_m8() {
    rmw_dec8(addr_absx());
}

static void op_dec_absx_m16() {
    rmw_dec16(addr_absx());
}

static void op_cmp_longx_m8() {
    alu_cmp8(static_cast<uint8_t>(cpu_registers.a), bus_get_byte(addr_longx()));
}

static void op_cmp_longx_m16() {
    alu_cmp16(cpu_registers.a, read_word(addr_longx()));
}

// Compares X without changing it; carry and Z tell above, equal or below in one instruction.
static void op_cpx_imm_x8() {
    alu_cmp8(static_cast<uint8_t>(cpu_registers.x), fetch8());
}

static void op_cpx_imm_x16() {
    alu_cmp16(cpu_registers.x, fetch16());
}

// A clear carry on entry subtracts one more than the memory value, so the result depends on what
// ran before.
static void op_sbc_dpxind_m8() {
    alu_sbc8(bus_get_byte(addr_dpxind()));
}

static void op_sbc_dpxind_m16() {
    alu_sbc16(read_word(addr_dpxind()));
}

static void op_sbc_sr_m8() {
    alu_sbc8(bus_get_byte(addr_sr()));
}

static void op_sbc_sr_m16() {
    alu_sbc16(read_word(addr_sr()));
}

static void op_cpx_dp_x8() {
    alu_cmp8(static_cast<uint8_t>(cpu_registers.x), bus_get_byte(addr_dp()));
}

static void op_cpx_dp_x16() {
    alu_cmp16(cpu_registers.x, read_word(addr_dp()));
}

static void op_sbc_dp_m8() {
    alu_sbc8(bus_get_byte(addr_dp()));
}

static void op_sbc_dp_m16() {
    alu_sbc16(read_word(addr_dp()));
}

// Works on memory directly and leaves A free. The new value sets N and Z; 0xFF becomes 0x00
// without touching the carry.
static void op_inc_dp_m8() {
    rmw_inc8(addr_dp());
}

static void op_inc_dp_m16() {
    rmw_inc16(addr_dp());
}

static void op_sbc_dpindl_m8() {
    alu_sbc8(bus_get_byte(addr_dpindl()));
}

static void op_sbc_dpindl_m16() {
    alu_sbc16(read_word(addr_dpindl()));
}

// The uint8_t cast wraps 0xFF to 0x00, so indexed addressing, which adds the whole register, stays
// within 256 bytes.
static void op_inx_impl_x8() {
    cpu_state.cycles += 6;
    cpu_state.idle_loop_address = nullptr;
    cpu_registers.x = static_cast<uint8_t>(cpu_registers.x + 1);
    set_nz8(static_cast<uint8_t>(cpu_registers.x));
}

// After 0x00FF comes 0x0100: with 16-bit index registers the count runs on instead of wrapping.
static void op_inx_impl_x16() {
    cpu_state.cycles += 6;
    cpu_state.idle_loop_address = nullptr;
    cpu_registers.x = static_cast<uint16_t>(cpu_registers.x + 1);
    set_nz16(cpu_registers.x);
}

// As with ADC, the immediate byte is read through the bus at the PC, and fetch_bus8 steps over it.
static void op_sbc_imm_m8() {
    alu_sbc8(fetch_bus8());
}

static void op_sbc_imm_m16() {
    alu_sbc16(fetch_bus16());
}

static void op_cpx_abs_x8() {
    alu_cmp8(static_cast<uint8_t>(cpu_registers.x), bus_get_byte(addr_abs()));
}

static void op_cpx_abs_x16() {
    alu_cmp16(cpu_registers.x, read_word(addr_abs()));
}

static void op_sbc_abs_m8() {
    alu_sbc8(bus_get_byte(addr_abs()));
}

static void op_sbc_abs_m16() {
    alu_sbc16(read_word(addr_abs()));
}

static void op_inc_abs_m8() {
    rmw_inc8(addr_abs());
}

static void op_inc_abs_m16() {
    rmw_inc16(addr_abs());
}

static void op_sbc_long_m8() {
    alu_sbc8(bus_get_byte(addr_long()));
}

static void op_sbc_long_m16() {
    alu_sbc16(read_word(addr_long()));
}

static void op_sbc_dpindy_m8() {
    alu_sbc8(bus_get_byte(addr_dpindy()));
}

static void op_sbc_dpindy_m16() {
    alu_sbc16(read_word(addr_dpindy()));
}

static void op_sbc_dpind_m8() {
    alu_sbc8(bus_get_byte(addr_dpind()));
}

static void op_sbc_dpind_m16() {
    alu_sbc16(read_word(addr_dpind()));
}

// The pointer read from the stack, the data bank and Y give the address. The subtraction itself
// honours decimal mode like the other SBC forms.
static void op_sbc_srindy_m8() {
    alu_sbc8(bus_get_byte(addr_srindy()));
}

static void op_sbc_srindy_m16() {
    alu_sbc16(read_word(addr_srindy()));
}

static void op_sbc_dpx_m8() {
    alu_sbc8(bus_get_byte(addr_dpx()));
}

static void op_sbc_dpx_m16() {
    alu_sbc16(read_word(addr_dpx()));
}

static void op_inc_dpx_m8() {
    rmw_inc8(addr_dpx());
}

static void op_inc_dpx_m16() {
    rmw_inc16(addr_dpx());
}

static void op_sbc_dpindly_m8() {
    alu_sbc8(bus_get_byte(addr_dpindly()));
}

static void op_sbc_dpindly_m16() {
    alu_sbc16(read_word(addr_dpindly()));
}

static void op_sbc_absy_m8() {
    alu_sbc8(bus_get_byte(addr_absy()));
}

static void op_sbc_absy_m16() {
    alu_sbc16(read_word(addr_absy()));
}

// Assigning through alu_ldx8 clears the high half of X and sets N and Z from the byte pulled.
static void op_plx_stack_x8() {
    cpu_state.cycles += 12;
    alu_ldx8(pull8());
}

static void op_plx_stack_x16() {
    cpu_state.cycles += 12;
    alu_ldx16(pull16());
}

static void op_sbc_absx_m8() {
    alu_sbc8(bus_get_byte(addr_absx()));
}

static void op_sbc_absx_m16() {
    alu_sbc16(read_word(addr_absx()));
}

static void op_inc_absx_m8() {
    rmw_inc8(addr_absx());
}

// A word that straddles a block edge is handled by the slow paths inside read_word and write_word,
// so the handler needs no case for it.
static void op_inc_absx_m16() {
    rmw_inc16(addr_absx());
}

static void op_sbc_longx_m8() {
    alu_sbc8(bus_get_byte(addr_longx()));
}

// addr_longx wraps the start address to 24 bits, so indexing past the end of bank 0xFF continues
// in bank 0.
static void op_sbc_longx_m16() {
    alu_sbc16(read_word(addr_longx()));
}

// ---- opcode tables ----

// Entries are op_<mnemonic>_<mode>: imm #n, dp d, dpx d,X, dpy d,Y, dpind (d), dpxind (d,X),
// dpindy (d),Y, dpindl [d], dpindly [d],Y, abs a, absx a,X, absy a,Y, long al, longx al,X,
// sr d,S, srindy (d,S),Y, acc A, rel r, rell rl, absind (a), absxind (a,X), absindl [a],
// block MVN/MVP, stack push/pull/call, impl implied. A suffix _m8/_m16 or _x8/_x16 names the
// accumulator or index width of the table the handler belongs to.
// clang-format off
const OpcodeTable opcode_table_m0x0 = {{
    // 0x00
    op_brk_stack, op_ora_dpxind_m16, op_cop_stack, op_ora_sr_m16, op_tsb_dp_m16, op_ora_dp_m16, op_asl_dp_m16, op_ora_dpindl_m16, op_php_stack, op_ora_imm_m16, op_asl_acc_m16, op_phd_stack, op_tsb_abs_m16, op_ora_abs_m16, op_asl_abs_m16, op_ora_long_m16,
    // 0x10
    op_bpl_rel, op_ora_dpindy_m16, op_ora_dpind_m16, op_ora_srindy_m16, op_trb_dp_m16, op_ora_dpx_m16, op_asl_dpx_m16, op_ora_dpindly_m16, op_clc_impl, op_ora_absy_m16, op_inc_acc_m16, op_tcs_impl, op_trb_abs_m16, op_ora_absx_m16, op_asl_absx_m16, op_ora_longx_m16,
    // 0x20
    op_jsr_abs, op_and_dpxind_m16, op_jsl_long, op_and_sr_m16, op_bit_dp_m16, op_and_dp_m16, op_rol_dp_m16, op_and_dpindl_m16, op_plp_stack, op_and_imm_m16, op_rol_acc_m16, op_pld_stack, op_bit_abs_m16, op_and_abs_m16, op_rol_abs_m16, op_and_long_m16,
    // 0x30
    op_bmi_rel, op_and_dpindy_m16, op_and_dpind_m16, op_and_srindy_m16, op_bit_dpx_m16, op_and_dpx_m16, op_rol_dpx_m16, op_and_dpindly_m16, op_sec_impl, op_and_absy_m16, op_dec_acc_m16, op_tsc_impl, op_bit_absx_m16, op_and_absx_m16, op_rol_absx_m16, op_and_longx_m16,
    // 0x40
    op_rti_stack, op_eor_dpxind_m16, op_wdm_impl, op_eor_sr_m16, op_mvp_block_x16, op_eor_dp_m16, op_lsr_dp_m16, op_eor_dpindl_m16, op_pha_stack_m16, op_eor_imm_m16, op_lsr_acc_m16, op_phk_stack, op_jmp_abs, op_eor_abs_m16, op_lsr_abs_m16, op_eor_long_m16,
    // 0x50
    op_bvc_rel, op_eor_dpindy_m16, op_eor_dpind_m16, op_eor_srindy_m16, op_mvn_block_x16, op_eor_dpx_m16, op_lsr_dpx_m16, op_eor_dpindly_m16, op_cli_impl, op_eor_absy_m16, op_phy_stack_x16, op_tcd_impl, op_jml_long, op_eor_absx_m16, op_lsr_absx_m16, op_eor_longx_m16,
    // 0x60
    op_rts_stack, op_adc_dpxind_m16, op_per_stack, op_adc_sr_m16, op_stz_dp_m16, op_adc_dp_m16, op_ror_dp_m16, op_adc_dpindl_m16, op_pla_stack_m16, op_adc_imm_m16, op_ror_acc_m16, op_rtl_stack, op_jmp_absind, op_adc_abs_m16, op_ror_abs_m16, op_adc_long_m16,
    // 0x70
    op_bvs_rel, op_adc_dpindy_m16, op_adc_dpind_m16, op_adc_srindy_m16, op_stz_dpx_m16, op_adc_dpx_m16, op_ror_dpx_m16, op_adc_dpindly_m16, op_sei_impl, op_adc_absy_m16, op_ply_stack_x16, op_tdc_impl, op_jmp_absxind, op_adc_absx_m16, op_ror_absx_m16, op_adc_longx_m16,
    // 0x80
    op_bra_rel, op_sta_dpxind_m16, op_brl_rell, op_sta_sr_m16, op_sty_dp_x16, op_sta_dp_m16, op_stx_dp_x16, op_sta_dpindl_m16, op_dey_impl_x16, op_bit_imm_m16, op_txa_impl_m16, op_phb_stack, op_sty_abs_x16, op_sta_abs_m16, op_stx_abs_x16, op_sta_long_m16,
    // 0x90
    op_bcc_rel, op_sta_dpindy_m16, op_sta_dpind_m16, op_sta_srindy_m16, op_sty_dpx_x16, op_sta_dpx_m16, op_stx_dpy_x16, op_sta_dpindly_m16, op_tya_impl_m16, op_sta_absy_m16, op_txs_impl, op_txy_impl_x16, op_stz_abs_m16, op_sta_absx_m16, op_stz_absx_m16, op_sta_longx_m16,
    // 0xA0
    op_ldy_imm_x16, op_lda_dpxind_m16, op_ldx_imm_x16, op_lda_sr_m16, op_ldy_dp_x16, op_lda_dp_m16, op_ldx_dp_x16, op_lda_dpindl_m16, op_tay_impl_x16, op_lda_imm_m16, op_tax_impl_x16, op_plb_stack, op_ldy_abs_x16, op_lda_abs_m16, op_ldx_abs_x16, op_lda_long_m16,
    // 0xB0
    op_bcs_rel, op_lda_dpindy_m16, op_lda_dpind_m16, op_lda_srindy_m16, op_ldy_dpx_x16, op_lda_dpx_m16, op_ldx_dpy_x16, op_lda_dpindly_m16, op_clv_impl, op_lda_absy_m16, op_tsx_impl_x16, op_tyx_impl_x16, op_ldy_absx_x16, op_lda_absx_m16, op_ldx_absy_x16, op_lda_longx_m16,
    // 0xC0
    op_cpy_imm_x16, op_cmp_dpxind_m16, op_rep_imm, op_cmp_sr_m16, op_cpy_dp_x16, op_cmp_dp_m16, op_dec_dp_m16, op_cmp_dpindl_m16, op_iny_impl_x16, op_cmp_imm_m16, op_dex_impl_x16, op_wai_impl, op_cpy_abs_x16, op_cmp_abs_m16, op_dec_abs_m16, op_cmp_long_m16,
    // 0xD0
    op_bne_rel, op_cmp_dpindy_m16, op_cmp_dpind_m16, op_cmp_srindy_m16, op_pei_stack, op_cmp_dpx_m16, op_dec_dpx_m16, op_cmp_dpindly_m16, op_cld_impl, op_cmp_absy_m16, op_phx_stack_x16, op_stp_impl, op_jml_absindl, op_cmp_absx_m16, op_dec_absx_m16, op_cmp_longx_m16,
    // 0xE0
    op_cpx_imm_x16, op_sbc_dpxind_m16, op_sep_imm, op_sbc_sr_m16, op_cpx_dp_x16, op_sbc_dp_m16, op_inc_dp_m16, op_sbc_dpindl_m16, op_inx_impl_x16, op_sbc_imm_m16, op_nop_impl, op_xba_impl, op_cpx_abs_x16, op_sbc_abs_m16, op_inc_abs_m16, op_sbc_long_m16,
    // 0xF0
    op_beq_rel, op_sbc_dpindy_m16, op_sbc_dpind_m16, op_sbc_srindy_m16, op_pea_stack, op_sbc_dpx_m16, op_inc_dpx_m16, op_sbc_dpindly_m16, op_sed_impl, op_sbc_absy_m16, op_plx_stack_x16, op_xce_impl, op_jsr_absxind, op_sbc_absx_m16, op_inc_absx_m16, op_sbc_longx_m16,
}};

// The position is the opcode: entry 0xA2 is op_ldx_imm_x8. Accumulator entries match the table
// above, while those that move, count, compare or copy to X and Y, and the two block moves, are
// the x8 forms. Entries without a width suffix are the same in each of the four tables.
const OpcodeTable opcode_table_m0x1 = {{
    // 0x00
    op_brk_stack, op_ora_dpxind_m16, op_cop_stack, op_ora_sr_m16, op_tsb_dp_m16, op_ora_dp_m16, op_asl_dp_m16, op_ora_dpindl_m16, op_php_stack, op_ora_imm_m16, op_asl_acc_m16, op_phd_stack, op_tsb_abs_m16, op_ora_abs_m16, op_asl_abs_m16, op_ora_long_m16,
    // 0x10
    op_bpl_rel, op_ora_dpindy_m16, op_ora_dpind_m16, op_ora_srindy_m16, op_trb_dp_m16, op_ora_dpx_m16, op_asl_dpx_m16, op_ora_dpindly_m16, op_clc_impl, op_ora_absy_m16, op_inc_acc_m16, op_tcs_impl, op_trb_abs_m16, op_ora_absx_m16, op_asl_absx_m16, op_ora_longx_m16,
    // 0x20
    op_jsr_abs, op_and_dpxind_m16, op_jsl_long, op_and_sr_m16, op_bit_dp_m16, op_and_dp_m16, op_rol_dp_m16, op_and_dpindl_m16, op_plp_stack, op_and_imm_m16, op_rol_acc_m16, op_pld_stack, op_bit_abs_m16, op_and_abs_m16, op_rol_abs_m16, op_and_long_m16,
    // 0x30
    op_bmi_rel, op_and_dpindy_m16, op_and_dpind_m16, op_and_srindy_m16, op_bit_dpx_m16, op_and_dpx_m16, op_rol_dpx_m16, op_and_dpindly_m16, op_sec_impl, op_and_absy_m16, op_dec_acc_m16, op_tsc_impl, op_bit_absx_m16, op_and_absx_m16, op_rol_absx_m16, op_and_longx_m16,
    // 0x40
    op_rti_stack, op_eor_dpxind_m16, op_wdm_impl, op_eor_sr_m16, op_mvp_block_x8, op_eor_dp_m16, op_lsr_dp_m16, op_eor_dpindl_m16, op_pha_stack_m16, op_eor_imm_m16, op_lsr_acc_m16, op_phk_stack, op_jmp_abs, op_eor_abs_m16, op_lsr_abs_m16, op_eor_long_m16,
    // 0x50
    op_bvc_rel, op_eor_dpindy_m16, op_eor_dpind_m16, op_eor_srindy_m16, op_mvn_block_x8, op_eor_dpx_m16, op_lsr_dpx_m16, op_eor_dpindly_m16, op_cli_impl, op_eor_absy_m16, op_phy_stack_x8, op_tcd_impl, op_jml_long, op_eor_absx_m16, op_lsr_absx_m16, op_eor_longx_m16,
    // 0x60
    op_rts_stack, op_adc_dpxind_m16, op_per_stack, op_adc_sr_m16, op_stz_dp_m16, op_adc_dp_m16, op_ror_dp_m16, op_adc_dpindl_m16, op_pla_stack_m16, op_adc_imm_m16, op_ror_acc_m16, op_rtl_stack, op_jmp_absind, op_adc_abs_m16, op_ror_abs_m16, op_adc_long_m16,
    // 0x70
    op_bvs_rel, op_adc_dpindy_m16, op_adc_dpind_m16, op_adc_srindy_m16, op_stz_dpx_m16, op_adc_dpx_m16, op_ror_dpx_m16, op_adc_dpindly_m16, op_sei_impl, op_adc_absy_m16, op_ply_stack_x8, op_tdc_impl, op_jmp_absxind, op_adc_absx_m16, op_ror_absx_m16, op_adc_longx_m16,
    // 0x80
    op_bra_rel, op_sta_dpxind_m16, op_brl_rell, op_sta_sr_m16, op_sty_dp_x8, op_sta_dp_m16, op_stx_dp_x8, op_sta_dpindl_m16, op_dey_impl_x8, op_bit_imm_m16, op_txa_impl_m16, op_phb_stack, op_sty_abs_x8, op_sta_abs_m16, op_stx_abs_x8, op_sta_long_m16,
    // 0x90
    op_bcc_rel, op_sta_dpindy_m16, op_sta_dpind_m16, op_sta_srindy_m16, op_sty_dpx_x8, op_sta_dpx_m16, op_stx_dpy_x8, op_sta_dpindly_m16, op_tya_impl_m16, op_sta_absy_m16, op_txs_impl, op_txy_impl_x8, op_stz_abs_m16, op_sta_absx_m16, op_stz_absx_m16, op_sta_longx_m16,
    // 0xA0
    op_ldy_imm_x8, op_lda_dpxind_m16, op_ldx_imm_x8, op_lda_sr_m16, op_ldy_dp_x8, op_lda_dp_m16, op_ldx_dp_x8, op_lda_dpindl_m16, op_tay_impl_x8, op_lda_imm_m16, op_tax_impl_x8, op_plb_stack, op_ldy_abs_x8, op_lda_abs_m16, op_ldx_abs_x8, op_lda_long_m16,
    // 0xB0
    op_bcs_rel, op_lda_dpindy_m16, op_lda_dpind_m16, op_lda_srindy_m16, op_ldy_dpx_x8, op_lda_dpx_m16, op_ldx_dpy_x8, op_lda_dpindly_m16, op_clv_impl, op_lda_absy_m16, op_tsx_impl_x8, op_tyx_impl_x8, op_ldy_absx_x8, op_lda_absx_m16, op_ldx_absy_x8, op_lda_longx_m16,
    // 0xC0
    op_cpy_imm_x8, op_cmp_dpxind_m16, op_rep_imm, op_cmp_sr_m16, op_cpy_dp_x8, op_cmp_dp_m16, op_dec_dp_m16, op_cmp_dpindl_m16, op_iny_impl_x8, op_cmp_imm_m16, op_dex_impl_x8, op_wai_impl, op_cpy_abs_x8, op_cmp_abs_m16, op_dec_abs_m16, op_cmp_long_m16,
    // 0xD0
    op_bne_rel, op_cmp_dpindy_m16, op_cmp_dpind_m16, op_cmp_srindy_m16, op_pei_stack, op_cmp_dpx_m16, op_dec_dpx_m16, op_cmp_dpindly_m16, op_cld_impl, op_cmp_absy_m16, op_phx_stack_x8, op_stp_impl, op_jml_absindl, op_cmp_absx_m16, op_dec_absx_m16, op_cmp_longx_m16,
    // 0xE0
    op_cpx_imm_x8, op_sbc_dpxind_m16, op_sep_imm, op_sbc_sr_m16, op_cpx_dp_x8, op_sbc_dp_m16, op_inc_dp_m16, op_sbc_dpindl_m16, op_inx_impl_x8, op_sbc_imm_m16, op_nop_impl, op_xba_impl, op_cpx_abs_x8, op_sbc_abs_m16, op_inc_abs_m16, op_sbc_long_m16,
    // 0xF0
    op_beq_rel, op_sbc_dpindy_m16, op_sbc_dpind_m16, op_sbc_srindy_m16, op_pea_stack, op_sbc_dpx_m16, op_inc_dpx_m16, op_sbc_dpindly_m16, op_sed_impl, op_sbc_absy_m16, op_plx_stack_x8, op_xce_impl, op_jsr_absxind, op_sbc_absx_m16, op_inc_absx_m16, op_sbc_longx_m16,
}};

// Here the widths are mixed the other way. A transfer follows its destination: TXA at 0x8A is the
// m8 form, while TAX at 0xAA is the x16 form and copies all of A.
const OpcodeTable opcode_table_m1x0 = {{
    // 0x00
    op_brk_stack, op_ora_dpxind_m8, op_cop_stack, op_ora_sr_m8, op_tsb_dp_m8, op_ora_dp_m8, op_asl_dp_m8, op_ora_dpindl_m8, op_php_stack, op_ora_imm_m8, op_asl_acc_m8, op_phd_stack, op_tsb_abs_m8, op_ora_abs_m8, op_asl_abs_m8, op_ora_long_m8,
    // 0x10
    op_bpl_rel, op_ora_dpindy_m8, op_ora_dpind_m8, op_ora_srindy_m8, op_trb_dp_m8, op_ora_dpx_m8, op_asl_dpx_m8, op_ora_dpindly_m8, op_clc_impl, op_ora_absy_m8, op_inc_acc_m8, op_tcs_impl, op_trb_abs_m8, op_ora_absx_m8, op_asl_absx_m8, op_ora_longx_m8,
    // 0x20
    op_jsr_abs, op_and_dpxind_m8, op_jsl_long, op_and_sr_m8, op_bit_dp_m8, op_and_dp_m8, op_rol_dp_m8, op_and_dpindl_m8, op_plp_stack, op_and_imm_m8, op_rol_acc_m8, op_pld_stack, op_bit_abs_m8, op_and_abs_m8, op_rol_abs_m8, op_and_long_m8,
    // 0x30
    op_bmi_rel, op_and_dpindy_m8, op_and_dpind_m8, op_and_srindy_m8, op_bit_dpx_m8, op_and_dpx_m8, op_rol_dpx_m8, op_and_dpindly_m8, op_sec_impl, op_and_absy_m8, op_dec_acc_m8, op_tsc_impl, op_bit_absx_m8, op_and_absx_m8, op_rol_absx_m8, op_and_longx_m8,
    // 0x40
    op_rti_stack, op_eor_dpxind_m8, op_wdm_impl, op_eor_sr_m8, op_mvp_block_x16, op_eor_dp_m8, op_lsr_dp_m8, op_eor_dpindl_m8, op_pha_stack_m8, op_eor_imm_m8, op_lsr_acc_m8, op_phk_stack, op_jmp_abs, op_eor_abs_m8, op_lsr_abs_m8, op_eor_long_m8,
    // 0x50
    op_bvc_rel, op_eor_dpindy_m8, op_eor_dpind_m8, op_eor_srindy_m8, op_mvn_block_x16, op_eor_dpx_m8, op_lsr_dpx_m8, op_eor_dpindly_m8, op_cli_impl, op_eor_absy_m8, op_phy_stack_x16, op_tcd_impl, op_jml_long, op_eor_absx_m8, op_lsr_absx_m8, op_eor_longx_m8,
    // 0x60
    op_rts_stack, op_adc_dpxind_m8, op_per_stack, op_adc_sr_m8, op_stz_dp_m8, op_adc_dp_m8, op_ror_dp_m8, op_adc_dpindl_m8, op_pla_stack_m8, op_adc_imm_m8, op_ror_acc_m8, op_rtl_stack, op_jmp_absind, op_adc_abs_m8, op_ror_abs_m8, op_adc_long_m8,
    // 0x70
    op_bvs_rel, op_adc_dpindy_m8, op_adc_dpind_m8, op_adc_srindy_m8, op_stz_dpx_m8, op_adc_dpx_m8, op_ror_dpx_m8, op_adc_dpindly_m8, op_sei_impl, op_adc_absy_m8, op_ply_stack_x16, op_tdc_impl, op_jmp_absxind, op_adc_absx_m8, op_ror_absx_m8, op_adc_longx_m8,
    // 0x80
    op_bra_rel, op_sta_dpxind_m8, op_brl_rell, op_sta_sr_m8, op_sty_dp_x16, op_sta_dp_m8, op_stx_dp_x16, op_sta_dpindl_m8, op_dey_impl_x16, op_bit_imm_m8, op_txa_impl_m8, op_phb_stack, op_sty_abs_x16, op_sta_abs_m8, op_stx_abs_x16, op_sta_long_m8,
    // 0x90
    op_bcc_rel, op_sta_dpindy_m8, op_sta_dpind_m8, op_sta_srindy_m8, op_sty_dpx_x16, op_sta_dpx_m8, op_stx_dpy_x16, op_sta_dpindly_m8, op_tya_impl_m8, op_sta_absy_m8, op_txs_impl, op_txy_impl_x16, op_stz_abs_m8, op_sta_absx_m8, op_stz_absx_m8, op_sta_longx_m8,
    // 0xA0
    op_ldy_imm_x16, op_lda_dpxind_m8, op_ldx_imm_x16, op_lda_sr_m8, op_ldy_dp_x16, op_lda_dp_m8, op_ldx_dp_x16, op_lda_dpindl_m8, op_tay_impl_x16, op_lda_imm_m8, op_tax_impl_x16, op_plb_stack, op_ldy_abs_x16, op_lda_abs_m8, op_ldx_abs_x16, op_lda_long_m8,
    // 0xB0
    op_bcs_rel, op_lda_dpindy_m8, op_lda_dpind_m8, op_lda_srindy_m8, op_ldy_dpx_x16, op_lda_dpx_m8, op_ldx_dpy_x16, op_lda_dpindly_m8, op_clv_impl, op_lda_absy_m8, op_tsx_impl_x16, op_tyx_impl_x16, op_ldy_absx_x16, op_lda_absx_m8, op_ldx_absy_x16, op_lda_longx_m8,
    // 0xC0
    op_cpy_imm_x16, op_cmp_dpxind_m8, op_rep_imm, op_cmp_sr_m8, op_cpy_dp_x16, op_cmp_dp_m8, op_dec_dp_m8, op_cmp_dpindl_m8, op_iny_impl_x16, op_cmp_imm_m8, op_dex_impl_x16, op_wai_impl, op_cpy_abs_x16, op_cmp_abs_m8, op_dec_abs_m8, op_cmp_long_m8,
    // 0xD0
    op_bne_rel, op_cmp_dpindy_m8, op_cmp_dpind_m8, op_cmp_srindy_m8, op_pei_stack, op_cmp_dpx_m8, op_dec_dpx_m8, op_cmp_dpindly_m8, op_cld_impl, op_cmp_absy_m8, op_phx_stack_x16, op_stp_impl, op_jml_absindl, op_cmp_absx_m8, op_dec_absx_m8, op_cmp_longx_m8,
    // 0xE0
    op_cpx_imm_x16, op_sbc_dpxind_m8, op_sep_imm, op_sbc_sr_m8, op_cpx_dp_x16, op_sbc_dp_m8, op_inc_dp_m8, op_sbc_dpindl_m8, op_inx_impl_x16, op_sbc_imm_m8, op_nop_impl, op_xba_impl, op_cpx_abs_x16, op_sbc_abs_m8, op_inc_abs_m8, op_sbc_long_m8,
    // 0xF0
    op_beq_rel, op_sbc_dpindy_m8, op_sbc_dpind_m8, op_sbc_srindy_m8, op_pea_stack, op_sbc_dpx_m8, op_inc_dpx_m8, op_sbc_dpindly_m8, op_sed_impl, op_sbc_absy_m8, op_plx_stack_x16, op_xce_impl, op_jsr_absxind, op_sbc_absx_m8, op_inc_absx_m8, op_sbc_longx_m8,
}};

// Serves native mode with M and X both set and also emulation mode, where handlers that must
// differ, such as RTI and TXS, test E themselves. A new handler has to be entered at the same
// position in all four tables, as the choice between them can change after any REP, SEP, PLP, RTI
// or XCE.
const OpcodeTable opcode_table_m1x1 = {{
    // 0x00
    op_brk_stack, op_ora_dpxind_m8, op_cop_stack, op_ora_sr_m8, op_tsb_dp_m8, op_ora_dp_m8, op_asl_dp_m8, op_ora_dpindl_m8, op_php_stack, op_ora_imm_m8, op_asl_acc_m8, op_phd_stack, op_tsb_abs_m8, op_ora_abs_m8, op_asl_abs_m8, op_ora_long_m8,
    // 0x10
    op_bpl_rel, op_ora_dpindy_m8, op_ora_dpind_m8, op_ora_srindy_m8, op_trb_dp_m8, op_ora_dpx_m8, op_asl_dpx_m8, op_ora_dpindly_m8, op_clc_impl, op_ora_absy_m8, op_inc_acc_m8, op_tcs_impl, op_trb_abs_m8, op_ora_absx_m8, op_asl_absx_m8, op_ora_longx_m8,
    // 0x20
    op_jsr_abs, op_and_dpxind_m8, op_jsl_long, op_and_sr_m8, op_bit_dp_m8, op_and_dp_m8, op_rol_dp_m8, op_and_dpindl_m8, op_plp_stack, op_and_imm_m8, op_rol_acc_m8, op_pld_stack, op_bit_abs_m8, op_and_abs_m8, op_rol_abs_m8, op_and_long_m8,
    // 0x30
    op_bmi_rel, op_and_dpindy_m8, op_and_dpind_m8, op_and_srindy_m8, op_bit_dpx_m8, op_and_dpx_m8, op_rol_dpx_m8, op_and_dpindly_m8, op_sec_impl, op_and_absy_m8, op_dec_acc_m8, op_tsc_impl, op_bit_absx_m8, op_and_absx_m8, op_rol_absx_m8, op_and_longx_m8,
    // 0x40
    op_rti_stack, op_eor_dpxind_m8, op_wdm_impl, op_eor_sr_m8, op_mvp_block_x8, op_eor_dp_m8, op_lsr_dp_m8, op_eor_dpindl_m8, op_pha_stack_m8, op_eor_imm_m8, op_lsr_acc_m8, op_phk_stack, op_jmp_abs, op_eor_abs_m8, op_lsr_abs_m8, op_eor_long_m8,
    // 0x50
    op_bvc_rel, op_eor_dpindy_m8, op_eor_dpind_m8, op_eor_srindy_m8, op_mvn_block_x8, op_eor_dpx_m8, op_lsr_dpx_m8, op_eor_dpindly_m8, op_cli_impl, op_eor_absy_m8, op_phy_stack_x8, op_tcd_impl, op_jml_long, op_eor_absx_m8, op_lsr_absx_m8, op_eor_longx_m8,
    // 0x60
    op_rts_stack, op_adc_dpxind_m8, op_per_stack, op_adc_sr_m8, op_stz_dp_m8, op_adc_dp_m8, op_ror_dp_m8, op_adc_dpindl_m8, op_pla_stack_m8, op_adc_imm_m8, op_ror_acc_m8, op_rtl_stack, op_jmp_absind, op_adc_abs_m8, op_ror_abs_m8, op_adc_long_m8,
    // 0x70
    op_bvs_rel, op_adc_dpindy_m8, op_adc_dpind_m8, op_adc_srindy_m8, op_stz_dpx_m8, op_adc_dpx_m8, op_ror_dpx_m8, op_adc_dpindly_m8, op_sei_impl, op_adc_absy_m8, op_ply_stack_x8, op_tdc_impl, op_jmp_absxind, op_adc_absx_m8, op_ror_absx_m8, op_adc_longx_m8,
    // 0x80
    op_bra_rel, op_sta_dpxind_m8, op_brl_rell, op_sta_sr_m8, op_sty_dp_x8, op_sta_dp_m8, op_stx_dp_x8, op_sta_dpindl_m8, op_dey_impl_x8, op_bit_imm_m8, op_txa_impl_m8, op_phb_stack, op_sty_abs_x8, op_sta_abs_m8, op_stx_abs_x8, op_sta_long_m8,
    // 0x90
    op_bcc_rel, op_sta_dpindy_m8, op_sta_dpind_m8, op_sta_srindy_m8, op_sty_dpx_x8, op_sta_dpx_m8, op_stx_dpy_x8, op_sta_dpindly_m8, op_tya_impl_m8, op_sta_absy_m8, op_txs_impl, op_txy_impl_x8, op_stz_abs_m8, op_sta_absx_m8, op_stz_absx_m8, op_sta_longx_m8,
    // 0xA0
    op_ldy_imm_x8, op_lda_dpxind_m8, op_ldx_imm_x8, op_lda_sr_m8, op_ldy_dp_x8, op_lda_dp_m8, op_ldx_dp_x8, op_lda_dpindl_m8, op_tay_impl_x8, op_lda_imm_m8, op_tax_impl_x8, op_plb_stack, op_ldy_abs_x8, op_lda_abs_m8, op_ldx_abs_x8, op_lda_long_m8,
    // 0xB0
    op_bcs_rel, op_lda_dpindy_m8, op_lda_dpind_m8, op_lda_srindy_m8, op_ldy_dpx_x8, op_lda_dpx_m8, op_ldx_dpy_x8, op_lda_dpindly_m8, op_clv_impl, op_lda_absy_m8, op_tsx_impl_x8, op_tyx_impl_x8, op_ldy_absx_x8, op_lda_absx_m8, op_ldx_absy_x8, op_lda_longx_m8,
    // 0xC0
    op_cpy_imm_x8, op_cmp_dpxind_m8, op_rep_imm, op_cmp_sr_m8, op_cpy_dp_x8, op_cmp_dp_m8, op_dec_dp_m8, op_cmp_dpindl_m8, op_iny_impl_x8, op_cmp_imm_m8, op_dex_impl_x8, op_wai_impl, op_cpy_abs_x8, op_cmp_abs_m8, op_dec_abs_m8, op_cmp_long_m8,
    // 0xD0
    op_bne_rel, op_cmp_dpindy_m8, op_cmp_dpind_m8, op_cmp_srindy_m8, op_pei_stack, op_cmp_dpx_m8, op_dec_dpx_m8, op_cmp_dpindly_m8, op_cld_impl, op_cmp_absy_m8, op_phx_stack_x8, op_stp_impl, op_jml_absindl, op_cmp_absx_m8, op_dec_absx_m8, op_cmp_longx_m8,
    // 0xE0
    op_cpx_imm_x8, op_sbc_dpxind_m8, op_sep_imm, op_sbc_sr_m8, op_cpx_dp_x8, op_sbc_dp_m8, op_inc_dp_m8, op_sbc_dpindl_m8, op_inx_impl_x8, op_sbc_imm_m8, op_nop_impl, op_xba_impl, op_cpx_abs_x8, op_sbc_abs_m8, op_inc_abs_m8, op_sbc_long_m8,
    // 0xF0
    op_beq_rel, op_sbc_dpindy_m8, op_sbc_dpind_m8, op_sbc_srindy_m8, op_pea_stack, op_sbc_dpx_m8, op_inc_dpx_m8, op_sbc_dpindly_m8, op_sed_impl, op_sbc_absy_m8, op_plx_stack_x8, op_xce_impl, op_jsr_absxind, op_sbc_absx_m8, op_inc_absx_m8, op_sbc_longx_m8,
}};

// clang-format on
