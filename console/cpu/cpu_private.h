#pragma once
// Shared by the CPU folder's sources and its tests: the sound lock and the run-loop steps.

#include <mutex>

#include "console/apu/apu.h"
#include "console/cpu/cpu.h"
#include "console/ppu/ppu.h"

// Holds the sound lock for a scope.
struct SoundLockGuard {
    std::lock_guard<std::mutex> hold{SoundLock};
};

// While the sound CPU runs, the run loop notes the clock at every instruction start instead of
// bringing it level there; this does the catch-ups to the noted clocks. Called wherever the two
// processors can observe each other: the sound ports, a line event, a transfer's end, an idle
// skip and every pass of the run loop.
extern uint32_t cpu_sound_mark_count;
void cpu_catch_up_sound_marks();
inline void cpu_sync_sound() {
    if (cpu_sound_mark_count) cpu_catch_up_sound_marks();
}

// Idle skip: cycles jump to next_event and the sound CPU is caught up to it.
void cpu_skip_to_next_event();

// One pass of the run loop (interrupt delivery, one instruction, the due line event) without the
// sound lock; false at the end of the frame, which it leaves flagged.
bool cpu_run_pass();

// A jump or branch to its own opcode (JMP abs, BRA, BRL) can observe nothing before the next
// event: unless an interrupt is pending, the clock moves on by whole passes of the loop (from
// `start`, the clock at its opcode) to the first pass that ends at or past the event, as stepping
// would, and the sound CPU is brought up to that point.
void cpu_skip_self_loop(int32_t start);

// A taken branch calls cpu_idle_skip only when it lands on the idle-loop candidate.
inline void cpu_idle_skip_on_branch() {
    if (emulator_settings.idle_skip && cpu_state.pc_ptr == cpu_state.idle_loop_address)
        cpu_idle_skip();
}

// After a jump: the self-loop skip when it landed on its own opcode.
inline void cpu_idle_skip_on_jump(int32_t start) {
    if (emulator_settings.idle_skip && cpu_state.pc_ptr == cpu_state.opcode_ptr)
        cpu_skip_self_loop(start);
}
