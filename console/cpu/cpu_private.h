#pragma once
// Shared between the CPU's own sources: operand fetch, flag helpers and the sound lock.

#include <mutex>

#include "console/apu/apu.h"
#include "console/cpu/cpu.h"
#include "console/ppu/ppu.h"

// Holds the sound lock for a scope.
struct SoundLockGuard {
    SoundLockGuard() { SoundLock.lock(); }
    ~SoundLockGuard() { SoundLock.unlock(); }
    SoundLockGuard(const SoundLockGuard&) = delete;
    SoundLockGuard& operator=(const SoundLockGuard&) = delete;
};

// The DMA unit's reset and per-line H-DMA step.
void dma_reset();
uint8_t hdma_do_line(uint8_t mask);

// H-DMA set-up at the wrap of the V counter: the mask from $420C and every enabled channel
// re-armed at its table start.
void hdma_frame_setup();

// Idle-skip step 4: cycles jump to next_event and the sound CPU is caught up to it.
void cpu_skip_to_next_event();

// One pass of the run loop (interrupt delivery, one instruction, the due line event) without the
// sound lock; false at the end of the frame, which it leaves flagged.
bool cpu_run_pass();
