// The SPC700 instruction set: the handlers, the cycle table and the dispatch table.
//
// Every handler runs with `apu_pc_ptr` on its opcode, performs its accesses and then moves the
// program counter past the instruction, so an I/O read sees the opcode address of its instruction.

#include "console/apu/sound_cpu.h"

using ApuUnary = std::uint8_t (*)(std::uint8_t);
using ApuBinary = std::uint8_t (*)(std::uint8_t, std::uint8_t);

// ---- registers, operands, flags ----

static inline std::uint8_t reg_a() {
    // A is the low byte of `ya` and Y the high byte, so YA = $1234 means A = $34 and Y = $12. Word
    // instructions use `ya` directly, and there is no second copy of A or Y to keep in step.
    return static_cast<std::uint8_t>(apu_registers.ya);
}
static inline std::uint8_t reg_y() {
    return static_cast<std::uint8_t>(apu_registers.ya >> 8);
}
// The mask keeps Y in place while A changes; `set_y` does the reverse. With YA = $1234, set_a($FF)
// leaves $12FF.
static inline void set_a(std::uint8_t v) {
    apu_registers.ya = static_cast<std::uint16_t>((apu_registers.ya & 0xFF00) | v);
}
static inline void set_y(std::uint8_t v) {
    apu_registers.ya = static_cast<std::uint16_t>((apu_registers.ya & 0x00FF) | (v << 8));
}

// Operand bytes are read straight through the instruction pointer, not through `apu_get_byte`.
// They are valid only until `advance` or `apu_set_pc` moves that pointer, which is why handlers
// fetch operands first and move last.
static inline std::uint8_t operand1() {
    return apu_internal.apu_pc_ptr[1];
}
static inline std::uint8_t operand2() {
    return apu_internal.apu_pc_ptr[2];
}
// Operands are little-endian: the bytes $34 $12 after the opcode give $1234.
static inline std::uint16_t operand_word() {
    return static_cast<std::uint16_t>(operand1() | (operand2() << 8));
}
// Sequential steps never leave sound RAM: an opcode below $FFC0 is at most three bytes long.
static inline void advance(int length) {
    apu_internal.apu_pc_ptr += length;
}

// N and Z are not stored as two bits. `zero` holds a result byte: Z is set when that byte is 0,
// and N is its bit 7. The conditional branches test it in exactly this form.
static inline void set_nz(std::uint8_t v) {
    apu_internal.zero = v;
}
// Folds a 16-bit result into the one-byte N/Z form: bit 7 comes from bit 15, and bit 0 is set when
// any bit of the word is set. $0100 gives $01 (neither N nor Z), $8000 gives $81 (N), and $0000
// gives 0 (Z). Storing just the low byte would report $0100 as zero.
static inline void set_nz16(std::uint16_t v) {
    apu_internal.zero = static_cast<std::uint8_t>(((v >> 8) & 0x80) | (v != 0 ? 1 : 0));
}
// H is changed in `psw` itself, unlike carry, overflow and N/Z, which the handlers keep in
// `apu_internal`.
static inline void set_h(bool h) {
    apu_registers.psw = static_cast<std::uint8_t>((apu_registers.psw & ~0x08) | (h ? 0x08 : 0));
}

// ---- addressing ----

static inline std::uint8_t dp_x(std::uint8_t base) {
    // The cast wraps the sum inside the direct page: base $F0 with X = $20 gives offset $10, not
    // $110.
    return static_cast<std::uint8_t>(base + apu_registers.x);
}
static inline std::uint8_t dp_y(std::uint8_t base) {
    return static_cast<std::uint8_t>(base + reg_y());
}
// The indexed address wraps at 64 KB: $FFF0 with X = $20 gives $0010.
static inline std::uint16_t abs_x() {
    return static_cast<std::uint16_t>(operand_word() + apu_registers.x);
}
static inline std::uint16_t abs_y() {
    return static_cast<std::uint16_t>(operand_word() + reg_y());
}
// Pointers are read from RAM; the second byte may come from the next page.
static inline std::uint16_t pointer_at(std::uint8_t offset) {
    const std::uint8_t* p = apu_internal.direct_page + offset;
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
// X is added before the pointer is fetched: operand $10 with X = 2 takes the pointer stored at
// offset $12.
static inline std::uint16_t dpx_indirect() {
    return pointer_at(dp_x(operand1()));
}
// Y is added after the pointer is fetched: if the pointer at the operand's offset holds $1FF0 and
// Y = $20, the result is $2010. The sum wraps at 64 KB.
static inline std::uint16_t dp_indirect_y() {
    return static_cast<std::uint16_t>(pointer_at(operand1()) + reg_y());
}

// Each call of a `read_*` helper performs a real access, and that may be an I/O read. A handler
// that needs the value twice should keep it in a local instead of calling again.
static inline std::uint8_t read_dp() {
    return apu_get_byte_dp(operand1());
}
static inline std::uint8_t read_dpx() {
    return apu_get_byte_dp(dp_x(operand1()));
}
static inline std::uint8_t read_abs() {
    return apu_get_byte(operand_word());
}
static inline std::uint8_t read_absx() {
    return apu_get_byte(abs_x());
}
static inline std::uint8_t read_absy() {
    return apu_get_byte(abs_y());
}
// The operand address is X itself, so this form has no operand byte and its instruction is one
// byte long.
static inline std::uint8_t read_ix() {
    return apu_get_byte_dp(apu_registers.x);
}
static inline std::uint8_t read_dpx_indirect() {
    return apu_get_byte(dpx_indirect());
}
static inline std::uint8_t read_dp_indirect_y() {
    return apu_get_byte(dp_indirect_y());
}

// Word operands: the high byte wraps within the direct page.
static inline std::uint16_t read_word_dp(std::uint8_t offset) {
    // The low byte is accessed first. With offset $FF the high byte comes from offset $00 of the
    // same page, where `pointer_at` would carry on into the next page.
    std::uint8_t lo = apu_get_byte_dp(offset);
    std::uint8_t hi = apu_get_byte_dp(static_cast<std::uint8_t>(offset + 1));
    return static_cast<std::uint16_t>(lo | (hi << 8));
}
// The setters take the value first and the address second. Both are plain integers, so swapped
// arguments would still compile.
static inline void write_word_dp(std::uint16_t value, std::uint8_t offset) {
    apu_set_byte_dp(static_cast<std::uint8_t>(value), offset);
    apu_set_byte_dp(static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(offset + 1));
}

// ---- arithmetic ----

static std::uint8_t apu_or(std::uint8_t a, std::uint8_t m) {
    std::uint8_t r = a | m;
    set_nz(r);
    return r;
}
static std::uint8_t apu_and(std::uint8_t a, std::uint8_t m) {
    std::uint8_t r = a & m;
    set_nz(r);
    return r;
}
static std::uint8_t apu_eor(std::uint8_t a, std::uint8_t m) {
    std::uint8_t r = a ^ m;
    set_nz(r);
    return r;
}
// `carry` must be exactly 0 or 1 here, since it is added as a number. Every place in the
// arithmetic that sets it stores a comparison result or a single extracted bit.
static std::uint8_t apu_adc(std::uint8_t a, std::uint8_t m) {
    unsigned r = a + m + apu_internal.carry;
    apu_internal.carry = r > 0xFF;
    // V is set when both inputs have the same sign and the result has the other one. $70 + $20 =
    // $90: the inputs agree in bit 7 and the result differs, so V = 1 while carry stays 0.
    apu_internal.overflow = ((~(a ^ m) & (m ^ r)) >> 7) & 1;
    set_h(false);
    set_nz(static_cast<std::uint8_t>(r));
    return static_cast<std::uint8_t>(r);
}
// Carry means "no borrow" here: a clear carry on entry subtracts one more, and a clear carry on
// exit reports a borrow.
static std::uint8_t apu_sbc(std::uint8_t a, std::uint8_t m) {
    // The result is kept to 16 bits so that a borrow shows up in bit 15. $10 - $20 with carry set
    // gives $FFF0: bit 15 is set, so carry becomes 0 and the stored byte is $F0.
    unsigned r = (a - 1u + apu_internal.carry - m) & 0xFFFF;
    apu_internal.carry = (r & 0x8000) == 0;
    // V is set when the operands differ in sign and the result's sign differs from `a`. $80 - $01
    // = $7F sets it.
    apu_internal.overflow = (((a ^ m) & (a ^ r)) >> 7) & 1;
    set_h(false);
    set_nz(static_cast<std::uint8_t>(r));
    return static_cast<std::uint8_t>(r);
}
// Compares leave the register as it was.
static std::uint8_t apu_cmp(std::uint8_t reg, std::uint8_t m) {
    // The incoming carry plays no part and V is not touched. Returning `reg` lets the compare fit
    // `ApuBinary`, so `a_op` can write A back with its old value.
    apu_internal.carry = reg >= m;
    set_nz(static_cast<std::uint8_t>(reg - m));
    return reg;
}
// Sets N and Z from a value and passes it through, so a register load can be written as one nested
// call. The shifts, INC and DEC also end here.
static std::uint8_t apu_load(std::uint8_t v) {
    set_nz(v);
    return v;
}

// Bit 7 moves into carry before the shift drops it: $81 gives $02 with carry 1.
static std::uint8_t apu_asl(std::uint8_t v) {
    apu_internal.carry = v >> 7;
    return apu_load(static_cast<std::uint8_t>(v << 1));
}
static std::uint8_t apu_lsr(std::uint8_t v) {
    apu_internal.carry = v & 1;
    return apu_load(static_cast<std::uint8_t>(v >> 1));
}
// The result is built before carry is replaced, because the old carry enters at bit 0. $80 with
// carry 1 gives $01 and carry 1.
static std::uint8_t apu_rol(std::uint8_t v) {
    std::uint8_t r = static_cast<std::uint8_t>((v << 1) | apu_internal.carry);
    apu_internal.carry = v >> 7;
    return apu_load(r);
}
// The old carry enters at bit 7, so it must be read before bit 0 overwrites it. $01 with carry 0
// gives $00 and carry 1.
static std::uint8_t apu_ror(std::uint8_t v) {
    std::uint8_t r = static_cast<std::uint8_t>((v >> 1) | (apu_internal.carry << 7));
    apu_internal.carry = v & 1;
    return apu_load(r);
}
// 8-bit INC and DEC count as activity for the idle detection.
static std::uint8_t apu_inc(std::uint8_t v) {
    // `apu_idle_check` reads this counter: a loop that counts something must not be mistaken for
    // one that merely waits. Carry is left alone, and $FF wraps to $00 with Z set.
    apu_internal.wait_counter += 1;
    return apu_load(static_cast<std::uint8_t>(v + 1));
}
static std::uint8_t apu_dec(std::uint8_t v) {
    apu_internal.wait_counter += 1;
    return apu_load(static_cast<std::uint8_t>(v - 1));
}

// ---- operation shapes ----

static inline void a_op(ApuBinary f, std::uint8_t m, int length) {
    // The caller has already evaluated `m`, so the memory read is done before the pointer moves.
    // The function `f` sets the flags itself.
    set_a(f(reg_a(), m));
    advance(length);
}
// dp,dp: the first operand byte is the source, the second the destination.
static inline void dp_dp_op(ApuBinary f, bool store) {
    // The source is read before the destination, so I/O reads happen in that order. `f` gets the
    // destination as its left operand, which matters for SBC and CMP: they compute destination
    // minus source.
    std::uint8_t src = read_dp();
    std::uint8_t dst = operand2();
    std::uint8_t r = f(apu_get_byte_dp(dst), src);
    // CMP passes `store` as false. The destination then sees no write at all, not even of its own
    // value, which would matter at an I/O address.
    if (store) apu_set_byte_dp(r, dst);
    advance(3);
}
// dp,#imm: the immediate comes first.
static inline void dp_imm_op(ApuBinary f, bool store) {
    std::uint8_t imm = operand1();
    std::uint8_t dst = operand2();
    std::uint8_t r = f(apu_get_byte_dp(dst), imm);
    if (store) apu_set_byte_dp(r, dst);
    advance(3);
}
// (X),(Y): X addresses the destination and left operand, Y the source. Both addresses come from
// registers, so the instruction is one byte long.
static inline void ix_iy_op(ApuBinary f, bool store) {
    std::uint8_t src = apu_get_byte_dp(reg_y());
    std::uint8_t r = f(apu_get_byte_dp(apu_registers.x), src);
    if (store) apu_set_byte_dp(r, apu_registers.x);
    advance(1);
}
// Read, modify and write at one direct-page offset. The caller resolves the offset, which lets dp
// and dp+X share this; both are two bytes long.
static inline void rmw_dp(ApuUnary f, std::uint8_t offset, int length) {
    apu_set_byte_dp(f(apu_get_byte_dp(offset)), offset);
    advance(length);
}
// The absolute form is three bytes long. The address is fetched once and used for both the read
// and the write.
static inline void rmw_abs(ApuUnary f) {
    std::uint16_t address = operand_word();
    apu_set_byte(f(apu_get_byte(address)), address);
    advance(3);
}

// ---- branches, stack ----

// A taken branch that returns to a recent port or timer poll with no activity since is an idle
// loop: the sound CPU stops, or inside the main CPU's idle catch-up both clocks jump ahead.
static void apu_idle_check() {
    ApuInternal& in = apu_internal;
    // With `idle_skip` off, branches have no effect beyond the jump and its cycles.
    if (!in.idle_skip) return;
    // `apu_pc_ptr` must already stand on the branch target here, because the target is what is
    // matched against the two recorded addresses.
    if (in.apu_pc_ptr != in.wait_address1 && in.apu_pc_ptr != in.wait_address2) return;
    if (in.wait_counter == 0) {
        // With `cpu_executing` set, the sound CPU is simply stopped. Otherwise it stays running
        // and its clock is moved up to `main_cycles`, so no time is left to spend spinning.
        if (in.cpu_executing) {
            in.apu_executing = 0;
        } else {
            // The main CPU's clock already stands at its next event.
            apu_state.apu_cycles = in.main_cycles;
        }
    } else if (in.wait_counter >= 2) {
        // Earlier activity is worked off over several passes instead of being dropped at once. A
        // count of 2 becomes 1, then 0, and a third pass with no INC or DEC is treated as idle. A
        // loop with one INC per pass goes 0 to 1 and back to 0, so it does not reach the idle
        // case.
        in.wait_counter = 1;
    } else {
        in.wait_counter = 0;
    }
}

// Conditional branch with the displacement `rel` taken from the address after the instruction.
static inline void branch_if(bool taken, std::uint8_t rel, int length, bool idle_polls) {
    // A branch not taken costs its base cycles alone and skips the idle check.
    if (!taken) {
        advance(length);
        return;
    }
    // The displacement is signed and counts from the next instruction. A two-byte branch with
    // displacement $FE (-2) jumps to itself, since 2 - 2 = 0.
    apu_set_pc(
        static_cast<std::uint16_t>(apu_pc_offset() + length + static_cast<std::int8_t>(rel)));
    // The extra two cycles are charged before the idle check, which may set `apu_cycles` to
    // `main_cycles`. In the other order the clock would end up two cycles beyond that point.
    apu_state.apu_cycles += static_cast<std::int32_t>(apu_internal.two_cycles);
    if (idle_polls) apu_idle_check();
}

// The stack lies in page 1 and SP names the next free byte: a push writes at $100 + SP and then
// lowers SP, while a pop raises SP first. Both go directly to `sound_ram`, bypassing the I/O-aware
// accessors.
static inline void push(std::uint8_t v) {
    apu_internal.sound_ram[0x100 + apu_registers.sp] = v;
    apu_registers.sp--;
}
static inline std::uint8_t pop() {
    apu_registers.sp++;
    return apu_internal.sound_ram[0x100 + apu_registers.sp];
}
// The high byte goes to the higher address, so the word lies little-endian in RAM. With SP = $EF,
// pushing $1234 puts $12 at $1EF and $34 at $1EE, and SP becomes $ED.
static inline void push_word(std::uint16_t v) {
    apu_internal.sound_ram[0xFF + apu_registers.sp] = static_cast<std::uint8_t>(v);
    apu_internal.sound_ram[0x100 + apu_registers.sp] = static_cast<std::uint8_t>(v >> 8);
    apu_registers.sp -= 2;
}
// Mirrors `push_word`: SP is raised by two first, after which the same two offsets reach the same
// bytes.
static inline std::uint16_t pop_word() {
    apu_registers.sp += 2;
    const std::uint8_t* ram = apu_internal.sound_ram;
    return static_cast<std::uint16_t>(ram[0xFF + apu_registers.sp] |
                                      (ram[0x100 + apu_registers.sp] << 8));
}
// The return address is the instruction after the call, so it must be computed before `apu_set_pc`
// moves the pointer. RET can then use the popped word without any adjustment.
static inline std::uint16_t next_address(int length) {
    return static_cast<std::uint16_t>(apu_pc_offset() + length);
}
// Vectors are taken directly from `ram_under_boot`, not through `apu_get_byte`. `index` is a byte
// offset into that array, low byte first.
static inline std::uint16_t vector_under_boot(int index) {
    const std::uint8_t* v = apu_state.ram_under_boot + index;
    return static_cast<std::uint16_t>(v[0] | (v[1] << 8));
}

// The vectors run downwards as `n` grows: TCALL 0 uses offset $1E, TCALL 1 uses $1C, and TCALL 15
// uses $00. The opcode has no operand, hence the return address one byte on.
static inline void tcall(int n) {
    push_word(next_address(1));
    apu_set_pc(vector_under_boot(0x1E - 2 * n));
}
// A read-modify-write that leaves all flags alone. Bit 3 of a byte holding $01 gives $09.
static inline void set1(int bit) {
    std::uint8_t offset = operand1();
    apu_set_byte_dp(static_cast<std::uint8_t>(apu_get_byte_dp(offset) | (1 << bit)), offset);
    advance(2);
}
static inline void clr1(int bit) {
    std::uint8_t offset = operand1();
    apu_set_byte_dp(static_cast<std::uint8_t>(apu_get_byte_dp(offset) & ~(1 << bit)), offset);
    advance(2);
}
// The first operand byte is the direct-page offset and the second the displacement. These bit
// branches do not take part in the idle check.
static inline void bbs(int bit) {
    branch_if((read_dp() >> bit) & 1, operand2(), 3, false);
}
static inline void bbc(int bit) {
    branch_if(!((read_dp() >> bit) & 1), operand2(), 3, false);
}

// ---- 1-bit operands: 13-bit address, 3-bit bit number ----

static inline std::uint16_t bit_address() {
    // One operand word packs both parts. $6123 means address $0123 and bit 3, because $6123 &
    // $1FFF = $0123 and $6123 >> 13 = 3.
    return operand_word() & 0x1FFF;
}
static inline int bit_number() {
    return operand_word() >> 13;
}
// The result is exactly 0 or 1, so callers can store it in `carry` or XOR it with 1.
static inline std::uint8_t read_bit() {
    return (apu_get_byte(bit_address()) >> bit_number()) & 1;
}

// ---- handlers, by opcode ----

static void spc_op_00() { // NOP
    advance(1);
}
// Columns 1 to 3 follow a pattern. Opcode $n1 is TCALL n. In columns 2 and 3 the bit number is the
// row divided by two, with SET1 and BBS in even rows and CLR1 and BBC in odd ones: $B3 is row 11,
// so it is BBC on bit 5.
static void spc_op_01() {
    tcall(0);
}
static void spc_op_02() {
    set1(0);
}
static void spc_op_03() {
    bbs(0);
}
// Columns 4 to 9 of rows 0 to B hold the two-operand arithmetic, two rows each for OR, AND, EOR,
// CMP, ADC and SBC. Even rows use dp, !abs, (X), [dp+X], #imm and dp,dp; odd rows use dp+X,
// !abs+X, !abs+Y, [dp]+Y, dp,#imm and (X),(Y).
static void spc_op_04() {
    a_op(apu_or, read_dp(), 2);
}
static void spc_op_05() {
    a_op(apu_or, read_abs(), 3);
}
static void spc_op_06() {
    a_op(apu_or, read_ix(), 1);
}
static void spc_op_07() {
    a_op(apu_or, read_dpx_indirect(), 2);
}
static void spc_op_08() {
    a_op(apu_or, operand1(), 2);
}
static void spc_op_09() {
    dp_dp_op(apu_or, true);
}
static void spc_op_0a() { // OR1 C,m.b
    // If carry is already 1 the OR cannot change it, so the memory bit is not read.
    if (!apu_internal.carry) apu_internal.carry = read_bit();
    advance(3);
}
static void spc_op_0b() {
    rmw_dp(apu_asl, operand1(), 2);
}
static void spc_op_0c() {
    rmw_abs(apu_asl);
}
static void spc_op_0d() { // PUSH PSW
    // Several flags live outside `psw`, so the byte to push has to be assembled by `apu_pack_psw`;
    // pushing `psw` directly would miss changes held in `apu_internal`.
    push(apu_pack_psw());
    advance(1);
}
static void spc_op_0e() { // TSET1 !abs
    std::uint16_t address = operand_word();
    std::uint8_t m = apu_get_byte(address);
    set_nz(m & reg_a());
    apu_set_byte(m | reg_a(), address);
    advance(3);
}
static void spc_op_0f() { // BRK
    // The return address goes on the stack before the flags, and RETI takes them off in the
    // opposite order.
    push_word(next_address(1));
    push(apu_pack_psw());
    // This happens after the push, so the stacked byte holds the flags as they were before BRK
    // changed bits 2 and 4.
    apu_registers.psw = static_cast<std::uint8_t>((apu_registers.psw & ~0x04) | 0x10);
    apu_set_pc(vector_under_boot(0x20));
}

static void spc_op_10() { // BPL
    branch_if(!(apu_internal.zero & 0x80), operand1(), 2, true);
}
static void spc_op_11() {
    tcall(1);
}
static void spc_op_12() {
    clr1(0);
}
static void spc_op_13() {
    bbc(0);
}
static void spc_op_14() {
    a_op(apu_or, read_dpx(), 2);
}
static void spc_op_15() {
    a_op(apu_or, read_absx(), 3);
}
static void spc_op_16() {
    a_op(apu_or, read_absy(), 3);
}
static void spc_op_17() {
    a_op(apu_or, read_dp_indirect_y(), 2);
}
static void spc_op_18() {
    dp_imm_op(apu_or, true);
}
static void spc_op_19() {
    ix_iy_op(apu_or, true);
}
static void spc_op_1a() { // DECW dp
    std::uint8_t offset = operand1();
    // The word wraps from $0000 to $FFFF. Flags come from all 16 bits, carry is untouched, and
    // `wait_counter` does not move as it does for the 8-bit DEC.
    std::uint16_t w = static_cast<std::uint16_t>(read_word_dp(offset) - 1);
    write_word_dp(w, offset);
    set_nz16(w);
    advance(2);
}
static void spc_op_1b() {
    rmw_dp(apu_asl, dp_x(operand1()), 2);
}
static void spc_op_1c() { // ASL A
    set_a(apu_asl(reg_a()));
    advance(1);
}
static void spc_op_1d() { // DEC X
    apu_registers.x = apu_dec(apu_registers.x);
    advance(1);
}
static void spc_op_1e() { // CMP X,!abs
    // The value returned by `apu_cmp` is dropped; its effect on the flags is all that is wanted.
    apu_cmp(apu_registers.x, read_abs());
    advance(3);
}
static void spc_op_1f() { // JMP [!abs+X]
    std::uint16_t address = abs_x();
    std::uint8_t lo = apu_get_byte(address);
    // The cast wraps the second address: a vector at $FFFF takes its high byte from $0000.
    std::uint8_t hi = apu_get_byte(static_cast<std::uint16_t>(address + 1));
    apu_set_pc(static_cast<std::uint16_t>(lo | (hi << 8)));
}

static void spc_op_20() { // CLRP
    apu_registers.psw &= ~0x20;
    // The P bit and the `direct_page` pointer must change together, because pointer fetches go
    // through `direct_page` and do not look at the bit. SETP does the matching change to page 1.
    apu_internal.direct_page = apu_internal.sound_ram;
    advance(1);
}
static void spc_op_21() {
    tcall(2);
}
static void spc_op_22() {
    set1(1);
}
static void spc_op_23() {
    bbs(1);
}
static void spc_op_24() {
    a_op(apu_and, read_dp(), 2);
}
static void spc_op_25() {
    a_op(apu_and, read_abs(), 3);
}
static void spc_op_26() {
    a_op(apu_and, read_ix(), 1);
}
static void spc_op_27() {
    a_op(apu_and, read_dpx_indirect(), 2);
}
static void spc_op_28() {
    a_op(apu_and, operand1(), 2);
}
static void spc_op_29() {
    dp_dp_op(apu_and, true);
}
static void spc_op_2a() { // OR1 C,/m.b
    // XOR with 1 inverts the bit and keeps it 0 or 1. As in the plain form, memory is read only
    // when carry can still change.
    if (!apu_internal.carry) apu_internal.carry = read_bit() ^ 1;
    advance(3);
}
static void spc_op_2b() {
    rmw_dp(apu_rol, operand1(), 2);
}
static void spc_op_2c() {
    rmw_abs(apu_rol);
}
static void spc_op_2d() { // PUSH A
    push(reg_a());
    advance(1);
}
static void spc_op_2e() { // CBNE dp,rel
    // The comparison is done directly and not by `apu_cmp`, so CBNE leaves the flags as they were.
    branch_if(reg_a() != read_dp(), operand2(), 3, true);
}
static void spc_op_2f() { // BRA
    // BRA does not use `branch_if`: it adds no taken-branch cycles and does not run the idle
    // check. Its whole cost is the table's base value.
    apu_set_pc(
        static_cast<std::uint16_t>(apu_pc_offset() + 2 + static_cast<std::int8_t>(operand1())));
}

static void spc_op_30() { // BMI
    branch_if(apu_internal.zero & 0x80, operand1(), 2, true);
}
static void spc_op_31() {
    tcall(3);
}
static void spc_op_32() {
    clr1(1);
}
static void spc_op_33() {
    bbc(1);
}
static void spc_op_34() {
    a_op(apu_and, read_dpx(), 2);
}
static void spc_op_35() {
    a_op(apu_and, read_absx(), 3);
}
static void spc_op_36() {
    a_op(apu_and, read_absy(), 3);
}
static void spc_op_37() {
    a_op(apu_and, read_dp_indirect_y(), 2);
}
static void spc_op_38() {
    dp_imm_op(apu_and, true);
}
static void spc_op_39() {
    ix_iy_op(apu_and, true);
}
static void spc_op_3a() { // INCW dp
    std::uint8_t offset = operand1();
    std::uint16_t w = static_cast<std::uint16_t>(read_word_dp(offset) + 1);
    write_word_dp(w, offset);
    // Incrementing $FFFF gives $0000 and sets Z, while $00FF gives $0100 and does not, since the
    // whole word is tested.
    set_nz16(w);
    advance(2);
}
static void spc_op_3b() {
    rmw_dp(apu_rol, dp_x(operand1()), 2);
}
static void spc_op_3c() { // ROL A
    set_a(apu_rol(reg_a()));
    advance(1);
}
static void spc_op_3d() { // INC X
    apu_registers.x = apu_inc(apu_registers.x);
    advance(1);
}
static void spc_op_3e() { // CMP X,dp
    apu_cmp(apu_registers.x, read_dp());
    advance(2);
}
static void spc_op_3f() { // CALL !abs
    // The target is read before the push. If the code runs inside the stack page, the push could
    // otherwise overwrite the operand bytes.
    std::uint16_t target = operand_word();
    push_word(next_address(3));
    apu_set_pc(target);
}

static void spc_op_40() { // SETP
    apu_registers.psw |= 0x20;
    apu_internal.direct_page = apu_internal.sound_ram + 0x100;
    advance(1);
}
static void spc_op_41() {
    tcall(4);
}
static void spc_op_42() {
    set1(2);
}
static void spc_op_43() {
    bbs(2);
}
static void spc_op_44() {
    a_op(apu_eor, read_dp(), 2);
}
static void spc_op_45() {
    a_op(apu_eor, read_abs(), 3);
}
static void spc_op_46() {
    a_op(apu_eor, read_ix(), 1);
}
static void spc_op_47() {
    a_op(apu_eor, read_dpx_indirect(), 2);
}
static void spc_op_48() {
    a_op(apu_eor, operand1(), 2);
}
static void spc_op_49() {
    dp_dp_op(apu_eor, true);
}
static void spc_op_4a() { // AND1 C,m.b
    // With carry at 0 the AND is already decided, so the memory bit is not read.
    if (apu_internal.carry) apu_internal.carry = read_bit();
    advance(3);
}
static void spc_op_4b() {
    rmw_dp(apu_lsr, operand1(), 2);
}
static void spc_op_4c() {
    rmw_abs(apu_lsr);
}
static void spc_op_4d() { // PUSH X
    push(apu_registers.x);
    advance(1);
}
static void spc_op_4e() { // TCLR1 !abs
    std::uint16_t address = operand_word();
    std::uint8_t m = apu_get_byte(address);
    set_nz(m & reg_a());
    apu_set_byte(static_cast<std::uint8_t>(m & ~reg_a()), address);
    advance(3);
}
static void spc_op_4f() { // PCALL up
    // The operand picks an address in page $FF: $C0 calls $FFC0. It is read before the push, as in
    // CALL.
    std::uint8_t up = operand1();
    push_word(next_address(2));
    apu_set_pc(static_cast<std::uint16_t>(0xFF00 + up));
}

static void spc_op_50() { // BVC
    branch_if(!apu_internal.overflow, operand1(), 2, false);
}
static void spc_op_51() {
    tcall(5);
}
static void spc_op_52() {
    clr1(2);
}
static void spc_op_53() {
    bbc(2);
}
static void spc_op_54() {
    a_op(apu_eor, read_dpx(), 2);
}
static void spc_op_55() {
    a_op(apu_eor, read_absx(), 3);
}
static void spc_op_56() {
    a_op(apu_eor, read_absy(), 3);
}
static void spc_op_57() {
    a_op(apu_eor, read_dp_indirect_y(), 2);
}
static void spc_op_58() {
    dp_imm_op(apu_eor, true);
}
static void spc_op_59() {
    ix_iy_op(apu_eor, true);
}
static void spc_op_5a() { // CMPW YA,dp
    std::uint16_t w = read_word_dp(operand1());
    // An unsigned 16-bit compare in which the incoming carry plays no part. YA = $1000 against
    // $1001 clears carry, and the difference $FFFF sets N. YA itself and V do not change.
    apu_internal.carry = apu_registers.ya >= w;
    set_nz16(static_cast<std::uint16_t>(apu_registers.ya - w));
    advance(2);
}
static void spc_op_5b() {
    rmw_dp(apu_lsr, dp_x(operand1()), 2);
}
static void spc_op_5c() { // LSR A
    set_a(apu_lsr(reg_a()));
    advance(1);
}
static void spc_op_5d() { // MOV X,A
    // Register moves set N and Z through `apu_load`, with MOV SP,X as the exception.
    apu_registers.x = apu_load(reg_a());
    advance(1);
}
static void spc_op_5e() { // CMP Y,!abs
    apu_cmp(reg_y(), read_abs());
    advance(3);
}
static void spc_op_5f() { // JMP !abs
    apu_set_pc(operand_word());
}

static void spc_op_60() { // CLRC
    apu_internal.carry = 0;
    advance(1);
}
static void spc_op_61() {
    tcall(6);
}
static void spc_op_62() {
    set1(3);
}
static void spc_op_63() {
    bbs(3);
}
static void spc_op_64() {
    a_op(apu_cmp, read_dp(), 2);
}
static void spc_op_65() {
    a_op(apu_cmp, read_abs(), 3);
}
static void spc_op_66() {
    a_op(apu_cmp, read_ix(), 1);
}
static void spc_op_67() {
    a_op(apu_cmp, read_dpx_indirect(), 2);
}
static void spc_op_68() {
    a_op(apu_cmp, operand1(), 2);
}
static void spc_op_69() {
    dp_dp_op(apu_cmp, false);
}
static void spc_op_6a() { // AND1 C,/m.b
    if (apu_internal.carry) apu_internal.carry = read_bit() ^ 1;
    advance(3);
}
static void spc_op_6b() {
    rmw_dp(apu_ror, operand1(), 2);
}
static void spc_op_6c() {
    rmw_abs(apu_ror);
}
static void spc_op_6d() { // PUSH Y
    push(reg_y());
    advance(1);
}
static void spc_op_6e() { // DBNZ dp,rel
    std::uint8_t offset = operand1();
    // The decrement is written out instead of calling `apu_dec`, so neither the flags nor
    // `wait_counter` change. A byte holding 0 wraps to $FF and the branch is taken, which gives
    // 256 passes.
    std::uint8_t v = static_cast<std::uint8_t>(apu_get_byte_dp(offset) - 1);
    apu_set_byte_dp(v, offset);
    branch_if(v != 0, operand2(), 3, false);
}
static void spc_op_6f() { // RET
    // The popped word is already the address of the next instruction, because the calls push
    // `next_address`.
    apu_registers.pc = pop_word();
    apu_set_pc(apu_registers.pc);
}

static void spc_op_70() { // BVS
    branch_if(apu_internal.overflow, operand1(), 2, false);
}
static void spc_op_71() {
    tcall(7);
}
static void spc_op_72() {
    clr1(3);
}
static void spc_op_73() {
    bbc(3);
}
static void spc_op_74() {
    a_op(apu_cmp, read_dpx(), 2);
}
static void spc_op_75() {
    a_op(apu_cmp, read_absx(), 3);
}
static void spc_op_76() {
    a_op(apu_cmp, read_absy(), 3);
}
static void spc_op_77() {
    a_op(apu_cmp, read_dp_indirect_y(), 2);
}
static void spc_op_78() {
    dp_imm_op(apu_cmp, false);
}
static void spc_op_79() {
    ix_iy_op(apu_cmp, false);
}
static void spc_op_7a() { // ADDW YA,dp
    // The operands are widened to 32 bits so that a carry out of bit 15 can be seen. The incoming
    // carry is not added, unlike ADC.
    std::uint32_t ya = apu_registers.ya;
    std::uint32_t w = read_word_dp(operand1());
    std::uint32_t r = ya + w;
    apu_internal.carry = r > 0xFFFF;
    // The same sign rule as `apu_adc`, moved to bit 15: $7FFF + $0001 = $8000 sets V and leaves
    // carry 0.
    apu_internal.overflow = ((~(ya ^ w) & (w ^ r)) >> 15) & 1;
    set_h(false);
    apu_registers.ya = static_cast<std::uint16_t>(r);
    set_nz16(apu_registers.ya);
    advance(2);
}
static void spc_op_7b() {
    rmw_dp(apu_ror, dp_x(operand1()), 2);
}
static void spc_op_7c() { // ROR A
    set_a(apu_ror(reg_a()));
    advance(1);
}
static void spc_op_7d() { // MOV A,X
    set_a(apu_load(apu_registers.x));
    advance(1);
}
static void spc_op_7e() { // CMP Y,dp
    apu_cmp(reg_y(), read_dp());
    advance(2);
}
static void spc_op_7f() { // RETI
    // The flags are on top of the stack and come off first. `apu_unpack_psw` is needed because the
    // working copies of several flags are outside `psw`.
    apu_unpack_psw(pop());
    apu_registers.pc = pop_word();
    apu_set_pc(apu_registers.pc);
}

static void spc_op_80() { // SETC
    apu_internal.carry = 1;
    advance(1);
}
static void spc_op_81() {
    tcall(8);
}
static void spc_op_82() {
    set1(4);
}
static void spc_op_83() {
    bbs(4);
}
static void spc_op_84() {
    a_op(apu_adc, read_dp(), 2);
}
static void spc_op_85() {
    a_op(apu_adc, read_abs(), 3);
}
static void spc_op_86() {
    a_op(apu_adc, read_ix(), 1);
}
static void spc_op_87() {
    a_op(apu_adc, read_dpx_indirect(), 2);
}
static void spc_op_88() {
    a_op(apu_adc, operand1(), 2);
}
static void spc_op_89() {
    dp_dp_op(apu_adc, true);
}
static void spc_op_8a() { // EOR1 C,m.b
    // XOR needs the memory bit whatever carry holds, so this one reads memory on every execution.
    apu_internal.carry ^= read_bit();
    advance(3);
}
static void spc_op_8b() {
    rmw_dp(apu_dec, operand1(), 2);
}
static void spc_op_8c() {
    rmw_abs(apu_dec);
}
static void spc_op_8d() { // MOV Y,#imm
    set_y(apu_load(operand1()));
    advance(2);
}
static void spc_op_8e() { // POP PSW
    apu_unpack_psw(pop());
    advance(1);
}
static void spc_op_8f() { // MOV dp,#imm (the destination is not read)
    // The immediate is the first operand byte and the destination the second, as in the dp,#imm
    // arithmetic. Flags are left alone.
    apu_set_byte_dp(operand1(), operand2());
    advance(3);
}

static void spc_op_90() { // BCC
    branch_if(!apu_internal.carry, operand1(), 2, true);
}
static void spc_op_91() {
    tcall(9);
}
static void spc_op_92() {
    clr1(4);
}
static void spc_op_93() {
    bbc(4);
}
static void spc_op_94() {
    a_op(apu_adc, read_dpx(), 2);
}
static void spc_op_95() {
    a_op(apu_adc, read_absx(), 3);
}
static void spc_op_96() {
    a_op(apu_adc, read_absy(), 3);
}
static void spc_op_97() {
    a_op(apu_adc, read_dp_indirect_y(), 2);
}
static void spc_op_98() {
    dp_imm_op(apu_adc, true);
}
static void spc_op_99() {
    ix_iy_op(apu_adc, true);
}
static void spc_op_9a() { // SUBW YA,dp
    std::uint32_t ya = apu_registers.ya;
    std::uint32_t w = read_word_dp(operand1());
    // The incoming carry is not used, unlike SBC. $8000 - $0001 = $7FFF: carry is 1 because there
    // is no borrow, and V is 1 because the sign changed.
    std::uint32_t r = (ya - w) & 0xFFFF;
    std::uint32_t v = (r ^ ya) & (w ^ ya);
    apu_internal.carry = ya >= w;
    apu_internal.overflow = (v >> 15) & 1;
    set_h((v >> 7) & 1);
    apu_registers.ya = static_cast<std::uint16_t>(r);
    set_nz16(apu_registers.ya);
    advance(2);
}
static void spc_op_9b() {
    rmw_dp(apu_dec, dp_x(operand1()), 2);
}
static void spc_op_9c() { // DEC A
    set_a(apu_dec(reg_a()));
    advance(1);
}
static void spc_op_9d() { // MOV X,SP
    apu_registers.x = apu_load(apu_registers.sp);
    advance(1);
}
static void spc_op_9e() { // DIV YA,X
    std::uint8_t x = apu_registers.x;
    // Zero has to be split off first, since an integer division by zero is undefined in C++.
    if (x != 0) {
        // The dividend is copied before any register is written, because `set_y` would change it
        // before the quotient is taken. YA = $0107 with X = $10 leaves A = $10 and Y = $07. N and
        // Z follow the quotient.
        std::uint32_t ya = apu_registers.ya;
        set_y(static_cast<std::uint8_t>(ya % x));
        set_a(apu_load(static_cast<std::uint8_t>(ya / x)));
        apu_internal.overflow = 0;
    } else {
        apu_registers.ya = 0xFFFF;
        apu_internal.zero = 0x80; // N set, Z clear
        apu_internal.overflow = 1;
    }
    advance(1);
}
static void spc_op_9f() { // XCN A
    std::uint8_t a = reg_a();
    // The cast drops the bits that the left shift pushes above bit 7: $3C becomes $C3.
    set_a(apu_load(static_cast<std::uint8_t>((a >> 4) | (a << 4))));
    advance(1);
}

static void spc_op_a0() { // EI
    apu_registers.psw |= 0x04;
    advance(1);
}
static void spc_op_a1() {
    tcall(10);
}
static void spc_op_a2() {
    set1(5);
}
static void spc_op_a3() {
    bbs(5);
}
static void spc_op_a4() {
    a_op(apu_sbc, read_dp(), 2);
}
static void spc_op_a5() {
    a_op(apu_sbc, read_abs(), 3);
}
static void spc_op_a6() {
    a_op(apu_sbc, read_ix(), 1);
}
static void spc_op_a7() {
    a_op(apu_sbc, read_dpx_indirect(), 2);
}
static void spc_op_a8() {
    a_op(apu_sbc, operand1(), 2);
}
static void spc_op_a9() {
    dp_dp_op(apu_sbc, true);
}
static void spc_op_aa() { // MOV1 C,m.b
    apu_internal.carry = read_bit();
    advance(3);
}
static void spc_op_ab() {
    rmw_dp(apu_inc, operand1(), 2);
}
static void spc_op_ac() {
    rmw_abs(apu_inc);
}
static void spc_op_ad() { // CMP Y,#imm
    apu_cmp(reg_y(), operand1());
    advance(2);
}
static void spc_op_ae() { // POP A
    set_a(pop());
    advance(1);
}
static void spc_op_af() { // MOV (X)+,A
    // The store uses the old X and the increment follows. X moves without `apu_inc`, so the flags
    // and `wait_counter` stay as they are.
    apu_set_byte_dp(reg_a(), apu_registers.x);
    apu_registers.x++;
    advance(1);
}

static void spc_op_b0() { // BCS
    branch_if(apu_internal.carry, operand1(), 2, true);
}
static void spc_op_b1() {
    tcall(11);
}
static void spc_op_b2() {
    clr1(5);
}
static void spc_op_b3() {
    bbc(5);
}
static void spc_op_b4() {
    a_op(apu_sbc, read_dpx(), 2);
}
static void spc_op_b5() {
    a_op(apu_sbc, read_absx(), 3);
}
static void spc_op_b6() {
    a_op(apu_sbc, read_absy(), 3);
}
static void spc_op_b7() {
    a_op(apu_sbc, read_dp_indirect_y(), 2);
}
static void spc_op_b8() {
    dp_imm_op(apu_sbc, true);
}
static void spc_op_b9() {
    ix_iy_op(apu_sbc, true);
}
static void spc_op_ba() { // MOVW YA,dp
    // Unlike the 16-bit store to dp, this load sets N and Z, from the whole word.
    apu_registers.ya = read_word_dp(operand1());
    set_nz16(apu_registers.ya);
    advance(2);
}
static void spc_op_bb() {
    rmw_dp(apu_inc, dp_x(operand1()), 2);
}
static void spc_op_bc() { // INC A
    set_a(apu_inc(reg_a()));
    advance(1);
}
static void spc_op_bd() { // MOV SP,X
    // No flags change here, while the opposite move, MOV X,SP, sets N and Z.
    apu_registers.sp = apu_registers.x;
    advance(1);
}
static void spc_op_be() { // DAS A
    std::uint8_t a = reg_a();
    bool h = apu_registers.psw & 0x08;
    if (!((a & 0x0F) < 10 && h)) a = static_cast<std::uint8_t>(a - 6);
    if (!(a < 0xA0 && apu_internal.carry)) {
        a = static_cast<std::uint8_t>(a - 0x60);
        apu_internal.carry = 0;
    }
    set_a(apu_load(a));
    advance(1);
}
static void spc_op_bf() { // MOV A,(X)+
    // N and Z describe the loaded byte, not the new X, because the increment bypasses `apu_load`.
    set_a(apu_load(apu_get_byte_dp(apu_registers.x)));
    apu_registers.x++;
    advance(1);
}

static void spc_op_c0() { // DI
    apu_registers.psw &= ~0x04;
    advance(1);
}
static void spc_op_c1() {
    tcall(12);
}
static void spc_op_c2() {
    set1(6);
}
static void spc_op_c3() {
    bbs(6);
}
static void spc_op_c4() { // MOV dp,A
    // The MOV stores to memory write without reading the target first and leave the flags alone.
    apu_set_byte_dp(reg_a(), operand1());
    advance(2);
}
static void spc_op_c5() { // MOV !abs,A
    apu_set_byte(reg_a(), operand_word());
    advance(3);
}
static void spc_op_c6() { // MOV (X),A
    apu_set_byte_dp(reg_a(), apu_registers.x);
    advance(1);
}
static void spc_op_c7() { // MOV [dp+X],A
    apu_set_byte(reg_a(), dpx_indirect());
    advance(2);
}
static void spc_op_c8() { // CMP X,#imm
    apu_cmp(apu_registers.x, operand1());
    advance(2);
}
static void spc_op_c9() { // MOV !abs,X
    apu_set_byte(apu_registers.x, operand_word());
    advance(3);
}
static void spc_op_ca() { // MOV1 m.b,C
    std::uint16_t address = bit_address();
    int bit = bit_number();
    std::uint8_t m = apu_get_byte(address);
    // Clears the target bit and puts carry in its place. `carry` must be 0 or 1, or the shift
    // would disturb neighbouring bits. With m = $FF, bit 3 and carry 0 the result is $F7.
    m = static_cast<std::uint8_t>((m & ~(1 << bit)) | (apu_internal.carry << bit));
    apu_set_byte(m, address);
    advance(3);
}
static void spc_op_cb() { // MOV dp,Y
    apu_set_byte_dp(reg_y(), operand1());
    advance(2);
}
static void spc_op_cc() { // MOV !abs,Y
    apu_set_byte(reg_y(), operand_word());
    advance(3);
}
static void spc_op_cd() { // MOV X,#imm
    apu_registers.x = apu_load(operand1());
    advance(2);
}
static void spc_op_ce() { // POP X
    // Popping into A, X or Y leaves N and Z unchanged, so these handlers do not go through
    // `apu_load`.
    apu_registers.x = pop();
    advance(1);
}
static void spc_op_cf() { // MUL YA
    // Both factors are read from `ya` before it is overwritten. The product fits in 16 bits at
    // most: $FF * $FF = $FE01, giving Y = $FE and A = $01.
    apu_registers.ya = static_cast<std::uint16_t>(reg_y() * reg_a());
    set_nz16(apu_registers.ya);
    advance(1);
}

static void spc_op_d0() { // BNE
    branch_if(apu_internal.zero != 0, operand1(), 2, true);
}
static void spc_op_d1() {
    tcall(13);
}
static void spc_op_d2() {
    clr1(6);
}
static void spc_op_d3() {
    bbc(6);
}
static void spc_op_d4() { // MOV dp+X,A
    apu_set_byte_dp(reg_a(), dp_x(operand1()));
    advance(2);
}
static void spc_op_d5() { // MOV !abs+X,A
    apu_set_byte(reg_a(), abs_x());
    advance(3);
}
static void spc_op_d6() { // MOV !abs+Y,A
    apu_set_byte(reg_a(), abs_y());
    advance(3);
}
static void spc_op_d7() { // MOV [dp]+Y,A
    apu_set_byte(reg_a(), dp_indirect_y());
    advance(2);
}
static void spc_op_d8() { // MOV dp,X
    apu_set_byte_dp(apu_registers.x, operand1());
    advance(2);
}
static void spc_op_d9() { // MOV dp+Y,X
    // Indexed by Y because X is the value being stored.
    apu_set_byte_dp(apu_registers.x, dp_y(operand1()));
    advance(2);
}
static void spc_op_da() { // MOVW dp,YA
    // The low byte (A) is written first, then the high byte (Y) at the next offset within the
    // page. No flags change.
    write_word_dp(apu_registers.ya, operand1());
    advance(2);
}
static void spc_op_db() { // MOV dp+X,Y
    apu_set_byte_dp(reg_y(), dp_x(operand1()));
    advance(2);
}
static void spc_op_dc() { // DEC Y
    set_y(apu_dec(reg_y()));
    advance(1);
}
static void spc_op_dd() { // MOV A,Y
    set_a(apu_load(reg_y()));
    advance(1);
}
static void spc_op_de() { // CBNE dp+X,rel
    branch_if(reg_a() != read_dpx(), operand2(), 3, true);
}
static void spc_op_df() { // DAA A
    std::uint8_t a = reg_a();
    bool h = apu_registers.psw & 0x08;
    if ((a & 0x0F) > 9 || h) {
        // Adding 6 can wrap the byte, so carry records it first. With A = $FA and carry 0 the sum
        // becomes $00, and carry still makes the second step run, ending at $60 with carry 1.
        if (a >= 0xF1) apu_internal.carry = 1;
        a = static_cast<std::uint8_t>(a + 6);
    }
    // The upper digit is corrected when it exceeds 9 or carry is already set. A = $3C with carry
    // and H clear becomes $42 in the first step and needs nothing here, so carry stays 0.
    if (!(a < 0xA0 && !apu_internal.carry)) {
        a = static_cast<std::uint8_t>(a + 0x60);
        apu_internal.carry = 1;
    }
    set_a(apu_load(a));
    advance(1);
}

static void spc_op_e0() { // CLRV
    apu_internal.overflow = 0;
    // CLRV clears H as well as V.
    set_h(false);
    advance(1);
}
static void spc_op_e1() {
    tcall(14);
}
static void spc_op_e2() {
    set1(7);
}
static void spc_op_e3() {
    bbs(7);
}
static void spc_op_e4() {
    // Loads into A, X and Y take N and Z from the loaded byte through `apu_load`; carry and V keep
    // their values.
    set_a(apu_load(read_dp()));
    advance(2);
}
static void spc_op_e5() {
    set_a(apu_load(read_abs()));
    advance(3);
}
static void spc_op_e6() {
    set_a(apu_load(read_ix()));
    advance(1);
}
static void spc_op_e7() {
    set_a(apu_load(read_dpx_indirect()));
    advance(2);
}
static void spc_op_e8() {
    set_a(apu_load(operand1()));
    advance(2);
}
static void spc_op_e9() {
    apu_registers.x = apu_load(read_abs());
    advance(3);
}
static void spc_op_ea() { // NOT1 m.b
    std::uint16_t address = bit_address();
    // Flips one memory bit without touching the flags: bit 3 of $08 gives $00.
    apu_set_byte(static_cast<std::uint8_t>(apu_get_byte(address) ^ (1 << bit_number())), address);
    advance(3);
}
static void spc_op_eb() {
    set_y(apu_load(read_dp()));
    advance(2);
}
static void spc_op_ec() {
    set_y(apu_load(read_abs()));
    advance(3);
}
static void spc_op_ed() { // NOTC
    // XOR with 1 keeps `carry` at 0 or 1, as the rotates and ADC need.
    apu_internal.carry ^= 1;
    advance(1);
}
static void spc_op_ee() { // POP Y
    set_y(pop());
    advance(1);
}
static void spc_op_ef_ff() { // SLEEP, STOP: the sound CPU stops until something wakes it
    // The pointer is moved past the opcode, so execution continues with the next instruction once
    // the sound CPU runs again instead of stopping on the same one.
    advance(1);
    apu_internal.apu_executing = 0;
}

static void spc_op_f0() { // BEQ
    branch_if(apu_internal.zero == 0, operand1(), 2, true);
}
static void spc_op_f1() {
    tcall(15);
}
static void spc_op_f2() {
    clr1(7);
}
static void spc_op_f3() {
    bbc(7);
}
static void spc_op_f4() {
    set_a(apu_load(read_dpx()));
    advance(2);
}
static void spc_op_f5() {
    set_a(apu_load(read_absx()));
    advance(3);
}
static void spc_op_f6() {
    set_a(apu_load(read_absy()));
    advance(3);
}
static void spc_op_f7() {
    set_a(apu_load(read_dp_indirect_y()));
    advance(2);
}
static void spc_op_f8() {
    apu_registers.x = apu_load(read_dp());
    advance(2);
}
static void spc_op_f9() {
    // The only load indexed by Y within the direct page, because X is the register being loaded.
    apu_registers.x = apu_load(apu_get_byte_dp(dp_y(operand1())));
    advance(2);
}
static void spc_op_fa() { // MOV dp,dp (the destination is not read)
    // The first operand byte is the source and the second the destination. `apu_load` is not
    // involved, so the flags do not change.
    apu_set_byte_dp(read_dp(), operand2());
    advance(3);
}
static void spc_op_fb() {
    set_y(apu_load(read_dpx()));
    advance(2);
}
static void spc_op_fc() { // INC Y
    set_y(apu_inc(reg_y()));
    advance(1);
}
static void spc_op_fd() { // MOV Y,A
    set_y(apu_load(reg_a()));
    advance(1);
}
static void spc_op_fe() { // DBNZ Y,rel
    // As in the dp form, the flags and `wait_counter` stay untouched, and Y = 0 wraps to $FF and
    // branches. With the idle check switched off, a delay loop on Y runs its full count.
    std::uint8_t y = static_cast<std::uint8_t>(reg_y() - 1);
    set_y(y);
    branch_if(y != 0, operand1(), 2, false);
}

// ---- tables ----

// Handlers by opcode: row = high nibble, column = low nibble; `spc_op_xx` runs opcode $xx, and
// SLEEP ($EF) and STOP ($FF) share `spc_op_ef_ff`.
// clang-format off
const ApuHandler apu_handlers[256] = {
    // 0x
    spc_op_00, spc_op_01, spc_op_02, spc_op_03, spc_op_04, spc_op_05, spc_op_06, spc_op_07, spc_op_08, spc_op_09, spc_op_0a, spc_op_0b, spc_op_0c, spc_op_0d, spc_op_0e, spc_op_0f,
    // 1x
    spc_op_10, spc_op_11, spc_op_12, spc_op_13, spc_op_14, spc_op_15, spc_op_16, spc_op_17, spc_op_18, spc_op_19, spc_op_1a, spc_op_1b, spc_op_1c, spc_op_1d, spc_op_1e, spc_op_1f,
    // 2x
    spc_op_20, spc_op_21, spc_op_22, spc_op_23, spc_op_24, spc_op_25, spc_op_26, spc_op_27, spc_op_28, spc_op_29, spc_op_2a, spc_op_2b, spc_op_2c, spc_op_2d, spc_op_2e, spc_op_2f,
    // 3x
    spc_op_30, spc_op_31, spc_op_32, spc_op_33, spc_op_34, spc_op_35, spc_op_36, spc_op_37, spc_op_38, spc_op_39, spc_op_3a, spc_op_3b, spc_op_3c, spc_op_3d, spc_op_3e, spc_op_3f,
    // 4x
    spc_op_40, spc_op_41, spc_op_42, spc_op_43, spc_op_44, spc_op_45, spc_op_46, spc_op_47, spc_op_48, spc_op_49, spc_op_4a, spc_op_4b, spc_op_4c, spc_op_4d, spc_op_4e, spc_op_4f,
    // 5x
    spc_op_50, spc_op_51, spc_op_52, spc_op_53, spc_op_54, spc_op_55, spc_op_56, spc_op_57, spc_op_58, spc_op_59, spc_op_5a, spc_op_5b, spc_op_5c, spc_op_5d, spc_op_5e, spc_op_5f,
    // 6x
    spc_op_60, spc_op_61, spc_op_62, spc_op_63, spc_op_64, spc_op_65, spc_op_66, spc_op_67, spc_op_68, spc_op_69, spc_op_6a, spc_op_6b, spc_op_6c, spc_op_6d, spc_op_6e, spc_op_6f,
    // 7x
    spc_op_70, spc_op_71, spc_op_72, spc_op_73, spc_op_74, spc_op_75, spc_op_76, spc_op_77, spc_op_78, spc_op_79, spc_op_7a, spc_op_7b, spc_op_7c, spc_op_7d, spc_op_7e, spc_op_7f,
    // 8x
    spc_op_80, spc_op_81, spc_op_82, spc_op_83, spc_op_84, spc_op_85, spc_op_86, spc_op_87, spc_op_88, spc_op_89, spc_op_8a, spc_op_8b, spc_op_8c, spc_op_8d, spc_op_8e, spc_op_8f,
    // 9x
    spc_op_90, spc_op_91, spc_op_92, spc_op_93, spc_op_94, spc_op_95, spc_op_96, spc_op_97, spc_op_98, spc_op_99, spc_op_9a, spc_op_9b, spc_op_9c, spc_op_9d, spc_op_9e, spc_op_9f,
    // Ax
    spc_op_a0, spc_op_a1, spc_op_a2, spc_op_a3, spc_op_a4, spc_op_a5, spc_op_a6, spc_op_a7, spc_op_a8, spc_op_a9, spc_op_aa, spc_op_ab, spc_op_ac, spc_op_ad, spc_op_ae, spc_op_af,
    // Bx
    spc_op_b0, spc_op_b1, spc_op_b2, spc_op_b3, spc_op_b4, spc_op_b5, spc_op_b6, spc_op_b7, spc_op_b8, spc_op_b9, spc_op_ba, spc_op_bb, spc_op_bc, spc_op_bd, spc_op_be, spc_op_bf,
    // Cx
    spc_op_c0, spc_op_c1, spc_op_c2, spc_op_c3, spc_op_c4, spc_op_c5, spc_op_c6, spc_op_c7, spc_op_c8, spc_op_c9, spc_op_ca, spc_op_cb, spc_op_cc, spc_op_cd, spc_op_ce, spc_op_cf,
    // Dx
    spc_op_d0, spc_op_d1, spc_op_d2, spc_op_d3, spc_op_d4, spc_op_d5, spc_op_d6, spc_op_d7, spc_op_d8, spc_op_d9, spc_op_da, spc_op_db, spc_op_dc, spc_op_dd, spc_op_de, spc_op_df,
    // Ex
    spc_op_e0, spc_op_e1, spc_op_e2, spc_op_e3, spc_op_e4, spc_op_e5, spc_op_e6, spc_op_e7, spc_op_e8, spc_op_e9, spc_op_ea, spc_op_eb, spc_op_ec, spc_op_ed, spc_op_ee, spc_op_ef_ff,
    // Fx
    spc_op_f0, spc_op_f1, spc_op_f2, spc_op_f3, spc_op_f4, spc_op_f5, spc_op_f6, spc_op_f7, spc_op_f8, spc_op_f9, spc_op_fa, spc_op_fb, spc_op_fc, spc_op_fd, spc_op_fe, spc_op_ef_ff,
};

// Base cost in sound-CPU cycles by opcode, laid out as above; a taken conditional branch adds
// two more.
const std::uint8_t apu_base_cycles[256] = {
    // 0x
    2, 8, 4, 5, 3, 4, 3, 6, 2, 6, 5, 4, 5, 4, 6, 8,
    // 1x
    2, 8, 4, 5, 4, 5, 5, 6, 5, 5, 6, 5, 2, 2, 4, 6,
    // 2x
    2, 8, 4, 5, 3, 4, 3, 6, 2, 6, 5, 4, 5, 4, 5, 4,
    // 3x
    2, 8, 4, 5, 4, 5, 5, 6, 5, 5, 6, 5, 2, 2, 3, 8,
    // 4x
    2, 8, 4, 5, 3, 4, 3, 6, 2, 6, 4, 4, 5, 4, 6, 6,
    // 5x
    2, 8, 4, 5, 4, 5, 5, 6, 5, 5, 4, 5, 2, 2, 4, 3,
    // 6x
    2, 8, 4, 5, 3, 4, 3, 6, 2, 6, 4, 4, 5, 4, 5, 5,
    // 7x
    2, 8, 4, 5, 4, 5, 5, 6, 5, 5, 5, 5, 2, 2, 3, 6,
    // 8x
    2, 8, 4, 5, 3, 4, 3, 6, 2, 6, 5, 4, 5, 2, 4, 5,
    // 9x
    2, 8, 4, 5, 4, 5, 5, 6, 5, 5, 5, 5, 2, 2, 12, 5,
    // Ax
    3, 8, 4, 5, 3, 4, 3, 6, 2, 6, 4, 4, 5, 2, 4, 4,
    // Bx
    2, 8, 4, 5, 4, 5, 5, 6, 5, 5, 5, 5, 2, 2, 3, 4,
    // Cx
    3, 8, 4, 5, 4, 5, 4, 7, 2, 5, 6, 4, 5, 2, 4, 9,
    // Dx
    2, 8, 4, 5, 5, 6, 6, 7, 4, 5, 4, 5, 2, 2, 6, 3,
    // Ex
    2, 8, 4, 5, 3, 4, 3, 6, 2, 4, 5, 3, 4, 3, 4, 3,
    // Fx
    2, 8, 4, 5, 4, 5, 5, 6, 3, 4, 5, 4, 2, 2, 4, 3,
};
// clang-format on

// Base cost × `one_cycle`, built by `apu_reset`.
std::int32_t apu_scaled_cycles[256];
