; Colour math with the sub screen: BG1 (main) is solid (16, 8, 4), BG2 (sub) solid (8, 4, 2) on
; the right half only; the left half of the sub screen is the fixed colour 0. H-DMA sets
; $2131 to add-half on lines 0-111 and to subtract on lines 112-223.
.include "common/console.inc"
.include "picture/picture.inc"

.macro TILE4 low, high
    ldx #8
:   lda #low
    sta VMDATAL
    dex
    bne :-
    ldx #8
:   lda #high
    sta VMDATAL
    dex
    bne :-
.endmacro

.segment "CODE"
reset:
    PICTURE_START
    REG8 BGMODE, $01
    REG8 BG1SC, $04             ; BG1 map at word $0400
    REG8 BG2SC, $08             ; BG2 map at word $0800
    REG8 BG12NBA, $22           ; both at word $2000
    REG8 VMAIN, $80
    rep #$20
    .a16
    lda #$0400
    sta VMADDL
    ldx #1024
    lda #$0001
:   sta VMDATAL
    dex
    bne :-
    lda #$0800
    sta VMADDL
    ldy #32
@row:
    ldx #16
:   stz VMDATAL
    dex
    bne :-
    ldx #16
    lda #$0002
:   sta VMDATAL
    dex
    bne :-
    dey
    bne @row
    lda #$2010
    sta VMADDL
    TILE4 $00FF, $0000          ; tile 1: colour 1
    TILE4 $FF00, $0000          ; tile 2: colour 2
    COLOUR 0, $0000
    COLOUR 1, (16 | (8 << 5) | (4 << 10))
    COLOUR 2, (8 | (4 << 5) | (2 << 10))
    REG8 COLDATA, $E0           ; fixed colour 0
    REG8 CGWSEL, $02            ; the sub screen is the source
    REG8 CGADSUB, $41
    REG8 TM, $01
    REG8 TS, $02
    REG8 DMAP0, $00
    REG8 BBAD0, $31
    rep #$20
    .a16
    lda #.loword(table)
    sta A1T0L
    REG8 A1B0, ^table
    REG8 HDMAEN, $01
    REG8 INIDISP, $0F
    jmp pass

table:
    .byte 112, $41              ; add, half, BG1
    .byte 112, $81              ; subtract, BG1
    .byte 0

RESULT_ROUTINES
ROM_HEADER "PICTURE SUBMATH", MAP_LOROM
