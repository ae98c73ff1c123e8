// Run loop and scheduler: NMI and IRQ delays, WAI, frame length, H/V timers, idle-loop skipping,
// reset and the save-RAM flag.

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "console/cpu/cpu.h"
#include "console/cpu/cpu_private.h"
#include "tests/console/cpu/cartridge_image.h"

namespace {

constexpr uint16_t NMI_HANDLER = 0xA000;
constexpr uint16_t IRQ_HANDLER = 0xA100;

// A LoROM image: `code` at $8000, NOPs up to a jump back at $9FFD; NMI and IRQ handlers (both
// modes) at $A000 and $A100 hold `nmi` and `irq` (default RTI).
int boot_program(std::initializer_list<uint8_t> code, std::initializer_list<uint8_t> nmi = {0x40},
                 std::initializer_list<uint8_t> irq = {0x40}, uint8_t country = 1) {
    ImageOptions options;
    options.country = country;
    std::vector<uint8_t> image = make_image(options);
    std::memset(image.data(), 0xEA, 0x2000);
    std::memcpy(image.data(), std::data(code), code.size());
    std::memcpy(image.data() + lorom_offset(NMI_HANDLER), std::data(nmi), nmi.size());
    std::memcpy(image.data() + lorom_offset(IRQ_HANDLER), std::data(irq), irq.size());
    // Loop back to $8000 at the end of the NOPs, before the handlers.
    image[0x1FFD] = 0x4C;
    image[0x1FFE] = 0x00;
    image[0x1FFF] = 0x80;
    for (uint16_t v : {0xFFEA, 0xFFFA}) {
        image[lorom_offset(v)] = NMI_HANDLER & 0xFF;
        image[lorom_offset(v) + 1] = NMI_HANDLER >> 8;
    }
    for (uint16_t v : {0xFFEE, 0xFFFE}) {
        image[lorom_offset(v)] = IRQ_HANDLER & 0xFF;
        image[lorom_offset(v) + 1] = IRQ_HANDLER >> 8;
    }
    fix_checksum(image, false);
    return boot_image(image);
}

uint16_t opcode_address() {
    return static_cast<uint16_t>(cpu_state.opcode_ptr - cpu_state.pc_base_ptr);
}

// Runs passes until `done` or the frame ends; returns the passes run.
template <typename F>
int run_until(F done, int limit = 2000000) {
    int passes = 0;
    while (passes < limit && cpu_run_pass()) {
        ++passes;
        if (done()) break;
    }
    return passes;
}

TEST(RunLoop, ResetState) {
    ASSERT_EQ(boot_program({0xEA}), 0);
    EXPECT_EQ(cpu_registers.p, 0x0134);
    EXPECT_EQ(cpu_registers.s, 0x01FF);
    EXPECT_EQ(cpu_registers.d, 0);
    EXPECT_EQ(cpu_current_pc(), 0x008000u);
    EXPECT_EQ(cpu_internals.opcode_table, &opcode_table_m1x1);
    EXPECT_EQ(cpu_internals.zero, 1);
    EXPECT_EQ(console_memory.ram[0x1234], 0x55);
    EXPECT_EQ(cpu_state.next_event, 1024);
    EXPECT_EQ(cpu_state.event_kind, HBLANK_START);
}

TEST(RunLoop, NmiIsEnteredAfterThreeMoreInstructions) {
    ASSERT_EQ(boot_program({0xEA}), 0);
    console_memory.reg_shadow[0x4200] = 0x80;
    const uint32_t vblank = ppu_state.screen_height + 1u;
    run_until([&] { return cpu_state.v_counter == vblank; });
    ASSERT_EQ(cpu_state.v_counter, vblank);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(cpu_run_pass());
        EXPECT_NE(opcode_address(), NMI_HANDLER) << i;
    }
    ASSERT_TRUE(cpu_run_pass());
    EXPECT_EQ(opcode_address(), NMI_HANDLER);
    EXPECT_EQ(cpu_state.nmi_triggered, 1);
}

TEST(RunLoop, WaiWithoutNmiWaitsThroughVblankWithNmiResumesAfterIt) {
    // WAI; INX; back to WAI.
    const std::initializer_list<uint8_t> program = {0xCB, 0xE8, 0x80, 0xFC};
    ASSERT_EQ(boot_program(program), 0);
    cpu_registers.x = 0; // reset keeps the index low bytes
    run_frame();
    run_frame();
    EXPECT_EQ(cpu_registers.x, 0);
    EXPECT_EQ(cpu_registers.pc, 0x8000);
    EXPECT_EQ(cpu_state.waiting, 1);

    ASSERT_EQ(boot_program(program), 0);
    cpu_registers.x = 0;
    console_memory.reg_shadow[0x4200] = 0x80;
    run_frame();
    run_frame();
    EXPECT_EQ(cpu_registers.x, 2); // one NMI per frame
    run_frame();
    EXPECT_EQ(cpu_registers.x, 3);
}

TEST(RunLoop, IrqWhileMaskedIsTakenRightAfterCli) {
    // Reset leaves I set. NOPs, then CLI at $8010.
    ASSERT_EQ(boot_program({0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0x58}), 0);
    raise_irq(1);
    run_until([] { return opcode_address() == 0x800A; });
    EXPECT_EQ(cpu_state.flags & IRQ_PENDING, IRQ_PENDING);
    EXPECT_EQ(cpu_state.irq_countdown, 0u);
    ASSERT_TRUE(cpu_run_pass());
    EXPECT_EQ(opcode_address(), IRQ_HANDLER);
}

TEST(RunLoop, IrqWithClearedSourcesIsDroppedButReleasesWai) {
    ASSERT_EQ(boot_program({0x58, 0xCB, 0xE8}), 0); // CLI; WAI; INX
    cpu_registers.x = 0;
    cpu_run_pass();
    cpu_run_pass();
    ASSERT_EQ(cpu_state.waiting, 1);
    // Raised with the CPU not waiting (so the delay runs), then its source acknowledged.
    cpu_state.waiting = 0;
    raise_irq(1);
    cpu_state.waiting = 1;
    cpu_state.irq_sources = 0;
    std::set<uint16_t> seen;
    for (int i = 0; i < 6; ++i) {
        cpu_run_pass();
        seen.insert(opcode_address());
    }
    EXPECT_EQ(seen.count(IRQ_HANDLER), 0u);
    EXPECT_EQ(cpu_state.flags & IRQ_PENDING, 0u);
    EXPECT_EQ(cpu_state.waiting, 0);
    EXPECT_GE(cpu_registers.x, 1);
}

TEST(RunLoop, FrameLengthNtscAndPal) {
    for (uint8_t country : {uint8_t{1}, uint8_t{2}}) {
        ASSERT_EQ(boot_program({0xEA}, {0x40}, {0x40}, country), 0);
        uint32_t highest = 0;
        int passes = 0;
        while (cpu_run_pass()) {
            highest = std::max(highest, cpu_state.v_counter);
            ++passes;
        }
        EXPECT_EQ(highest, country == 2 ? 312u : 262u);
        EXPECT_EQ(cpu_state.v_counter, 0u);
        EXPECT_EQ(cpu_state.flags & FRAME_END, FRAME_END);
    }
}

TEST(RunLoop, FrameEndPacksFlagsAndProgramCounter) {
    // SEC; SED; then NOPs.
    ASSERT_EQ(boot_program({0x38, 0xF8}), 0);
    EXPECT_TRUE(run_frame());
    EXPECT_EQ(cpu_registers.p & (P_C | P_D), P_C | P_D);
    EXPECT_EQ(cpu_registers.pc, static_cast<uint16_t>(cpu_state.pc_ptr - cpu_state.pc_base_ptr));
    EXPECT_EQ(cpu_state.flags & FRAME_END, 0u);
}

// Lines on which the H/V timer IRQ was raised during one frame (acknowledged at once).
std::vector<uint32_t> timer_irq_lines() {
    std::vector<uint32_t> lines;
    cpu_state.flags &= ~FRAME_END;
    while (cpu_run_pass()) {
        if (cpu_state.irq_sources) {
            lines.push_back(cpu_state.v_counter);
            cpu_state.irq_sources = 0;
            cpu_state.flags &= ~IRQ_PENDING;
        }
    }
    return lines;
}

TEST(RunLoop, HTimerWithAndWithoutVTimer) {
    ASSERT_EQ(boot_program({0xEA}), 0);
    run_frame();
    // H position 125 dots = cycle 500; V position line 100; both enabled.
    bus_set_byte(125, 0x004207);
    bus_set_byte(0, 0x004208);
    bus_set_byte(100, 0x004209);
    bus_set_byte(0, 0x00420A);
    bus_set_byte(0x30, 0x004200);
    EXPECT_EQ(timer_irq_lines(), std::vector<uint32_t>{100});

    bus_set_byte(0x10, 0x004200); // H only: every line
    const std::vector<uint32_t> lines = timer_irq_lines();
    EXPECT_GE(lines.size(), 262u);
    EXPECT_LE(lines.size(), 263u);
    EXPECT_EQ(std::set<uint32_t>(lines.begin(), lines.end()).size(), lines.size());

    bus_set_byte(0x20, 0x004200); // V only: at the end of line 99, as line 100 starts
    EXPECT_EQ(timer_irq_lines(), std::vector<uint32_t>{100});
}

// Number of passes in each event interval of lines 10 to 20.
std::vector<int> passes_per_event() {
    std::vector<int> counts;
    int passes = 0;
    auto event = [] { return cpu_state.v_counter * 4 + cpu_state.event_kind; };
    uint32_t last = event();
    while (cpu_run_pass()) {
        ++passes;
        if (event() != last) {
            if (cpu_state.v_counter >= 10 && cpu_state.v_counter < 20) counts.push_back(passes);
            passes = 0;
            last = event();
        }
    }
    return counts;
}

TEST(RunLoop, IdleLoopSkipsAtTheSecondBranchAfterEachEvent) {
    // loop: LDA $10; BEQ loop
    ASSERT_EQ(boot_program({0xA5, 0x10, 0xF0, 0xFC}), 0);
    console_memory.ram[0x10] = 0;
    for (int count : passes_per_event())
        EXPECT_EQ(count, 4);

    // loop: INC $10; LDA $11; BEQ loop  never skips (the INC clears the candidate).
    ASSERT_EQ(boot_program({0xE6, 0x10, 0xA5, 0x11, 0xF0, 0xFA}), 0);
    console_memory.ram[0x11] = 0;
    for (int count : passes_per_event())
        EXPECT_GT(count, 8);

    // With idle skipping off the polling loop runs in full.
    ASSERT_EQ(boot_program({0xA5, 0x10, 0xF0, 0xFC}), 0);
    console_memory.ram[0x10] = 0;
    emulator_settings.idle_skip = 0;
    for (int count : passes_per_event())
        EXPECT_GT(count, 8);
    emulator_settings.idle_skip = 1;
}

// The skip moves the main CPU's clock to its next event, and a sound CPU found polling a quiet port
// meets it there.
TEST(RunLoop, IdleSkipBringsAPollingSoundCpuToTheNextEvent) {
    ASSERT_EQ(boot_program({0xEA}), 0);
    // MOV A,$F4; CMP A,#$CC; BNE back to the MOV
    const uint8_t poll[] = {0xE4, 0xF4, 0x68, 0xCC, 0xD0, 0xFA};
    std::memcpy(apu_internal.sound_ram + 0x0300, poll, sizeof poll);
    apu_internal.apu_pc_ptr = apu_internal.sound_ram + 0x0300;
    apu_internal.apu_executing = 1;
    apu_internal.wait_counter = 0;
    cpu_state.cycles = 200;
    apu_state.apu_cycles = 200;
    ASSERT_EQ(cpu_state.next_event, 1024);
    cpu_skip_to_next_event();
    EXPECT_EQ(cpu_state.cycles, 1024);
    EXPECT_EQ(apu_state.apu_cycles, 1024);
    EXPECT_EQ(apu_internal.apu_executing, 1);
    EXPECT_EQ(apu_internal.cpu_executing, 1);
}

// A main loop that polls a flag set by the NMI handler ends each frame in the same state whether
// the polling is skipped or run in full.
TEST(RunLoop, IdleSkipDoesNotChangeWhatAPollingProgramComputes) {
    // LDA #$80; STA $4200; loop: LDA $10; BEQ loop; STZ $10; INC $11; BRA loop
    const std::initializer_list<uint8_t> main = {0xA9, 0x80, 0x8D, 0x00, 0x42, 0xA5, 0x10, 0xF0,
                                                 0xFC, 0x64, 0x10, 0xE6, 0x11, 0x80, 0xF6};
    // INC $10; INC $12; RTI
    const std::initializer_list<uint8_t> nmi = {0xE6, 0x10, 0xE6, 0x12, 0x40};
    std::vector<uint8_t> results[2];
    for (int skip = 0; skip < 2; ++skip) {
        ASSERT_EQ(boot_program(main, nmi), 0);
        std::memset(console_memory.ram, 0, 0x20);
        emulator_settings.idle_skip = static_cast<uint8_t>(skip);
        for (int frame = 0; frame < 8; ++frame)
            run_frame();
        results[skip].assign(console_memory.ram, console_memory.ram + 0x20);
    }
    emulator_settings.idle_skip = 1;
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(results[1][0x12], 8);
    EXPECT_GE(results[1][0x11], 7);
}

TEST(RunLoop, SaveRamFlagDropsWhenItsTimerRunsOut) {
    ASSERT_EQ(boot_program({0xCB}), 0);
    cpu_state.sram_modified = 1;
    run_frame();
    EXPECT_EQ(cpu_state.sram_autosave_timer, 60u * 30u);
    cpu_state.sram_autosave_timer = 2;
    run_frame();
    EXPECT_EQ(cpu_state.sram_modified, 1);
    run_frame();
    EXPECT_EQ(cpu_state.sram_modified, 0);
}

TEST(RunLoop, NmiStillWaitingAtLineOneIsDropped) {
    ASSERT_EQ(boot_program({0xEA}), 0);
    run_until([] { return cpu_state.v_counter == 262; });
    cpu_state.flags |= NMI_PENDING;
    cpu_state.nmi_countdown = 1000000;
    run_frame();
    run_until([] { return cpu_state.v_counter == 1; });
    EXPECT_EQ(cpu_state.flags & NMI_PENDING, 0u);
}

TEST(RunLoop, RunawayProgramCounterWrapsInsideItsBank) {
    // JML to $7F:FFFE, where work RAM ends with NOPs: execution continues at $7F:0000.
    ASSERT_EQ(boot_program({0x5C, 0xFE, 0xFF, 0x7F}), 0);
    console_memory.ram[0x1FFFE] = 0xEA;
    console_memory.ram[0x1FFFF] = 0xEA;
    console_memory.ram[0x10000] = 0xDB; // STP
    run_frame();
    EXPECT_EQ(cpu_current_pc(), 0x7F0000u);
    EXPECT_EQ(cpu_state.flags & CPU_STOPPED, CPU_STOPPED);
}

} // namespace

// The frame loop skips the per-pass checks between events; it must land exactly where the passes
// do when the program moves the H timer, enables the NMI late and takes IRQs mid-frame.
TEST(RunLoop, FrameLoopMatchesPassByPass) {
    // Loop: CLI, then INX; LDA $4212 (an idle-loop read); BRA.
    const std::initializer_list<uint8_t> program = {
        0x58,             // CLI
        0xE8,             // INX
        0xAD, 0x12, 0x42, // LDA $4212
        0x80, 0xFA,       // BRA to INX
    };
    // The IRQ handler moves the H timer ahead to 160 after an IRQ at 40, back to 40 after 160.
    const std::initializer_list<uint8_t> irq = {
        0xC8,             // INY
        0xAD, 0x11, 0x42, // LDA $4211 (acknowledge)
        0x98,             // TYA
        0x4A,             // LSR A
        0x90, 0x04,       // BCC to LDA #40
        0xA9, 160,        // LDA #160
        0x80, 0x02,       // BRA to STA
        0xA9, 40,         // LDA #40
        0x8D, 0x07, 0x42, // STA $4207
        0x40,             // RTI
    };
    struct Snapshot {
        int32_t cycles;
        uint32_t v_counter;
        uint16_t pc, x, y;
        bool operator==(const Snapshot&) const = default;
    };
    uint8_t sound = 0;
    auto start = [&] {
        ASSERT_EQ(boot_program(program, {0xE8, 0x40}, irq), 0);
        cpu_registers.x = cpu_registers.y = 0;
        bus_set_byte(40, 0x004207);
        bus_set_byte(0, 0x004208);
        bus_set_byte(0x10, 0x004200);       // H timer only
        apu_internal.apu_executing = sound; // a running sound CPU makes every pass stop
    };
    auto snapshot = [] {
        return Snapshot{cpu_state.cycles, cpu_state.v_counter,
                        static_cast<uint16_t>(cpu_state.pc_ptr - cpu_state.pc_base_ptr),
                        cpu_registers.x, cpu_registers.y};
    };
    // {idle skip, sound CPU running}
    const uint8_t cases[][2] = {{0, 0}, {1, 0}, {1, 1}};
    for (const auto& [idle_skip, sound_on] : cases) {
        emulator_settings.idle_skip = idle_skip;
        sound = sound_on;
        std::vector<Snapshot> by_frame, by_pass;
        start();
        for (int f = 0; f < 3; ++f) {
            run_frame();
            by_frame.push_back(snapshot());
            if (f == 0) bus_set_byte(0x90, 0x004200); // NMI on as well
        }
        start();
        for (int f = 0; f < 3; ++f) {
            while (cpu_run_pass()) {
            }
            cpu_state.flags &= ~FRAME_END;
            by_pass.push_back(snapshot());
            if (f == 0) bus_set_byte(0x90, 0x004200);
        }
        EXPECT_TRUE(by_frame == by_pass) << int(idle_skip) << int(sound_on);
        EXPECT_NE(by_frame.back().y, 0u) << int(idle_skip) << int(sound_on); // the IRQs did run
    }
    emulator_settings.idle_skip = 1;
}

// While the sound CPU runs, the frame loop brings it level only where the two processors meet;
// it must take the same steps as the passes, which bring it level before every instruction: here
// the main CPU writes and reads the ports all the time, and the sound CPU echoes them until it
// jumps into the boot area, whose handshake steps depend on the main CPU's clock.
TEST(RunLoop, FrameLoopMeetsTheSoundCpuWhereThePassesDo) {
    const std::initializer_list<uint8_t> program = {
        0xE8,             // INX
        0x8E, 0x40, 0x21, // STX $2140
        0xAD, 0x41, 0x21, // LDA $2141
        0x9D, 0x00, 0x00, // STA $0000,X
        0x80, 0xF4,       // BRA to INX
    };
    // mov a,$f4; inc a; mov $f5,a; incw $20; bne back; jmp $ffc0 (some 4 frames later)
    const uint8_t sound_loop[] = {0xE4, 0xF4, 0xBC, 0xC4, 0xF5, 0x3A,
                                  0x20, 0xD0, 0xF7, 0x5F, 0xC0, 0xFF};
    struct Snapshot {
        int32_t cycles, sound_cycles;
        uint16_t pc, sound_pc;
        uint8_t sound_state, executing;
        uint8_t ports[4], echoes[256];
        bool operator==(const Snapshot&) const = default;
    };
    auto start = [&] {
        ASSERT_EQ(boot_program(program), 0);
        cpu_registers.x = 0;
        std::memcpy(apu_internal.sound_ram + 0x0200, sound_loop, sizeof sound_loop);
        apu_internal.apu_pc_ptr = apu_internal.sound_ram + 0x0200;
        apu_internal.sound_ram[0x20] = 0x00;
        apu_internal.sound_ram[0x21] = 0xF0;
        apu_state.boot_upload_state = 9;
        apu_internal.apu_executing = 1;
    };
    auto snapshot = [] {
        Snapshot s{};
        s.cycles = cpu_state.cycles;
        s.sound_cycles = apu_state.apu_cycles;
        s.pc = static_cast<uint16_t>(cpu_state.pc_ptr - cpu_state.pc_base_ptr);
        s.sound_pc = static_cast<uint16_t>(apu_internal.apu_pc_ptr - apu_internal.sound_ram);
        s.sound_state = apu_state.boot_upload_state;
        s.executing = apu_internal.apu_executing;
        std::memcpy(s.ports, apu_state.out_ports, sizeof s.ports);
        std::memcpy(s.echoes, console_memory.ram, sizeof s.echoes);
        return s;
    };
    for (uint8_t idle_skip : {0, 1}) {
        emulator_settings.idle_skip = idle_skip;
        std::vector<Snapshot> by_frame, by_pass;

        start();
        for (int f = 0; f < 6; ++f) {
            run_frame();
            by_frame.push_back(snapshot());
        }
        start();
        for (int f = 0; f < 6; ++f) {
            while (cpu_run_pass()) {
            }
            cpu_state.flags &= ~FRAME_END;
            by_pass.push_back(snapshot());
        }
        for (int f = 0; f < 6; ++f)
            EXPECT_TRUE(by_frame[f] == by_pass[f]) << int(idle_skip) << " frame " << f;
        // the main CPU read the echoes of what it wrote a few instructions before
        EXPECT_LT(uint8_t(0x40 - by_frame[0].echoes[0x40]), 4) << int(idle_skip);
        // the sound CPU left its loop for the boot area, where the handshake went on
        EXPECT_GE(by_frame.back().sound_pc, APU_BOOT_AREA) << int(idle_skip);
        EXPECT_GE(by_frame.back().sound_state, 4) << int(idle_skip);
    }
    emulator_settings.idle_skip = 1;
}
