#pragma once
// Console sound processor: the sound CPU with sound RAM and timers, and the sound DSP. It uses
// nothing of the CPU side or the picture processor.

#include <cstdint>
#include <mutex>

// ---- sound CPU, sound RAM, timers, boot upload ----

// Times are master cycles of the main CPU; one sound-CPU cycle is `one_cycle` (21) of them. The
// main CPU's clock reaches the sound CPU as an argument of each catch-up.

constexpr std::uint32_t APU_SOUND_RAM_SIZE = 0x10000;
constexpr std::uint16_t APU_BOOT_AREA = 0xFFC0;

// The sound unit's state; frozen as block "APU" in this field order.
struct ApuState {
    std::int32_t apu_cycles;         // sound CPU clock, same scale as the main CPU's `cycles`
    std::uint8_t boot_image_shown;   // 1 while the boot image covers $FFC0-$FFFF
    std::uint8_t flags;              // always 0
    std::uint8_t keyed_voices;       // DSP voices keyed on (kept by the DSP)
    std::uint8_t out_ports[4];       // last bytes written to $F4-$F7, read at $2140-$2143
    std::uint8_t dsp_regs[128];      // DSP register file
    std::uint8_t ram_under_boot[64]; // what writes stored at $FFC0-$FFFF
    std::uint16_t timer_count[3];    // running count of timers 0-2
    std::uint16_t timer_target[3];   // divider of each timer, 1-256
    std::uint8_t timer_enabled[3];   // 1 while the timer runs
    std::uint8_t timer_written[3];   // always 0
    std::uint8_t boot_upload_state;  // boot-upload state machine, 1-9
};

// Sound-CPU registers; frozen as block "ARE". While the sound CPU runs, `pc` and the C, Z, N, V
// bits of `psw` are held in `ApuInternal`; `apu_write_back_registers` makes them current here.
struct ApuRegisters {
    std::uint8_t psw;
    std::uint16_t ya; // A is the low byte, Y the high byte
    std::uint8_t x;
    std::uint8_t sp;
    std::uint16_t pc;
};

// Working state of the sound CPU (not frozen).
struct ApuInternal {
    std::uint8_t* apu_pc_ptr;          // next byte to execute, inside sound RAM
    std::uint8_t* sound_ram;           // the 64 KiB sound RAM
    std::uint8_t* direct_page;         // sound_ram + $0000 (P = 0) or + $0100 (P = 1)
    std::uint8_t apu_executing;        // 0 after SLEEP, STOP or a detected idle loop
    const std::uint8_t* wait_address1; // opcodes of the last two port or timer polls
    const std::uint8_t* wait_address2;
    std::uint32_t wait_counter;  // activity counter of the idle detection
    std::uint8_t carry;          // C, 0 or 1
    std::uint8_t zero;           // Z set when 0; N is bit 7
    std::uint8_t overflow;       // V, 0 or 1
    std::uint32_t one_cycle;     // master cycles per sound-CPU cycle (21)
    std::uint32_t two_cycles;    // extra cost of a taken branch
    std::uint8_t boot_image[64]; // shown at $FFC0-$FFFF: zero except the reset vector $FFC0
    // The main CPU as the running catch-up sees it.
    std::int32_t main_cycles;   // its clock: the catch-up's target
    std::uint8_t idle_skip;     // idle-loop skipping is on
    std::uint8_t cpu_executing; // 1 while the main CPU runs, 0 inside its idle catch-up
};

// Options of the sound unit; memory_init gives the defaults.
struct ApuSettings {
    std::uint8_t sound_enabled;       // 1: the sound CPU and DSP are emulated
    std::uint8_t sound_reset_enabled; // 1: given to sound_enabled by every machine reset
    std::uint8_t sound_ram_fill;      // 255: fills sound RAM at reset
    std::uint32_t sound_rate;         // 48000: output rate of the DSP
};

extern ApuState apu_state;
extern ApuRegisters apu_registers;
extern ApuInternal apu_internal;
extern ApuSettings apu_settings;

// Sound RAM: allocated (and the boot image set up) by `memory_init` through this call; released by
// `apu_memory_free`. The RAM stays valid between the two.
void apu_memory_init();
void apu_memory_free();

// The sound part of `machine_reset`.
void apu_reset();

// Brings the sound CPU level with the main CPU's clock `main_cycles`; due before every main-CPU
// instruction (the run loop may defer these, see apu_execute_outside_boot) and after every DMA
// transfer. `idle_skip` lets a detected idle loop stop it. When the
// sound CPU is stopped or ahead this is one flag test and one comparison; otherwise
// `apu_execute_steps` runs it until it is ahead or stops.
void apu_execute_steps(std::int32_t main_cycles, std::uint8_t idle_skip);
inline void apu_catch_up(std::int32_t main_cycles, std::uint8_t idle_skip) {
    if (apu_internal.apu_executing && apu_state.apu_cycles <= main_cycles)
        apu_execute_steps(main_cycles, idle_skip);
}

// The catch-ups to several clocks of the main CPU in a row, `main_cycles` the last of them, as one
// run: stops before a step of the boot area, the only one whose outcome depends on the clock a
// catch-up was called with. False when it stopped there (the rest is for the single catch-ups).
bool apu_execute_outside_boot(std::int32_t main_cycles, std::uint8_t idle_skip);
// The sound CPU's next step is one of the boot program's handshake.
inline bool apu_in_boot_area() {
    return apu_internal.apu_pc_ptr - apu_internal.sound_ram >= APU_BOOT_AREA;
}

// The sound CPU's catch-up inside `cpu_idle_skip` and WAI (idle-loop skipping on), after the main
// CPU's clock was moved to `next_event`: runs while `apu_cycles` < `next_event`, at least one
// step, with `cpu_executing` 0; an idle loop then moves the sound clock to `next_event`.
void apu_idle_catch_up(std::int32_t next_event);

// Main-CPU side of the ports $2140-$217F (address & 3 selects the port).
void apu_port_write(std::uint32_t address, std::uint8_t value);
std::uint8_t apu_port_read(std::uint32_t address);

// Line end: the sound clock drops by `line_cycles` while running, else becomes 0.
void apu_line_end_clock(std::int32_t line_cycles);
// Line end, the sound timers: `v_counter` is the scanline number after the increment.
void apu_tick_timers(std::uint32_t v_counter);

// End of frame and freeze: PC and the packed PSW into `apu_registers`.
void apu_write_back_registers();
// Thaw, after the "APU" and "ARE" blocks: PC pointer, flag holders and direct page from
// `apu_registers`; timer targets of 0 become 256 and values no emulation writes are clamped; sound
// emulation is on and the sound CPU runs.
void apu_restore_after_thaw();

// Sound-CPU memory access with the I/O rules of $F0-$FF and the boot area.
std::uint8_t apu_get_byte(std::uint16_t address);
void apu_set_byte(std::uint8_t value, std::uint16_t address);
std::uint8_t apu_get_byte_dp(std::uint8_t offset);
void apu_set_byte_dp(std::uint8_t value, std::uint8_t offset);
void apu_set_control(std::uint8_t value);

// PSW packing from the flag holders, and unpacking into them (direct page follows P).
std::uint8_t apu_pack_psw();
void apu_unpack_psw(std::uint8_t psw);

// One step of the boot program's upload handshake; runs in place of an instruction at PC >= $FFC0.
void apu_boot_upload_hle();

// ---- sound DSP ----

// The DSP is modelled per output sample at SOUND_RATE. Register writes come from the emulation on
// the main thread, renders from the audio thread; `SoundLock` guards everything below, sound RAM as
// far as the render reads it, `apu_state.dsp_regs` and `apu_state.keyed_voices`.

constexpr int SOUND_VOICES = 8;
constexpr int SOUND_BLOCK_FRAMES = 1024;                    // frames per render
constexpr int SOUND_BLOCK_SAMPLES = 2 * SOUND_BLOCK_FRAMES; // left, right interleaved
constexpr std::uint32_t SOUND_RATE = 48000;
constexpr std::uint32_t SOUND_TIME_NEVER = 0xFFFFFFFF; // envelope time that never ends
constexpr int SOUND_ECHO_RING_SIZE = 24000;

// DSP register numbers (voice registers are 16 * voice + these).
enum SoundRegister : std::uint8_t {
    DSP_VOLL = 0x00,
    DSP_VOLR = 0x01,
    DSP_PL = 0x02,
    DSP_PH = 0x03,
    DSP_SRCN = 0x04,
    DSP_ADSR1 = 0x05,
    DSP_ADSR2 = 0x06,
    DSP_GAIN = 0x07,
    DSP_ENVX = 0x08,
    DSP_OUTX = 0x09,
    DSP_FIR = 0x0F,
    DSP_MVOLL = 0x0C,
    DSP_MVOLR = 0x1C,
    DSP_EVOLL = 0x2C,
    DSP_EVOLR = 0x3C,
    DSP_KON = 0x4C,
    DSP_KOF = 0x5C,
    DSP_FLG = 0x6C,
    DSP_ENDX = 0x7C,
    DSP_EFB = 0x0D,
    DSP_PMON = 0x2D,
    DSP_NON = 0x3D,
    DSP_EON = 0x4D,
    DSP_DIR = 0x5D,
    DSP_ESA = 0x6D,
    DSP_EDL = 0x7D,
};

// Envelope states; the envelope mode uses 0, 1 (ADSR), 4 and 5-9 with the same meanings.
enum SoundEnvelopeState : std::int32_t {
    ENV_SILENT = 0,
    ENV_ATTACK = 1,
    ENV_DECAY = 2,
    ENV_SUSTAIN = 3,
    ENV_RELEASE = 4,
    ENV_DIRECT_GAIN = 5,
    ENV_LINEAR_INCREASE = 6,
    ENV_BENT_INCREASE = 7,
    ENV_LINEAR_DECREASE = 8,
    ENV_EXP_DECREASE = 9,
};

// One voice. The fields up to `envelope_mode` are frozen (block "SOU") in this order.
struct SoundChannel {
    std::int32_t envelope_state;
    std::int32_t voice_kind; // 0 sample, 1 noise
    std::int16_t left_volume;
    std::int16_t right_volume;
    std::uint32_t pitch_hz;          // (P & $3FFF) * 8
    std::uint32_t position_fraction; // 16.16, only the fraction between output samples
    std::uint8_t loop_flag;
    std::int32_t envelope_level; // 0-127
    std::int16_t left_level;     // volume * envelope level / 128
    std::int16_t right_level;
    std::int16_t envelope_target;
    std::uint32_t envelope_accumulator; // 16.16 envelope steps due
    std::uint32_t envelope_step_rate;   // 16.16 envelope steps per output sample
    std::int32_t envelope_direction;    // +1, -1, 0 when never
    std::uint32_t attack_time;          // milliseconds, SOUND_TIME_NEVER for never
    std::uint32_t decay_time;
    std::uint32_t sustain_time;
    std::uint32_t release_time;
    std::uint32_t sustain_level; // 1-8
    std::int16_t current_sample;
    std::int16_t decoded[16];             // the current BRR block
    std::int16_t saved_filter_history[2]; // history `decoded` came from, made by the freeze
    std::int16_t source_number;
    std::uint8_t last_block;
    std::uint8_t decode_pending;
    std::uint32_t block_address;  // next 9-byte block in sound RAM
    std::uint32_t block_position; // next sample in `decoded`, $FFFFFF once played out
    std::int32_t envelope_mode;
    // Not frozen.
    std::uint32_t step;      // 16.16 source samples per output sample
    std::int32_t fine_level; // envelope level * 2^24
    std::int16_t next_sample;
    std::int32_t interpolation_step;
    std::int32_t filter_history[2]; // newest first
    std::int32_t block_history[2];  // the filter history `decoded` was decoded from
};

// The DSP model; frozen as block "SOU" (declared length 1596) in this field order up to `channels`.
struct SoundData {
    std::int16_t main_volume_left;
    std::int16_t main_volume_right;
    std::int16_t echo_volume_left;
    std::int16_t echo_volume_right;
    std::int32_t echo_mask; // voices feeding the echo: EON while writes are enabled
    std::int32_t echo_feedback;
    std::int32_t echo_position;       // 0 ... echo_length - 1
    std::int32_t echo_length;         // ring entries in use, 1536 * EDL
    std::int32_t echo_writes_enabled; // FLG bit 5 clear
    std::int32_t echo_mask_written;   // the last EON value
    std::int32_t pitch_mod_mask;      // PMON & $FE
    std::uint32_t reserved[3];
    SoundChannel channels[SOUND_VOICES];
    // Not frozen.
    std::uint8_t fir_bypass;
    std::int32_t main_volume_scaled[2];
    std::int32_t echo_volume_scaled[2];
};

extern SoundData sound_data;
// While set, renders are silent and voices do not advance.
extern std::uint8_t sound_muted;
// The hand-over between emulation and render. Held for each render on the audio thread, and on the
// main thread for the whole of every run_frame, machine_reset, freeze, thaw and memory_init. The
// audio thread never waits for it while holding another lock.
extern std::mutex SoundLock;

// Main thread, with SoundLock held. The register number is sound RAM[$F2].
void apu_set_dsp(std::uint8_t value);
std::uint8_t apu_get_dsp();

void sound_key_on(int voice);
void apu_fix_envelope(int voice, std::uint8_t gain, std::uint8_t adsr1, std::uint8_t adsr2);
bool sound_set_envelope_mode(int voice, int mode);
void sound_set_envelope_rate(SoundChannel& channel, std::uint32_t time, int direction, int target);
void sound_set_voice_envelope_rate(int voice, std::uint32_t time, int direction, int target);
void sound_set_voice_volume(int voice, int left, int right);
void sound_set_master_volume(int left, int right);
void sound_set_echo_volume(int left, int right);
void sound_set_echo_enable(std::uint8_t mask);
void sound_set_echo_delay(int delay);
void sound_set_fir_tap(int index, int value);
void sound_set_voice_frequency(int voice, std::uint32_t hz);

// full = 1 from memory_init and apu_reset, 0 from a FLG soft reset.
void sound_reset(int full);
// Freeze, before writing "SOU": into each voice's saved filter history, the history its decoded
// block was decoded from (for a voice still to decode its first block, the history it will use).
// The history after the block is its last two samples, which are frozen with it.
void sound_save_filter_history();
// Thaw, after "SOU": rebuilds the unfrozen state and clamps frozen values into range.
void sound_fix_after_thaw();

// Audio thread: takes SoundLock and writes SOUND_BLOCK_SAMPLES samples (1024 frames, left and
// right interleaved) at SOUND_RATE; zeros while `sound_muted` is set.
void sound_mix_samples(std::int16_t* out);
