; Mode 5 with interlace ($2133 bit 0): 512 x 448 of the backdrop colour (1, 30, 17).
.include "common/console.inc"
.include "picture/picture.inc"

.segment "CODE"
reset:
    PICTURE_START
    REG8 BGMODE, $05
    REG8 SETINI, $01
    COLOUR 0, (1 | (30 << 5) | (17 << 10))
    REG8 TM, $00
    REG8 INIDISP, $0F
    jmp pass

RESULT_ROUTINES
ROM_HEADER "PICTURE INTERLACE", MAP_LOROM
