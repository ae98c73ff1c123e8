; A mode-0 scene: BG1 filled with one 2-bpp tile whose pixel (x, y) has colour (x + y) & 3,
; scrolled by H 3, V 5; palette 1 red, 2 green, 3 blue, backdrop grey (16, 16, 16).
; Sprite 0 (8x8, all colour 1 = white, priority 3) at X 100, Y 50; sprite 1 the same at X -4,
; Y 80 (only its right half shows).
.include "common/console.inc"
.include "picture/picture.inc"

.segment "CODE"
reset:
    PICTURE_START
    REG8 BGMODE, $00
    REG8 BG1SC, $04             ; map at word $0400, 32x32
    REG8 BG12NBA, $01           ; BG1 tiles at word $1000
    REG8 OBSEL, $00             ; 8x8 / 16x16 sprites, tiles at word 0
    ; map: every entry tile 1, palette 0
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
    ; BG1 tile 1 at word $1008
    lda #$1008
    sta VMADDL
    DMA0 $01, $18, bg_tile, 16
    ; sprite tile 0 at word 0: plane 0 all set, planes 1-3 clear
    rep #$20
    .a16
    stz VMADDL
    DMA0 $01, $18, obj_tile, 32
    COLOUR 0, $4210
    COLOUR 1, $001F
    COLOUR 2, $03E0
    COLOUR 3, $7C00
    COLOUR 129, $7FFF
    ; sprites 0 and 1
    stz OAMADDL
    stz OAMADDH
    lda #100
    sta OAMDATA
    lda #50
    sta OAMDATA
    stz OAMDATA
    lda #$30
    sta OAMDATA
    lda #$FC
    sta OAMDATA
    lda #80
    sta OAMDATA
    stz OAMDATA
    lda #$30
    sta OAMDATA
    stz OAMADDL
    lda #1
    sta OAMADDH
    lda #$04                    ; sprite 1: X bit 8
    sta OAMDATA
    REG_TWICE BG1HOFS, 3
    REG_TWICE BG1VOFS, 5
    REG8 TM, $11
    REG8 INIDISP, $0F
    jmp pass

; row r: pixel x = (x + r) & 3; plane 0 then plane 1 per row, pixel 0 in bit 7
bg_tile:
    .repeat 8, r
    .byte (((r + 0) & 1) << 7) | (((r + 1) & 1) << 6) | (((r + 2) & 1) << 5) | (((r + 3) & 1) << 4) | (((r + 4) & 1) << 3) | (((r + 5) & 1) << 2) | (((r + 6) & 1) << 1) | ((r + 7) & 1)
    .byte ((((r + 0) >> 1) & 1) << 7) | ((((r + 1) >> 1) & 1) << 6) | ((((r + 2) >> 1) & 1) << 5) | ((((r + 3) >> 1) & 1) << 4) | ((((r + 4) >> 1) & 1) << 3) | ((((r + 5) >> 1) & 1) << 2) | ((((r + 6) >> 1) & 1) << 1) | (((r + 7) >> 1) & 1)
    .endrep
obj_tile:
    .repeat 8
    .byte $FF, $00
    .endrep
    .repeat 8
    .byte $00, $00
    .endrep

RESULT_ROUTINES
ROM_HEADER "PICTURE TILES", MAP_LOROM
