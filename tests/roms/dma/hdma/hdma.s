; H-DMA changes the backdrop colour line by line. Channel 0 (transfer mode 3: $2121, $2121,
; $2122, $2122) walks the table at $01:8000, whose runs mix write-once and repeat line counts;
; channel 1 has a table that ends at once and would blank the screen if it wrote anything.
; Only the backdrop is shown, so every line has the colour the table gives it.
.include "common/console.inc"

DMAP1   = $4310
BBAD1   = $4311
A1T1L   = $4312
A1B1    = $4314

.segment "CODE"
reset:
    START_NATIVE
    lda #$80
    sta INIDISP
    stz TM
    stz TS
    stz CGWSEL
    stz CGADSUB
    lda #$03                    ; direct, transfer mode 3
    sta DMAP0
    lda #<CGADD
    sta BBAD0
    rep #$20
    .a16
    lda #.loword(colour_table)
    sta A1T0L
    lda #.loword(stop_table)
    sta A1T1L
    sep #$20
    .a8
    lda #^colour_table
    sta A1B0
    sta A1B1
    stz DMAP1                   ; direct, transfer mode 0
    stz BBAD1                   ; $2100
    lda #$03
    sta HDMAEN                  ; from the next frame on
    lda #$0F
    sta INIDISP
    jmp pass

RESULT_ROUTINES

; Line-count byte, then the bytes of each line written: CGADD twice, colour low, colour high.
.macro LINE colour
    .byte 0, 0, <(colour), >(colour)
.endmacro

.segment "BANK1"
colour_table:
    .byte $05                   ; 5 lines, written once
    LINE $001F
    .byte $83                   ; 3 lines, a colour each
    LINE $03E0
    LINE $7C00
    LINE $7FFF
    .byte $80                   ; 128 lines, written once
    LINE $1234
    .byte $82
    LINE $0421
    LINE $4210
    .byte $40                   ; 64 lines
    LINE $2D6B
    .byte $10
    LINE $56B5
    .byte $0A                   ; runs past the last line
    LINE $3C0F
    .byte $00
stop_table:
    .byte $00                   ; ends at once
    .byte $01, $00              ; never read: would write $00 to $2100
    .byte $00

ROM_HEADER "HDMA", MAP_LOROM
