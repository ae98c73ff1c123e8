/*
 * Runs the picture processor on memory held in the fixture's own vectors. SetUp publishes raw
 * pointers to them in global structs, fills in settings and timing, then calls the init and reset
 * functions; TearDown withdraws the pointers before the vectors are destroyed. Tests drive
 * registers through write and read, advance a frame with latch_to, and inspect results through
 * shadow and pixel.
 */
#pragma once
// A picture processor over freshly allocated console memory, reset as after power-on.

#include <gtest/gtest.h>

#include <vector>

#include "console/apu/apu.h"
#include "console/cpu/cpu.h"
#include "console/ppu/ppu.h"
#include "console/ppu/ppu_private.h"

class PpuTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_ram.assign(0x20000, 0);
        m_vram.assign(0x10000, 0);
        m_shadow.assign(0x8000, 0);
        // A decoded tile takes 64 bytes, one per pixel: 64 KB of video memory holds 4096 tiles of
        // 16 bytes, 2048 of 32 or 1024 of 64.
        m_cache2.assign(4096 * 64, 0);
        m_cache4.assign(2048 * 64, 0);
        m_cache8.assign(1024 * 64, 0);
        m_state2.assign(4096, 0);
        m_state4.assign(2048, 0);
        m_state8.assign(1024, 0);
        console_memory = ConsoleMemory{};
        console_memory.ram = m_ram.data();
        console_memory.reg_shadow = m_shadow.data();
        ppu_memory = PpuMemory{};
        ppu_memory.vram = m_vram.data();
        // The same shadow as in console_memory, so both structs see one set of register bytes.
        ppu_memory.reg_shadow = m_shadow.data();
        ppu_memory.tile_cache_2bpp = m_cache2.data();
        ppu_memory.tile_cache_4bpp = m_cache4.data();
        ppu_memory.tile_cache_8bpp = m_cache8.data();
        ppu_memory.tile_state_2bpp = m_state2.data();
        ppu_memory.tile_state_4bpp = m_state4.data();
        ppu_memory.tile_state_8bpp = m_state8.data();
        emulator_settings = EmulatorSettings{};
        emulator_settings.line_cycles = 1368;
        emulator_settings.hblank_start = 1024;
        ppu_settings = PpuSettings{};
        ppu_settings.hires_enabled = 1;
        apu_settings.sound_enabled = 1;
        cpu_state = CpuState{};
        cpu_state.nmi_delay = 4;
        cpu_state.next_event = 1024;
        cpu_state.event_kind = HBLANK_START;
        apu_memory_init();
        gfx_init();
        ppu_reset();
        joypad_ports_init();
        joypad_words[0] = joypad_words[1] = 0;
    }

    void TearDown() override {
        apu_memory_free();
        ppu_set_present_callback(nullptr);
        console_memory = ConsoleMemory{};
        ppu_memory = PpuMemory{};
    }

    // The register areas as the bus hands them on.
    static void write(uint16_t address, uint8_t value) {
        if (address < 0x4000)
            b_bus_write(value, address);
        else
            cpu_io_write_register(value, address);
    }
    static uint8_t read(uint16_t address) {
        return address < 0x4000 ? b_bus_read(address) : cpu_io_read_register(address);
    }
    uint8_t& shadow(uint16_t address) { return m_shadow[address]; }

    // Latches lines up to `line` as the scheduler does at each line end.
    static void latch_to(uint32_t line) {
        // Resumes after the last latched line: latch_to(10) followed by latch_to(20) latches 11 to
        // 20, and a line already reached does nothing.
        for (uint32_t v = ppu_derived.current_line + 1; v <= line; ++v)
            ppu_latch_line(v);
    }
    static ScreenPixel pixel(uint32_t x, uint32_t row) { return frame_buffer[row * 512 + x]; }

    // The global structs keep data() pointers into these vectors, so a test must not resize them.
    std::vector<uint8_t> m_ram, m_vram, m_shadow;
    std::vector<uint8_t> m_cache2, m_cache4, m_cache8, m_state2, m_state4, m_state8;
};
