#include "console/apu/sound_cpu.h"

#include <gtest/gtest.h>

TEST(SoundCpu, PortReadGivesOutPort) {
    apu_state.out_ports[1] = 0x5A;
    EXPECT_EQ(apu_port_read(0x2141), 0x5A);
}
