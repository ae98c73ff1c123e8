; Both clip windows on BG1 (solid red over a blue backdrop), each hiding BG1 inside: window 1 =
; [40, 80], window 2 = [60, 100]. H-DMA sets the BG1 window logic to OR on lines 0-111 and to
; AND on lines 112-223.
.include "common/console.inc"
.include "picture/picture.inc"

.segment "CODE"
reset:
    PICTURE_START
    BG1_MODE0_TILE1
    ldx #8
    lda #$00FF
:   sta VMDATAL
    dex
    bne :-
    COLOUR 0, $7C00
    COLOUR 1, $001F
    REG8 W12SEL, $0A            ; BG1: windows 1 and 2, both hiding inside
    REG8 WH0, 40
    REG8 WH1, 80
    REG8 WH2, 60
    REG8 WH3, 100
    REG8 WBGLOG, $00
    REG8 TMW, $01
    REG8 TM, $01
    REG8 DMAP0, $00
    REG8 BBAD0, $2A
    rep #$20
    .a16
    lda #.loword(table)
    sta A1T0L
    REG8 A1B0, ^table
    REG8 HDMAEN, $01
    REG8 INIDISP, $0F
    jmp pass

table:
    .byte 112, $00              ; OR
    .byte 112, $01              ; AND
    .byte 0

RESULT_ROUTINES
ROM_HEADER "PICTURE WINDOWS", MAP_LOROM
