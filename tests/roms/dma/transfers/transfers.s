; General DMA into video memory in each address-increment and remapping mode, into the palette, sprite memory
; and the work-RAM port, then back out of the three read ports into work RAM. The source is the
; 1 KiB block at $01:8000; the test works out what every transfer must leave where.
;   $7E:4000  64 bytes  video memory from word $0800, increment 1 after the high byte
;   $7E:4040  16 bytes  video memory from word $0A00, increment 32 after the low byte
;   $7E:4100 512 bytes  palette
;   $7E:4400 544 bytes  sprite memory
;   $7E:4700  words     A address after the fixed transfer, after the decrementing one, and the
;                       byte count after a transfer
;   $7E:3000  16 bytes  work RAM written through $2180 from a decrementing source
.include "common/console.inc"

; DMA on channel 0: parameters, B register, 24-bit A address, byte count.
.macro DMA0 params, bbus, source, count
    sep #$20
    .a8
    lda #params
    sta DMAP0
    lda #bbus
    sta BBAD0
    lda #^(source)
    sta A1B0
    rep #$20
    .a16
    lda #.loword(source)
    sta A1T0L
    lda #count
    sta DAS0L
    sep #$20
    .a8
    lda #$01
    sta MDMAEN
.endmacro

.macro VRAM_AT vmain, address
    sep #$20
    .a8
    lda #vmain
    sta VMAIN
    rep #$20
    .a16
    lda #address
    sta VMADDL
    sep #$20
    .a8
.endmacro

.segment "CODE"
reset:
    START_NATIVE
    lda #$80
    sta INIDISP
    ; into video memory
    VRAM_AT $80, $0800
    DMA0 $01, <VMDATAL, source, 256          ; word pairs, +1 after the high byte
    VRAM_AT $00, $0900
    DMA0 $00, <VMDATAL, source + 256, 64     ; low bytes, +1 after the low byte
    VRAM_AT $80, $0900
    DMA0 $00, <VMDATAH, source + 320, 64     ; high bytes, +1 after the high byte
    VRAM_AT $81, $0A00
    DMA0 $01, <VMDATAL, source + 384, 16     ; +32 after the high byte
    VRAM_AT $02, $0E00
    DMA0 $00, <VMDATAL, source + 400, 4      ; +128 after the low byte
    VRAM_AT $80, $0C00
    DMA0 $09, <VMDATAL, source + 5, 32       ; fixed source
    rep #$20
    .a16
    lda A1T0L
    sta f:$7E4700
    VRAM_AT $80, $0D00
    DMA0 $01, <VMDATAL, source + 404, 5      ; two words and a low byte
    ; address remapping (bits 2-3): 32-, 64- and 128-word rows, increment 1
    VRAM_AT $84, $1000
    DMA0 $01, <VMDATAL, source + 416, 64
    VRAM_AT $88, $1400
    DMA0 $01, <VMDATAL, source + 480, 32
    VRAM_AT $8C, $1800
    DMA0 $01, <VMDATAL, source + 512, 32
    VRAM_AT $04, $1C00
    DMA0 $00, <VMDATAL, source + 544, 16      ; low bytes only, remapped
    ; palette and sprite memory
    stz CGADD
    DMA0 $00, <CGDATA, source, 512
    stz OAMADDL
    stz OAMADDH
    DMA0 $00, <OAMDATA, source + 256, 544
    ; work RAM through the port, source stepping down
    rep #$20
    .a16
    lda #$3000
    sta WMADDL
    sep #$20
    .a8
    stz WMADDH
    DMA0 $10, <WMDATA, source + 15, 16
    rep #$20
    .a16
    lda A1T0L
    sta f:$7E4702
    lda DAS0L
    sta f:$7E4704

    ; back out to work RAM
    VRAM_AT $80, $0800
    DMA0 $81, <RDVRAML, $7E4000, 64
    VRAM_AT $01, $0A00
    DMA0 $81, <RDVRAML, $7E4040, 16
    stz CGADD
    DMA0 $80, <RDCGRAM, $7E4100, 512
    stz OAMADDL
    stz OAMADDH
    DMA0 $80, <RDOAM, $7E4400, 544
    jmp pass

RESULT_ROUTINES

.segment "BANK1"
source:
    .repeat 1024, I
    .byte <(I * 37 + 11)
    .endrepeat

ROM_HEADER "DMA TRANSFERS", MAP_LOROM
