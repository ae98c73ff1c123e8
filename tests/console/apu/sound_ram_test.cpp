// Sound RAM: I/O registers, timers, the boot image, idle detection and the catch-up.

#include "tests/console/apu/apu_test_support.h"

namespace {

constexpr std::uint16_t ORIGIN = 0x0400;

TEST_F(SoundCpuTest, ResetState) {
    EXPECT_EQ(apu_pc_offset(), 0xFFC0);
    EXPECT_EQ(apu_registers.sp, 0xFF);
    EXPECT_EQ(apu_state.boot_image_shown, 1);
    EXPECT_EQ(apu_state.boot_upload_state, 1);
    EXPECT_EQ(sound_ram()[0x00F1], 0x80);
    EXPECT_EQ(sound_ram()[0x1234], 0xFF); // the fill byte
    EXPECT_EQ(sound_ram()[0xFFC0], 0x00);
    EXPECT_EQ(sound_ram()[0xFFFE], 0xC0);
    EXPECT_EQ(apu_state.dsp_regs[0x6C], 0x60);
    EXPECT_EQ(apu_internal.apu_executing, 1);
    EXPECT_EQ(apu_internal.two_cycles, 42u);
}

TEST_F(SoundCpuTest, TimerOutputsClearOnReadAndIgnoreWrites) {
    sound_ram()[0xFD] = 5;
    EXPECT_EQ(apu_get_byte(0x00FD), 5);
    EXPECT_EQ(apu_get_byte(0x00FD), 0);
    sound_ram()[0xFE] = 7;
    EXPECT_EQ(apu_get_byte_dp(0xFE), 7);
    EXPECT_EQ(apu_get_byte_dp(0xFE), 0);
    sound_ram()[0xFF] = 0;
    apu_set_byte(9, 0x00FF);
    apu_set_byte_dp(9, 0xFF);
    EXPECT_EQ(sound_ram()[0xFF], 0);
}

TEST_F(SoundCpuTest, TimerTargetsAndEnabling) {
    apu_set_byte(0, 0x00FA); // divider 0 means 256
    apu_set_byte(3, 0x00FB);
    apu_set_byte(0x03, 0x00F1);
    EXPECT_EQ(apu_state.timer_target[0], 256);
    EXPECT_EQ(apu_state.timer_target[1], 3);
    EXPECT_EQ(sound_ram()[0xFB], 3);

    // Timer 1 counts on odd lines: lines 1, 3, 5 reach divider 3.
    for (std::uint32_t line = 1; line <= 5; ++line)
        apu_tick_timers(line);
    EXPECT_EQ(sound_ram()[0xFE], 1);
    apu_tick_timers(7);
    EXPECT_EQ(apu_state.timer_count[1], 1);

    // Enabling a running timer again does not restart it; stopping and starting does.
    apu_set_byte(0x03, 0x00F1);
    EXPECT_EQ(apu_state.timer_count[1], 1);
    EXPECT_EQ(sound_ram()[0xFE], 1);
    apu_set_byte(0x01, 0x00F1);
    apu_set_byte(0x03, 0x00F1);
    EXPECT_EQ(apu_state.timer_count[1], 0);
    EXPECT_EQ(sound_ram()[0xFE], 0);
}

TEST_F(SoundCpuTest, TimerStepsPerScanline) {
    apu_set_byte(1, 0x00FA);
    apu_set_byte(1, 0x00FC);
    apu_set_byte(0x05, 0x00F1); // timers 0 and 2
    struct Line {
        std::uint32_t v_counter;
        std::uint8_t timer0, timer2;
    };
    // Timer 2 adds 4 per line (4-bit output); timer 0 adds 1 on odd lines only.
    const Line lines[] = {{1, 1, 4}, {2, 1, 8}, {3, 2, 12}, {4, 2, 0}, {5, 3, 4}};
    for (const Line& l : lines) {
        apu_tick_timers(l.v_counter);
        EXPECT_EQ(sound_ram()[0xFD], l.timer0) << l.v_counter;
        EXPECT_EQ(sound_ram()[0xFF], l.timer2) << l.v_counter;
    }
    EXPECT_EQ(apu_internal.wait_counter, 3u + 20u);
}

TEST_F(SoundCpuTest, TimerTargetLoweredBelowTheCountFiresAtTheNextStep) {
    apu_set_byte(10, 0x00FA);
    apu_set_byte(0x01, 0x00F1);
    for (std::uint32_t line = 1; line <= 9; line += 2)
        apu_tick_timers(line);
    ASSERT_EQ(apu_state.timer_count[0], 5);
    apu_set_byte(3, 0x00FA);
    apu_tick_timers(11);
    EXPECT_EQ(sound_ram()[0xFD], 1);
    EXPECT_EQ(apu_state.timer_count[0], 0);
}

TEST_F(SoundCpuTest, TimerOutputWakesTheSoundCpu) {
    apu_set_byte(1, 0x00FA);
    apu_set_byte(0x01, 0x00F1);
    apu_internal.apu_executing = 0;
    apu_tick_timers(2);
    EXPECT_EQ(apu_internal.apu_executing, 0);
    apu_tick_timers(3);
    EXPECT_EQ(apu_internal.apu_executing, 1);
}

TEST_F(SoundCpuTest, ThawedTimerTargetZeroDoesNotHang) {
    // A frozen state may hold target 0 for a running timer; it counts as 256.
    apu_state.timer_enabled[0] = apu_state.timer_enabled[2] = 1;
    apu_state.timer_target[0] = apu_state.timer_target[2] = 0;
    poke(0x00FD, {0, 0, 0});
    for (std::uint32_t line = 1; line <= 64; ++line)
        apu_tick_timers(line);
    EXPECT_EQ(sound_ram()[0xFF], 1); // 64 lines x 4 = 256
    EXPECT_EQ(apu_state.timer_count[2], 0);
    EXPECT_EQ(sound_ram()[0xFD], 0);

    apu_state.timer_target[1] = 0;
    apu_restore_after_thaw();
    EXPECT_EQ(apu_state.timer_target[1], 256);
}

TEST_F(SoundCpuTest, ThawedValuesOutOfRangeAreClamped) {
    apu_state.timer_target[0] = 300;
    apu_state.apu_cycles = -2000000000; // would take the sound CPU seconds to catch up
    apu_restore_after_thaw();
    EXPECT_EQ(apu_state.timer_target[0], 256);
    EXPECT_EQ(apu_state.apu_cycles, 0);
}

TEST_F(SoundCpuTest, PortsSeenFromBothSides) {
    apu_port_write(0x2140, 0x12);
    apu_set_byte(0x34, 0x00F4); // sound CPU writes its output port 0
    EXPECT_EQ(apu_port_read(0x2140), 0x34);
    EXPECT_EQ(apu_get_byte(0x00F4), 0x12);
    apu_port_write(0x217D, 0x56); // mirrors: address & 3
    EXPECT_EQ(apu_get_byte_dp(0xF5), 0x56);

    apu_port_write(0x2142, 0x78);
    apu_set_byte(0x10 | 0x80, 0x00F1); // clears the bytes read at $F4 and $F5 only
    EXPECT_EQ(apu_get_byte(0x00F4), 0);
    EXPECT_EQ(apu_get_byte(0x00F5), 0);
    EXPECT_EQ(apu_get_byte(0x00F6), 0x78);
    apu_port_write(0x2143, 0x9A);
    apu_set_byte(0x20 | 0x80, 0x00F1);
    EXPECT_EQ(apu_get_byte(0x00F6), 0);
    EXPECT_EQ(apu_get_byte(0x00F7), 0);
    EXPECT_EQ(apu_port_read(0x2140), 0x34);
}

TEST_F(SoundCpuTest, DirectPageOneMakesF0ToFfPlainRam) {
    load(ORIGIN, {0x40}); // SETP
    apu_step();
    apu_set_byte_dp(0x99, 0xF4);
    EXPECT_EQ(sound_ram()[0x01F4], 0x99);
    EXPECT_EQ(apu_state.out_ports[0], 0);
    apu_set_byte(0x77, 0x00F4); // absolute $00F4 is still the port
    EXPECT_EQ(apu_state.out_ports[0], 0x77);
}

TEST_F(SoundCpuTest, DspRegistersThroughF2F3) {
    apu_set_byte(0x04, 0x00F2); // SRCN of voice 0: stored only
    apu_set_byte(0x2A, 0x00F3);
    EXPECT_EQ(apu_state.dsp_regs[0x04], 0x2A);
    EXPECT_EQ(sound_ram()[0xF3], 0xFF); // RAM unchanged
    EXPECT_EQ(apu_get_byte(0x00F3), 0x2A);
    apu_set_byte(0x84, 0x00F2); // reads use the low seven bits
    EXPECT_EQ(apu_get_byte(0x00F3), 0x2A);
}

TEST_F(SoundCpuTest, BootImageCoversTheTopOfRam) {
    apu_set_byte(0xAB, 0xFFC0);
    EXPECT_EQ(apu_get_byte(0xFFC0), 0x00);
    EXPECT_EQ(apu_state.ram_under_boot[0], 0xAB);
    apu_set_byte(0x00, 0x00F1); // hide the image
    EXPECT_EQ(apu_get_byte(0xFFC0), 0xAB);
    EXPECT_EQ(apu_get_byte(0xFFFE), 0xC0); // what lay under the image since the reset
    apu_set_byte(0xCD, 0xFFC1);
    EXPECT_EQ(apu_get_byte(0xFFC1), 0xCD);
    apu_set_byte(0x80, 0x00F1); // show it again
    EXPECT_EQ(apu_get_byte(0xFFC0), 0x00);
    EXPECT_EQ(apu_state.ram_under_boot[1], 0xCD);
}

TEST_F(SoundCpuTest, BitOperationsSkipTheReadOnceCarryDecides) {
    struct Case {
        std::uint8_t opcode, carry, output_after;
    };
    // $00FD is timer 0's output, cleared by a read: it shows whether the byte was read.
    const Case cases[] = {
        {0x0A, 1, 5}, {0x2A, 1, 5}, {0x4A, 0, 5}, {0x6A, 0, 5}, // decided: no read
        {0x0A, 0, 0}, {0x4A, 1, 0},                             // read
    };
    for (const Case& c : cases) {
        sound_ram()[0xFD] = 5;
        load(ORIGIN, {c.opcode, 0xFD, 0x00});
        apu_internal.carry = c.carry;
        apu_step();
        EXPECT_EQ(sound_ram()[0xFD], c.output_after) << int(c.opcode);
    }
}

TEST_F(SoundCpuTest, ComparesDoNotStore) {
    sound_ram()[0x10] = 0x20;
    load(ORIGIN, {0x69, 0x10, 0xF4, 0x78, 0x20, 0xF5}); // CMP $F4,$10; CMP $F5,#$20
    apu_step();
    apu_step();
    EXPECT_EQ(apu_state.out_ports[0], 0);
    EXPECT_EQ(apu_state.out_ports[1], 0);
}

// ---- catch-up and idle detection ----

TEST_F(SoundCpuTest, CatchUpEndsAtMostOneInstructionAhead) {
    load(ORIGIN, {0xBC, 0x9E, 0x2F, 0xFC}); // INC A; DIV YA,X; BRA back
    for (std::int32_t target : {0, 5, 100, 1000, 1367}) {
        main_clock = target;
        catch_up();
        EXPECT_GT(apu_state.apu_cycles, main_clock);
        EXPECT_LE(apu_state.apu_cycles, main_clock + 12 * 21);
    }
    // Ahead already: nothing runs.
    std::int32_t ahead = apu_state.apu_cycles;
    catch_up();
    EXPECT_EQ(apu_state.apu_cycles, ahead);
}

TEST_F(SoundCpuTest, SleepAndStopEndTheRunLoop) {
    for (std::uint8_t op : {0xEF, 0xFF}) {
        load(ORIGIN, {op, op});
        apu_state.apu_cycles = 0;
        apu_internal.apu_executing = 1;
        main_clock = 100000;
        catch_up();
        EXPECT_EQ(apu_internal.apu_executing, 0);
        EXPECT_EQ(apu_pc_offset(), ORIGIN + 1);
        EXPECT_EQ(apu_state.apu_cycles, 3 * 21);

        // The main CPU's idle catch-up ends on it too.
        load(ORIGIN, {op});
        apu_internal.apu_executing = 1;
        apu_idle_catch_up(100000);
        EXPECT_EQ(apu_internal.apu_executing, 0);
        EXPECT_EQ(apu_internal.cpu_executing, 1);
    }
}

TEST_F(SoundCpuTest, LineEndClock) {
    apu_state.apu_cycles = 1500;
    apu_line_end_clock(1368);
    EXPECT_EQ(apu_state.apu_cycles, 1500 - 1368);
    apu_internal.apu_executing = 0;
    apu_line_end_clock(1368);
    EXPECT_EQ(apu_state.apu_cycles, 0);
}

// MOV A,$F4; CMP A,#$CC; BNE back to the MOV; then SLEEP.
void load_port_poll() {
    poke(ORIGIN, {0xE4, 0xF4, 0x68, 0xCC, 0xD0, 0xFA, 0xEF});
    apu_set_pc(ORIGIN);
}

TEST_F(SoundCpuTest, PollingLoopStopsAfterTwoQuietRoundsAndWakesOnAPortWrite) {
    load_port_poll();
    apu_internal.wait_counter = 5; // earlier activity
    main_clock = 100000;
    catch_up();
    EXPECT_EQ(apu_internal.apu_executing, 0);
    EXPECT_EQ(apu_pc_offset(), ORIGIN);
    // Three rounds of three instructions: counter 5 -> 1 -> 0 -> stop.
    EXPECT_EQ(apu_state.apu_cycles, 3 * (3 + 2 + 4) * 21);

    apu_port_write(0x2140, 0xCC);
    EXPECT_EQ(apu_internal.apu_executing, 1);
    catch_up();
    EXPECT_EQ(reg_a(), 0xCC);
    EXPECT_EQ(apu_pc_offset(), ORIGIN + 7); // past the SLEEP
}

// The main CPU's clock has moved to its next event already; the sound clock joins it.
TEST_F(SoundCpuTest, IdlePollInsideTheMainCpuIdleSkipMovesTheSoundClockToTheEvent) {
    load_port_poll();
    apu_state.apu_cycles = 600;
    apu_idle_catch_up(1024);
    EXPECT_EQ(apu_state.apu_cycles, 1024);
    EXPECT_EQ(apu_internal.apu_executing, 1);
    EXPECT_EQ(apu_internal.cpu_executing, 1);
}

TEST_F(SoundCpuTest, IdleCatchUpRunsAtLeastOneStepAndOnlyWhileRunning) {
    load(ORIGIN, {0x00, 0x00});
    apu_state.apu_cycles = 2000;
    apu_idle_catch_up(1024);
    EXPECT_EQ(apu_pc_offset(), ORIGIN + 1);

    apu_internal.apu_executing = 0;
    apu_idle_catch_up(1024);
    EXPECT_EQ(apu_pc_offset(), ORIGIN + 1);
}

TEST_F(SoundCpuTest, MainCpuPortAccessCountsAsActivity) {
    apu_internal.apu_executing = 0;
    apu_port_read(0x2141);
    EXPECT_EQ(apu_internal.apu_executing, 1);
    apu_port_write(0x2143, 1);
    EXPECT_EQ(apu_internal.wait_counter, 2u);

    // With sound emulation off nothing wakes it.
    apu_settings.sound_enabled = 0;
    apu_internal.apu_executing = 0;
    apu_port_write(0x2140, 1);
    EXPECT_EQ(apu_internal.apu_executing, 0);
}

TEST_F(SoundCpuTest, FrameWriteBackAndThawRestore) {
    load(ORIGIN, {0x40, 0x80}); // SETP; SETC
    apu_step();
    apu_step();
    apu_write_back_registers();
    EXPECT_EQ(apu_registers.pc, ORIGIN + 2);
    EXPECT_EQ(apu_registers.psw, 0x20 | 0x01);

    apu_registers.pc = 0x1234;
    apu_registers.psw = 0x80 | 0x02 | 0x40; // N, Z, V: Z is lost
    apu_restore_after_thaw();
    EXPECT_EQ(apu_pc_offset(), 0x1234);
    EXPECT_EQ(apu_internal.direct_page, sound_ram());
    EXPECT_EQ(apu_internal.overflow, 1);
    EXPECT_EQ(apu_pack_psw(), 0xC0);
}

} // namespace
