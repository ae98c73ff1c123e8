; Unsigned multiply ($4202 x $4203), unsigned divide ($4204/5 / $4206, division by zero) and the
; signed multiply of the picture processor (M7A x high byte of M7B at $2134-$2136).
.include "common/console.inc"

.macro MUL num, a_in, b_in, want
    sep #$20
    .a8
    lda #a_in
    sta WRMPYA
    lda #b_in
    sta WRMPYB
    rep #$20
    .a16
    lda RDMPYL
    CHECK16 num, want
.endmacro

.macro DIV num, dividend, divisor, quotient, remainder
    rep #$20
    .a16
    lda #dividend
    sta WRDIVL
    sep #$20
    .a8
    lda #divisor
    sta WRDIVB
    rep #$20
    .a16
    lda RDDIVL
    CHECK16 num, quotient
    lda RDMPYL
    CHECK16 num + 1, remainder
.endmacro

; M7A is written low then high, M7B once: its high byte is the multiplier.
.macro SMUL num, m7a, m7b, want
    sep #$20
    .a8
    lda #<m7a
    sta M7A
    lda #>m7a
    sta M7A
    lda #m7b
    sta M7B
    lda MPYL
    CHECK8 num, <want
    lda MPYM
    CHECK8 num + 1, >want
    lda MPYH
    CHECK8 num + 2, ^want
.endmacro

.segment "CODE"
reset:
    START_NATIVE
    MUL 1, $12, $34, $03A8
    MUL 2, $FF, $FF, $FE01
    MUL 3, $00, $FF, $0000
    MUL 4, $80, $02, $0100
    DIV 5, $1234, $10, $0123, $0004
    DIV 7, $FFFF, $01, $FFFF, $0000
    DIV 9, $0005, $07, $0000, $0005
    DIV 11, $FFFF, $FF, $0101, $0000
    DIV 13, $1234, $00, $FFFF, $1234
    DIV 15, $0000, $00, $FFFF, $0000
    SMUL 17, $FFFE, $03, $FFFFFA
    SMUL 20, $7FFF, $80, $C00080
    SMUL 23, $0100, $7F, $007F00
    SMUL 26, $8000, $FF, $008000
    jmp pass

RESULT_ROUTINES
ROM_HEADER "MULDIV", MAP_LOROM
