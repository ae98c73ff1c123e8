; A HiROM image: boots through the bank-$00 mirror, jumps to bank $C0 and reads data from the
; lower half of bank $C1, which only the HiROM layout maps.
.include "common/console.inc"

.segment "CODE"
reset:
    START_NATIVE
    jml far_start
far_start:
    sep #$20
    .a8
    phk
    pla
    CHECK8 1, $C0
    lda f:marker
    CHECK8 2, $5A
    lda f:marker + 1
    CHECK8 3, $A5
    ; the same byte through the $40-$7D mirror
    lda f:$410000 + .loword(marker)
    CHECK8 4, $5A
    jmp pass

RESULT_ROUTINES

.segment "BANK1"
marker:
    .byte $5A, $A5

ROM_HEADER "SMOKE HIROM", MAP_HIROM
