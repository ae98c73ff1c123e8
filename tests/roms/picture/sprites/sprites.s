; Sprite priorities against a mode-1 BG1 of solid green whose left half (columns 0-127) has tile
; priority 0 and right half priority 1, and a 16x16 sprite flipped horizontally.
; 8x8 sprites of priority 1 (red) at (60, 20) and (200, 20); priority 2 (blue) at (60, 60) and
; (200, 60); priority 3 (yellow) at (60, 100) and (200, 100). The 16x16 sprite (priority 3) at
; (100, 150) uses tiles 2, 3, 18, 19: 2 and 18 colour 1 (white), 3 and 19 colour 2 (magenta).
.include "common/console.inc"
.include "picture/picture.inc"

; Sprite record: X, Y, tile, attributes (V/H flip, priority, palette, tile bit 8).
.macro SPRITE px, py, tile, attributes
    lda #px
    sta OAMDATA
    lda #py
    sta OAMDATA
    lda #tile
    sta OAMDATA
    lda #attributes
    sta OAMDATA
.endmacro

; Eight words of 2-bpp planes 0-1, then eight of planes 2-3 (16-bit A, address set).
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
    REG8 BG1SC, $04             ; map at word $0400
    REG8 BG12NBA, $02           ; BG1 tiles at word $2000
    REG8 OBSEL, $00             ; 8x8 and 16x16, sprite tiles at word 0
    REG8 VMAIN, $80
    ; map rows: 16 entries of tile 1 with priority 0, then 16 with priority 1
    rep #$20
    .a16
    lda #$0400
    sta VMADDL
    ldy #32
@row:
    ldx #16
    lda #$0001
:   sta VMDATAL
    dex
    bne :-
    ldx #16
    lda #$2001
:   sta VMDATAL
    dex
    bne :-
    dey
    bne @row
    ; BG1 tile 1: colour 1
    lda #$2010
    sta VMADDL
    TILE4 $00FF, $0000
    ; sprite tiles 1, 2 (colour 1), 3 (colour 2), 18 (colour 1), 19 (colour 2)
    lda #16
    sta VMADDL
    TILE4 $00FF, $0000
    TILE4 $00FF, $0000
    TILE4 $FF00, $0000
    lda #18 * 16
    sta VMADDL
    TILE4 $00FF, $0000
    TILE4 $FF00, $0000
    COLOUR 0, $0000
    COLOUR 1, $03E0
    COLOUR 129, $7FFF
    COLOUR 130, $7C1F
    COLOUR 145, $001F
    COLOUR 161, $7C00
    COLOUR 177, $03FF
    stz OAMADDL
    stz OAMADDH
    SPRITE 60, 20, 1, $12
    SPRITE 200, 20, 1, $12
    SPRITE 60, 60, 1, $24
    SPRITE 200, 60, 1, $24
    SPRITE 60, 100, 1, $36
    SPRITE 200, 100, 1, $36
    SPRITE 100, 150, 2, $70
    stz OAMADDL
    lda #1
    sta OAMADDH
    stz OAMDATA                 ; sprites 0-3: small, X bit 8 clear
    lda #$20                    ; sprite 6: large
    sta OAMDATA
    REG8 TM, $11
    REG8 INIDISP, $0F
    jmp pass

RESULT_ROUTINES
ROM_HEADER "PICTURE SPRITES", MAP_LOROM
