; A tone through the whole sound path: the boot handshake uploads a looping 16-sample BRR square
; wave, its directory, an idle loop for the sound CPU and the DSP settings (each DSP write is a
; two-byte block at $00F2); voice 0 then plays it at pitch $0800 with direct gain 127. The
; runner's WAV is checked by roms_tests: pitch P plays samples at P x 8 Hz, so the tone is
; $0800 x 8 / 16 = 1024 Hz.
.include "common/console.inc"

count = $10
index = $11
kick  = $12

.segment "CODE"
reset:
    START_NATIVE
    ldx #.loword(blocks)
    jsr upload
    jmp pass

; Uploads the blocks at X (bank 0): .word destination, .byte length (1-255), the bytes; a length
; of 0 ends the transfer and starts the program at the destination word.
upload:
    .a8
    .i16
:   lda APUIO0
    cmp #$AA
    bne :-
:   lda APUIO1
    cmp #$BB
    bne :-
    lda #$CC
    sta kick
@block:
    rep #$20
    .a16
    lda a:0,x
    sta APUIO2
    sep #$20
    .a8
    lda a:2,x
    beq @end
    sta count
    lda #1
    sta APUIO1
    lda kick
    sta APUIO0
:   cmp APUIO0
    bne :-
    inx
    inx
    inx
    stz index
@byte:
    lda a:0,x
    sta APUIO1
    lda index
    sta APUIO0
:   cmp APUIO0
    bne :-
    inc index
    inx
    dec count
    bne @byte
    lda index
    inc a                       ; the next block: last index + 2
    sta kick
    bra @block
@end:
    stz APUIO1
    lda kick
    sta APUIO0
:   cmp APUIO0
    bne :-
    rts

.macro DSP register, value
    .word $00F2
    .byte 2, register, value
.endmacro

blocks:
    ; BRR block: shift 11, filter 0, loop and end; eight samples +7, eight samples -8
    .word $0300
    .byte 9, $B3, $77, $77, $77, $77, $88, $88, $88, $88
    ; directory entry 0 at $0200: start $0300, loop $0300
    .word $0200
    .byte 4, $00, $03, $00, $03
    ; the sound CPU's program: BRA to itself
    .word $0400
    .byte 2, $2F, $FE
    DSP $6C, $20                ; FLG: not muted, no echo writes
    DSP $0C, $7F                ; main volume left
    DSP $1C, $7F                ; main volume right
    DSP $2C, $00                ; echo volume
    DSP $3C, $00
    DSP $4D, $00                ; no echo
    DSP $2D, $00                ; no pitch modulation
    DSP $3D, $00                ; no noise
    DSP $5D, $02                ; directory at $0200
    DSP $00, $7F                ; voice 0 volume left
    DSP $01, $7F                ; voice 0 volume right
    DSP $02, $00                ; pitch $0800
    DSP $03, $08
    DSP $04, $00                ; source 0
    DSP $05, $00                ; ADSR off: GAIN
    DSP $07, $7F                ; direct gain 127
    DSP $5C, $00                ; no key-off
    DSP $4C, $01                ; key on voice 0
    .word $0400
    .byte 0

RESULT_ROUTINES
ROM_HEADER "SOUND TONE", MAP_LOROM
