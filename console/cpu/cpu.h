#pragma once
// Console CPU and system bus: the 65C816, the CPU I/O registers with the timers and joypads, the
// memory map of 4 KiB blocks, the cartridge loader and the per-frame run loop with its scanline
// scheduler. The top of the console: it drives the picture processor (console/ppu/ppu.h) and
// the sound unit (console/apu/apu.h), which use nothing of it.

#include <cstddef>
#include <cstdint>

// ---- CPU registers and state ----

// The register file (frozen as block "REG").
struct CpuRegisters {
    uint8_t pb; // program bank
    uint8_t db; // data bank
    uint16_t p; // status; bit 8 is the emulation bit E
    uint16_t a;
    uint16_t d;
    uint16_t s;
    uint16_t x;
    uint16_t y;
    uint16_t pc; // not current while the CPU runs: pc_ptr is
};

// Status bits of CpuRegisters::p.
constexpr uint16_t P_C = 0x0001;
constexpr uint16_t P_Z = 0x0002;
constexpr uint16_t P_I = 0x0004;
constexpr uint16_t P_D = 0x0008;
constexpr uint16_t P_X = 0x0010;
constexpr uint16_t P_M = 0x0020;
constexpr uint16_t P_V = 0x0040;
constexpr uint16_t P_N = 0x0080;
constexpr uint16_t P_E = 0x0100;

using OpcodeHandler = void (*)();

// 256 handlers indexed by the opcode byte.
struct OpcodeTable {
    OpcodeHandler handler[256];
};

// The four tables: accumulator/memory width by M, index width by X.
extern const OpcodeTable opcode_table_m0x0;
extern const OpcodeTable opcode_table_m0x1;
extern const OpcodeTable opcode_table_m1x0;
extern const OpcodeTable opcode_table_m1x1;

// Working state, not frozen. C, Z, V and N live here unpacked while the CPU runs.
struct CpuInternals {
    const OpcodeTable* opcode_table;
    uint8_t carry;    // 0 or 1
    uint8_t zero;     // Z is set exactly when this is 0
    uint8_t negative; // N is bit 7 of this
    uint8_t overflow; // 0 or 1
    uint32_t pb_base; // pb << 16
    uint32_t db_base; // db << 16
};

// CpuState::flags
constexpr uint32_t CPU_STOPPED = 0x0001; // set by STP, never read
constexpr uint32_t FRAME_END = 0x0010;
constexpr uint32_t NMI_PENDING = 0x0080;
constexpr uint32_t IRQ_PENDING = 0x0800;

// Execution state shared by the CPU, the bus, DMA and the scheduler. The fields marked * are
// frozen in block "CPU".
struct CpuState {
    uint32_t flags;      // *
    uint8_t branch_skip; // * set by a sound-port read while sound emulation is off
    // State of the generator behind those reads. Outside the machine state: never frozen;
    // machine_reset sets it to 1, and so before every thaw, so a thawed state always reads the
    // same sequence.
    uint32_t sound_port_noise;
    uint8_t nmi_triggered;      // *
    uint8_t irq_sources;        // * 1 H timer, 2 V timer
    uint8_t waiting;            // * halted in WAI
    uint8_t in_dma;             // a general DMA transfer is running
    uint8_t event_kind;         // * LineEventKind of the next scanline event
    uint8_t* pc_ptr;            // next byte to fetch
    uint8_t* pc_base_ptr;       // host address of offset 0 of the program bank's window
    uint8_t* opcode_ptr;        // pc_ptr at the opcode of the executing instruction
    uint8_t* idle_loop_address; // opcode of the last instruction that read RAM, $4210 or $4212
    uint32_t idle_counter;
    int32_t cycles;          // * master cycles into the current scanline
    int32_t next_event;      // *
    uint32_t v_counter;      // *
    uint32_t fetch_speed;    // * access time of the block holding the program counter
    uint32_t fetch_speed2;   // * twice fetch_speed
    uint32_t fast_rom_speed; // * 6 or 8: ROM in banks $80-$FF
    uint32_t sram_autosave_timer;
    uint8_t sram_modified;
    uint32_t nmi_delay; // instructions between the V-blank NMI and its entry
    uint32_t nmi_countdown;
    uint32_t irq_countdown;
};

extern CpuRegisters cpu_registers;
extern CpuInternals cpu_internals;
extern CpuState cpu_state;

// The run loop executes instructions back to back while `cycles` stays below this limit (the next
// event, the sound CPU's clock while it is in the boot area without idle skipping; any pending
// flag makes it the minimum) and the sound CPU neither starts nor stops.
// Whatever raises a flag or moves `next_event` in the middle of an instruction calls
// cpu_break_run.
extern int32_t cpu_run_limit;
inline void cpu_break_run() {
    cpu_run_limit = INT32_MIN;
}

// Chooses the opcode table from E, M and X of p (E set: M1X1).
void cpu_choose_opcode_table();
// Writes the unpacked C, Z, V and N into p / reads them back from p.
void cpu_pack_flags();
void cpu_unpack_flags();
// Interrupt entry; the run loop decides when.
void cpu_irq();
void cpu_nmi();
// The program counter as a 24-bit address (pb_base + pc_ptr - pc_base_ptr).
uint32_t cpu_current_pc();

// Opcode $42 of every table calls the registered hook handler; with none registered it runs the
// ordinary WDM (opcode and one signature byte). The game layer registers its op_wdm_hook here.
void cpu_set_hook_handler(OpcodeHandler handler);
// The ordinary WDM instruction, for a hook handler that finds no hook at the address.
void cpu_execute_wdm();

// ---- run loop and scanline scheduler ----

enum LineEventKind : uint8_t {
    HBLANK_START = 0,
    LINE_END = 1,
    HTIMER_BEFORE_HBLANK = 2,
    HTIMER_AFTER_HBLANK = 3,
};

// Runs one video frame; always true.
bool run_frame();
// Handles the event in event_kind and schedules the next one.
void process_line_event();
// Chooses next_event and event_kind as the scheduler does after handling an event of `kind`,
// with an H-timer event only after cycle `previous` (the thaw uses this too).
void cpu_schedule_next_event(uint8_t kind, int32_t previous);
// Source 1 H timer, 2 V timer.
void raise_irq(uint8_t source);
// Called by taken branches and WAI.
void cpu_idle_skip();
// Power-on state; takes the sound lock.
void machine_reset();
// The same for a caller that already holds the sound lock (the thaw).
void machine_reset_locked();

// ---- CPU I/O registers ($4000-$5FFF), timers and joypads ----

uint8_t cpu_io_read_register(uint16_t address);
void cpu_io_write_register(uint8_t value, uint16_t address);
// The register area $2000-$3FFF as the bus and DMA reach it: the sound-CPU ports ($2140-$217F),
// the work-RAM port ($2180-$2183) and the counter latch ($2137) are handled here, the rest by
// the picture processor.
uint8_t b_bus_read(uint16_t address);
void b_bus_write(uint8_t value, uint16_t address);
// Recomputes h_timer_position and re-places the next scanline event for the H timer.
void update_h_timer();
// The joypad auto-read (line height + 3).
void read_joypads();

// Source word and latch of one joypad port; ports 1 and 2 read `joypad_words`.
struct JoypadPort {
    uint32_t latched_buttons;
    uint8_t enabled;
};

extern JoypadPort joypad_ports[5];
// The two emulated pads in the console's bit layout (B $8000 ... R $0010), set by the game layer.
extern uint32_t joypad_words[2];

void joypad_port_init(JoypadPort* port);
// Zeroes the five ports and enables ports 1 and 2 (done by memory_init).
void joypad_ports_init();

// ---- memory map and bus ----

// A map entry below MAP_SENTINEL_LIMIT is one of these; any other value is a host pointer P such
// that the byte at address A is P[A & $FFFF].
enum MapSentinel : uintptr_t {
    BLOCK_PPU_REGS = 0,
    BLOCK_CPU_REGS = 1,
    BLOCK_LOROM_SAVE_RAM = 2,
    BLOCK_HIROM_SAVE_RAM = 3,
    BLOCK_UNMAPPED = 4,
};
constexpr uintptr_t MAP_SENTINEL_LIMIT = 6;

constexpr size_t RAM_SIZE = 0x20000;
constexpr size_t ROM_BUFFER_SIZE = 6 * 1024 * 1024 + 512;
constexpr size_t ROM_MAX_SIZE = 6 * 1024 * 1024;
constexpr size_t SRAM_SIZE = 0x20000;
constexpr size_t REG_SHADOW_SIZE = 0x8000;
constexpr size_t LOROM_EXTRA_RAM_SIZE = 0x2000;
constexpr int MAP_BLOCKS = 4096;

// One global object. Every buffer that a map window can point into has zeroed slack of 64 KiB
// before and after it, so a window or a runaway program counter never leaves the allocation.
// Video RAM and the tile caches are the picture processor's (ppu_memory), sound RAM the sound
// unit's; memory_init allocates them all.
struct ConsoleMemory {
    uint8_t* ram;             // 128 KiB work RAM
    uint8_t* rom;             // cartridge image (6 MiB + 512)
    uint8_t* sram;            // 128 KiB save RAM
    uint8_t* reg_shadow;      // 32 KiB, last byte written to each register address
    uint8_t* lorom_extra_ram; // 8 KiB at $6000-$7FFF of LoROM banks $00-$3F/$80-$BF

    uint8_t hirom;
    uint16_t sram_mask; // 0: no save RAM
    uint8_t sram_size_code;

    uintptr_t read_map[MAP_BLOCKS];
    uintptr_t write_map[MAP_BLOCKS];
    uint8_t block_speed[MAP_BLOCKS];
    uint8_t block_is_ram[MAP_BLOCKS];
    uint8_t block_is_rom[MAP_BLOCKS];

    // Cartridge header fields.
    uint64_t rom_size;
    uint32_t copier_header_count;
    char game_code[5];
    char maker_code[3];
    char rom_name[255];
    uint8_t map_mode;
    uint8_t cart_type;
    uint8_t rom_size_code;
    uint16_t checksum;
    uint16_t checksum_complement;
    uint32_t frames_per_second;
};

extern ConsoleMemory console_memory;

// Emulator options (not user-configurable); memory_init gives the defaults. The options of the
// picture processor (ppu_settings, with `pal`) and of the sound unit (apu_settings, with
// `sound_enabled`) are kept by those parts.
struct EmulatorSettings {
    uint8_t idle_skip;              // copied from idle_skip_default by each ROM load
    uint8_t idle_skip_default;      // 1
    int32_t line_cycles;            // 1368
    int32_t hblank_start;           // 1024
    uint32_t sram_autosave_seconds; // 30
};

extern EmulatorSettings emulator_settings;

// Zeroes console_memory; program start.
void init_console_memory();
// Frees, then allocates every console buffer and sets the settings defaults. Returns false when an
// allocation failed (every buffer is then null).
bool memory_init();
void memory_free();

// The register areas, save RAM and unmapped blocks of bus_get_byte / bus_set_byte.
uint8_t bus_get_sentinel_byte(uintptr_t entry, uint32_t address);
void bus_set_sentinel_byte(uintptr_t entry, uint8_t value, uint32_t address);

// CPU data read / write with access-time accounting; the address is taken modulo 2^24. Blocks
// with a host pointer are handled here, the rest out of line.
[[gnu::always_inline]] inline uint8_t bus_get_byte(uint32_t address) {
    const uint32_t block = (address >> 12) & 0xFFF;
    const uintptr_t entry = console_memory.read_map[block];
    if (entry < MAP_SENTINEL_LIMIT) [[unlikely]]
        return bus_get_sentinel_byte(entry, address);
    cpu_state.cycles += console_memory.block_speed[block];
    if (console_memory.block_is_ram[block]) cpu_state.idle_loop_address = cpu_state.opcode_ptr;
    return reinterpret_cast<const uint8_t*>(entry)[address & 0xFFFF];
}

[[gnu::always_inline]] inline void bus_set_byte(uint8_t value, uint32_t address) {
    cpu_state.idle_loop_address = nullptr;
    const uint32_t block = (address >> 12) & 0xFFF;
    const uintptr_t entry = console_memory.write_map[block];
    if (entry < MAP_SENTINEL_LIMIT) [[unlikely]] {
        bus_set_sentinel_byte(entry, value, address);
        return;
    }
    cpu_state.cycles += console_memory.block_speed[block];
    reinterpret_cast<uint8_t*>(entry)[address & 0xFFFF] = value;
}
// The same read for the front end: cycles and idle_loop_address are left as they were.
uint8_t bus_peek_byte(uint32_t address);
// Low byte at the address, high byte at the next; cycles and idle_loop_address are kept.
void bus_poke_word(uint32_t address, uint16_t value);
// Host pointer for the address (HDMA), or null for an unmapped block.
uint8_t* bus_get_memory_pointer(uint32_t address);
// Places the program counter at a 24-bit address.
void bus_set_pc_base(uint32_t address);
// Sets fast_rom_speed and the speed of every ROM block of banks $80-$FF (the $420D write, thaw).
void bus_apply_fast_rom_speed(uint32_t speed);

void map_lorom();
void map_hirom();
void map_work_ram();

// ---- cartridge loader ----

// path is used when image is null. 0 ok, -1 unreadable or unusable image, -2 checksum mismatch.
[[nodiscard]] int load_rom(const char* path, const uint8_t* image, size_t size);
[[nodiscard]] int init_rom();
// Copies the string into one module buffer with every byte outside $20-$7E as '?'; null frees it.
const char* printable_header_string(const char* text);

// ---- DMA and HDMA ----

// One DMA channel as its registers $43x0-$43xA set it (frozen as block "DMA", fields in order).
struct DmaChannel {
    uint8_t to_cpu;         // 0 A bus (memory) to B bus (register), 1 register to memory
    uint8_t a_fixed;        // the A address does not step
    uint8_t a_decrement;    // the A address steps down
    uint8_t transfer_mode;  // 0-7 (only the low three bits are used)
    uint8_t a_bank;         // A-bus bank, also the bank of the H-DMA table
    uint16_t a_address;     // A-bus address; for H-DMA the table start
    uint16_t table_address; // H-DMA table pointer
    uint8_t b_address;      // register $2100 + this
    uint16_t byte_count;    // general DMA; 0 means 65536
    uint8_t indirect;       // H-DMA indirect mode
    uint16_t data_address;  // H-DMA indirect address, or in direct mode the data's table position
    uint8_t data_bank;      // H-DMA data bank
    uint8_t write_once;     // the current H-DMA run writes only on its first line
    uint8_t line_count;     // lines left in the current H-DMA run
    uint8_t first_line;     // the next H-DMA line is the first of a run
};

extern DmaChannel dma_channels[8];

// One general transfer on channel 0-7, run to completion at once (the $420B write). The
// scheduler's events that fall inside the transfer are processed before it returns.
void dma_do_channel(uint32_t channel);
// One H-blank of H-DMA for the channels in `mask`; returns the mask without those that stopped.
uint8_t hdma_do_line(uint8_t mask);
// Start of a frame: the mask from $420C and every enabled channel re-armed at its table start.
void hdma_frame_setup();
// Power-on values of the channels and their registers.
void dma_reset();

// ---- frozen states ----

// Room of an owned state buffer, and the lengths of a whole state with and without sound.
constexpr uint64_t STATE_BUFFER_CAPACITY = 0x80000;
constexpr uint64_t FROZEN_STATE_SIZE = 430985;
constexpr uint64_t FROZEN_STATE_SIZE_NO_SOUND = 363578;

// An in-memory stream of frozen-state blocks.
struct StateBuffer {
    uint8_t* base = nullptr; // the owned allocation; null for a reader over bytes held elsewhere
    uint8_t* data = nullptr; // first byte of the stream
    uint64_t position = 0;   // next byte to write or read
    uint64_t size = 0;       // end of the data written or given
    uint64_t capacity = 0;   // bytes the writer may fill; 0 for a reader
};

// Field table rows of the structure blocks.
enum FreezeFieldType : uint16_t {
    FIELD_INT = 0,       // an integer of 1, 2, 4 or 8 bytes, big-endian
    FIELD_BYTES = 1,     // size bytes as they are in memory
    FIELD_U16_ARRAY = 2, // size 16-bit values, each big-endian
    FIELD_U32_ARRAY = 3, // size 32-bit values, each big-endian
};
struct FreezeField {
    uint32_t offset;
    uint16_t size;
    uint16_t type;
};

// An owned, zeroed 512 KiB buffer with no data yet; false when out of memory.
[[nodiscard]] bool state_buffer_create(StateBuffer* buffer);
// A reader over `size` bytes that the caller keeps alive.
void state_buffer_reader(StateBuffer* buffer, const uint8_t* bytes, uint64_t size);
void state_buffer_free(StateBuffer* buffer);

// Appends the whole machine at `position`: 1, or -1 (nothing written) without room.
int freeze_state(StateBuffer* buffer);
// Resets the machine and restores it from the state at `position`: 1, or -1 when the stream is
// cut short, malformed or holds values out of range; a refused state leaves the machine untouched.
[[nodiscard]] int thaw_state(StateBuffer* buffer);
// Bytes the fields of a structure block ("CPU", "PPU", ...) pack into; 0 for another name.
uint32_t frozen_state_field_bytes(const char* name);
