; H-DMA rewrites palette entry 0 (the backdrop) on every line through $2121/$2122 (mode 3:
; $2121, $2121, $2122, $2122), two runs of 112 lines in repeat mode. No layer is on, so row y of
; the frame shows the colour of table entry y: red y & 31, green (y >> 2) & 31, blue
; 31 - (y & 31).
.include "common/console.inc"
.include "picture/picture.inc"

.define LINE_COLOUR(n) (((n) & 31) | ((((n) >> 2) & 31) << 5) | ((31 - ((n) & 31)) << 10))

.segment "CODE"
reset:
    PICTURE_START
    REG8 TM, $00
    REG8 TS, $00
    REG8 DMAP0, $03
    REG8 BBAD0, $21
    rep #$20
    .a16
    lda #.loword(table)
    sta A1T0L
    REG8 A1B0, ^table
    REG8 HDMAEN, $01
    REG8 INIDISP, $0F
    jmp pass

table:
    .byte $F0
    .repeat 112, i
    .byte 0, 0, <LINE_COLOUR(i), >LINE_COLOUR(i)
    .endrep
    .byte $F0
    .repeat 112, i
    .byte 0, 0, <LINE_COLOUR(i + 112), >LINE_COLOUR(i + 112)
    .endrep
    .byte 0

RESULT_ROUTINES
ROM_HEADER "PPU HDMA", MAP_LOROM
