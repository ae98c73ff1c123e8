; Indirect H-DMA into palette entry 0 (mode 3: $2121, $2121, $2122, $2122) with two runs: a
; line-count byte of $80 pointing at 128 different colours, then $10 pointing at white. A count
; of $80 writes once and waits 127 lines here, so rows 0-127 show the first colour only, and
; rows 128-223 white (the last write stays).
.include "common/console.inc"
.include "picture/picture.inc"

.define LINE_COLOUR(n) (((n) & 31) | ((((n) >> 2) & 31) << 5) | ((31 - ((n) & 31)) << 10))

.segment "CODE"
reset:
    PICTURE_START
    REG8 TM, $00
    REG8 DMAP0, $43             ; indirect, mode 3
    REG8 BBAD0, $21
    rep #$20
    .a16
    lda #.loword(table)
    sta A1T0L
    REG8 A1B0, ^table
    REG8 DASB0, ^colours        ; bank of the indirect data
    REG8 HDMAEN, $01
    REG8 INIDISP, $0F
    jmp pass

table:
    .byte $80
    .word .loword(colours)
    .byte $10
    .word .loword(white)
    .byte 0
colours:
    .repeat 128, i
    .byte 0, 0, <LINE_COLOUR(i), >LINE_COLOUR(i)
    .endrep
white:
    .byte 0, 0, $FF, $7F

RESULT_ROUTINES
ROM_HEADER "PICTURE HDMA INDIRECT", MAP_LOROM
