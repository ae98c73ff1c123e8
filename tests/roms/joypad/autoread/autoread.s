; Joypad auto-read of scripted input: after each V-blank's auto-read the program stores $4218
; and $421A into a table per frame (pad 1 at $0200 + 2 x frame, pad 2 at $0240 + 2 x frame),
; then reads pad 1 serially through $4016 in frame 8 (word at $0280, 17th read at $0282).
.include "common/console.inc"

frame = $10
seen = $12
serial = $14

.segment "CODE"
reset:
    START_NATIVE
    rep #$30
    .a16
    .i16
    stz frame
    stz seen
    ldx #$00FE
:   stz $0200,x
    dex
    dex
    bpl :-
    sep #$20
    .a8
    lda #$81                    ; NMI and joypad auto-read
    sta NMITIMEN
    rep #$20
    .a16
next_frame:
wait_nmi:
    lda frame
    cmp seen
    beq wait_nmi
    sta seen
    sep #$20
    .a8
wait_read:
    lda HVBJOY
    and #$01
    bne wait_read
    rep #$20
    .a16
    lda seen
    dec a
    asl a
    tax
    lda JOY1L
    sta $0200,x
    lda JOY2L
    sta $0240,x
    lda seen
    cmp #9
    bne next_frame

    ; serial read of pad 1: 16 bits from B down to R, then 0
    sep #$20
    .a8
    lda #1
    sta JOYWR
    stz JOYWR
    rep #$20
    .a16
    stz serial
    ldy #16
:   lda JOYA
    lsr a
    rol serial
    dey
    bne :-
    lda JOYA
    and #$0001
    sta $0282
    lda serial
    sta $0280
    jmp pass

nmi:
    rep #$20
    .a16
    pha
    sep #$20                    ; 8 bit: a 16-bit read would acknowledge $4211 too
    .a8
    lda RDNMI
    rep #$20
    .a16
    inc frame
    pla
    rti

RESULT_ROUTINES
ROM_HEADER "JOYPAD", MAP_LOROM
