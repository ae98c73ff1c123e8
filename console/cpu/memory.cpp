// Console memories, the block maps of the 24-bit address space and the bus routines.

#include <cstdlib>
#include <cstring>

#include "console/cpu/cpu.h"
#include "console/cpu/cpu_private.h"

// Allocates the console's memories and routes 24-bit CPU addresses through tables of 4 KiB blocks.
// A table entry is either a small sentinel, which selects a case in the sentinel byte routines, or
// a host pointer biased so that adding the low 16 address bits gives the byte. memory_init has to
// succeed before map_lorom or map_hirom fills the tables. Both end in map_work_ram, which derives
// the write map from the finished read map, and bus_set_pc_base then turns an address into the
// pointers the CPU fetches from.
ConsoleMemory console_memory;
EmulatorSettings emulator_settings;

// Zeroed slack around every buffer a 64 KiB map window can reach past its end.
static constexpr size_t WINDOW_SLACK = 0x10000;

// The returned pointer lies 64 KiB inside the allocation, so only free_padded, which subtracts the
// same slack, may release it.
static uint8_t* alloc_padded(size_t size) {
    auto* block = static_cast<uint8_t*>(std::calloc(size + 2 * WINDOW_SLACK, 1));
    return block ? block + WINDOW_SLACK : nullptr;
}

static void free_padded(uint8_t*& buffer) {
    if (buffer) std::free(buffer - WINDOW_SLACK);
    buffer = nullptr;
}

// set_block leaves block_speed alone, so the 8 stored here lasts until bus_apply_fast_rom_speed
// changes a ROM block.
static void set_map_unmapped() {
    ConsoleMemory& m = console_memory;
    for (int i = 0; i < MAP_BLOCKS; ++i) {
        m.read_map[i] = BLOCK_UNMAPPED;
        m.write_map[i] = BLOCK_UNMAPPED;
        m.block_speed[i] = 8;
        m.block_is_ram[i] = 0;
        m.block_is_rom[i] = 0;
    }
}

// Zeroes the buffer pointers without freeing them, so it belongs before memory_init, not after it.
void init_console_memory() {
    std::memset(&console_memory, 0, sizeof console_memory);
    ppu_settings.game_code_aqt = 0;
    set_map_unmapped();
}

void memory_free() {
    ConsoleMemory& m = console_memory;
    free_padded(m.ram);
    free_padded(m.rom);
    free_padded(m.sram);
    free_padded(m.reg_shadow);
    free_padded(m.lorom_extra_ram);
    ppu_memory_free();
    // Nothing may point into the freed buffers any more.
    set_map_unmapped();
    cpu_state.pc_ptr = nullptr;
    cpu_state.pc_base_ptr = nullptr;
    cpu_state.opcode_ptr = nullptr;
    cpu_state.idle_loop_address = nullptr;
    dma_reset();
    ppu_derived.hdma_mask = 0;
    // Back to the state before a first reset: run_frame waits for machine_reset.
    cpu_internals.opcode_table = nullptr;
    (void)printable_header_string(nullptr);
}

static void set_settings_defaults() {
    EmulatorSettings& s = emulator_settings;
    s.idle_skip = 1;
    s.idle_skip_default = 1;
    s.line_cycles = 1368;
    s.hblank_start = 1024;
    s.sram_autosave_seconds = 30;
    ppu_settings.pal = 0;
    ppu_settings.hires_enabled = 1;
    apu_settings.sound_enabled = 1;
    apu_settings.sound_rate = 48000;
    apu_settings.sound_reset_enabled = 1;
    apu_settings.sound_ram_fill = 255;
}

// All or nothing: every allocation is tried, then one check releases the lot if any failed.
// Starting with memory_free lets a repeated call rebuild everything.
bool memory_init() {
    SoundLockGuard lock;
    memory_free();
    ConsoleMemory& m = console_memory;
    m.ram = alloc_padded(RAM_SIZE);
    m.rom = alloc_padded(ROM_BUFFER_SIZE);
    m.sram = alloc_padded(SRAM_SIZE);
    m.reg_shadow = alloc_padded(REG_SHADOW_SIZE);
    m.lorom_extra_ram = alloc_padded(LOROM_EXTRA_RAM_SIZE);
    const bool ppu_memory_ok = ppu_memory_init(m.reg_shadow);
    if (!m.ram || !m.rom || !m.sram || !m.reg_shadow || !m.lorom_extra_ram || !ppu_memory_ok) {
        memory_free();
        return false;
    }
    // Overwrites earlier choices, so a caller's own settings must be applied after memory_init
    // returns.
    set_settings_defaults();
    (void)gfx_init();
    joypad_ports_init();
    apu_memory_init();
    sound_reset(1);
    sound_muted = 1;
    // Until a cartridge is mapped the CPU runs harmlessly from save RAM.
    bus_set_pc_base(0);
    return true;
}

// ---- bus ----

static inline uint8_t* window(uintptr_t entry) {
    return reinterpret_cast<uint8_t*>(entry);
}

// Each bank holds 8 KiB at $6000-$7FFF, and the low four bank bits pick the 8 KiB page. For
// $316010 the offset is 0x10 and the shifted part 0x2000, giving 0x2010 before the mask.
static inline uint32_t hirom_sram_index(uint32_t address) {
    return ((address & 0x7FFF) - 0x6000 + ((address >> 3) & 0x1E000)) & console_memory.sram_mask;
}

uint8_t bus_get_sentinel_byte(uintptr_t entry, uint32_t address) {
    address &= 0xFFFFFF;
    switch (entry) {
    case BLOCK_PPU_REGS:
        // During DMA the access cost is not charged here.
        if (!cpu_state.in_dma) cpu_state.cycles += 6;
        return b_bus_read(static_cast<uint16_t>(address));
    case BLOCK_CPU_REGS:
        cpu_state.cycles += 6;
        return cpu_io_read_register(static_cast<uint16_t>(address));
    case BLOCK_LOROM_SAVE_RAM:
        cpu_state.cycles += 8;
        return console_memory.sram[address & console_memory.sram_mask];
    case BLOCK_HIROM_SAVE_RAM:
        cpu_state.cycles += 8;
        return console_memory.sram[hirom_sram_index(address)];
    // An unmapped read returns the middle address byte: $123456 gives 0x34.
    default: cpu_state.cycles += 8; return static_cast<uint8_t>(address >> 8);
    }
}

void bus_set_sentinel_byte(uintptr_t entry, uint8_t value, uint32_t address) {
    address &= 0xFFFFFF;
    switch (entry) {
    case BLOCK_PPU_REGS:
        if (!cpu_state.in_dma) cpu_state.cycles += 6;
        b_bus_write(value, static_cast<uint16_t>(address));
        return;
    case BLOCK_CPU_REGS:
        cpu_state.cycles += 6;
        cpu_io_write_register(value, static_cast<uint16_t>(address));
        return;
    case BLOCK_LOROM_SAVE_RAM:
    case BLOCK_HIROM_SAVE_RAM:
        cpu_state.cycles += 8;
        // A mask of 0 means no save RAM: the write is dropped and sram_modified stays as it was.
        if (console_memory.sram_mask != 0) {
            const uint32_t index = entry == BLOCK_LOROM_SAVE_RAM
                                       ? (address & console_memory.sram_mask)
                                       : hirom_sram_index(address);
            console_memory.sram[index] = value;
            cpu_state.sram_modified = 1;
        }
        return;
    default: cpu_state.cycles += 8; return;
    }
}

// Restores the cycle count and the idle-loop address after the read, but any other effect of
// bus_get_byte remains.
uint8_t bus_peek_byte(uint32_t address) {
    const int32_t cycles = cpu_state.cycles;
    uint8_t* idle = cpu_state.idle_loop_address;
    const uint8_t value = bus_get_byte(address);
    cpu_state.cycles = cycles;
    cpu_state.idle_loop_address = idle;
    return value;
}

void bus_poke_word(uint32_t address, uint16_t value) {
    const int32_t cycles = cpu_state.cycles;
    uint8_t* idle = cpu_state.idle_loop_address;
    // Low byte first: 0x1234 puts 0x34 at address and 0x12 at address + 1. The increment carries
    // into the next bank instead of wrapping.
    bus_set_byte(static_cast<uint8_t>(value), address);
    bus_set_byte(static_cast<uint8_t>(value >> 8), address + 1);
    cpu_state.cycles = cycles;
    cpu_state.idle_loop_address = idle;
}

// Host address of offset 0 of the 64 KiB window that holds the address.
static uint8_t* window_base(uint32_t address, uint32_t* speed) {
    address &= 0xFFFFFF;
    const uint32_t block = address >> 12;
    const uintptr_t entry = console_memory.read_map[block];
    // Entries from MAP_SENTINEL_LIMIT up are biased host pointers; smaller ones are codes and need
    // a backing buffer chosen below.
    if (entry >= MAP_SENTINEL_LIMIT) {
        *speed = console_memory.block_speed[block];
        return window(entry);
    }
    switch (entry) {
    case BLOCK_PPU_REGS: *speed = 6; return console_memory.reg_shadow - 0x2000;
    case BLOCK_CPU_REGS: *speed = 6; return console_memory.reg_shadow - 0x4000;
    case BLOCK_HIROM_SAVE_RAM: *speed = 8; return console_memory.sram - 0x6000;
    default: *speed = 8; return console_memory.sram;
    }
}

// Only the block holding the address is looked up, so a caller that reads on past that block may
// leave what the map says.
uint8_t* bus_get_memory_pointer(uint32_t address) {
    if (console_memory.read_map[(address & 0xFFFFFF) >> 12] == BLOCK_UNMAPPED ||
        console_memory.read_map[(address & 0xFFFFFF) >> 12] == 5)
        return nullptr;
    // A null sram stands for all memory being absent, because memory_init frees every buffer when
    // one allocation fails.
    if (!console_memory.sram) return nullptr;
    uint32_t speed = 0;
    return window_base(address, &speed) + (address & 0xFFFF);
}

void bus_set_pc_base(uint32_t address) {
    if (!console_memory.sram) {
        // No memory: nothing to run from (memory_init failed).
        cpu_state.pc_base_ptr = cpu_state.pc_ptr = nullptr;
        return;
    }
    uint32_t speed = 8;
    uint8_t* base = window_base(address, &speed);
    // Keeping the base beside pc_ptr lets the 16-bit program counter be recovered as their
    // difference.
    cpu_state.pc_base_ptr = base;
    cpu_state.pc_ptr = base + (address & 0xFFFF);
    // The speed comes from the target's block and holds until the next call. fetch_speed2 must
    // stay twice fetch_speed.
    cpu_state.fetch_speed = speed;
    cpu_state.fetch_speed2 = speed * 2;
}

void bus_apply_fast_rom_speed(uint32_t speed) {
    // Only 6 and 8 exist; a thawed state may carry anything else.
    if (speed != 6) speed = 8;
    cpu_state.fast_rom_speed = speed;
    // Block 0x800 is the start of bank $80, so ROM in the lower banks keeps its speed. fetch_speed
    // is not updated here.
    for (int block = 0x800; block < MAP_BLOCKS; ++block)
        if (console_memory.block_is_rom[block])
            console_memory.block_speed[block] = static_cast<uint8_t>(speed);
}

// ---- maps ----

static void set_block(int bank, int first_block, int count, uintptr_t entry, uint8_t ram,
                      uint8_t rom) {
    ConsoleMemory& m = console_memory;
    for (int b = first_block; b < first_block + count; ++b) {
        // Sixteen blocks make a bank: bank 0x7E, block 3 is index 0x7E3, address $7E3000.
        const int index = bank * 16 + b;
        m.read_map[index] = entry;
        m.block_is_ram[index] = ram;
        m.block_is_rom[index] = rom;
    }
}

static uintptr_t host(uint8_t* pointer) {
    return reinterpret_cast<uintptr_t>(pointer);
}

// For LoROM bank 1, offset and start are both 0x8000, so the entry equals rom and $018000 reads
// rom + 0x8000. For bank 0 the entry lies 0x8000 before the buffer, within the slack.
static uintptr_t rom_window(uint64_t offset, int64_t start) {
    // The window covers offsets [offset, offset + block span) of the image at address start.
    return host(console_memory.rom + offset) - static_cast<uintptr_t>(start);
}

static uint64_t mapped_size() {
    // The loader refuses empty images; an unloaded map still must not divide by zero.
    return console_memory.rom_size ? console_memory.rom_size : 0x2000;
}

static void map_system_area(int bank) {
    ConsoleMemory& m = console_memory;
    // Entries ignore the bank number, so every bank mapped here shares the first 8 KiB of work RAM
    // at $0000-$1FFF.
    set_block(bank, 0x0, 2, host(m.ram), 1, 0);
    set_block(bank, 0x2, 2, BLOCK_PPU_REGS, 0, 0);
    set_block(bank, 0x4, 2, BLOCK_CPU_REGS, 0, 0);
}

// Banks $80-$FF repeat banks $00-$7F.
static void mirror_upper_half() {
    ConsoleMemory& m = console_memory;
    for (int i = 0; i < 0x800; ++i) {
        m.read_map[0x800 + i] = m.read_map[i];
        m.block_is_ram[0x800 + i] = m.block_is_ram[i];
        m.block_is_rom[0x800 + i] = m.block_is_rom[i];
    }
}

// Each bank shows 32 KiB of ROM at $8000, and the modulo repeats small images: with 1 MiB, bank
// 0x20 gives 0x100000 % size = 0, the same data as bank 0.
void map_lorom() {
    const uint64_t size = mapped_size();
    for (int bank = 0; bank < 0x40; ++bank) {
        map_system_area(bank);
        // Marked neither RAM nor ROM, yet still writable, because map_work_ram withholds only ROM
        // blocks from the write map.
        set_block(bank, 0x6, 2, host(console_memory.lorom_extra_ram) - 0x6000, 0, 0);
        set_block(bank, 0x8, 8, rom_window((bank & 0x3F) * 0x8000ull % size, 0x8000), 0, 1);
    }
    for (int bank = 0x40; bank < 0x80; ++bank) {
        set_block(bank, 0x0, 8, rom_window((bank & 0x3F) * 0x8000ull % size, 0), 0, 1);
        // The upper half starts 2 MiB into the image: in bank 0x41 it shows offset 0x208000, while
        // the lower half shows 0x8000.
        set_block(bank, 0x8, 8,
                  rom_window((0x200000ull + (bank & 0x3F) * 0x8000ull) % size, 0x8000), 0, 1);
    }
    // Mirroring must precede map_work_ram; otherwise work RAM and save RAM would also replace the
    // ROM in banks $F0-$F7 and $FE-$FF.
    mirror_upper_half();
    map_work_ram();
}

void map_hirom() {
    const uint64_t size = mapped_size();
    for (int bank = 0; bank < 0x40; ++bank) {
        map_system_area(bank);
        if (bank >= 0x30)
            set_block(bank, 0x6, 2, BLOCK_HIROM_SAVE_RAM, 1, 0);
        else
            set_block(bank, 0x6, 2, BLOCK_UNMAPPED, 0, 0);
        // The start is 0 although the window begins at $8000, so the bank shows the upper half of
        // its 64 KiB: $018000 reads offset 0x18000.
        set_block(bank, 0x8, 8, rom_window((bank & 0x3F) * 0x10000ull % size, 0), 0, 1);
    }
    for (int bank = 0x40; bank < 0x80; ++bank)
        set_block(bank, 0x0, 16, rom_window((bank & 0x3F) * 0x10000ull % size, 0), 0, 1);
    mirror_upper_half();
    map_work_ram();
}

void map_work_ram() {
    ConsoleMemory& m = console_memory;
    set_block(0x7E, 0, 16, host(m.ram), 1, 0);
    // Needs its own base, since only the low 16 address bits are added to an entry.
    set_block(0x7F, 0, 16, host(m.ram + 0x10000), 1, 0);
    for (int bank = 0x70; bank < 0x78; ++bank)
        set_block(bank, 0, 16, BLOCK_LOROM_SAVE_RAM, 1, 0);
    // Has to follow the last set_block, which fills only the read map. ROM blocks become unmapped
    // for writing, so stores to them change nothing.
    for (int i = 0; i < MAP_BLOCKS; ++i)
        m.write_map[i] = m.block_is_rom[i] ? uintptr_t{BLOCK_UNMAPPED} : m.read_map[i];
}
