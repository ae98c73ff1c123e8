// Places where this CPU and bus depart from the hardware on purpose. Each row states the hardware
// behaviour and checks that ours is the intended one, so a "fix" towards the hardware shows up
// here.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "console/cpu/cpu.h"
#include "console/cpu/cpu_private.h"
#include "tests/console/cpu/cartridge_image.h"

namespace {

// Runs short pieces of machine code on the emulated CPU and checks the result where it differs
// from the hardware. Each table row pairs two descriptions, printed when the check fails, with a
// function that sets up registers and memory, runs the code and returns true while our behaviour
// stands. The test boots one LoROM image and then calls the rows in table order on that same
// machine. State left by one row therefore reaches the next, so rows that switch on FastROM, the
// NMI or decimal mode switch it off again.
struct Divergence {
    const char* ours;
    const char* hardware;
    std::function<bool()> holds;
};

// LoROM image whose NMI vectors (native and emulation) point at $90EA.
bool boot_lorom_with_nmi() {
    std::vector<uint8_t> image = make_image(ImageOptions{});
    for (uint16_t vector : {0xFFEA, 0xFFFA}) {
        // Vectors are stored low byte first, so $EA then $90 gives $90EA.
        image[lorom_offset(vector)] = 0xEA;
        image[lorom_offset(vector) + 1] = 0x90;
    }
    image[lorom_offset(0x90EA)] = 0xEA; // NOP
    // Comes after the last patch, because the checksum depends on the image bytes.
    fix_checksum(image, false);
    return boot_image(image) == 0;
}

const Divergence divergences[] = {
    {"an emulation-mode push at S = $0100 continues at $00FF",
     "the stack wraps inside page 1 ($01FF)",
     [] {
         place_code({0x48, 0x48}, false, false, true);
         // Two one-byte pushes take S from $0100 to $00FF and then $00FE; wrapping inside page 1
         // would end at $01FE.
         cpu_registers.s = 0x0100;
         steps(2);
         return cpu_registers.s == 0x00FE;
     }},
    {"d,X wraps at $FFFF in bank 0 in emulation mode too",
     "with DL = 0 in emulation mode d,X wraps inside the direct page",
     [] {
         // LDA $FF,X with X = 1 reads $0100 and gets $77. A wrap inside the direct page would read
         // $0000 and get $11.
         console_memory.ram[0x0100] = 0x77;
         console_memory.ram[0x0000] = 0x11;
         place_code({0xB5, 0xFF}, false, false, true);
         cpu_registers.d = 0;
         cpu_registers.x = 1;
         step();
         return (cpu_registers.a & 0xFF) == 0x77;
     }},
    {"an emulation-mode IRQ pushes p with bit 4 set", "an IRQ pushes the B bit clear",
     [] {
         place_code({0xEA}, false, false, true);
         cpu_registers.s = 0x1FF;
         cpu_irq();
         // The IRQ pushes the high and low bytes of the return address to $01FF and $01FE, so p
         // lands at $01FD.
         return (console_memory.ram[0x1FD] & 0x10) != 0;
     }},
    {"no extra cycle when the low byte of D is not zero", "one extra CPU cycle",
     [] {
         place_code({0xA5, 0x10});
         cpu_registers.d = 0x0001;
         // Two code bytes and one data byte in RAM at 8 clocks each make 24; an extra internal
         // cycle of 6 would give 30.
         return step() == 24;
     }},
    {"no extra cycle when an index crosses a page", "one extra cycle with 8-bit index or writes",
     [] {
         place_code({0xBD, 0xFF, 0x02});
         cpu_registers.db = 0;
         cpu_internals.db_base = 0;
         cpu_registers.x = 0x01;
         // $02FF + 1 crosses into page 3. Three code bytes and one read at 8 clocks make 32,
         // against 38 with the extra cycle.
         return step() == 32;
     }},
    {"an unmapped read returns the high byte of the address",
     "the last byte on the data bus (for a long address, the bank byte)",
     [] {
         ImageOptions options;
         options.hirom = true;
         options.size = 0x10000;
         if (boot_image(make_image(options)) != 0) return false;
         const bool ok = bus_get_byte(0x206000) == 0x60;
         // The LoROM machine has to come back for the rows that follow, so the boot stands on the
         // left of && and runs even when the check has failed.
         return boot_lorom_with_nmi() && ok;
     }},
    {"JSR (a,X) reads its pointer before pushing the return address",
     "the return address is pushed before the pointer's high byte is read",
     [] {
         // The pointer lies where the push goes: it must be read intact.
         place_code({0xFC, 0xFE, 0x01});
         // With X = 0 the pointer is at $01FE and holds $0300. The push writes the return address
         // $0202 to the same two bytes, so pushing first would send the jump to $0202.
         cpu_registers.x = 0;
         cpu_registers.s = 0x01FF;
         console_memory.ram[0x01FE] = 0x00;
         console_memory.ram[0x01FF] = 0x03;
         step();
         return cpu_current_pc() == 0x000300;
     }},
    {"operand fetches keep the speed of the last placement until the next jump",
     "a change of the FastROM bit applies to the next fetch",
     [] {
         console_memory.rom[0] = 0xA9; // LDA # at $80:8000
         cpu_registers.pb = 0x80;
         cpu_internals.pb_base = 0x800000;
         // Bit $20 makes A 8 bits wide, so LDA # is two bytes long.
         cpu_registers.p = 0x0134;
         cpu_choose_opcode_table();
         bus_set_pc_base(0x808000);
         // Must follow the placement above, which fixes the fetch speed while ROM is still slow.
         // The two fetches then cost 8 + 8 = 16; at the new speed they would cost 12.
         bus_set_byte(1, 0x00420D);
         const bool ok = step() == 16;
         bus_set_byte(0, 0x00420D);
         return ok;
     }},
    {"a write to ROM costs 8 whatever the ROM speed", "the ROM block's access time (6 in FastROM)",
     [] {
         // FastROM has to be on, since in slow ROM both rules give 8. The cycle count is taken
         // after this write so that its own cost stays out.
         bus_set_byte(1, 0x00420D);
         const int32_t before = cpu_state.cycles;
         bus_set_byte(0, 0x808000);
         const bool ok = cpu_state.cycles - before == 8;
         bus_set_byte(0, 0x00420D);
         return ok;
     }},
    {"a backward conditional branch after a sound-port read with sound off falls through",
     "branches test their condition",
     [] {
         // BNE with offset -2 targets itself at $0200, so ending at $0202 shows that the branch
         // was not taken.
         place_code({0xD0, 0xFE});
         cpu_internals.zero = 1;
         cpu_state.branch_skip = 1;
         step();
         return cpu_current_pc() == 0x000202;
     }},
    {"a frame has 263 lines (313 PAL)", "262 lines (312 PAL) without interlace",
     [] {
         place_code({0x80, 0xFE});
         cpu_state.flags &= ~FRAME_END;
         cpu_state.v_counter = 0;
         uint32_t highest = 0;
         while (cpu_run_pass())
             highest = std::max(highest, cpu_state.v_counter);
         cpu_state.flags &= ~FRAME_END;
         // Lines count from 0, so a highest value of 262 means 263 lines.
         return highest == 262;
     }},
    {"the V-blank NMI is entered after three more instructions",
     "the NMI is taken after the current instruction",
     [] {
         place_code({0x80, 0xFE});
         cpu_state.flags &= ~FRAME_END;
         console_memory.reg_shadow[0x4200] = 0x80;
         const uint32_t vblank = ppu_state.screen_height + 1u;
         while (cpu_run_pass() && cpu_state.v_counter != vblank) {
         }
         int passes = 0;
         // The loop ends when the next opcode is the handler's first, at $90EA. The limit of 10
         // turns an NMI that never arrives into a failed row instead of an endless loop.
         while (cpu_state.opcode_ptr != cpu_state.pc_base_ptr + 0x9000 + 0xEA && passes < 10) {
             cpu_run_pass();
             ++passes;
         }
         // Turns the NMI off again so that it cannot interrupt the rows below.
         console_memory.reg_shadow[0x4200] = 0;
         return passes == 4;
     }},
    {"emulation-mode (d,X), (d) and (d),Y take the pointer's high byte from the plain next "
     "address, as every two-byte read does: with D = 0 a pointer at $FF ends at $0100",
     "with DL = 0 in emulation mode the pointer wraps inside the direct page ($00FF, then $0000)",
     [] {
         cpu_registers.d = 0;
         cpu_registers.db = 0;
         cpu_internals.db_base = 0;
         console_memory.ram[0x00FF] = 0x80;
         console_memory.ram[0x0100] = 0x01; // pointer $0180 here
         console_memory.ram[0x0000] = 0x03; // pointer $0380 with the wrap
         console_memory.ram[0x0180] = 0x11;
         console_memory.ram[0x0380] = 0x22;
         struct Mode {
             uint8_t opcode, operand, x;
         };
         // LDA (d,X), (d) and (d),Y: $FE + 1 and a plain $FF all place the pointer at $00FF, and Y
         // = 0 adds nothing to it.
         const Mode modes[] = {{0xA1, 0xFE, 1}, {0xB2, 0xFF, 0}, {0xB1, 0xFF, 0}};
         bool ok = true;
         for (const Mode& m : modes) {
             place_code({m.opcode, m.operand}, false, false, true);
             cpu_registers.x = m.x;
             cpu_registers.y = 0;
             step();
             ok = ok && (cpu_registers.a & 0xFF) == 0x11;
         }
         return ok;
     }},
    {"decimal ADC and SBC take V from the binary rule applied to the corrected result: $50 + $50 "
     "gives $00, $10 - $90 gives $20, both with V clear",
     "V follows the uncorrected sums ($A0 and $80): set in both",
     [] {
         place_code({0x69, 0x50}); // ADC #$50
         cpu_registers.p |= P_D;
         cpu_registers.a = 0x50;
         cpu_internals.carry = 0;
         step();
         // $50 + $50 is $A0 in binary, which would set V. The corrected $00 has the same sign as
         // both operands, so V stays clear while the decimal carry is set.
         const bool add = (cpu_registers.a & 0xFF) == 0x00 && cpu_internals.carry == 1 &&
                          cpu_internals.overflow == 0;
         place_code({0xE9, 0x90}); // SBC #$90
         cpu_registers.p |= P_D;
         cpu_registers.a = 0x10;
         cpu_internals.carry = 1;
         step();
         // $10 - $90 borrows and is corrected to $20, whose sign matches the $10 in A, so V is
         // clear; the binary $80 would set it.
         const bool subtract = (cpu_registers.a & 0xFF) == 0x20 && cpu_internals.carry == 0 &&
                               cpu_internals.overflow == 0;
         cpu_registers.p &= ~P_D;
         return add && subtract;
     }},
    {"decimal SBC corrects every digit above 9 once, as one that went negative, so invalid "
     "digits follow the same rule: $0F - $00 with C = 1 gives $99 with C = 0",
     "a digit is corrected only when it borrowed: $0F with C = 1",
     [] {
         place_code({0xE9, 0x00}); // SBC #$00
         cpu_registers.p |= P_D;
         cpu_registers.a = 0x0F;
         cpu_internals.carry = 1;
         step();
         cpu_registers.p &= ~P_D;
         // The low digit 15 is above 9, so it becomes 9 and borrows. The high digit is then 0 - 0
         // - 1, which also becomes 9 and borrows, giving $99 with C = 0.
         return (cpu_registers.a & 0xFF) == 0x99 && cpu_internals.carry == 0;
     }},
    {"a $4210 read gives the stored V-blank flag alone: $80, then 0 once it is read",
     "bits 0-3 hold the chip version (2) and bits 4-6 the last byte on the bus",
     [] {
         place_code({0xAD, 0x10, 0x42, 0xAD, 0x10, 0x42}); // LDA $4210, twice
         cpu_registers.db = 0;
         cpu_internals.db_base = 0;
         console_memory.reg_shadow[0x4210] = 0x80;
         step();
         const uint8_t first = uint8_t(cpu_registers.a);
         step();
         // With $42 as the last byte on the bus, the hardware rule would give $C2 and then $42.
         return first == 0x80 && uint8_t(cpu_registers.a) == 0x00;
     }},
};

// A failed boot stops the test, while a failed row is only reported, so one run shows every
// departure that no longer holds.
TEST(ExpectedDivergence, EachDepartureHolds) {
    ASSERT_TRUE(boot_lorom_with_nmi());
    for (const Divergence& d : divergences)
        EXPECT_TRUE(d.holds()) << d.ours << " (hardware: " << d.hardware << ")";
}

} // namespace
