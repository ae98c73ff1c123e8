; Frame shape of an NTSC cartridge: 263 lines of 1368 master cycles.
.include "common/console.inc"
LINES = 263
LOOP_MIN = 2718
LOOP_MAX = 2726
.include "timing/frame.inc"
ROM_HEADER "TIMING NTSC", MAP_LOROM
