; Mode 5 makes the frame 512 pixels wide: 512 x 224 of the backdrop colour (20, 10, 5).
.include "common/console.inc"
.include "picture/picture.inc"

.segment "CODE"
reset:
    PICTURE_START
    REG8 BGMODE, $05
    COLOUR 0, (20 | (10 << 5) | (5 << 10))
    REG8 TM, $00
    REG8 INIDISP, $0F
    jmp pass

RESULT_ROUTINES
ROM_HEADER "PICTURE HIRES", MAP_LOROM
