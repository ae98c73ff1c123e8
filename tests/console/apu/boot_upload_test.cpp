// The boot program's upload handshake, driven through the ports as a game's upload loop does.

#include "tests/console/apu/apu_test_support.h"

#include <cstring>
#include <vector>

namespace {

std::vector<std::uint8_t> pattern(int size, int offset) {
    std::vector<std::uint8_t> data(static_cast<std::size_t>(size));
    for (int i = 0; i < size; ++i)
        data[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 7 + offset);
    return data;
}

using SoundCpuBootUploadTest = SoundCpuTest;

TEST_F(SoundCpuBootUploadTest, AfterResetThePortsAnnounceAndTheZeroPageIsClear) {
    UploadHost host;
    ASSERT_TRUE(host.wait_ready());
    EXPECT_EQ(apu_state.boot_upload_state, 3);
    EXPECT_EQ(apu_registers.sp, 0xEF);
    for (int a = 0x00; a <= 0xEF; ++a)
        ASSERT_EQ(sound_ram()[a], 0) << a;
    EXPECT_EQ(sound_ram()[0xF8], 0xFF); // above $EF nothing is cleared
    catch_up();
    EXPECT_EQ(apu_internal.apu_executing, 0); // waiting for the main CPU
}

TEST_F(SoundCpuBootUploadTest, UploadsBlocksAndRunsTheProgram) {
    // MOV $F4,#$55; SLEEP
    const std::uint8_t program[] = {0x8F, 0x55, 0xF4, 0xEF};
    std::vector<std::uint8_t> data = pattern(300, 3);

    UploadHost host;
    ASSERT_TRUE(host.wait_ready());
    ASSERT_TRUE(host.send_block(0x0300, program, sizeof program, true));
    ASSERT_TRUE(host.send_block(0x0500, data.data(), static_cast<int>(data.size()), false));
    ASSERT_TRUE(host.finish(0x0300));
    EXPECT_EQ(apu_state.boot_upload_state, 9);

    // 300 bytes in one block: the high byte of the address steps after 256 of them.
    EXPECT_EQ(0, std::memcmp(sound_ram() + 0x0500, data.data(), data.size()));
    EXPECT_EQ(0, std::memcmp(sound_ram() + 0x0300, program, sizeof program));

    // The uploaded program runs as ordinary instructions.
    bool seen = false;
    for (int i = 0; i < 100 && !seen; ++i)
        seen = host.read(0) == 0x55;
    EXPECT_TRUE(seen);
    main_clock += 1000;
    catch_up();
    EXPECT_EQ(apu_pc_offset(), 0x0304); // past the SLEEP
    EXPECT_EQ(apu_internal.apu_executing, 0);
}

TEST_F(SoundCpuBootUploadTest, StartWithoutAnAddressUsesWhatRamHoldsAtF6F7) {
    UploadHost host;
    ASSERT_TRUE(host.wait_ready());
    host.write(1, 1);
    host.write(0, 0xCC);
    ASSERT_TRUE(host.wait_echo(0xCC));
    host.write(1, 0x5A);
    host.write(0, 0);
    ASSERT_TRUE(host.wait_echo(0));
    // $FFFF, under the boot image.
    EXPECT_EQ(apu_state.ram_under_boot[0x3F], 0x5A);
    EXPECT_EQ(sound_ram()[0xFFFF], 0xFF);
}

TEST_F(SoundCpuBootUploadTest, PortZeroAgainstTheExpectedIndex) {
    struct Case {
        int ahead; // port 0 minus the next expected index
        bool new_block;
    };
    const Case cases[] = {{-1, false}, {1, true}, {128, true}, {129, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ahead);
        SetUp();
        std::vector<std::uint8_t> data = pattern(10, 1);
        UploadHost host;
        ASSERT_TRUE(host.wait_ready());
        ASSERT_TRUE(host.send_block(0x0600, data.data(), 10, true));
        host.write(2, 0x00);
        host.write(3, 0x07);
        host.write(1, 1);
        host.write(0, static_cast<std::uint8_t>(10 + c.ahead));
        for (int i = 0; i < 8; ++i)
            host.read(1);
        if (c.new_block) {
            EXPECT_EQ(apu_state.boot_upload_state, 5); // header taken, waiting for index 0
            EXPECT_EQ(sound_ram()[0x01], 0x07);
        } else {
            EXPECT_TRUE(apu_state.boot_upload_state == 6 || apu_state.boot_upload_state == 7);
            EXPECT_EQ(sound_ram()[0x01], 0x06);
        }
    }
}

TEST_F(SoundCpuBootUploadTest, EndOfUploadJumpsToTheAddressInPortsTwoAndThree) {
    UploadHost host;
    ASSERT_TRUE(host.wait_ready());
    const std::uint8_t nop[] = {0x00};
    ASSERT_TRUE(host.send_block(0x1234, nop, 1, true));
    ASSERT_TRUE(host.finish(0x0ABC));
    EXPECT_EQ(sound_ram()[0x00], 0xBC);
    EXPECT_EQ(sound_ram()[0x01], 0x0A);
    EXPECT_EQ(apu_state.boot_upload_state, 9);
    EXPECT_GE(apu_pc_offset(), 0x0ABC); // running from there
    EXPECT_LT(apu_pc_offset(), 0xFFC0);
}

TEST_F(SoundCpuBootUploadTest, FrozenInTheByteTransferContinuesAfterAThaw) {
    std::vector<std::uint8_t> data = pattern(40, 9);
    UploadHost host;
    ASSERT_TRUE(host.wait_ready());
    ASSERT_TRUE(host.send_block(0x0800, data.data(), 20, true));
    ASSERT_EQ(apu_state.boot_upload_state, 6);

    // Freeze: the records and sound RAM as the frozen state holds them.
    apu_write_back_registers();
    ApuState state = apu_state;
    ApuRegisters registers = apu_registers;
    std::vector<std::uint8_t> ram(sound_ram(), sound_ram() + APU_SOUND_RAM_SIZE);

    apu_reset();
    apu_state = state;
    apu_registers = registers;
    std::memcpy(sound_ram(), ram.data(), ram.size());
    apu_restore_after_thaw();
    apu_internal.apu_executing = 1;

    for (int i = 20; i < 40; ++i) {
        host.write(1, data[static_cast<std::size_t>(i)]);
        host.write(0, static_cast<std::uint8_t>(i));
        ASSERT_TRUE(host.wait_echo(static_cast<std::uint8_t>(i)));
    }
    EXPECT_EQ(0, std::memcmp(sound_ram() + 0x0800, data.data(), data.size()));
}

// The boot area entered after the upload ended, or a thawed state outside 1-8, restarts the
// handshake instead of looping without advancing any clock.
TEST_F(SoundCpuBootUploadTest, BootAreaWithAFinishedOrInvalidStateRestartsTheHandshake) {
    struct Case {
        std::uint8_t state;
        std::uint16_t pc;
    };
    const Case cases[] = {{9, 0xFFC0}, {9, 0xFFF7}, {0, 0xFFC0}, {10, 0xFFC0}, {200, 0xFFE0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.state));
        SetUp();
        apu_state.boot_upload_state = c.state;
        apu_set_pc(c.pc);
        main_clock = 500;
        catch_up(); // returns
        EXPECT_GT(apu_state.apu_cycles, main_clock);
        UploadHost host;
        EXPECT_TRUE(host.wait_ready());
    }
}

TEST_F(SoundCpuBootUploadTest, UploadEndingAtTheBootAreaReceivesAnotherUpload) {
    UploadHost host;
    ASSERT_TRUE(host.wait_ready());
    const std::uint8_t byte[] = {0x42};
    ASSERT_TRUE(host.send_block(0x0200, byte, 1, true));
    ASSERT_TRUE(host.finish(0xFFC0));
    ASSERT_TRUE(host.wait_ready());
    ASSERT_TRUE(host.send_block(0x0201, byte, 1, true));
    EXPECT_EQ(sound_ram()[0x0201], 0x42);
}

TEST_F(SoundCpuBootUploadTest, WaitInsideTheMainCpuIdleCatchUpMovesBothClocks) {
    UploadHost host;
    ASSERT_TRUE(host.wait_ready()); // state 3, waiting for $CC
    apu_internal.apu_executing = 1;
    apu_state.apu_cycles = 700;
    apu_idle_catch_up(1024); // the main CPU's clock already moved to its next event, 1024
    EXPECT_EQ(apu_state.apu_cycles, 1024);
    EXPECT_EQ(apu_internal.apu_executing, 1);
}

} // namespace
