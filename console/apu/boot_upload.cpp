// The boot program's side of the upload handshake, run as a state machine in place of the
// instructions while the program counter is in the boot area.

#include "console/apu/sound_cpu.h"

// Port n as the boot program's direct-page instructions see it.
static std::uint8_t boot_read_port(int n) {
    if (apu_internal.direct_page == apu_internal.sound_ram) {
        apu_internal.wait_address2 = apu_internal.wait_address1;
        apu_internal.wait_address1 = apu_internal.apu_pc_ptr;
        return apu_internal.sound_ram[0xF4 + n];
    }
    return apu_internal.sound_ram[0x1F4 + n];
}

static void boot_write_port(int n, std::uint8_t value) {
    if (apu_internal.direct_page == apu_internal.sound_ram)
        apu_state.out_ports[n] = value;
    else
        apu_internal.sound_ram[0x1F4 + n] = value;
}

// Waits for the main CPU: the sound CPU stops until a port access wakes it; inside the main
// CPU's idle catch-up both clocks move to the next event instead.
static void boot_wait() {
    ApuInternal& in = apu_internal;
    if (!in.idle_skip) {
        apu_state.apu_cycles = in.main_cycles + 1;
        return;
    }
    if (in.cpu_executing) {
        in.apu_executing = 0;
        apu_state.apu_cycles = in.main_cycles + 1;
    } else {
        // The main CPU's clock already stands at its next event.
        apu_state.apu_cycles = in.main_cycles;
    }
}

// Lets the main CPU run at least one more instruction.
static void boot_yield() {
    apu_state.apu_cycles = apu_internal.main_cycles + 1;
}

static void set_reg_a(std::uint8_t v) {
    apu_registers.ya = static_cast<std::uint16_t>((apu_registers.ya & 0xFF00) | v);
}
static std::uint8_t reg_y() {
    return static_cast<std::uint8_t>(apu_registers.ya >> 8);
}
static void set_reg_y(std::uint8_t v) {
    apu_registers.ya = static_cast<std::uint16_t>((apu_registers.ya & 0x00FF) | (v << 8));
}

// CMP Y,port0 as the boot program does it; returns the difference byte.
static std::uint8_t boot_compare_y(std::uint8_t v) {
    std::uint8_t y = reg_y();
    apu_internal.carry = y >= v;
    apu_internal.zero = static_cast<std::uint8_t>(y - v);
    return apu_internal.zero;
}

void apu_boot_upload_hle() {
    ApuState& st = apu_state;
    std::uint8_t* dp = apu_internal.direct_page;
    for (;;) {
        switch (st.boot_upload_state) {
        case 2: // clear the zero page and announce
            apu_registers.sp = 0xEF;
            for (int offset = 0xEF; offset >= 0; --offset)
                dp[offset] = 0;
            boot_write_port(0, 0xAA);
            boot_write_port(1, 0xBB);
            st.boot_upload_state = 3;
            continue;
        case 3: // wait for the start
            if (boot_read_port(0) != 0xCC) {
                boot_wait();
                return;
            }
            st.boot_upload_state = 4;
            continue;
        case 4: { // block header
            dp[0x00] = boot_read_port(2);
            dp[0x01] = boot_read_port(3);
            std::uint8_t a = boot_read_port(0);
            set_reg_a(a);
            boot_write_port(0, a);
            std::uint8_t count = boot_read_port(1);
            set_reg_y(count);
            set_reg_a(count);
            apu_registers.x = count;
            if (count == 0) {
                // End of the upload: jump to the address in $0000-$0001.
                std::uint8_t hi = apu_get_byte(0x0001);
                std::uint8_t lo =
                    apu_get_byte(static_cast<std::uint16_t>(0x0000 + apu_registers.x));
                apu_set_pc(static_cast<std::uint16_t>(lo | (hi << 8)));
                st.boot_upload_state = 9;
                boot_yield();
                return;
            }
            st.boot_upload_state = 5;
            continue;
        }
        case 5: { // wait for index 0
            std::uint8_t y = boot_read_port(0);
            set_reg_y(y);
            if (y != 0) {
                boot_wait();
                return;
            }
            st.boot_upload_state = 6;
            return;
        }
        case 6: { // byte transfer
            std::uint8_t v = boot_read_port(0);
            if (boot_compare_y(v) != 0) {
                st.boot_upload_state = 7;
                boot_wait();
                return;
            }
            std::uint8_t y = reg_y();
            boot_write_port(0, y);
            std::uint8_t data = boot_read_port(1);
            std::uint16_t base = static_cast<std::uint16_t>(dp[0x00] | (dp[0x01] << 8));
            apu_set_byte(data, static_cast<std::uint16_t>(base + y));
            y = static_cast<std::uint8_t>(y + 1);
            set_reg_y(y);
            apu_internal.zero = y;
            if (y != 0) {
                boot_wait();
                return;
            }
            dp[0x01] = static_cast<std::uint8_t>(dp[0x01] + 1);
            apu_internal.zero = dp[0x01];
            st.boot_upload_state = 7;
            continue;
        }
        case 7: // sign test
            if (!(apu_internal.zero & 0x80)) {
                st.boot_upload_state = 6;
                boot_wait();
                return;
            }
            st.boot_upload_state = 8;
            continue;
        case 8: { // next-block test
            std::uint8_t v = boot_read_port(0);
            if (!(boot_compare_y(v) & 0x80)) {
                st.boot_upload_state = 6;
                boot_wait();
                return;
            }
            st.boot_upload_state = 4;
            continue;
        }
        case 1:
        default:
            // Entry, and also a program counter back in the boot area after the upload ended or
            // a thawed state outside 1-8: the handshake starts again.
            st.boot_upload_state = 2;
            boot_yield();
            return;
        }
    }
}
