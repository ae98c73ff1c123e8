; Overscan ($2133 bit 2): 239 visible lines, so V-blank and its NMI start on line 240; the frame
; is 239 rows of the backdrop colour (3, 7, 11).
.include "common/console.inc"
.include "picture/picture.inc"

nmi_v = $10

.segment "CODE"
reset:
    PICTURE_START
    REG8 SETINI, $04
    COLOUR 0, (3 | (7 << 5) | (11 << 10))
    REG8 TM, $00
    REG8 INIDISP, $0F
    rep #$20
    .a16
    stz nmi_v
    REG8 NMITIMEN, $80
    rep #$20
    .a16
:   lda nmi_v
    beq :-
    CHECK16 1, 240
    jmp pass

nmi:
    rep #$20
    .a16
    pha
    sep #$20
    .a8
    lda RDNMI
    lda STAT78
    lda SLHV
    lda OPVCT
    xba
    lda OPVCT
    and #1
    xba
    rep #$20
    .a16
    sta nmi_v
    pla
    rti

RESULT_ROUTINES
ROM_HEADER "PICTURE OVERSCAN", MAP_LOROM
