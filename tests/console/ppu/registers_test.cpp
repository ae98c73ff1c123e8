#include <cstring>
#include <random>

#include "tests/console/ppu/ppu_fixture.h"

namespace {

using RegistersTest = PpuTest;

TEST_F(RegistersTest, MultiplyAndDivideResults) {
    struct Case {
        uint8_t a, b;
        uint16_t product;
    };
    const Case products[] = {{0, 0, 0}, {3, 5, 15}, {255, 255, 65025}, {128, 2, 256}};
    for (const Case& c : products) {
        write(0x4202, c.a);
        write(0x4203, c.b);
        EXPECT_EQ(read(0x4216) | read(0x4217) << 8, c.product) << int(c.a) << "*" << int(c.b);
    }

    struct Division {
        uint16_t dividend;
        uint8_t divisor;
        uint16_t quotient, remainder;
    };
    const Division divisions[] = {
        {0x1234, 0, 0xFFFF, 0x1234}, {1000, 7, 142, 6}, {0xFFFF, 1, 0xFFFF, 0}, {5, 10, 0, 5}};
    for (const Division& c : divisions) {
        write(0x4204, uint8_t(c.dividend));
        write(0x4205, uint8_t(c.dividend >> 8));
        write(0x4206, c.divisor);
        EXPECT_EQ(read(0x4214) | read(0x4215) << 8, c.quotient) << c.dividend << "/" << +c.divisor;
        EXPECT_EQ(read(0x4216) | read(0x4217) << 8, c.remainder);
    }
}

TEST_F(RegistersTest, Mode7MultiplyIsSignedAndComputedOnRead) {
    // m7_a = -2 ($FFFE), high byte of m7_b = $03 -> -6 as 24 bits
    write(0x211B, 0xFE);
    write(0x211B, 0xFF);
    write(0x211C, 0x00);
    write(0x211C, 0x03);
    EXPECT_EQ(ppu_state.m7_a, -2);
    EXPECT_EQ(read(0x2134), 0xFA);
    EXPECT_EQ(read(0x2135), 0xFF);
    EXPECT_EQ(read(0x2136), 0xFF);
    EXPECT_EQ(ppu_state.multiply_pending, 0);
}

TEST_F(RegistersTest, TwoWritesRuleForScrollAndMatrix) {
    write(0x210D, 0x34);
    write(0x210D, 0x12);
    EXPECT_EQ(ppu_state.bg[0].h_offset, 0x1234);
    write(0x2114, 0xCD);
    write(0x2114, 0xAB);
    EXPECT_EQ(ppu_state.bg[3].v_offset, 0xABCD);
    write(0x2120, 0x01);
    write(0x2120, 0x80);
    EXPECT_EQ(uint16_t(ppu_state.m7_cy), 0x8001);
}

TEST_F(RegistersTest, CounterLatchAndToggles) {
    cpu_state.v_counter = 0x105;
    cpu_state.cycles = 684; // half a line -> dot 171
    EXPECT_EQ(read(0x2137), 0);
    EXPECT_EQ(ppu_state.counters_latched, 1);
    EXPECT_EQ(read(0x213C), 171);
    EXPECT_EQ(read(0x213C), 0);
    EXPECT_EQ(read(0x213D), 0x05);
    read(0x213F); // resets both toggles
    EXPECT_EQ(read(0x213C), 171);
    EXPECT_EQ(read(0x213D), 0x05);
    EXPECT_EQ(read(0x213D), 0x01);
    ppu_frame_wrap();
    EXPECT_EQ(ppu_state.counters_latched, 0);
}

TEST_F(RegistersTest, StatusRegisterReads) {
    // $213F: only the region bit besides the two shadow bits
    shadow(0x213F) = 0xFF;
    EXPECT_EQ(read(0x213F), 0xC0);
    emulator_settings.pal = 1;
    EXPECT_EQ(read(0x213F), 0xD0);

    // $4212 by line and cycle, height 224
    struct Case {
        uint32_t line;
        int32_t cycles;
        uint8_t expected;
    };
    const Case cases[] = {{100, 10, 0x00}, {100, 1024, 0x40}, {225, 0, 0x81},
                          {227, 0, 0x81},  {228, 1100, 0xC0}, {262, 0, 0x80}};
    for (const Case& c : cases) {
        cpu_state.v_counter = c.line;
        cpu_state.cycles = c.cycles;
        EXPECT_EQ(read(0x4212), c.expected) << "line " << c.line;
    }
    EXPECT_EQ(cpu_state.idle_loop_address, cpu_state.opcode_ptr);
}

TEST_F(RegistersTest, VblankFlagReadClearsAndNmiLateEnable) {
    ppu_vblank();
    EXPECT_EQ(read(0x4210), 0x80);
    EXPECT_EQ(read(0x4210), 0x00);

    struct Case {
        uint32_t line;
        bool nmi;
    };
    // height 224: the window is lines 225-239
    const Case cases[] = {{224, false}, {225, true}, {239, true}, {240, false}, {244, false}};
    for (const Case& c : cases) {
        cpu_state.flags = 0;
        cpu_state.nmi_triggered = 0;
        cpu_state.v_counter = c.line;
        shadow(0x4210) = 0x80;
        write(0x4200, 0x00);
        write(0x4200, 0x80);
        EXPECT_EQ((cpu_state.flags & NMI_PENDING) != 0, c.nmi) << "line " << c.line;
        if (c.nmi) {
            EXPECT_EQ(cpu_state.nmi_countdown, 4u);
        }
    }
    // once per frame, and not once the flag was read
    cpu_state.flags = 0;
    cpu_state.nmi_triggered = 1;
    cpu_state.v_counter = 230;
    write(0x4200, 0x00);
    write(0x4200, 0x80);
    EXPECT_EQ(cpu_state.flags & NMI_PENDING, 0u);
    cpu_state.nmi_triggered = 0;
    shadow(0x4210) = 0;
    cpu_state.flags = 0;
    write(0x4200, 0x00);
    write(0x4200, 0x80);
    EXPECT_EQ(cpu_state.flags & NMI_PENDING, 0u);
}

TEST_F(RegistersTest, TimerIrqEnableAndAcknowledge) {
    // V timer on its own line: raised by the enable, then acknowledged by the same write.
    cpu_state.v_counter = 50;
    write(0x4209, 50);
    write(0x4200, 0x20);
    EXPECT_EQ(cpu_state.irq_sources, 0);
    EXPECT_EQ(cpu_state.flags & IRQ_PENDING, 0u);

    // Moving the V position onto the current line raises it.
    write(0x4209, 0);
    cpu_state.v_counter = 60;
    write(0x4209, 60);
    EXPECT_EQ(cpu_state.irq_sources, 2);
    EXPECT_NE(cpu_state.flags & IRQ_PENDING, 0u);
    EXPECT_EQ(read(0x4211), 0x80);
    EXPECT_EQ(cpu_state.irq_sources, 0);
    EXPECT_EQ(cpu_state.flags & IRQ_PENDING, 0u);
    EXPECT_EQ(read(0x4211), 0x00);

    // $4211 write acknowledges too; an H-blank cycle shows in bit 6
    write(0x4209, 61);
    write(0x4209, 60);
    write(0x4211, 0);
    EXPECT_EQ(cpu_state.irq_sources, 0);
    cpu_state.cycles = 1100;
    EXPECT_EQ(read(0x4211), 0x40);

    // Turning the H timer off parks its position past the line.
    write(0x4200, 0x30);
    write(0x4200, 0x00);
    EXPECT_EQ(ppu_state.h_timer_position, 1369);
    EXPECT_EQ(ppu_state.v_irq_enabled, 0);
    EXPECT_EQ(read(0x4209), 60);
}

TEST_F(RegistersTest, HTimerPlacement) {
    struct Case {
        uint16_t h_position;
        int32_t cycles;
        uint8_t pending_kind;
        int16_t timer;
        uint8_t kind;
        int32_t next_event;
    };
    const Case cases[] = {
        {100, 0, HBLANK_START, 400, HTIMER_BEFORE_HBLANK, 400},
        {100, 500, HBLANK_START, 400, HBLANK_START, 1024},
        {100, 500, LINE_END, 400, LINE_END, 1368},
        {300, 0, HBLANK_START, 1200, HBLANK_START, 1024},
        {300, 1100, LINE_END, 1200, HTIMER_AFTER_HBLANK, 1200},
        {256, 0, HBLANK_START, 1023, HTIMER_BEFORE_HBLANK, 1023}, // 1024 lowered by 1
        {342, 0, HTIMER_AFTER_HBLANK, 1367, HTIMER_AFTER_HBLANK, 1367},
    };
    for (const Case& c : cases) {
        ppu_state.h_irq_enabled = 1;
        ppu_state.v_irq_enabled = 0;
        ppu_state.h_irq_position = c.h_position;
        cpu_state.cycles = c.cycles;
        cpu_state.event_kind = c.pending_kind;
        cpu_state.next_event = -1;
        update_h_timer();
        EXPECT_EQ(ppu_state.h_timer_position, c.timer) << c.h_position << " at " << c.cycles;
        EXPECT_EQ(cpu_state.event_kind, c.kind) << c.h_position << " at " << c.cycles;
        EXPECT_EQ(cpu_state.next_event, c.next_event) << c.h_position << " at " << c.cycles;
    }
    // With the V timer on another line only the position is updated.
    ppu_state.v_irq_enabled = 1;
    ppu_state.v_irq_position = 7;
    cpu_state.v_counter = 8;
    cpu_state.next_event = 99;
    ppu_state.h_irq_position = 10;
    update_h_timer();
    EXPECT_EQ(ppu_state.h_timer_position, 40);
    EXPECT_EQ(cpu_state.next_event, 99);
}

TEST_F(RegistersTest, JoypadAutoReadAndSerialPorts) {
    struct Case {
        uint32_t held, read_as;
    };
    const Case cases[] = {
        {0x8000, 0x8000}, // B
        {0x0300, 0x0200}, // Left + Right -> Left
        {0x0C00, 0x0800}, // Up + Down -> Up
        {0x0F00, 0x0A00}, // all four -> Left and Up
        {0x0180, 0x0180}, // Right + A
    };
    write(0x4200, 0x01);
    for (const Case& c : cases) {
        joypad_words[0] = c.held;
        joypad_words[1] = c.held ^ 0xFFF0;
        read_joypads();
        EXPECT_EQ(read(0x4218) | read(0x4219) << 8, c.read_as);
        EXPECT_EQ(joypad_ports[0].latched_buttons, c.held);
    }
    EXPECT_EQ(read(0x421C) | read(0x421D) << 8, 0); // pads 3 and 4 without multitap
    write(0x4201, 0x80);
    read_joypads();
    EXPECT_EQ(read(0x421C) | read(0x421D) << 8, 0x0180);
    EXPECT_EQ(ppu_state.serial_pos2, 16);

    // Serial reads after the strobe: B first, bits 15..0, then zeros, repeating every 32.
    joypad_words[0] = 0x8001;
    joypad_words[1] = 0;
    write(0x4200, 0x00);
    read_joypads();
    write(0x4016, 1);
    EXPECT_EQ(read(0x4016), 0); // strobe held
    write(0x4016, 0);
    std::vector<uint8_t> bits;
    for (int i = 0; i < 33; ++i)
        bits.push_back(read(0x4016));
    EXPECT_EQ(bits[0], 1);  // B
    EXPECT_EQ(bits[1], 0);  // Y
    EXPECT_EQ(bits[15], 1); // bit 0
    EXPECT_EQ(bits[16], 0); // 17th read
    EXPECT_EQ(bits[32], 1); // 33rd read: B again
    EXPECT_EQ(read(0x4017), 0);
}

TEST_F(RegistersTest, FlushBeforeChange) {
    struct Case {
        uint16_t address;
        uint8_t value;
        bool flushes;
    };
    // Each case starts with lines 0-9 latched and the register holding its reset value (0, or 1
    // for the window left edges).
    const Case cases[] = {
        {0x2105, 0x00, false}, {0x2105, 0x01, true},  {0x2100, 0x00, false}, {0x2100, 0x0F, true},
        {0x2107, 0x04, true},  {0x212C, 0x11, true},  {0x2126, 0x01, false}, {0x2132, 0xE0, true},
        {0x210D, 0x10, false}, {0x211B, 0x10, false}, {0x2118, 0x55, false}, {0x2133, 0x04, false},
        {0x2116, 0x20, false}, {0x2121, 0x05, false}, {0x2131, 0x01, true},
    };
    for (const Case& c : cases) {
        ppu_reset();
        ppu_start_frame();
        latch_to(10);
        write(c.address, c.value);
        bool flushed = ppu_derived.pending_start_line == 10;
        EXPECT_EQ(flushed, c.flushes) << std::hex << c.address << " = " << int(c.value);
        EXPECT_EQ(shadow(c.address), c.value);
    }
    // A palette byte or sprite byte flushes only when it changes.
    ppu_reset();
    ppu_start_frame();
    latch_to(5);
    write(0x2121, 0);
    write(0x2122, uint8_t(ppu_state.cgram[0]));
    EXPECT_EQ(ppu_derived.pending_start_line, 0u);
    write(0x2122, 0x7F);
    EXPECT_EQ(ppu_derived.pending_start_line, 5u);
    latch_to(8);
    write(0x2104, 0);
    EXPECT_EQ(ppu_derived.pending_start_line, 5u);
    write(0x2104, 9);
    EXPECT_EQ(ppu_derived.pending_start_line, 8u);
}

TEST_F(RegistersTest, WorkRamPortWrapsAt128K) {
    write(0x2181, 0xFF);
    write(0x2182, 0xFF);
    write(0x2183, 0x01);
    write(0x2180, 0xAB);
    EXPECT_EQ(m_ram[0x1FFFF], 0xAB);
    EXPECT_EQ(ppu_state.wram_address, 0u);
    m_ram[0] = 0x42;
    EXPECT_EQ(read(0x2180), 0x42);
    EXPECT_EQ(ppu_state.wram_address, 1u);
}

TEST_F(RegistersTest, ResetShadowAndUnwrittenReads) {
    EXPECT_EQ(shadow(0x0500), 0x05);
    EXPECT_EQ(shadow(0x1500), 0x00);
    EXPECT_EQ(shadow(0x2150), 0x00);
    EXPECT_EQ(read(0x4300 + 0x0B), 0x43); // unwritten CPU I/O address reads its high byte
    EXPECT_EQ(read(0x4100), 0x41);
    EXPECT_EQ(read(0x4050), 0x00);
    EXPECT_EQ(read(0x4000), 0x40);
    EXPECT_EQ(read(0x2190), 1);
    EXPECT_EQ(read(0x21C2), 0x20);
    EXPECT_EQ(read(0x3100), 0x30);
    EXPECT_EQ(ppu_state.screen_height, 224);
    EXPECT_EQ(ppu_state.forced_blank, 1);
    EXPECT_EQ(ppu_state.cgram[0xFF], 0x7FFF & (0x10 << 10 | 0x1C << 5 | 0x1C));
    // writes to read-only and ignored areas leave no trace
    write(0x2134, 0x77);
    write(0x3005, 0x77);
    write(0x4212, 0x77);
    EXPECT_EQ(shadow(0x2134), 0);
    EXPECT_EQ(shadow(0x3005), 0x30);
    EXPECT_EQ(shadow(0x4212), 0);
}

TEST_F(RegistersTest, SoundPortsReachTheSoundCpu) {
    write(0x2141, 0x5A);
    EXPECT_EQ(apu_internal.sound_ram[0xF5], 0x5A);
    EXPECT_EQ(shadow(0x2141), 0x5A);
    apu_state.out_ports[2] = 0x33;
    EXPECT_EQ(read(0x2142), 0x33);
    EXPECT_EQ(read(0x2146), 0x33); // mirrored every four bytes
}

TEST_F(RegistersTest, SoundPortsWithSoundOff) {
    emulator_settings.sound_enabled = 0;
    shadow(0x2140) = 0x12;
    for (int i = 0; i < 64; ++i) {
        cpu_state.branch_skip = 0;
        uint8_t v = read(0x2140);
        EXPECT_EQ(cpu_state.branch_skip, 1);
        (void)v;
    }
}

TEST_F(RegistersTest, DmaChannelRegisters) {
    write(0x4350, 0xD9); // to_cpu, indirect, a_fixed, mode 1
    write(0x4351, 0x18);
    write(0x4352, 0x34);
    write(0x4353, 0x12);
    write(0x4355, 0x00);
    write(0x4356, 0x80);
    write(0x4357, 0x7E);
    write(0x435A, 0x83);
    EXPECT_EQ(read(0x4357), 0x7E);
    EXPECT_EQ(read(0x435A), 0x83); // shadow while the channel is not in the HDMA mask
    write(0x420C, 0x20);
    EXPECT_EQ(read(0x435A), 0x03);
    EXPECT_EQ(read(0x420C), 0x20);
    write(0x420B, 0);
    EXPECT_EQ(read(0x420B), 1);
    EXPECT_EQ(read(0x420B), 0);
}

} // namespace

namespace {

TEST_F(RegistersTest, ThawedStateIsBroughtIntoRange) {
    std::memset(&ppu_state, 0xFF, sizeof ppu_state);
    ppu_fix_after_thaw();
    EXPECT_EQ(ppu_state.screen_height, 224);
    EXPECT_EQ(ppu_state.bg_mode, 7);
    EXPECT_EQ(ppu_state.brightness, 15);
    EXPECT_EQ(ppu_state.vram_increment, 1);
    EXPECT_EQ(ppu_state.vram_remap_count, 0);
    EXPECT_EQ(ppu_state.oam_address, 0x1FF);
    EXPECT_EQ(ppu_state.wram_address, 0x1FFFFu);
    EXPECT_EQ(ppu_state.mosaic_size, 1);
    EXPECT_EQ(ppu_state.cgram[7], 0x7FFF);
    EXPECT_EQ(ppu_state.sprites[3].palette, 7);
    EXPECT_EQ(ppu_derived.sprites_changed, 1);

    // a whole frame from such a state stays inside the buffers
    shadow(0x212C) = shadow(0x212D) = 0x1F;
    shadow(0x2130) = 0x02;
    shadow(0x2131) = 0x7F;
    for (uint8_t& b : m_vram)
        b = uint8_t(&b - m_vram.data());
    for (uint8_t mode : {0, 1, 2, 3, 4, 5, 6, 7}) {
        ppu_state.bg_mode = mode;
        write(0x2133, 0x0D);
        ppu_state.forced_blank = 0;
        ppu_start_frame();
        EXPECT_LE(ppu_derived.rendered_height, 478u);
        latch_to(ppu_state.screen_height);
        ppu_vblank();
    }
    // remapping values that are consistent survive
    ppu_state.vram_remap_count = 64;
    ppu_state.vram_remap_shift = 0;
    ppu_fix_after_thaw();
    EXPECT_EQ(ppu_state.vram_remap_shift, 6);
    EXPECT_EQ(ppu_state.vram_remap_mask, 511);
}

} // namespace

namespace {

// Whatever a program writes, reading and drawing stay inside the buffers (run under ASan/UBSan).
TEST_F(RegistersTest, RandomRegisterTrafficStaysInBounds) {
    std::mt19937 random(2024);
    for (uint8_t& b : m_vram)
        b = uint8_t(random());
    for (int frame = 0; frame < 6; ++frame) {
        ppu_state.forced_blank = 0;
        ppu_start_frame();
        for (uint32_t line = 1; line <= 239; ++line) {
            for (int k = 0; k < 40; ++k) {
                uint16_t address = random() % 3 == 0 ? uint16_t(0x4200 + random() % 0x200)
                                                     : uint16_t(0x2100 + random() % 0x100);
                if (address == 0x420B) continue; // DMA needs a mapped cartridge
                if (random() % 4 == 0)
                    (void)read(address);
                else
                    write(address, uint8_t(random()));
            }
            if (line <= ppu_state.screen_height) ppu_latch_line(line);
        }
        ppu_vblank();
        EXPECT_LE(ppu_derived.rendered_height, 478u);
        EXPECT_LE(ppu_derived.rendered_width, 512u);
    }
}

} // namespace
