; Master brightness 8 over a backdrop of (31, 1, 16).
.include "common/console.inc"
.include "picture/picture.inc"

.segment "CODE"
reset:
    PICTURE_START
    COLOUR 0, $403F
    REG8 TM, $00
    REG8 INIDISP, $08
    jmp pass

RESULT_ROUTINES
ROM_HEADER "PPU BRIGHTNESS", MAP_LOROM
