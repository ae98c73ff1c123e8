; Control flow and status-register groups in native mode: indirect jumps and calls, PER/PEI,
; REP/SEP on the flags, PLP and RTI clearing the index high bytes, COP in emulation mode.
.include "common/console.inc"

ptr     = $10
saved   = $14
marker  = $16
frame_p = $18

.segment "CODE"
reset:
    START_NATIVE
    rep #$30
    .a16
    .i16

    ; JMP (a): pointer in bank 0 (work RAM), jump within the program bank
    lda #.loword(jmp_target)
    sta $0300
    jmp ($0300)
    CHECK16 1, $FFFF            ; not reached
jmp_back:
    lda marker
    CHECK16 2, $0001

    ; JMP (a,X): pointer read in the program bank
    ldx #2
    jmp (jump_table,x)
jmp_x_back:
    lda marker
    CHECK16 3, $0002

    ; JML [a]: three pointer bytes in bank 0
    lda #.loword(far_target)
    sta $0304
    sep #$20
    .a8
    lda #^far_target
    sta $0306
    rep #$20
    .a16
    jml [$0304]
jml_back:
    lda marker
    CHECK16 4, $0003

    ; JSR (a,X) pushes the address of its last byte
    ldx #0
    jsr (call_table,x)
jsr_x_after:
    CHECK16 5, jsr_x_after - 1

    ; PER pushes the address after it plus the offset; PEI pushes the word at the direct page
    per per_label
per_label:
    pla
    CHECK16 6, per_label
    lda #$CAFE
    sta ptr
    pei (ptr)
    pla
    CHECK16 7, $CAFE

    ; SEP #$02 sets Z, REP #$02 clears it; SEP #$C1 sets N, V, C
    lda #1                      ; Z clear
    sep #$02
    php
    sep #$20
    .a8
    pla
    and #$02
    CHECK8 8, $02
    rep #$02
    php
    pla
    and #$02
    CHECK8 9, $00
    lda #$00                    ; Z set, N clear; SEP keeps Z
    sep #$C1
    php
    pla
    and #$C3
    CHECK8 10, $C3
    rep #$C1
    php
    pla
    and #$C1
    CHECK8 11, $00

    ; PLP with X set clears the index high bytes, and REP #$10 afterwards leaves them 0
    rep #$30
    .a16
    .i16
    ldx #$1234
    ldy #$5678
    sep #$20
    .a8
    lda #$30                    ; M and X set
    pha
    plp
    .a8
    .i8
    rep #$30
    .a16
    .i16
    txa
    CHECK16 12, $0034
    tya
    CHECK16 13, $0078

    ; RTI pulling P with X set does the same
    ldx #$ABCD
    sep #$20
    .a8
    phk
    pea .loword(rti_back)
    lda #$30
    pha
    rti
rti_back:
    .a8
    .i8
    rep #$30
    .a16
    .i16
    txa
    CHECK16 14, $00CD

    ; COP in emulation mode: vector $FFF4, P pushed with bit 4 set, then back to native
    sep #$30
    .a8
    .i8
    stz marker
    sec
    xce
    cop $00
    clc
    xce
    rep #$30
    .a16
    .i16
    lda marker
    and #$00FF
    CHECK16 15, $00E0
    lda frame_p
    and #$0010
    CHECK16 16, $0010
    ldx #$1EFF
    txs
    jmp pass

jmp_target:
    .a16
    lda #1
    sta marker
    jmp jmp_back
jmp_x_target:
    lda #2
    sta marker
    jmp jmp_x_back
jump_table:
    .word 0, .loword(jmp_x_target)
call_table:
    .word .loword(call_target)
call_target:
    lda 1,s
    rts

cop_emu_handler:
    .a8
    lda 1,s
    sta frame_p
    lda #$E0
    sta marker
    rti

RESULT_ROUTINES

.segment "BANK1"
far_target:
    .a16
    lda #3
    sta f:marker
    jml jml_back

ROM_HEADER "CPU CONTROL", MAP_LOROM
