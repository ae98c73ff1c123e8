; Boots, runs a few instructions and reports a pass: proves the toolchain and the runner.
.include "common/console.inc"

.segment "CODE"
reset:
    START_NATIVE
    rep #$20
    .a16
    lda #$1234
    clc
    adc #$1111
    CHECK16 1, $2345
    jmp pass

RESULT_ROUTINES
ROM_HEADER "SMOKE BOOT", MAP_LOROM
