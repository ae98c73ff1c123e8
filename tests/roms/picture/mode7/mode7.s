; Mode 7 scaled by 2 horizontally: matrix A = 2.0, D = 1.0, B = C = 0, centre and scroll 0. Every
; map cell holds tile 1, whose pixel (c, r) is c + 1 + 8 x (r & 1); palette entry k is
; (k, 31 - k, 2k & 31).
.include "common/console.inc"
.include "picture/picture.inc"

.segment "CODE"
reset:
    PICTURE_START
    REG8 BGMODE, $07
    REG8 M7SEL, $00
    ; map: the low byte of words 0-16383
    REG8 VMAIN, $00
    rep #$20
    .a16
    stz VMADDL
    DMA0 $08, $18, one, $4000
    ; tile 1 pixels: the high bytes of words 64-127
    REG8 VMAIN, $80
    rep #$20
    .a16
    lda #64
    sta VMADDL
    DMA0 $00, $19, tile, 64
    .repeat 16, k
    COLOUR k + 1, ((k + 1) | ((30 - k) << 5) | (((2 * (k + 1)) & 31) << 10))
    .endrep
    REG_TWICE M7A, $0200
    REG_TWICE M7B, $0000
    REG_TWICE M7C, $0000
    REG_TWICE M7D, $0100
    REG_TWICE M7X, $0000
    REG_TWICE M7Y, $0000
    REG_TWICE BG1HOFS, 0
    REG_TWICE BG1VOFS, 0
    REG8 TM, $01
    REG8 INIDISP, $0F
    jmp pass

one:
    .byte 1
tile:
    .repeat 8, r
    .repeat 8, c
    .byte c + 1 + 8 * (r & 1)
    .endrep
    .endrep

RESULT_ROUTINES
ROM_HEADER "PPU MODE 7", MAP_LOROM
