; Mosaic of size 2 on a mode-0 BG1 whose tile pixel (x, y) has colour (x + y) & 3 (palette:
; backdrop grey, red, green, blue), no scroll: every 2x2 block takes its top-left pixel.
.include "common/console.inc"
.include "picture/picture.inc"

.segment "CODE"
reset:
    PICTURE_START
    BG1_MODE0_TILE1
    DMA0 $01, $18, bg_tile, 16
    COLOUR 0, $4210
    COLOUR 1, $001F
    COLOUR 2, $03E0
    COLOUR 3, $7C00
    REG8 MOSAIC, $11            ; size 2, BG1
    REG8 TM, $01
    REG8 INIDISP, $0F
    jmp pass

bg_tile:
    .repeat 8, r
    .byte (((r + 0) & 1) << 7) | (((r + 1) & 1) << 6) | (((r + 2) & 1) << 5) | (((r + 3) & 1) << 4) | (((r + 4) & 1) << 3) | (((r + 5) & 1) << 2) | (((r + 6) & 1) << 1) | ((r + 7) & 1)
    .byte ((((r + 0) >> 1) & 1) << 7) | ((((r + 1) >> 1) & 1) << 6) | ((((r + 2) >> 1) & 1) << 5) | ((((r + 3) >> 1) & 1) << 4) | ((((r + 4) >> 1) & 1) << 3) | ((((r + 5) >> 1) & 1) << 2) | ((((r + 6) >> 1) & 1) << 1) | (((r + 7) >> 1) & 1)
    .endrep

RESULT_ROUTINES
ROM_HEADER "PICTURE MOSAIC", MAP_LOROM
