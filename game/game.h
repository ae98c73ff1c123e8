#pragma once
// Game integration: the emulation interface the front end uses, the per-game ROM patches and
// event hooks with their callbacks, achievements and high scores.

#include <cstddef>
#include <cstdint>
#include <vector>

class Texture;

// ---- emulation interface ----

// 0 the first game ("quovels"), 1 the second ("tovik").
using GameIndex = uint32_t;
constexpr GameIndex GAME_COUNT = 2;

// 0-12: up, down, left, right, B, A, Y, X, L (first game), L (second game), R, Select, Start.
using JoypadAction = uint32_t;
constexpr JoypadAction JOYPAD_UP = 0;
constexpr JoypadAction JOYPAD_DOWN = 1;
constexpr JoypadAction JOYPAD_LEFT = 2;
constexpr JoypadAction JOYPAD_RIGHT = 3;
constexpr JoypadAction JOYPAD_B = 4;
constexpr JoypadAction JOYPAD_A = 5;
constexpr JoypadAction JOYPAD_Y = 6;
constexpr JoypadAction JOYPAD_X = 7;
constexpr JoypadAction JOYPAD_L_FIRST_GAME = 8;
constexpr JoypadAction JOYPAD_L_SECOND_GAME = 9;
constexpr JoypadAction JOYPAD_R = 10;
constexpr JoypadAction JOYPAD_SELECT = 11;
constexpr JoypadAction JOYPAD_START = 12;
constexpr JoypadAction JOYPAD_ACTION_COUNT = 13;

// Emulated RAM (bank $7E) that level starts write and the hooks read; 0 = no such location.
enum GameRamSlot : uint32_t {
    RAM_HERO_P1 = 0, // 0 first hero, 2 second hero
    RAM_HERO_P2 = 1,
    RAM_LEVEL_START = 2, // set to 1 at a level start
    RAM_PLAYERS = 3,     // number of players minus one
    RAM_COUNTER_A = 4,   // 16-bit BCD
    RAM_COUNTER_B = 5,   // 16-bit BCD
    RAM_LEVEL = 6,
    RAM_BONUS = 7,
    RAM_WATCHED = 8,
    RAM_SLOTS = 9,
};
struct GameRamMap {
    uint32_t address[RAM_SLOTS];
};
extern const GameRamMap game_ram_maps[GAME_COUNT];

// The level start of the next game, set by prepare_new_game and prepare_level_start.
struct LevelStartParams {
    uint8_t start_level = 1; // 255: boot the ROM without a level start
    uint8_t bonus = 0;
    uint8_t counter_a = 10;
    uint8_t counter_b = 10;
    uint8_t first_hero = 1; // player 1 plays the first hero
    uint8_t player_count = 1;
};
extern LevelStartParams level_start_params;

// Game flags kept by the session and the hooks (the screens ask saving_allowed).
extern uint8_t resume_allowed;      // a resume state may be saved from the pause screen
extern uint8_t level_entered;       // a level has been entered since the game started
extern uint8_t epic_fail_candidate; // set when a level is entered

// The game started by the last successful emulation_init.
extern GameIndex emulation_game;

// "quovels" or "tovik"; "" for any other index.
const char* game_identifier(GameIndex game);

// Starts "quovels" or "tovik": 0, or 0xFFFFFFFF for any other identifier (nothing else happens).
uint32_t emulation_init(const char* identifier);
// End of every emulated frame: the frame buffer, bottom row first, as RGBA to game_picture().
void emulation_present_frame(uint32_t width, uint32_t height, uint32_t pitch);
// Sets or clears the bit of `action` in pad 0 or 1 with the current game's table. A button
// pressed since the last emulated frame began is let go only after the next one has run.
void set_joypad_button(uint32_t pad, JoypadAction action, bool pressed);
// Before the second game's level has begun, a pressed face button (B, A, Y, X) of either player
// stands for player 1's Start (the level-entry hook releases it): presses Start and returns true
// when that rule takes the press, false when the action is to be sent as it is.
bool press_start_for_face_button(GameIndex game, JoypadAction action, bool pressed);
// Thaws the game's level-start state and writes the start parameters into emulated RAM.
void emulation_load_level(uint8_t counter_a, uint8_t counter_b);
// Little-endian word at a RAM or ROM address, read without cycles or I/O; 0 where nothing is
// mapped.
uint16_t peek_word(uint32_t address);
// Restores the hooked bytes and empties the hook list: the game has ended, and the settings file
// is written when the game changed the record (as at every game end).
void emulation_destroy();
// One emulated frame of the machine (nothing when no cartridge runs); then lets go of the buttons
// tapped before it.
void emulation_run_frame();
// Clears both joypad words, taps included.
void emulation_clear_joypads();
// Freezes the machine: true with `state` holding the frozen bytes, or false (`state` unchanged)
// when there is no machine or no memory for the state.
bool emulation_freeze(std::vector<uint8_t>& state);
// Resets the machine and restores a frozen state; false (machine untouched) when refused.
bool emulation_thaw(const uint8_t* bytes, size_t size);

// Whether the console's sound is heard: the in-game screen is current and settled. Set by that
// screen every frame, read by the audio thread.
void emulation_set_audible(bool audible);
bool emulation_audible();
// Audio thread: the console's next 1024 stereo frames from the sound DSP.
void emulation_mix_sound(int16_t* frames);

// Screen changes that game events ask for (game over, the end of a game); the screens install
// the one handler that carries them out.
enum GameScreenRequest : uint32_t {
    GAME_REQUEST_START_OPTIONS = 0,
    GAME_REQUEST_GAME_SELECT = 1,
};
using GameScreenHandler = void (*)(GameScreenRequest request);
void set_game_screen_handler(GameScreenHandler handler);

// Frame-buffer pixels (red 11-15, green 6-10, blue 0-4) to bytes red*8, green*8, blue*8, 255,
// with output row r taken from frame row height-1-r. Eight pixels at a time.
void convert_frame_rgba(const uint16_t* frame, uint32_t width, uint32_t height,
                        uint32_t pitch_bytes, uint32_t* out);
// Number as BCD digits, ones in the lowest four bits; and back.
uint16_t to_bcd(uint32_t value);
uint32_t from_bcd(uint32_t bcd, uint32_t digits);

// ---- game session ----

// Start options word: bit 0 set when player 1 plays the second hero, bit 1 set for two players.
constexpr uint32_t START_SECOND_HERO = 1;
constexpr uint32_t START_TWO_PLAYERS = 2;
uint32_t game_start_options();
// word = (word & mask) | bits; the new word.
uint32_t set_game_start_options(uint32_t mask, uint32_t bits);

// The next game: level 1 with the start options (Play) ...
void prepare_new_game();
// ... or the level of a password, with the start options.
void prepare_level_start(uint8_t level, uint8_t bonus);
// The in-game screen comes up after one of those: starts the prepared game.
void start_prepared_game(GameIndex game);
// Continue: starts the game and thaws its resume state (the settings file's resume blob).
void continue_saved_game(GameIndex game);
// Whether the running game may be saved (QUIT (SAVE) is offered).
bool saving_allowed();
// QUIT (SAVE): freezes the running game as the resume state of `game`, with its resume word and
// level-entered byte, and writes the settings file; nothing when saving is not allowed, the old
// state kept when freezing fails.
void save_resume_state(GameIndex game);
// Takes the resume states read from the settings file: one that cannot be a state of this
// program is dropped, and its game then has none.
void check_resume_states();
// Runs the emulated frames due after dt more seconds of settled in-game time (60 a second),
// then the score achievements of a one-player game.
void run_game_frames(float dt);
// Registers the texture every emulated frame updates; the texture, or null before.
void create_game_picture();
Texture* game_picture();

// ---- ROM patches and event hooks ----

// A fill count other than 0 writes bytes[0] that many times; 0 writes the bytes in order.
struct RomPatch {
    uint32_t address;
    uint32_t fill_count;
    std::vector<uint8_t> bytes;
};

using HookCallback = void (*)(uint32_t address);

struct HookDef {
    uint32_t address; // first byte of an instruction in the ROM
    HookCallback callback;
    const char* name;
};

struct HookRecord {
    uint32_t address;
    HookCallback callback;
    const char* name;
    uint8_t displaced; // the instruction byte that $42 replaced
};

// Installed hooks, sorted by address; empty while no game runs.
extern std::vector<HookRecord> installed_hooks;

const std::vector<RomPatch>& game_rom_patches(GameIndex game);
const std::vector<HookDef>& game_hooks(GameIndex game);

void apply_rom_patches(const std::vector<RomPatch>& patches);
void install_hooks(const std::vector<HookDef>& hooks);
// Writes the settings file when a game has ended with something new in its record. Called after
// each emulated frame: a hook ends the game inside the frame, where the sound lock is held and a
// failed save's message box must not open.
void save_ended_game_record();
// Handler of opcode $42: runs the hook at the address, then the instruction it displaced.
void op_wdm_hook();
// The current game's eight-digit BCD score as a number.
uint32_t read_score();

void hook_enter_level(uint32_t address);
void hook_enter_level_complete_screen(uint32_t address);
void hook_leave_level_complete_screen(uint32_t address);
void hook_leave_game_ended(uint32_t address);
void hook_enter_game_over(uint32_t address);
void hook_leave_game_over(uint32_t address);
void hook_get_weapon(uint32_t address);
void hook_end_game(uint32_t address);

// ---- achievements and high scores ----

constexpr uint32_t ACHIEVEMENT_COUNT = 19;

struct AchievementDef {
    uint32_t id;
    uint32_t title_key;       // 60 + 2 * id
    uint32_t description_key; // 61 + 2 * id
    uint32_t goal;            // distinct events needed
    const char* image;        // icon "achievements\\%s.png"
};
extern const AchievementDef achievement_table[ACHIEVEMENT_COUNT];

// ORs progress bits into an achievement; all 32 bits set unlocks it.
void Achieve(uint32_t id, uint32_t bits);
// Keeps the higher score of a game.
void SetHighScore(GameIndex game, uint32_t score);
// "Harrowmoor", "Duskvigil", or "???".
const char* GameTitle(GameIndex game);
