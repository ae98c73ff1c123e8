// The emulation interface: starting a game, level starts, frame output, joypad actions and reads
// of emulated memory.

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>

#include "console/apu/apu.h"
#include "console/cpu/cpu.h"
#include "console/ppu/ppu.h"
#include "game/game.h"
#include "game/game_internal.h"
#include "gfx/gfx.h"
#include "platform/platform.h"
#include "store/store.h"

// clang-format off
const GameRamMap game_ram_maps[GAME_COUNT] = {
    {{0x7E1E84, 0x7E1E86, 0x7E1E88, 0x7E1E8A, 0x7E1D50, 0x7E1D52, 0x7E1E7C, 0x7E1F50, 0x7E1F9C}},
    {{0x7E1DA5, 0x7E1DA7, 0x7E1DA9, 0x7E1DAB, 0x7E1E03, 0x7E1E05, 0x7E1CDD, 0,        0x7E1FC3}},
};
// clang-format on

LevelStartParams level_start_params;
uint8_t resume_allowed = 1;
uint8_t level_entered = 0;
uint8_t epic_fail_candidate = 1;
GameIndex emulation_game = 0;

namespace {

const char* const GAME_IDENTIFIERS[GAME_COUNT] = {"quovels", "tovik"};

// Joypad bit of each action per game; 0 = the game has no such button.
// clang-format off
const uint16_t JOYPAD_BITS[GAME_COUNT][JOYPAD_ACTION_COUNT] = {
    {0x0800, 0x0400, 0x0200, 0x0100, 0x8000, 0x0080, 0x4000, 0x0040, 0x0020, 0,      0,      0x2000, 0x1000},
    {0x0800, 0x0400, 0x0200, 0x0100, 0x8000, 0x0080, 0x4000, 0x0040, 0,      0x0020, 0x0010, 0x2000, 0x1000},
};
// clang-format on

// The converted picture; allocated once at the largest frame size and kept.
uint32_t* rgba_pixels = nullptr;

// Buttons pressed since the last emulated frame began, and those of them let go again before it
// ran: a tap shorter than a frame still holds its button for one emulated frame.
uint32_t fresh_presses[2];
uint32_t late_releases[2];

// A CPU data write that takes no emulated time.
void write_start_byte(uint32_t address, uint8_t value) {
    if (address == 0) return;
    const int32_t cycles = cpu_state.cycles;
    uint8_t* const idle = cpu_state.idle_loop_address;
    bus_set_byte(value, address);
    cpu_state.cycles = cycles;
    cpu_state.idle_loop_address = idle;
}

} // namespace

const char* game_identifier(GameIndex game) {
    return game < GAME_COUNT ? GAME_IDENTIFIERS[game] : "";
}

uint8_t* game_block_pointer(uint32_t address) {
    const ConsoleMemory& m = console_memory;
    const uintptr_t entry = m.read_map[(address >> 12) & 0xFFF];
    if (entry < MAP_SENTINEL_LIMIT) return nullptr;
    return reinterpret_cast<uint8_t*>(entry) + (address & 0xFFFF);
}

uint8_t game_peek_byte(uint32_t address) {
    const uint8_t* p = game_block_pointer(address & 0xFFFFFF);
    return p ? *p : 0;
}

uint16_t peek_word(uint32_t address) {
    return static_cast<uint16_t>(game_peek_byte(address) | (game_peek_byte(address + 1) << 8));
}

uint16_t to_bcd(uint32_t value) {
    uint32_t bcd = 0;
    for (uint32_t shift = 0; shift < 16; shift += 4, value /= 10)
        bcd |= (value % 10) << shift;
    return static_cast<uint16_t>(bcd);
}

uint32_t from_bcd(uint32_t bcd, uint32_t digits) {
    uint32_t value = 0;
    uint32_t scale = 1;
    for (uint32_t k = 0; k < digits; ++k, scale *= 10)
        value += ((bcd >> (4 * k)) & 0xF) * scale;
    return value;
}

void game_print(const char* line) {
    std::fputs(line, stdout);
    std::fflush(stdout);
}

uint32_t emulation_init(const char* identifier) {
    game_print("emulation_init()\n");
    GameIndex game = GAME_COUNT;
    for (GameIndex g = 0; g < GAME_COUNT; ++g)
        if (identifier && std::strcmp(identifier, GAME_IDENTIFIERS[g]) == 0) game = g;
    if (game == GAME_COUNT) return 0xFFFFFFFF;
    resume_allowed = 1;
    emulation_game = game;
    emulation_clear_joypads();
    // Hooks left from a game that was not unhooked belong to the image about to be replaced.
    installed_hooks.clear();

    cpu_set_hook_handler(op_wdm_hook);
    ppu_set_present_callback(emulation_present_frame);
    (void)memory_init();
    {
        DataFile rom("roms\\%s.rom", identifier, 0);
        if (load_rom(nullptr, rom.data, rom.data ? rom.size : 0) == -1)
            DebugLog("emulation_init: the image of '%s' did not load", identifier);
        apply_rom_patches(game_rom_patches(game));
        install_hooks(game_hooks(game));
        if (level_start_params.start_level < 255)
            emulation_load_level(level_start_params.counter_a, level_start_params.counter_b);
        run_frame();
    }
    return 0;
}

void emulation_load_level(uint8_t counter_a, uint8_t counter_b) {
    const GameIndex game = emulation_game < GAME_COUNT ? emulation_game : 0;
    {
        DataFile level("roms\\%s_level.vqk", game_identifier(game), 0);
        StateBuffer stream;
        state_buffer_reader(&stream, level.data, level.data ? level.size : 0);
        if (thaw_state(&stream) != 1) DebugLog("emulation_load_level: no level start thawed");
    }
    const GameRamMap& map = game_ram_maps[game];
    const LevelStartParams& p = level_start_params;
    write_start_byte(map.address[RAM_BONUS], p.bonus);
    write_start_byte(map.address[RAM_LEVEL], p.start_level);
    write_start_byte(map.address[RAM_HERO_P1], p.first_hero ? 0 : 2);
    write_start_byte(map.address[RAM_HERO_P2], p.first_hero ? 2 : 0);
    write_start_byte(map.address[RAM_LEVEL_START], 1);
    write_start_byte(map.address[RAM_PLAYERS], static_cast<uint8_t>(p.player_count - 1));
    bus_poke_word(map.address[RAM_COUNTER_A], to_bcd(counter_a));
    bus_poke_word(map.address[RAM_COUNTER_B], to_bcd(counter_b));
}

void emulation_run_frame() {
    fresh_presses[0] = fresh_presses[1] = 0;
    run_frame();
    save_ended_game_record();
    for (uint32_t pad = 0; pad < 2; ++pad) {
        joypad_words[pad] &= ~late_releases[pad];
        late_releases[pad] = 0;
    }
}

void emulation_clear_joypads() {
    for (uint32_t pad = 0; pad < 2; ++pad)
        joypad_words[pad] = fresh_presses[pad] = late_releases[pad] = 0;
}

bool emulation_freeze(std::vector<uint8_t>& state) {
    StateBuffer buffer;
    if (!state_buffer_create(&buffer)) return false;
    const bool frozen = freeze_state(&buffer) == 1;
    if (frozen) state.assign(buffer.data, buffer.data + buffer.position);
    state_buffer_free(&buffer);
    return frozen;
}

bool emulation_thaw(const uint8_t* bytes, size_t size) {
    if (bytes == nullptr || size == 0) return false;
    StateBuffer reader;
    state_buffer_reader(&reader, bytes, size);
    return thaw_state(&reader) == 1;
}

void set_joypad_button(uint32_t pad, JoypadAction action, bool pressed) {
    const int game = CurrentGame();
    if (pad > 1 || action >= JOYPAD_ACTION_COUNT) return;
    const uint16_t bit = JOYPAD_BITS[game][action];
    if (bit == 0) return;
    if (pressed) {
        joypad_words[pad] |= bit;
        fresh_presses[pad] |= bit;
        late_releases[pad] &= ~uint32_t{bit};
    } else if (fresh_presses[pad] & bit) {
        late_releases[pad] |= bit; // the next emulated frame sees the press
    } else {
        joypad_words[pad] &= ~uint32_t{bit};
    }
}

// ---- frame output ----

namespace {

using Pixels8 = uint16_t __attribute__((vector_size(16)));
using Words8 = uint32_t __attribute__((vector_size(32)));

inline uint32_t convert_pixel(uint32_t p) {
    return 0xFF000000u | (p & 0x1F) << 19 | ((p >> 6) & 0x1F) << 11 | ((p >> 11) & 0x1F) << 3;
}

} // namespace

void convert_frame_rgba(const uint16_t* frame, uint32_t width, uint32_t height,
                        uint32_t pitch_bytes, uint32_t* out) {
    const uint32_t groups = width / 8;
    for (uint32_t r = 0; r < height; ++r) {
        const auto* row = reinterpret_cast<const uint8_t*>(frame) +
                          static_cast<size_t>(height - 1 - r) * pitch_bytes;
        uint32_t* dst = out + static_cast<size_t>(r) * width;
        for (uint32_t g = 0; g < groups; ++g) {
            Pixels8 p;
            std::memcpy(&p, row + 16 * g, sizeof p);
            const Words8 w = __builtin_convertvector(p, Words8);
            const Words8 rgba =
                0xFF000000u | (w & 0x1F) << 19 | ((w >> 6) & 0x1F) << 11 | ((w >> 11) & 0x1F) << 3;
            std::memcpy(dst + 8 * g, &rgba, sizeof rgba);
        }
        for (uint32_t x = groups * 8; x < width; ++x) {
            uint16_t p;
            std::memcpy(&p, row + 2 * x, 2);
            dst[x] = convert_pixel(p);
        }
    }
}

void emulation_present_frame(uint32_t width, uint32_t height, uint32_t pitch) {
    // The picture must lie inside the frame buffer.
    if (width == 0 || height == 0 || width > FRAME_ROW_PIXELS || pitch < 2 * width ||
        static_cast<uint64_t>(height - 1) * pitch + 2 * width >
            static_cast<uint64_t>(FRAME_ROWS) * FRAME_PITCH_BYTES)
        return;
    if (!rgba_pixels) {
        rgba_pixels = new (std::nothrow) uint32_t[size_t{FRAME_ROW_PIXELS} * FRAME_ROWS];
        if (!rgba_pixels) return; // no memory: the frame is not shown
    }
    convert_frame_rgba(frame_buffer, width, height, pitch, rgba_pixels);
    if (Texture* texture = game_picture()) texture->Update(width, height, rgba_pixels);
}

bool press_start_for_face_button(GameIndex game, JoypadAction action, bool pressed) {
    if (game != 1 || level_entered || !pressed || action < JOYPAD_B || action > JOYPAD_X)
        return false;
    set_joypad_button(0, JOYPAD_START, true);
    return true;
}

// ---- sound ----

namespace {

std::atomic<bool> console_audible{false};

} // namespace

void emulation_set_audible(bool audible) {
    console_audible.store(audible, std::memory_order_relaxed);
}

bool emulation_audible() {
    return console_audible.load(std::memory_order_relaxed);
}

void emulation_mix_sound(int16_t* frames) {
    sound_mix_samples(frames);
}
