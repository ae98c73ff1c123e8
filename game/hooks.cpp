// ROM patches and game-event hooks: a hooked instruction's first byte is replaced by WDM ($42);
// when the CPU runs it, the event's callback runs and then the displaced instruction.

#include <algorithm>
#include <cstdio>

#include "console/cpu/cpu.h"
#include "game/game.h"
#include "game/game_internal.h"
#include "platform/platform.h"
#include "store/store.h"

// Plants event hooks in a game's ROM and turns the events they catch into achievements, high
// scores and screen changes. install_hooks swaps an instruction byte for $42 and keeps the
// original in installed_hooks. When the CPU reaches that byte, op_wdm_hook runs the callback and
// then the saved instruction, so the game continues as before. Callbacks judge the event from
// emulated RAM, CPU registers and level_start_params. Patches have to be applied before hooks,
// because the saved byte is whatever the ROM holds at installation. Leaving a game goes through
// unhook, which puts the saved bytes back and empties the list.
std::vector<HookRecord> installed_hooks;

namespace {

constexpr uint8_t WDM_OPCODE = 0x42;
// Passed to Achieve to unlock an achievement in one step; the tables below hold partial masks
// instead.
constexpr uint32_t ALL_BITS = 0xFFFFFFFF;
GameScreenHandler screen_handler = nullptr;

// Does nothing until a handler is installed, so callbacks can request a screen unconditionally.
void request_screen(GameScreenRequest request) {
    if (screen_handler) screen_handler(request);
}

// Indexed by GameIndex; each is the lowest of four score bytes, holding the two least significant
// digits.
const uint32_t SCORE_ADDRESS[GAME_COUNT] = {0x7E1E72, 0x7E1D01};

// `bits` is one weapon's share of a collecting achievement. The masks of one game's table OR
// together to 0xFFFFFFFF, so the achievement unlocks only once every listed weapon has been picked
// up.
struct WeaponEntry {
    uint16_t index;
    uint32_t bits;
    const char* name;
};

struct BonusEntry {
    uint16_t value;
    uint32_t bits;
};

// Has no effect on the game; the hook still makes op_wdm_hook print the event's name.
void hook_get_item(uint32_t) {}

// The bits no weapon stands for are preset in every mask. In the first game 0xFFFFE000 is common
// and thirteen low bits are shared out, so entries 0 and 1 give 0xFFFFE001 | 0xFFFFE002 =
// 0xFFFFE003. In the second, 0xFFFFFFE1 is common and bits 1 to 4 are shared out. A weapon added
// or removed needs the preset part changed too, or the achievement unlocks too early or not at
// all.
const std::vector<WeaponEntry>& weapon_table(GameIndex game) {
    static const std::vector<WeaponEntry> first = {
        {0, 0xFFFFE001, "water pistol"},   {1, 0xFFFFE002, "foam sprayer"},
        {2, 0xFFFFE004, "bubble blaster"}, {3, 0xFFFFE008, "hedge trimmer"},
        {4, 0xFFFFE010, "old relic"},      {5, 0xFFFFE020, "rocket tube"},
        {6, 0xFFFFE040, "fizzy cans"},     {7, 0xFFFFE080, "melons"},
        {8, 0xFFFFE100, "snow globes"},    {10, 0xFFFFE200, "saucers"},
        {11, 0xFFFFE400, "cutlery"},       {12, 0xFFFFE800, "rugby ball"},
        {13, 0xFFFFF000, "Torch"},
    };
    static const std::vector<WeaponEntry> second = {
        {6, 0xFFFFFFE3, "rapid blaster"},
        {7, 0xFFFFFFE5, "seeker cannon"},
        {8, 0xFFFFFFE9, "beam rifle"},
        {11, 0xFFFFFFF1, "arc launcher"},
    };
    return game == 0 ? first : second;
}

// Six values share the low six bits over a preset 0xFFFFFFC0: 51 and 54 together give 0xFFFFFFC3,
// and all six give 0xFFFFFFFF.
const std::vector<BonusEntry>& bonus_table() {
    static const std::vector<BonusEntry> table = {
        {51, 0xFFFFFFC1}, {54, 0xFFFFFFC2}, {55, 0xFFFFFFC4},
        {52, 0xFFFFFFC8}, {50, 0xFFFFFFD0}, {53, 0xFFFFFFE0},
    };
    return table;
}

// Falls back to the first game for an index out of range, so the result can index the per-game
// tables.
GameIndex running_game() {
    return emulation_game < GAME_COUNT ? emulation_game : 0;
}

// Returns 0 both for a slot the game lacks and for a stored zero; a caller that must tell them
// apart checks the map's address first.
uint32_t ram_word(GameRamSlot slot) {
    const uint32_t address = game_ram_maps[running_game()].address[slot];
    return address ? peek_word(address) : 0;
}

// Decodes four BCD digits: a stored 0x0010 gives 10, where the raw word would compare as 16.
uint32_t ram_bcd(GameRamSlot slot) {
    return from_bcd(ram_word(slot), 4);
}

// Achievements are earned only in one-player games.
void record(std::initializer_list<uint32_t> ids) {
    if (level_start_params.player_count != 1) return;
    for (uint32_t id : ids)
        Achieve(id, ALL_BITS);
}

void record(const std::vector<uint32_t>& ids) {
    if (level_start_params.player_count != 1) return;
    for (uint32_t id : ids)
        Achieve(id, ALL_BITS);
}

bool record_save_due = false;

void unhook(bool log) {
    if (log) game_print("emulation_destroy()\n");
    for (const HookRecord& r : installed_hooks)
        if (uint8_t* p = game_block_pointer(r.address)) *p = r.displaced;
    installed_hooks.clear();
    resume_allowed = 1;
    // The game has ended: what it earned goes to disk as soon as the frame that ended it is over.
    if (GameRecordChanged()) record_save_due = true;
}

// The binary search relies on the order install_hooks keeps. The slower second pass compares host
// pointers, since a mirror address differs from the recorded one while both lead to the same byte.
const HookRecord* find_hook(uint32_t address, const uint8_t* opcode) {
    auto it = std::lower_bound(installed_hooks.begin(), installed_hooks.end(), address,
                               [](const HookRecord& r, uint32_t a) { return r.address < a; });
    if (it != installed_hooks.end() && it->address == address) return &*it;
    // Code reached through a mirror of the hooked bank runs the same ROM byte.
    for (const HookRecord& r : installed_hooks)
        if (game_block_pointer(r.address) == opcode) return &r;
    return nullptr;
}

} // namespace

// A fill entry such as {0x809140, 4, {0xEA}} writes 0xEA to 0x809140 through 0x809143.
const std::vector<RomPatch>& game_rom_patches(GameIndex game) {
    static const std::vector<RomPatch> first = {
        {0x808C9E, 0, {0x00, 0x40}}, {0x80914E, 0, {0x20, 0xDB, 0x95, 0xEA}},
        {0x809140, 4, {0xEA}},       {0x80914B, 3, {0xEA}},
        {0x809772, 2, {0xEA}},
    };
    static const std::vector<RomPatch> second = {
        {0x80927F, 0, {0x00, 0x40}},
        {0x80931E, 3, {0xEA}},
        {0x809324, 3, {0xEA}},
        {0x8099D5, 2, {0xEA}},
    };
    return game == 0 ? first : second;
}

// Entries with a null callback only have their name printed when reached. Each address must be the
// first byte of an instruction: $42 placed on an operand byte would change that operand instead of
// trapping.
const std::vector<HookDef>& game_hooks(GameIndex game) {
    static const std::vector<HookDef> first = {
        {0x82BA11, nullptr, "enter_scores_screen"},
        {0x82BA4E, nullptr, "leave_scores_screen"},
        {0x808516, hook_enter_level, "enter_level"},
        {0x8085B6, nullptr, "leave_game (died)"},
        {0x8085CE, hook_leave_game_ended, "leave_game (ended)"},
        {0x82BD6A, hook_enter_level_complete_screen, "enter_level_complete_screen"},
        {0x82BDA0, hook_leave_level_complete_screen, "leave_level_complete_screen"},
        {0x808A00, hook_enter_game_over, "enter_game_over"},
        {0x808A57, hook_leave_game_over, "leave_game_over"},
        {0x80F87B, hook_get_weapon, "get_weapon"},
        {0x80F8D6, hook_get_item, "get_item"},
    };
    static const std::vector<HookDef> second = {
        {0x81E003, nullptr, "enter_scores_screen"},
        {0x81E053, nullptr, "leave_scores_screen"},
        {0x808A1B, hook_enter_level, "enter_level"},
        {0x808AA4, nullptr, "leave_game (died)"},
        {0x808ADE, hook_leave_game_ended, "leave_game (ended)"},
        {0x808FF8, hook_enter_game_over, "enter_game_over"},
        {0x80905F, hook_leave_game_over, "leave_game_over"},
        {0x81C2F1, hook_get_weapon, "get_weapon"},
        {0x81C34E, hook_get_item, "get_item"},
        {0x80928B, hook_end_game, "end_game"},
    };
    return game == 0 ? first : second;
}

// Patches and hooks write through the read map's host pointers; an address with no memory behind
// it (an image too small for the game's layout) is skipped.
void apply_rom_patches(const std::vector<RomPatch>& patches) {
    uint32_t skipped = 0;
    for (const RomPatch& patch : patches) {
        // Both forms read at least bytes[0], so an entry without bytes has to be passed over.
        if (patch.bytes.empty()) continue;
        const uint32_t count =
            patch.fill_count ? patch.fill_count : static_cast<uint32_t>(patch.bytes.size());
        for (uint32_t k = 0; k < count; ++k) {
            uint8_t* p = game_block_pointer((patch.address + k) & 0xFFFFFF);
            if (p)
                *p = patch.fill_count ? patch.bytes[0] : patch.bytes[k];
            else
                ++skipped;
        }
    }
    if (skipped)
        DebugLog("apply_rom_patches: %u bytes without memory behind them skipped", skipped);
}

void install_hooks(const std::vector<HookDef>& hooks) {
    for (const HookDef& def : hooks) {
        auto it = std::lower_bound(installed_hooks.begin(), installed_hooks.end(), def.address,
                                   [](const HookRecord& r, uint32_t a) { return r.address < a; });
        // Hooking an address twice would save $42 as the displaced byte and lose the real
        // instruction, so the first hook stays.
        if (it != installed_hooks.end() && it->address == def.address) {
            std::printf("WARNING: install_hooks(0x%08X), hook already installed.\n", def.address);
            std::fflush(stdout);
            continue;
        }
        uint8_t* p = game_block_pointer(def.address);
        if (!p) {
            DebugLog("install_hooks(0x%08X): no memory behind the address, skipped", def.address);
            continue;
        }
        // Inserting at the lower bound keeps the list sorted. The original byte is copied into the
        // record before the next statement overwrites it.
        installed_hooks.insert(it, {def.address, def.callback, def.name, *p});
        *p = WDM_OPCODE;
    }
}

void op_wdm_hook() {
    const CpuState& c = cpu_state;
    // Rebuilds the 24-bit address of the $42 byte: its offset from the host base of the program
    // bank, added to that bank's base.
    const uint32_t address =
        (cpu_internals.pb_base + static_cast<uint32_t>(c.opcode_ptr - c.pc_base_ptr)) & 0xFFFFFF;
    const HookRecord* hook = find_hook(address, c.opcode_ptr);
    // A $42 that belongs to the game itself has no record and runs as an ordinary WDM.
    if (!hook) {
        cpu_execute_wdm();
        return;
    }
    // The callback may unhook, which frees the record.
    const uint8_t displaced = hook->displaced;
    const HookCallback callback = hook->callback;
    std::printf("HOOK: %s\n", hook->name);
    std::fflush(stdout);
    if (callback) callback(address);
    if (displaced == WDM_OPCODE) {
        // A real WDM under the hook: run it once instead of finding the hook again.
        cpu_execute_wdm();
        return;
    }
    // Dispatches on the saved byte rather than on ROM, so the instruction runs whether or not the
    // callback has unhooked.
    cpu_internals.opcode_table->handler[displaced]();
}

void emulation_destroy() {
    unhook(true);
    save_ended_game_record();
}

void save_ended_game_record() {
    if (!record_save_due) return;
    record_save_due = false;
    (void)SaveSettings();
}

uint32_t read_score() {
    const uint32_t a = SCORE_ADDRESS[running_game()];
    // Joins the bytes lowest first: 0x50, 0x12, 0, 0 become 0x00001250, which decodes to 1250. The
    // top byte is widened to unsigned first because shifting it as an int could reach the sign
    // bit.
    const uint32_t bcd = game_peek_byte(a) | game_peek_byte(a + 1) << 8 |
                         game_peek_byte(a + 2) << 16 | uint32_t{game_peek_byte(a + 3)} << 24;
    return from_bcd(bcd, 8);
}

// ---- callbacks ----

void hook_enter_level(uint32_t) {
    epic_fail_candidate = 1;
    level_entered = 1;
    // The window procedure may have pressed Start for the second game.
    if (running_game() == 1) set_joypad_button(0, JOYPAD_START, false);
}

// Hooked in the first game only; the second earns achievements 0 and 2 in hook_leave_game_ended.
void hook_enter_level_complete_screen(uint32_t) {
    if (ram_bcd(RAM_COUNTER_A) == 10)
        record({0, 2});
    else
        record({0});
}

void hook_leave_level_complete_screen(uint32_t) {
    // Without this check a game that has no bonus location would be treated as having a bonus of
    // 0.
    if (game_ram_maps[running_game()].address[RAM_BONUS] == 0) return;
    // Compared undecoded, unlike the counters: table value 51 matches a stored 0x33.
    const uint32_t bonus = ram_word(RAM_BONUS);
    if (level_start_params.player_count != 1) return;
    for (const BonusEntry& e : bonus_table()) {
        if (e.value != bonus) continue;
        // Any listed bonus completes 5 at once, while 6 gathers one bit per distinct value. That
        // partial mask is why record(), which sets all bits, isn't used here.
        Achieve(5, ALL_BITS);
        Achieve(6, e.bits);
        return;
    }
}

void hook_leave_game_ended(uint32_t) {
    const uint32_t level = ram_word(RAM_LEVEL);
    const uint32_t counter_a = ram_bcd(RAM_COUNTER_A);
    const uint32_t watched = ram_word(RAM_WATCHED);
    // The second game collects everything in one list: level 18 with a watched value of 10 records
    // 0, 2, 9 and 8.
    if (running_game() == 1) {
        std::vector<uint32_t> ids = {0};
        if (watched == 10) ids.push_back(2);
        switch (level) {
        case 5: ids.push_back(11); break;
        case 8: ids.push_back(13); break;
        case 13: ids.push_back(10); break;
        case 16: ids.push_back(12); break;
        case 18:
            ids.push_back(9);
            ids.push_back(8);
            break;
        default: break;
        }
        record(ids);
        return;
    }
    // In the first game level 49 ends the session and returns to game selection, while 48 only
    // records achievements and leaves the hooks in place.
    if (level == 49) {
        unhook(true);
        request_screen(GAME_REQUEST_GAME_SELECT);
    } else if (level == 48) {
        if (counter_a == 10)
            record({7, 18});
        else
            record({7});
    }
}

void hook_enter_game_over(uint32_t) {
    game_print("hook_enter_game_over\n");
    resume_allowed = 0;
}

void hook_leave_game_over(uint32_t) {
    // Games with more players skip the achievement and the high score but still unhook and change
    // screen.
    if (level_start_params.player_count == 1) {
        if (ram_bcd(RAM_COUNTER_A) != 0 && ram_bcd(RAM_COUNTER_B) == 0 && epic_fail_candidate)
            Achieve(17, ALL_BITS);
        SetHighScore(running_game(), read_score());
    }
    unhook(false);
    request_screen(GAME_REQUEST_START_OPTIONS);
    resume_allowed = 1;
}

void hook_get_weapon(uint32_t) {
    // X counts in steps of two from 24: 26 gives (26 - 24) >> 1 = 1, the foam sprayer. An X below
    // 24 wraps in 16 bits, so 22 gives 0x7FFF, which matches no entry.
    const uint16_t index = static_cast<uint16_t>(static_cast<uint16_t>(cpu_registers.x - 24) >> 1);
    for (const WeaponEntry& e : weapon_table(running_game())) {
        if (e.index != index) continue;
        if (level_start_params.player_count == 1) Achieve(running_game() == 0 ? 3 : 4, e.bits);
        return;
    }
}

// Hooked in the second game only; the hooks are gone before the screen handler runs.
void hook_end_game(uint32_t) {
    unhook(true);
    resume_allowed = 1;
    request_screen(GAME_REQUEST_GAME_SELECT);
}

// Replaces any earlier handler; null turns later requests into no-ops.
void set_game_screen_handler(GameScreenHandler handler) {
    screen_handler = handler;
}
