; General DMA into video memory (mode 1 to $2118/9), the palette ($2122), sprite memory ($2104)
; and the work-RAM port ($2180), and from video memory back to work RAM ($2139/A, to the CPU);
; results read back through the ports.
.include "common/console.inc"

; DMA on channel 0: parameters, B register, source, byte count.
.macro DMA0 params, bbus, source, count
    sep #$20
    .a8
    lda #params
    sta DMAP0
    lda #bbus
    sta BBAD0
    rep #$20
    .a16
    lda #.loword(source)
    sta A1T0L
    lda #count
    sta DAS0L
    sep #$20
    .a8
    lda #^(source)
    sta A1B0
    lda #1
    sta MDMAEN
.endmacro

.macro VCHECK num, address, want
    rep #$20
    .a16
    lda #address
    sta VMADDL
    lda RDVRAML
    CHECK16 num, want
.endmacro

.segment "CODE"
reset:
    START_NATIVE
    sep #$20
    .a8
    lda #$80
    sta INIDISP
    ; video memory, two registers alternately, increment after the high byte
    sta VMAIN
    rep #$20
    .a16
    lda #$5000
    sta VMADDL
    DMA0 $01, $18, bytes, 16
    VCHECK 1, $5000, $0201
    VCHECK 2, $5001, $0403
    VCHECK 3, $5007, $100F
    ; count and address registers after the transfer
    rep #$20
    .a16
    lda DAS0L
    CHECK16 4, $0000
    lda A1T0L
    CHECK16 5, .loword(bytes) + 16
    ; an odd count in mode 1 ends with a low byte
    lda #$5100
    sta VMADDL
    DMA0 $01, $18, bytes, 5
    VCHECK 6, $5102, $0005
    ; palette: 8 bytes from entry $20
    sep #$20
    .a8
    lda #$20
    sta CGADD
    DMA0 $00, $22, bytes, 8
    sep #$20
    .a8
    lda #$23
    sta CGADD
    lda RDCGRAM
    CHECK8 7, $07
    lda RDCGRAM
    CHECK8 8, $08
    ; sprite memory
    stz OAMADDL
    stz OAMADDH
    DMA0 $00, $04, bytes + 8, 8
    sep #$20
    .a8
    stz OAMADDL
    stz OAMADDH
    lda RDOAM
    CHECK8 9, $09
    lda RDOAM
    lda RDOAM
    lda RDOAM
    lda RDOAM
    lda RDOAM
    lda RDOAM
    lda RDOAM
    CHECK8 10, $10
    ; a fixed source address repeats its byte
    rep #$20
    .a16
    lda #$0400
    sta WMADDL
    sep #$20
    .a8
    stz WMADDH
    DMA0 $08, $80, bytes + 2, 4
    rep #$20
    .a16
    lda $0400
    CHECK16 11, $0303
    lda $0402
    CHECK16 12, $0303
    lda A1T0L
    CHECK16 13, .loword(bytes) + 2
    ; video memory to work RAM: the read port gives word $5000, then the words before the
    ; address: $5000, $5001, ...
    lda #$5000
    sta VMADDL
    DMA0 $81, $39, $7E0300, 8
    rep #$20
    .a16
    lda $0300
    CHECK16 14, $0201
    lda $0302
    CHECK16 15, $0201
    lda $0304
    CHECK16 16, $0403
    lda $0306
    CHECK16 17, $0605
    jmp pass

bytes:
    .byte $01, $02, $03, $04, $05, $06, $07, $08, $09, $0A, $0B, $0C, $0D, $0E, $0F, $10

RESULT_ROUTINES
ROM_HEADER "PPU DMA", MAP_LOROM
