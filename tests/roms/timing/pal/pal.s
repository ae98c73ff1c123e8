; Frame shape of a PAL cartridge (country byte 2): 313 lines of 1368 master cycles.
.include "common/console.inc"
LINES = 313
LOOP_MIN = 3236
LOOP_MAX = 3244
.include "timing/frame.inc"
ROM_HEADER "TIMING PAL", MAP_LOROM, 2
