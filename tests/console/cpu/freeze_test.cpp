// Frozen states: the block layout, a round trip in the middle of a running program with sound and
// H-DMA, and states that must be refused without touching the machine.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "console/apu/apu.h"
#include "console/cpu/cpu.h"
#include "console/ppu/ppu.h"
#include "tests/console/cpu/cartridge_image.h"

namespace {

// Sound program uploaded to $0300: a sample directory, one looping BRR block, then DSP writes
// that key voices 0 and 1 on and a loop that runs forever. Voice 0 holds full level; voice 1
// decays through its ADSR envelope. Both play below one source sample per output sample, so
// their output is interpolated.
std::vector<uint8_t> sound_block() {
    std::vector<uint8_t> b = {0x04, 0x03, 0x04, 0x03,                         // directory
                              0xB3, 0x77, 0x77, 0x77, 0x77, 0x99, 0x99, 0x99, // BRR block
                              0x99, 0x00, 0x00, 0x00};
    const uint8_t dsp_writes[][2] = {
        {0x5D, 0x03}, {0x00, 0x40}, {0x01, 0x30}, {0x02, 0x00}, {0x03, 0x08}, {0x05, 0x8F},
        {0x06, 0xE0}, {0x10, 0x30}, {0x11, 0x40}, {0x12, 0x00}, {0x13, 0x0D}, {0x15, 0x8A},
        {0x16, 0x06}, {0x0C, 0x7F}, {0x1C, 0x7F}, {0x6C, 0x20}, {0x4C, 0x03}};
    for (const auto& w : dsp_writes) { // MOV $F2,#reg; MOV $F3,#value
        for (uint8_t byte :
             {uint8_t(0x8F), w[0], uint8_t(0xF2), uint8_t(0x8F), w[1], uint8_t(0xF3)})
            b.push_back(byte);
    }
    for (uint8_t timer : {0xFA, 0xFB, 0xFC}) { // MOV $FA+n,#$80: timer targets set
        for (uint8_t byte : {uint8_t(0x8F), uint8_t(0x80), timer})
            b.push_back(byte);
    }
    b.push_back(0x2F); // BRA self
    b.push_back(0xFE);
    return b;
}

// Main program (emulation mode): uploads the sound block through the boot handshake, turns the
// screen on with H-DMA channel 0 writing the brightness per band of lines, enables the NMI and
// waits in WAI. The NMI handler counts frames at $0000 and writes the count into colour 0.
// clang-format off
const uint8_t kMain[] = {
    0xAD, 0x40, 0x21, 0xC9, 0xAA, 0xD0, 0xF9,       // 8000: wait for $AA
    0xAD, 0x41, 0x21, 0xC9, 0xBB, 0xD0, 0xF2,       // 8007: and $BB
    0xA9, 0x00, 0x8D, 0x42, 0x21,                   // 800E: address $0300
    0xA9, 0x03, 0x8D, 0x43, 0x21,
    0xA9, 0x01, 0x8D, 0x41, 0x21,                   // 8018: a block follows
    0xA9, 0xCC, 0x8D, 0x40, 0x21,                   // 801D: start
    0xCD, 0x40, 0x21, 0xD0, 0xFB,                   // 8022: wait for the echo
    0xA2, 0x00,                                     // 8027: X = 0
    0xBD, 0x00, 0x81, 0x8D, 0x41, 0x21,             // 8029: byte X to port 1
    0x8A, 0x8D, 0x40, 0x21,                         // 802F: index to port 0
    0xCD, 0x40, 0x21, 0xD0, 0xFB,                   // 8033: wait for the echo
    0xE8, 0xE0, 0x00, 0xD0, 0xEC,                   // 8038: next byte, until the count
    0xA9, 0x10, 0x8D, 0x42, 0x21,                   // 803D: entry $0310
    0xA9, 0x03, 0x8D, 0x43, 0x21,
    0xA9, 0x00, 0x8D, 0x41, 0x21,                   // 8047: the upload ends
    0x8A, 0x1A, 0x8D, 0x40, 0x21,                   // 804C: index + 1
    0xCD, 0x40, 0x21, 0xD0, 0xFB,                   // 8051: wait for the echo
    0xA9, 0x0F, 0x8D, 0x00, 0x21,                   // 8056: screen on
    0x9C, 0x2C, 0x21,                               // 805B: no layers: the backdrop shows
    0x9C, 0x00, 0x43,                               // 805E: H-DMA 0: mode 0 to $2100
    0x9C, 0x01, 0x43,
    0x9C, 0x02, 0x43,                               // 8064: table at $00:8200
    0xA9, 0x82, 0x8D, 0x03, 0x43,
    0x9C, 0x04, 0x43,
    0xA9, 0x01, 0x8D, 0x0C, 0x42,                   // 806F: H-DMA on
    0xA9, 0x80, 0x8D, 0x00, 0x42,                   // 8074: NMI on
    0xA9, 0x01, 0x8D, 0x06, 0x21, // 8079: mosaic size 1 (BG1, no visible effect)
    0xCB, 0x80, 0xFD,             // 807E: WAI; BRA
};
const uint8_t kNmi[] = {
    0x48, 0xEE, 0x00, 0x00,                         // 8300: PHA; INC $0000
    0x9C, 0x21, 0x21, 0xAD, 0x00, 0x00,             // colour 0 = count
    0x8D, 0x22, 0x21, 0x0A, 0x8D, 0x22, 0x21,
    0xAD, 0x10, 0x42, 0x68, 0x40,                   // acknowledge; PLA; RTI
};
const uint8_t kHdmaTable[] = {0x10, 0x0F, 0x10, 0x08, 0x10, 0x04, 0x20, 0x0C, 0x20, 0x02, 0x00};
// clang-format on

std::vector<uint8_t> cartridge() {
    std::vector<uint8_t> image = make_image({});
    std::memcpy(&image[0x0000], kMain, sizeof kMain);
    const std::vector<uint8_t> sound = sound_block();
    std::memcpy(&image[0x0100], sound.data(), sound.size());
    image[0x003A] = static_cast<uint8_t>(sound.size()); // the upload loop's byte count
    std::memcpy(&image[0x0200], kHdmaTable, sizeof kHdmaTable);
    std::memcpy(&image[0x0300], kNmi, sizeof kNmi);
    image[0x7FFA] = 0x00; // emulation-mode NMI vector $8300
    image[0x7FFB] = 0x83;
    fix_checksum(image, false);
    return image;
}

uint64_t fnv(const void* bytes, size_t count, uint64_t h = 1469598103934665603ull) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < count; ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

using SoundBlock = std::array<int16_t, SOUND_BLOCK_SAMPLES>;

// What one frame leaves behind: the picture, work RAM, the sound side (sound RAM, the DSP
// register file and each voice's envelope) and the rendered sound block.
struct FrameRecord {
    uint64_t picture;
    uint64_t ram;
    uint64_t sound_state;
    SoundBlock samples;
    bool operator==(const FrameRecord&) const = default;
};

bool audible(const SoundBlock& samples) {
    for (int16_t s : samples)
        if (s != 0) return true;
    return false;
}

// Index of the first differing sample, or -1.
int first_sample_difference(const SoundBlock& a, const SoundBlock& b) {
    for (int i = 0; i < SOUND_BLOCK_SAMPLES; ++i)
        if (a[i] != b[i]) return i;
    return -1;
}

FrameRecord run_one_frame() {
    run_frame();
    FrameRecord r{};
    sound_mix_samples(r.samples.data());
    uint64_t sound = fnv(apu_internal.sound_ram, APU_SOUND_RAM_SIZE);
    sound = fnv(apu_state.dsp_regs, sizeof apu_state.dsp_regs, sound);
    for (const SoundChannel& ch : sound_data.channels) {
        sound = fnv(&ch.envelope_state, sizeof ch.envelope_state, sound);
        sound = fnv(&ch.envelope_level, sizeof ch.envelope_level, sound);
    }
    const uint32_t rows = ppu_derived.rendered_height;
    r.picture = fnv(frame_buffer, size_t(rows) * FRAME_PITCH_BYTES);
    r.ram = fnv(console_memory.ram, RAM_SIZE);
    r.sound_state = sound;
    return r;
}

// Runs `frames` frames and checks each against `expected`, the sound sample by sample.
void expect_frames(const std::vector<FrameRecord>& expected, const char* what) {
    for (size_t n = 0; n < expected.size(); ++n) {
        const FrameRecord got = run_one_frame();
        const int sample = first_sample_difference(got.samples, expected[n].samples);
        ASSERT_EQ(sample, -1) << what << ": frame " << n << ", sample " << sample << ": "
                              << got.samples[sample] << " instead of "
                              << expected[n].samples[sample];
        ASSERT_EQ(got.picture, expected[n].picture) << what << ": frame " << n;
        ASSERT_EQ(got.ram, expected[n].ram) << what << ": frame " << n;
        ASSERT_EQ(got.sound_state, expected[n].sound_state) << what << ": frame " << n;
    }
}

std::vector<uint8_t> frozen() {
    StateBuffer b;
    EXPECT_TRUE(state_buffer_create(&b));
    EXPECT_EQ(freeze_state(&b), 1);
    std::vector<uint8_t> bytes(b.data, b.data + b.size);
    state_buffer_free(&b);
    return bytes;
}

// Offset of the first differing byte, or -1 when equal.
long first_difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return static_cast<long>(i);
    return a.size() == b.size() ? -1 : static_cast<long>(n);
}

int thaw_bytes(const std::vector<uint8_t>& bytes) {
    StateBuffer b;
    state_buffer_reader(&b, bytes.data(), bytes.size());
    return thaw_state(&b);
}

class FreezeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(boot_image(cartridge()), 0);
        for (int n = 0; n < 30; ++n)
            run_one_frame();
        ASSERT_GT(console_memory.ram[0], 20) << "the NMI handler counts frames";
    }
};

TEST_F(FreezeTest, RoundTripContinuesPictureRamAndSoundIdentically) {
    // The program is in the state the test is about: voices playing, H-DMA bands on screen.
    EXPECT_TRUE(audible(run_one_frame().samples));
    EXPECT_NE(frame_buffer[5 * FRAME_ROW_PIXELS], frame_buffer[20 * FRAME_ROW_PIXELS]);
    ASSERT_EQ(sound_data.channels[1].envelope_state, ENV_DECAY);

    const std::vector<uint8_t> state = frozen();
    ASSERT_EQ(state.size(), FROZEN_STATE_SIZE);
    std::vector<FrameRecord> straight;
    for (int n = 0; n < 300; ++n)
        straight.push_back(run_one_frame());
    EXPECT_EQ(sound_data.channels[1].envelope_state, ENV_SUSTAIN) << "the decay has passed";

    ASSERT_EQ(thaw_bytes(state), 1);
    EXPECT_EQ(first_difference(frozen(), state), -1) << "a thaw restores every frozen byte";
    expect_frames(straight, "after the thaw");
}

// Freezes at consecutive frames catch the voices at every point of their blocks: mid-block,
// just past a block boundary, mid-way between two source samples.
TEST_F(FreezeTest, RoundTripAtManyPointsOfTheSample) {
    for (int point = 0; point < 12; ++point) {
        SCOPED_TRACE(point);
        const std::vector<uint8_t> state = frozen();
        std::vector<FrameRecord> straight;
        for (int n = 0; n < 8; ++n)
            straight.push_back(run_one_frame());
        ASSERT_EQ(thaw_bytes(state), 1);
        expect_frames(straight, "after the thaw");
        // The next point: another pitch for a frame moves the voices elsewhere in their blocks.
        ASSERT_EQ(thaw_bytes(state), 1);
        {
            std::lock_guard<std::mutex> hold(SoundLock);
            for (int v = 0; v < 2; ++v) {
                apu_internal.sound_ram[0xF2] = static_cast<uint8_t>(v * 16 + DSP_PL);
                apu_set_dsp(static_cast<uint8_t>(0x13 * point + 0x40 * v));
            }
        }
        run_one_frame();
    }
}

TEST_F(FreezeTest, BlockLayout) {
    const std::vector<uint8_t> state = frozen();
    ASSERT_EQ(state.size(), FROZEN_STATE_SIZE);
    EXPECT_EQ(std::string(state.begin(), state.begin() + 11), "CPU:000076:");
    // Every header in order, each block's declared length, and what its fields pack into.
    struct Row {
        const char* name;
        uint32_t length;
        uint32_t packed;
    };
    const Row rows[] = {{"CPU", 76, 33},    {"REG", 16, 16},   {"PPU", 2774, 2625},
                        {"DMA", 176, 152},  {"VRA", 65536, 0}, {"RAM", 131072, 0},
                        {"SRA", 131072, 0}, {"FIL", 32768, 0}, {"APU", 223, 222},
                        {"ARE", 8, 7},      {"ARA", 65536, 0}, {"SOU", 1596, 984}};
    size_t at = 0;
    for (const Row& row : rows) {
        char header[12];
        std::snprintf(header, sizeof header, "%s:%06u:", row.name, row.length);
        EXPECT_EQ(std::string(state.begin() + at, state.begin() + at + 11), header);
        if (row.packed) {
            EXPECT_EQ(frozen_state_field_bytes(row.name), row.packed) << row.name;
        }
        at += 11 + row.length;
    }
    EXPECT_EQ(at, state.size());

    // Big-endian values: the register block starts pb, db, then p high byte first.
    const size_t reg = 11 + 76 + 11;
    EXPECT_EQ(state[reg], cpu_registers.pb);
    EXPECT_EQ(state[reg + 2], cpu_registers.p >> 8);
    EXPECT_EQ(state[reg + 3], cpu_registers.p & 0xFF);
}

TEST_F(FreezeTest, StateWithoutSoundThawsWithSoundOff) {
    apu_settings.sound_enabled = 0;
    const std::vector<uint8_t> state = frozen();
    apu_settings.sound_enabled = 1;
    ASSERT_EQ(state.size(), FROZEN_STATE_SIZE_NO_SOUND);
    // Zero bytes after the eight blocks (empty sound headers) read as a state without sound too.
    std::vector<uint8_t> padded = state;
    padded.resize(state.size() + 44, 0);
    ASSERT_EQ(thaw_bytes(padded), 1);
    ASSERT_EQ(thaw_bytes(state), 1);
    EXPECT_EQ(apu_settings.sound_enabled, 0);
    EXPECT_EQ(apu_internal.apu_executing, 0);
    EXPECT_EQ(sound_muted, 1);
    apu_settings.sound_enabled = 1;
}

TEST_F(FreezeTest, ToleratedVariationsOfTheFormat) {
    const std::vector<uint8_t> state = frozen();
    const size_t reg = 11 + 76;
    const size_t ppu = reg + 11 + 16;
    const size_t dma = ppu + 11 + 2774;

    // Another block name is accepted.
    std::vector<uint8_t> renamed = state;
    std::memcpy(&renamed[reg], "XYZ", 3);
    EXPECT_EQ(thaw_bytes(renamed), 1);
    EXPECT_EQ(first_difference(frozen(), state), -1);

    // A longer payload is read up to the expected length and the rest skipped.
    std::vector<uint8_t> longer = state;
    longer.insert(longer.begin() + ppu + 11 + 2774, {1, 2, 3, 4, 5});
    std::memcpy(&longer[ppu + 4], "002779", 6);
    EXPECT_EQ(thaw_bytes(longer), 1);
    EXPECT_EQ(first_difference(frozen(), state), -1);

    // A shorter one leaves the fields beyond it 0: channel 7's last field is in byte 151.
    std::vector<uint8_t> shorter = state;
    shorter.erase(shorter.begin() + dma + 11 + 151, shorter.begin() + dma + 11 + 176);
    std::memcpy(&shorter[dma + 4], "000151", 6);
    dma_channels[7].first_line = 1;
    EXPECT_EQ(thaw_bytes(shorter), 1);
    EXPECT_EQ(dma_channels[7].first_line, 0);
}

// The H timer sits inside the line or just past it (off); a thawed position elsewhere is parked
// past the line.
TEST_F(FreezeTest, ThawedHTimerPositionStaysInsideTheLine) {
    const struct {
        int16_t frozen, thawed;
    } cases[] = {{-2, 1369}, {-1, -1}, {700, 700}, {1369, 1369}, {1370, 1369}, {30000, 1369}};
    for (const auto& c : cases) {
        ppu_state.h_timer_position = c.frozen;
        ASSERT_EQ(thaw_bytes(frozen()), 1) << c.frozen;
        EXPECT_EQ(ppu_state.h_timer_position, c.thawed) << c.frozen;
    }
}

// A refused state returns -1 and leaves the machine exactly as it was.
TEST_F(FreezeTest, RefusedStatesLeaveTheMachineUnchanged) {
    const std::vector<uint8_t> good = frozen();
    const size_t vra = 11 + 76 + 11 + 16 + 11 + 2774 + 11 + 176;
    const size_t apu = vra + 11 + 65536 + 11 + 131072 + 11 + 131072 + 11 + 32768;
    const size_t sou = good.size() - 1596 - 11;

    // A value out of range, frozen from a machine that holds it.
    auto with = [](const std::function<void(bool)>& set) {
        set(true);
        std::vector<uint8_t> bytes = frozen();
        set(false);
        return bytes;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"cut inside a header", {good.begin(), good.begin() + 7}});
    cases.push_back({"cut inside VRA", {good.begin(), good.begin() + vra + 11 + 1000}});
    cases.push_back({"cut inside SOU", {good.begin(), good.begin() + sou + 11 + 100}});
    cases.push_back({"cut inside the APU header", {good.begin(), good.begin() + apu + 5}});
    Case digits{"non-digit length", good};
    digits.bytes[5] = 'x';
    cases.push_back(digits);
    Case colon{"missing separator", good};
    colon.bytes[3] = '-';
    cases.push_back(colon);
    Case huge{"length past the end", good};
    std::memcpy(&huge.bytes[vra + 4], "999999", 6);
    cases.push_back(huge);
    cases.push_back(
        {"picture height", with([](bool on) { ppu_state.screen_height = on ? 300 : 224; })});
    cases.push_back({"work-RAM port address",
                     with([](bool on) { ppu_state.wram_address = on ? 0x20000 : 0; })});
    cases.push_back(
        {"ROM access time", with([](bool on) { cpu_state.fast_rom_speed = on ? 0 : 8; })});
    cases.push_back({"scanline", with([](bool on) { cpu_state.v_counter = on ? 400 : 0; })});
    cases.push_back(
        {"timer target", with([](bool on) { apu_state.timer_target[1] = on ? 300 : 256; })});
    cases.push_back(
        {"echo position", with([](bool on) { sound_data.echo_position = on ? -4 : 0; })});
    cases.push_back({"sample address", with([](bool on) {
                         sound_data.channels[3].block_address = on ? 0x123456 : 0;
                     })});
    cases.push_back(
        {"boot upload state", with([](bool on) { apu_state.boot_upload_state = on ? 0 : 9; })});

    const std::vector<uint8_t> before = frozen();
    for (const Case& c : cases) {
        StateBuffer b;
        state_buffer_reader(&b, c.bytes.data(), c.bytes.size());
        EXPECT_EQ(thaw_state(&b), -1) << c.what;
        EXPECT_EQ(b.position, 0u) << c.what;
        EXPECT_EQ(first_difference(frozen(), before), -1) << c.what;
    }
    // The machine still runs on as before.
    EXPECT_EQ(thaw_bytes(good), 1);
}

TEST_F(FreezeTest, WriterKeepsToTheBufferAndTheGamesMute) {
    StateBuffer b;
    ASSERT_TRUE(state_buffer_create(&b));
    EXPECT_EQ(freeze_state(&b), 1);
    EXPECT_EQ(b.size, FROZEN_STATE_SIZE);
    // A second state does not fit behind the first.
    EXPECT_EQ(freeze_state(&b), -1);
    EXPECT_EQ(b.position, FROZEN_STATE_SIZE);

    // The game muted the DSP through FLG: freezing and thawing keep that mute.
    {
        std::lock_guard<std::mutex> hold(SoundLock);
        apu_internal.sound_ram[0xF2] = DSP_FLG;
        apu_set_dsp(0x60);
    }
    ASSERT_EQ(sound_muted, 1);
    b.position = 0;
    EXPECT_EQ(freeze_state(&b), 1);
    EXPECT_EQ(sound_muted, 1);
    b.position = 0;
    EXPECT_EQ(thaw_state(&b), 1);
    EXPECT_EQ(sound_muted, 1);
    state_buffer_free(&b);
}

} // namespace
