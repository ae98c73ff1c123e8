#pragma once
// Shared fixture of the sound-CPU tests: a freshly reset sound unit and a scripted main CPU.

#include "console/apu/sound_cpu.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

inline std::uint8_t* sound_ram() {
    return apu_internal.sound_ram;
}

// Writes program or data bytes into sound RAM, bypassing the I/O rules.
inline void poke(std::uint16_t address, std::initializer_list<std::uint8_t> bytes) {
    for (std::uint8_t b : bytes)
        sound_ram()[address++] = b;
}

// The scripted main CPU's clock (master cycles into the line) and the sound CPU's catch-up to it
// before one of its instructions, with idle-loop skipping on as in a game.
inline std::int32_t main_clock = 0;
inline void catch_up() {
    apu_catch_up(main_clock, 1);
}

inline std::uint8_t reg_a() {
    return static_cast<std::uint8_t>(apu_registers.ya);
}
inline std::uint8_t reg_y() {
    return static_cast<std::uint8_t>(apu_registers.ya >> 8);
}

class SoundCpuTest : public ::testing::Test {
protected:
    void SetUp() override {
        apu_settings.sound_enabled = 1;
        apu_settings.sound_reset_enabled = 1;
        apu_settings.sound_ram_fill = 255;
        main_clock = 0;
        apu_internal.one_cycle = 21;
        apu_memory_init();
        apu_reset();
        // As a machine reset leaves them, for the steps a test runs without a catch-up.
        apu_internal.cpu_executing = 1;
        apu_internal.idle_skip = 1;
        apu_internal.main_cycles = 0;
    }

    // Places the program counter at `origin` with the program bytes there.
    static void load(std::uint16_t origin, std::initializer_list<std::uint8_t> program) {
        poke(origin, program);
        apu_set_pc(origin);
    }

    // Runs one instruction and returns its cost in master cycles.
    static std::int32_t step() {
        std::int32_t before = apu_state.apu_cycles;
        apu_step();
        return apu_state.apu_cycles - before;
    }

    // The main CPU runs `cycles` more master cycles, bringing the sound CPU along first.
    static void main_cpu_runs(std::int32_t cycles) {
        catch_up();
        main_clock += cycles;
    }
};

// The main CPU's side of the boot program's protocol, the way a game's upload loop drives it:
// one port access per main-CPU instruction, each preceded by the sound CPU's catch-up.
struct UploadHost {
    static constexpr std::int32_t INSTRUCTION = 24; // master cycles per main-CPU instruction
    static constexpr int PATIENCE = 100000;         // reads before a wait counts as stuck

    std::uint8_t read(int port) {
        catch_up();
        std::uint8_t v = apu_port_read(0x2140 + port);
        advance();
        return v;
    }
    void write(int port, std::uint8_t value) {
        catch_up();
        apu_port_write(0x2140 + port, value);
        advance();
    }
    // Polls port 0 until it echoes `value`; false when it never does.
    bool wait_echo(std::uint8_t value) {
        for (int i = 0; i < PATIENCE; ++i)
            if (read(0) == value) return true;
        return false;
    }
    bool wait_ready() {
        for (int i = 0; i < PATIENCE; ++i)
            if (read(0) == 0xAA && read(1) == 0xBB) return true;
        return false;
    }
    // One block at `address`; `first` says whether it opens the transfer ($CC) or follows a block.
    bool send_block(std::uint16_t address, const std::uint8_t* data, int size, bool first) {
        write(2, static_cast<std::uint8_t>(address));
        write(3, static_cast<std::uint8_t>(address >> 8));
        write(1, 1);
        std::uint8_t start = first ? 0xCC : static_cast<std::uint8_t>(next_index + 1);
        write(0, start);
        if (!wait_echo(start)) return false;
        for (int i = 0; i < size; ++i) {
            write(1, data[i]);
            write(0, static_cast<std::uint8_t>(i));
            if (!wait_echo(static_cast<std::uint8_t>(i))) return false;
        }
        next_index = static_cast<std::uint8_t>(size);
        return true;
    }
    bool finish(std::uint16_t entry) {
        write(2, static_cast<std::uint8_t>(entry));
        write(3, static_cast<std::uint8_t>(entry >> 8));
        write(1, 0);
        std::uint8_t v = static_cast<std::uint8_t>(next_index + 1);
        write(0, v);
        return wait_echo(v);
    }
    void advance() {
        main_clock += INSTRUCTION;
        // The line end of the scheduler, so the clocks stay small.
        if (main_clock >= 1368) {
            main_clock -= 1368;
            apu_line_end_clock(1368);
        }
    }

    std::uint8_t next_index = 0;
};
