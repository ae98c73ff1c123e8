; Scene loader: plays a list of register writes from $01:8000 under forced blank, then idles.
; Each entry is a bank-0 address word and a value byte; address $0000 ends the list. The list
; sets up video memory, palette and sprite memory through DMA (channel registers and $420B are
; plain entries too) and then the registers of the scene; the data the DMA entries point at lives
; in banks $02 and $03. The list shipped here only switches the display on: the tests write
; their scenes into the image before loading it.
.include "common/console.inc"

SCRIPT_POINTER = $00            ; long pointer to the list
TARGET = $04                    ; address of the current entry

.segment "CODE"
reset:
    START_NATIVE
    lda #$80
    sta INIDISP                 ; forced blank while loading
    rep #$20
    .a16
    lda #.loword(script)
    sta SCRIPT_POINTER
    sep #$20
    .a8
    lda #^script
    sta SCRIPT_POINTER + 2
    ldy #0
next_entry:
    rep #$20
    .a16
    lda [SCRIPT_POINTER],y
    beq finished
    sta TARGET
    iny
    iny
    sep #$20
    .a8
    lda [SCRIPT_POINTER],y
    iny
    sta (TARGET)                ; data bank 0: registers and low work RAM
    bra next_entry
finished:
    jmp pass

RESULT_ROUTINES

.segment "BANK1"
script:
    .word INIDISP               ; the empty scene: display on, backdrop only
    .byte $0F
    .word $0000

ROM_HEADER "SCENE", MAP_LOROM
