; In emulation mode the M and X bits of P read as 1 whatever PLP pulls (65C816 datasheet), so a
; later PHP (and BRK) pushes bits 4 and 5 set.
.include "common/console.inc"

.segment "CODE"
reset:
    sei
    stz RESULT_STATUS
    stz RESULT_STATUS + 1
    stz RESULT_CASE
    stz RESULT_CASE + 1
    ldx #$FF
    txs
    .a8
    .i8
    lda #$00
    pha
    plp
    php
    pla
    and #$30
    CHECK8 1, $30
    jmp pass

RESULT_ROUTINES
ROM_HEADER "CPU EMULATION PLP", MAP_LOROM
