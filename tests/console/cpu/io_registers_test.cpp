// The CPU I/O registers at $4000-$5FFF on a booted machine: multiply and divide, the V-blank flag
// and late NMI enable, the timer IRQs and the H-timer placement, the joypads, the status reads and
// the DMA channel registers.

#include <gtest/gtest.h>

#include <vector>

#include "console/apu/apu.h"
#include "console/cpu/cpu.h"
#include "console/ppu/ppu.h"
#include "tests/console/cpu/cartridge_image.h"

namespace {

class IoRegistersTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(boot_lorom({0x80, 0xFE}), 0); // BRA to itself
        joypad_words[0] = joypad_words[1] = 0;
    }

    static void write(uint16_t address, uint8_t value) { cpu_io_write_register(value, address); }
    static uint8_t read(uint16_t address) { return cpu_io_read_register(address); }
    static uint8_t& shadow(uint16_t address) { return console_memory.reg_shadow[address]; }
};

TEST_F(IoRegistersTest, MultiplyAndDivideResults) {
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

TEST_F(IoRegistersTest, VblankFlagReadClearsAndNmiLateEnable) {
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

TEST_F(IoRegistersTest, TimerIrqEnableAndAcknowledge) {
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

TEST_F(IoRegistersTest, HTimerPlacement) {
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

TEST_F(IoRegistersTest, JoypadAutoReadAndSerialPorts) {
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

TEST_F(IoRegistersTest, StatusReadsByLineAndCycle) {
    // $4212, height 224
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

TEST_F(IoRegistersTest, UnwrittenAndReadOnlyAddresses) {
    EXPECT_EQ(read(0x4580), 0x45); // an unwritten address reads its high byte
    EXPECT_EQ(read(0x4100), 0x41);
    EXPECT_EQ(read(0x4050), 0x00);
    EXPECT_EQ(read(0x4000), 0x40);
    write(0x4212, 0x77); // read-only: no trace
    EXPECT_EQ(shadow(0x4212), 0);
}

TEST_F(IoRegistersTest, DmaChannelRegisters) {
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

// With sound emulation off the ports make up what an upload loop expects; every machine reset
// starts that sequence afresh.
TEST_F(IoRegistersTest, SoundPortsWithSoundOff) {
    // 64 reads of each port after a machine reset, with known shadow bytes.
    auto reads_after_reset = [] {
        machine_reset();
        apu_settings.sound_enabled = 0;
        for (uint16_t port = 0; port < 4; ++port)
            shadow(0x2140 + port) = uint8_t(0x10 + port);
        std::vector<uint8_t> values;
        for (int i = 0; i < 256; ++i) {
            cpu_state.branch_skip = 0;
            values.push_back(b_bus_read(uint16_t(0x2140 + i % 4)));
            EXPECT_EQ(cpu_state.branch_skip, 1);
        }
        return values;
    };
    const std::vector<uint8_t> first = reads_after_reset();
    EXPECT_EQ(reads_after_reset(), first); // the reset starts the generator afresh

    // Ports 0 and 1 give their shadow byte, $BB / $AA or a made-up byte; 2 and 3 their shadow
    // byte or a made-up one.
    bool shadow_seen[4] = {}, marker_seen[2] = {}, other_seen[4] = {};
    for (size_t i = 0; i < first.size(); ++i) {
        const size_t port = i % 4;
        if (first[i] == 0x10 + port)
            shadow_seen[port] = true;
        else if (port < 2 && first[i] == (port == 0 ? 0xBB : 0xAA))
            marker_seen[port] = true;
        else
            other_seen[port] = true;
    }
    for (size_t port = 0; port < 4; ++port) {
        EXPECT_TRUE(shadow_seen[port]) << port;
        EXPECT_TRUE(other_seen[port]) << port;
    }
    EXPECT_TRUE(marker_seen[0]);
    EXPECT_TRUE(marker_seen[1]);
    apu_settings.sound_enabled = 1;
}

} // namespace
