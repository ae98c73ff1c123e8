// Expected divergences from the console that are not single-instruction results (those carry a
// `console_differs` note in the instruction table): each row pins what this emulator does.

#include "tests/console/apu/apu_test_support.h"

#include <functional>

namespace {

// Runs a table of small experiments on the freshly reset sound unit, each paired with text on the
// console's behaviour and the emulator's. A row's function sets registers, RAM or clocks directly,
// drives the unit, and reports whether the emulator's variant was seen. The single test resets
// before each row, since rows share the global sound state.
struct Divergence {
    const char* console; // what the console does
    const char* here;    // what this emulator does instead
    std::function<bool()> holds;
};

// The lambdas capture nothing and run only when the test calls them, so building this table
// touches no emulator state.
const Divergence kDivergences[] = {
    {"a 16-bit push with SP = 0 writes $0100 and then $01FF", "it writes $00FF and $0100",
     [] {
         poke(0x0400, {0x3F, 0x00, 0x06}); // CALL $0600
         apu_set_pc(0x0400);
         apu_registers.sp = 0;
         apu_step();
         // The return address is $0403: its high byte goes to $0100 and its low byte one below,
         // without wrapping to $01FF.
         return sound_ram()[0x00FF] == 0x03 && sound_ram()[0x0100] == 0x04;
     }},
    {"the timers run from the sound unit's own clock",
     "timer 2 adds 4 per scanline and timers 0 and 1 one every odd scanline",
     [] {
         apu_set_byte(1, 0x00FA);
         apu_set_byte(1, 0x00FC);
         // Starts timers 0 and 2; with both targets at 1, each tick shows in the output counters
         // at $FD and $FF.
         apu_set_byte(0x05, 0x00F1);
         apu_tick_timers(2);
         return sound_ram()[0xFF] == 4 && sound_ram()[0xFD] == 0;
     }},
    {"SLEEP and STOP halt the sound CPU until a reset",
     "a main-CPU port access, the end of a DMA or a timer output wakes it",
     [] {
         poke(0x0400, {0xFF, 0x00});
         apu_set_pc(0x0400);
         apu_step();
         apu_port_write(0x2140, 0);
         return apu_internal.apu_executing == 1;
     }},
    {"the boot ROM at $FFC0-$FFFF holds the upload program",
     "the boot image holds only the reset vector; the handshake is emulated",
     [] {
         for (int a = 0xFFC0; a < 0xFFFE; ++a)
             if (sound_ram()[a] != 0) return false;
         // The vector is stored low byte first: $C0, $FF gives $FFC0.
         return sound_ram()[0xFFFE] == 0xC0 && sound_ram()[0xFFFF] == 0xFF;
     }},
    {"the boot program clears $01-$EF", "the handshake clears $00-$EF",
     [] {
         UploadHost host;
         // SetUp asks for a RAM fill of 255, so 0 at $00 proves clearing and $FF at $F8 shows
         // where it stops.
         return host.wait_ready() && sound_ram()[0x00] == 0 && sound_ram()[0xF8] == 0xFF;
     }},
    {"with the boot image hidden, RAM at $FFC0-$FFFF runs as code",
     "a program counter at $FFC0 or above always runs the handshake",
     [] {
         apu_set_byte(0x00, 0x00F1);
         poke(0xFFC0, {0x8F, 0x99, 0xF4}); // MOV $F4,#$99 would set port 0
         apu_set_pc(0xFFC0);
         UploadHost host;
         return host.wait_ready() && apu_state.out_ports[0] == 0xAA;
     }},
    {"TCALL and BRK read the vectors visible at $FFC0-$FFFF",
     "they always read the RAM under the boot image",
     [] {
         apu_set_byte(0x00, 0x00F1); // hide the image, then change only the visible RAM
         sound_ram()[0xFFDE] = 0x00;
         sound_ram()[0xFFDF] = 0x09;
         // Index $1E is $FFDE - $FFC0, the TCALL 0 vector; the copies differ, so landing at $0700
         // rather than $0900 tells which was read.
         apu_state.ram_under_boot[0x1E] = 0x00;
         apu_state.ram_under_boot[0x1F] = 0x07;
         poke(0x0400, {0x01}); // TCALL 0
         apu_set_pc(0x0400);
         apu_step();
         return apu_pc_offset() == 0x0700;
     }},
    {"a stopped sound CPU keeps its own time",
     "while stopped its clock is set to 0 at every line end, so it catches up from there",
     [] {
         apu_internal.apu_executing = 0;
         apu_state.apu_cycles = 900;
         apu_line_end_clock(1368);
         // Subtracting the line instead would give 900 - 1368 = -468.
         return apu_state.apu_cycles == 0;
     }},
};

using SoundCpuDivergenceTest = SoundCpuTest;

TEST_F(SoundCpuDivergenceTest, EachListedDivergenceHolds) {
    for (const Divergence& d : kDivergences) {
        // The framework calls SetUp only once per test, so later rows need this one.
        SetUp();
        EXPECT_TRUE(d.holds()) << "console: " << d.console << "; here: " << d.here;
    }
}

} // namespace
