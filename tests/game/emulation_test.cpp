// The emulation interface: game start, level start parameters, frame conversion, joypad tables.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "console/cpu/cpu.h"
#include "console/ppu/ppu.h"
#include "game/game.h"
#include "gfx/gfx.h"
#include "gfx/gfx_testing.h"
#include "store/store.h"
#include "tests/game/game_fixture.h"

namespace {

// Keeps the last picture it was given.
class CaptureTexture final : public Texture {
public:
    CaptureTexture() : Texture(0) {}
    // Copies width * height * 4 bytes, so the picture can still be read after the uploader's
    // buffer is reused. Rows are taken as tightly packed, four bytes per pixel, in the order they
    // arrive.
    void Update(uint32_t width, uint32_t height, const void* pixels) override {
        m_width = width;
        m_height = height;
        const auto* p = static_cast<const uint8_t*>(pixels);
        bytes.assign(p, p + size_t(width) * height * 4);
        ++updates;
    }
    std::vector<uint8_t> bytes;
    int updates = 0;
};

// Red sits in bits 11-15, green in 6-10, blue in 0-4, and bit 5 is the flag. A five-bit value is
// multiplied by 8, so 31 becomes 248 rather than 255; 0x0841 has a 1 in all three fields and gives
// 8, 8, 8.
TEST(FrameConversion, PixelsBecomeRgbaBytes) {
    struct Case {
        uint16_t pixel;
        uint8_t r, g, b;
    };
    const Case cases[] = {
        {0xFFFF, 248, 248, 248}, // white
        {0xFFDF, 248, 248, 248}, // white without the colour-math flag
        {0x0020, 0, 0, 0},       // the flag alone is dropped
        {0xF800, 248, 0, 0},     {0x07C0, 0, 248, 0},
        {0x001F, 0, 0, 248},     {0x0841, 8, 8, 8}, // the lowest bit of each field
    };
    // 13 wide: one group of eight and a tail.
    std::vector<uint16_t> frame(13);
    for (const Case& c : cases) {
        std::fill(frame.begin(), frame.end(), c.pixel);
        std::vector<uint32_t> out(13);
        convert_frame_rgba(frame.data(), 13, 1, 26, out.data());
        // Pixels 0 and 7 are the ends of the group of eight, 8 and 12 the ends of the tail, so
        // both paths are checked at their borders.
        for (uint32_t x : {0u, 7u, 8u, 12u}) {
            uint8_t bytes[4];
            // Copying to bytes checks the order in memory, which is what a texture upload reads,
            // instead of the value of the 32-bit word.
            std::memcpy(bytes, &out[x], 4);
            EXPECT_EQ(bytes[0], c.r) << std::hex << c.pixel << " at " << x;
            EXPECT_EQ(bytes[1], c.g) << std::hex << c.pixel;
            EXPECT_EQ(bytes[2], c.b) << std::hex << c.pixel;
            EXPECT_EQ(bytes[3], 255) << std::hex << c.pixel;
        }
    }
}

TEST(FrameConversion, EightAtATimeMatchesPixelByPixelAndFlipsRows) {
    const uint32_t width = 512, height = 478, pitch = 1024;
    // The pitch is in bytes: 1024 bytes are 512 pixels of 16 bits, which is the row stride used
    // here and in the lookup below.
    std::vector<uint16_t> frame(size_t(height) * 512);
    // A fixed seed gives the same picture on every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (uint16_t& p : frame)
        p = static_cast<uint16_t>(random());
    std::vector<uint32_t> out(size_t(width) * height);
    convert_frame_rgba(frame.data(), width, height, pitch, out.data());
    // The step of 59 samples output rows 0, 59 and so on to 472, and every pixel in them. Output
    // row 0 must come from source row 477, and output row 472 from source row 5.
    for (uint32_t r = 0; r < height; r += 59) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t p = frame[size_t(height - 1 - r) * 512 + x];
            // As a little-endian word the bytes R, G, B, A put red at bits 3-7, green at 11-15 and
            // blue at 19-23. Blue 31 becomes 0x00F80000.
            const uint32_t want =
                0xFF000000u | (p & 0x1F) << 19 | ((p >> 6) & 0x1F) << 11 | ((p >> 11) & 0x1F) << 3;
            ASSERT_EQ(out[size_t(r) * width + x], want) << "row " << r << " x " << x;
        }
    }
}

TEST(FrameConversion, PresentUploadsBottomRowFirstToTheGameTexture) {
    // The registry is global, so it is emptied before and after. The texture is handed over as a
    // unique_ptr, and the raw pointer may be used just until the final clear.
    ClearTextureRegistry();
    auto* texture =
        static_cast<CaptureTexture*>(RegisterTexture("game", std::make_unique<CaptureTexture>()));
    std::memset(frame_buffer, 0, size_t(FRAME_ROWS) * FRAME_PITCH_BYTES);
    frame_buffer[223 * FRAME_ROW_PIXELS + 0] = 0xF800; // bottom row of a 224-line picture: red
    frame_buffer[0] = 0x001F;                          // top row: blue
    emulation_present_frame(256, 224, FRAME_PITCH_BYTES);
    ASSERT_EQ(texture->updates, 1);
    EXPECT_EQ(texture->Width(), 256u);
    EXPECT_EQ(texture->Height(), 224u);
    EXPECT_EQ(texture->bytes[0], 248); // first output row = bottom row
    EXPECT_EQ(texture->bytes[2], 0);
    // Offset 223 * 256 * 4 is the first pixel of the last output row, and + 2 is its blue byte, so
    // the blue top row has ended up last.
    EXPECT_EQ(texture->bytes[223 * 256 * 4 + 2], 248);

    // Shapes that do not fit in the frame buffer are dropped.
    emulation_present_frame(513, 224, FRAME_PITCH_BYTES);
    emulation_present_frame(256, 479, FRAME_PITCH_BYTES);
    // Width and height are the largest accepted ones here, so the pitch alone causes the refusal.
    emulation_present_frame(512, 478, 2048);
    emulation_present_frame(256, 0, FRAME_PITCH_BYTES);
    EXPECT_EQ(texture->updates, 1);
    // The largest shape still goes through, which shows that the four calls before it were dropped
    // for their shape and not because uploads had stopped.
    emulation_present_frame(512, 478, FRAME_PITCH_BYTES);
    EXPECT_EQ(texture->updates, 2);
    ClearTextureRegistry();
}

TEST(Joypad, ActionsMapToEachGamesBits) {
    // clang-format off
    const uint32_t bits[2][13] = {
        {0x0800, 0x0400, 0x0200, 0x0100, 0x8000, 0x0080, 0x4000, 0x0040, 0x0020, 0, 0, 0x2000, 0x1000},
        {0x0800, 0x0400, 0x0200, 0x0100, 0x8000, 0x0080, 0x4000, 0x0040, 0, 0x0020, 0x0010, 0x2000, 0x1000},
    };
    // clang-format on
    for (uint32_t game = 0; game < 2; ++game) {
        g_settings.currentGame = game;
        for (uint32_t action = 0; action < 13; ++action) {
            for (uint32_t pad = 0; pad < 2; ++pad) {
                joypad_words[0] = joypad_words[1] = 0;
                set_joypad_button(pad, action, true);
                EXPECT_EQ(joypad_words[pad], bits[game][action]) << game << " " << action;
                EXPECT_EQ(joypad_words[1 - pad], 0u);
                emulation_clear_joypads(); // the press is no tap any more
                joypad_words[pad] = 0xFFFF;
                set_joypad_button(pad, action, false);
                EXPECT_EQ(joypad_words[pad], 0xFFFFu & ~bits[game][action]);
            }
        }
    }
    joypad_words[0] = joypad_words[1] = 0;
    set_joypad_button(2, 4, true);
    set_joypad_button(0, 13, true);
    EXPECT_EQ(joypad_words[0] | joypad_words[1], 0u);
    // Any other stored game counts as the first, as everywhere else.
    g_settings.currentGame = 5;
    set_joypad_button(0, 4, true);
    EXPECT_EQ(joypad_words[0], bits[0][4]);
    emulation_clear_joypads();
    g_settings.currentGame = 0;
}

TEST(Joypad, SecondGameFaceButtonsStandForStartBeforeTheLevel) {
    struct Case {
        GameIndex game;
        uint8_t levelEntered;
        JoypadAction action;
        bool pressed;
        bool taken;
    };
    const Case cases[] = {
        {1, 0, JOYPAD_B, true, true},       {1, 0, JOYPAD_X, true, true},
        {1, 0, JOYPAD_B, false, false},     {1, 0, JOYPAD_UP, true, false},
        {1, 0, JOYPAD_SELECT, true, false}, {1, 1, JOYPAD_A, true, false},
        {0, 0, JOYPAD_A, true, false},
    };
    for (const Case& c : cases) {
        g_settings.currentGame = c.game;
        level_entered = c.levelEntered;
        joypad_words[0] = joypad_words[1] = 0;
        EXPECT_EQ(press_start_for_face_button(c.game, c.action, c.pressed), c.taken) << c.action;
        EXPECT_EQ(joypad_words[0], c.taken ? 0x1000u : 0u) << c.action;
        EXPECT_EQ(joypad_words[1], 0u);
    }
    level_entered = 0;
    emulation_clear_joypads();
    g_settings.currentGame = 0;
}

// Each decimal digit takes one nibble, so 1234 is 0x1234. The second argument of from_bcd is the
// number of digits to read: 4 for a word, 8 for the 32-bit value at the end.
TEST(Bcd, Conversions) {
    const struct {
        uint32_t value;
        uint16_t bcd;
    } cases[] = {{0, 0x0000}, {10, 0x0010}, {99, 0x0099}, {255, 0x0255}, {1234, 0x1234}};
    for (const auto& c : cases) {
        EXPECT_EQ(to_bcd(c.value), c.bcd) << c.value;
        EXPECT_EQ(from_bcd(c.bcd, 4), c.value) << c.value;
    }
    EXPECT_EQ(from_bcd(0x00012350, 8), 12350u);
}

// A cartridge that only loops at $8000, and a level-start state frozen from it.
class GameStart : public ::testing::Test {
protected:
    // The cartridge has to be loaded before its state can be frozen. The order of the archive.add
    // calls matters as well: tests below replace files[0] as the first image and keep the first
    // two entries to drop the level states.
    void SetUp() override {
        start_console_memory();
        TestCartridge cart;
        cart.put(0x808000, {0x80, 0xFE}); // BRA self
        image = cart.finish();
        archive.add("roms\\quovels.rom", image);
        archive.add("roms\\tovik.rom", image);
        ASSERT_TRUE(memory_init());
        ASSERT_EQ(load_rom(nullptr, image.data(), image.size()), 0);
        StateBuffer b;
        ASSERT_TRUE(state_buffer_create(&b));
        ASSERT_EQ(freeze_state(&b), 1);
        // The bytes are copied out before state_buffer_free gives the buffer up.
        level.assign(b.data, b.data + b.size);
        state_buffer_free(&b);
        archive.add("roms\\quovels_level.vqk", level);
        archive.add("roms\\tovik_level.vqk", level);
        level_start_params = LevelStartParams{};
    }
    void TearDown() override {
        emulation_destroy();
        level_start_params = LevelStartParams{};
    }
    // Masking maps banks $7E and $7F onto the 128 KiB array: 0x7E1E72 becomes index 0x1E72, and
    // 0x7F0000 becomes 0x10000.
    uint8_t ram(uint32_t address) const { return console_memory.ram[address & 0x1FFFF]; }

    TestArchive archive;
    std::vector<uint8_t> image;
    std::vector<uint8_t> level;
};

// Names must match exactly: a capital, a trailing space or an extra digit is refused with
// 0xFFFFFFFF. The flag is cleared before each call so that a refused start which sets it would
// show.
TEST_F(GameStart, UnknownIdentifiersChangeNothing) {
    for (const char* id : {"Quovels", "quovels ", "", "tovik2", "TOVIK"}) {
        resume_allowed = 0;
        EXPECT_EQ(emulation_init(id), 0xFFFFFFFFu) << id;
        EXPECT_EQ(resume_allowed, 0) << id;
        EXPECT_TRUE(installed_hooks.empty());
    }
    EXPECT_EQ(emulation_init(nullptr), 0xFFFFFFFFu);
}

// Counters arrive in RAM as BCD, so 99 is stored as 0x0099, and the player count is stored less
// one. The fifth parameter decides which hero byte gets the 2: with 0 it is player one's, with 1
// player two's.
TEST_F(GameStart, StartParametersReachEmulatedRam) {
    struct Case {
        const char* id;
        LevelStartParams params;
        uint8_t hero1, hero2;
        uint16_t counter_a, counter_b;
    };
    const Case cases[] = {
        {"quovels", {5, 52, 10, 0, 0, 2}, 2, 0, 0x0010, 0x0000},
        {"quovels", {1, 0, 99, 10, 1, 1}, 0, 2, 0x0099, 0x0010},
        {"tovik", {18, 7, 10, 10, 1, 2}, 0, 2, 0x0010, 0x0010},
    };
    for (const Case& c : cases) {
        level_start_params = c.params;
        // A button left held from before must be gone after the start.
        joypad_words[0] = 0x8000;
        ASSERT_EQ(emulation_init(c.id), 0u);
        const GameRamMap& map = game_ram_maps[emulation_game];
        EXPECT_EQ(joypad_words[0], 0u);
        EXPECT_EQ(ram(map.address[RAM_LEVEL]), c.params.start_level);
        EXPECT_EQ(ram(map.address[RAM_HERO_P1]), c.hero1);
        EXPECT_EQ(ram(map.address[RAM_HERO_P2]), c.hero2);
        EXPECT_EQ(ram(map.address[RAM_LEVEL_START]), 1);
        EXPECT_EQ(ram(map.address[RAM_PLAYERS]), c.params.player_count - 1);
        EXPECT_EQ(peek_word(map.address[RAM_COUNTER_A]), c.counter_a);
        EXPECT_EQ(peek_word(map.address[RAM_COUNTER_B]), c.counter_b);
        // An address of 0 marks a value that this game does not have.
        if (map.address[RAM_BONUS]) {
            EXPECT_EQ(ram(map.address[RAM_BONUS]), c.params.bonus);
        }
        EXPECT_EQ(installed_hooks.size(), game_hooks(emulation_game).size());
        emulation_destroy();
    }
}

// Writing the level parameters must not advance the CPU's cycle count, or the restored machine
// would lose time within its frame. The state is thawed first so that there is a running machine
// to write into.
TEST_F(GameStart, LevelWritesTakeNoEmulatedTime) {
    StateBuffer b;
    state_buffer_reader(&b, level.data(), level.size());
    ASSERT_EQ(thaw_state(&b), 1);
    const int32_t cycles = cpu_state.cycles;
    emulation_load_level(10, 10);
    EXPECT_EQ(cpu_state.cycles, cycles);
}

// Start level 255 means a plain boot: neither the level state nor the parameters are applied, and
// the looping program itself writes no RAM.
TEST_F(GameStart, LevelTwoHundredFiftyFiveBootsWithoutWritingRam) {
    level_start_params.start_level = 255;
    ASSERT_EQ(emulation_init("quovels"), 0u);
    const GameRamMap& map = game_ram_maps[0];
    for (uint32_t a : map.address)
        EXPECT_EQ(ram(a), 0x55) << std::hex << a; // as the reset fills work RAM
}

// The whole start: image from the archive, patches, hooks, and a first frame that reaches a hook.
TEST_F(GameStart, FirstFrameRunsIntoAHook) {
    TestCartridge cart;
    cart.put(0x808000, {0x5C, 0x16, 0x85, 0x80}); // JML $808516
    cart.put(0x808516, {0xEA, 0x80, 0xFE});       // enter_level: NOP; BRA self
    // Entry 0 is the first game's image from SetUp. The index holds pointers into these vectors,
    // so publish must follow to replace the stale ones.
    archive.files[0].second = cart.finish();
    archive.publish();
    level_start_params.start_level = 255;
    level_entered = 0;
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(emulation_init("quovels"), 0u);
    const std::string out = ::testing::internal::GetCapturedStdout();
    // The frame runs inside emulation_init, as the hook's line is already in its output. The loop
    // sits behind the hooked byte, so the line appears once.
    EXPECT_EQ(out, "emulation_init()\nHOOK: enter_level\n");
    EXPECT_EQ(level_entered, 1);
    EXPECT_EQ(bus_peek_byte(0x808C9E), 0x00);
    // The cartridge holds 0 here, so 0x40 and the 0x20 below come from the ROM patches.
    EXPECT_EQ(bus_peek_byte(0x808C9F), 0x40);
    EXPECT_EQ(bus_peek_byte(0x80914E), 0x20);
}

TEST_F(GameStart, ATapBetweenTwoFramesHoldsItsButtonForOneEmulatedFrame) {
    // Steps: p press B, r release it, c clear the joypads, f an emulated frame. `seen` has one
    // letter per frame: whether the console's read of the pad had B.
    struct Case {
        const char* steps;
        const char* seen;
        bool heldAfter;
    };
    const Case cases[] = {
        {"prff", "10", false},   // a tap: one frame
        {"pfrf", "10", false},   // held over a frame: let go at once
        {"pffrf", "110", false}, //
        {"prpff", "11", true},   // pressed again before the frame: held on
        {"prprf", "1", false},   // two taps in one frame: one frame
        {"prcf", "0", false},    // the joypads cleared: the tap is gone
    };
    ASSERT_EQ(emulation_init("quovels"), 0u);
    for (const Case& c : cases) {
        emulation_clear_joypads();
        std::string seen;
        for (const char* step = c.steps; *step != '\0'; ++step) {
            switch (*step) {
            case 'p': set_joypad_button(0, JOYPAD_B, true); break;
            case 'r': set_joypad_button(0, JOYPAD_B, false); break;
            case 'c': emulation_clear_joypads(); break;
            case 'f':
                emulation_run_frame();
                seen += (joypad_ports[0].latched_buttons & 0x8000) ? '1' : '0';
                break;
            }
        }
        EXPECT_EQ(seen, c.seen) << c.steps;
        EXPECT_EQ((joypad_words[0] & 0x8000) != 0, c.heldAfter) << c.steps;
    }
    emulation_clear_joypads();
}

TEST_F(GameStart, MissingFilesStillStartAGame) {
    // No level-start state: the parameters are written into the freshly booted machine.
    archive.files.resize(2);
    archive.publish();
    EXPECT_EQ(emulation_init("tovik"), 0u);
    EXPECT_EQ(peek_word(game_ram_maps[1].address[RAM_COUNTER_A]), 0x0010);
    emulation_destroy();
    // No image at all: nothing is mapped, so nothing is patched or hooked.
    archive.files.clear();
    // Without this the index would still point at the data that clear has freed.
    archive.publish();
    EXPECT_EQ(emulation_init("tovik"), 0u);
    EXPECT_TRUE(installed_hooks.empty());
}

} // namespace
