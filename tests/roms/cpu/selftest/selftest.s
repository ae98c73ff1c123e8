; Runs groups of instructions as assembled by ca65 and reports the first case that differs from
; the value worked out by hand. Native mode unless a case says otherwise.
.include "common/console.inc"

.segment "ZEROPAGE"
tmp:      .res 2
marker:   .res 2
brk_ret:  .res 2
cop_ret:  .res 2
far_bank: .res 2
saved_s:  .res 2

.macro CARRY_TO_A
    .a8
    lda #0
    rol a
.endmacro

.segment "CODE"
reset:
    START_NATIVE
    ; ---- decimal arithmetic, 8 bit ----
    sed
    lda #$09
    clc
    adc #$01
    sta tmp
    CARRY_TO_A
    CHECK8 1, $00
    lda tmp
    CHECK8 2, $10
    lda #$99
    clc
    adc #$01
    sta tmp
    CARRY_TO_A
    CHECK8 3, $01
    lda tmp
    CHECK8 4, $00
    lda #$10
    sec
    sbc #$01
    sta tmp
    CARRY_TO_A
    CHECK8 5, $01
    lda tmp
    CHECK8 6, $09
    lda #$00
    sec
    sbc #$01
    sta tmp
    CARRY_TO_A
    CHECK8 7, $00
    lda tmp
    CHECK8 8, $99
    ; ---- decimal arithmetic, 16 bit ----
    rep #$20
    .a16
    lda #$1234
    clc
    adc #$4321
    CHECK16 9, $5555
    lda #$1000
    sec
    sbc #$0001
    CHECK16 10, $0999
    sep #$20
    .a8
    cld
    ; ---- flags through PHP: CMP equal, BIT, TSB/TRB ----
    lda #$40
    cmp #$40
    php
    pla
    CHECK8 11, $27          ; M, I, Z, C
    lda #$C0
    sta tmp
    lda #$01
    clc
    bit tmp
    php
    pla
    CHECK8 12, $E6          ; N, V, M, I, Z
    lda #$0F
    sta tmp
    lda #$30
    tsb tmp
    php
    pla
    and #$02
    CHECK8 13, $02          ; Z: $30 & $0F = 0
    lda tmp
    CHECK8 14, $3F
    lda #$03
    trb tmp
    lda tmp
    CHECK8 15, $3C
    ; ---- width switching: a wrong operand length would desynchronise the code ----
    rep #$20
    .a16
    lda #$1234
    sep #$20
    .a8
    lda #$56
    xba
    CHECK8 16, $12
    ; ---- block move: 4 bytes from ROM to $0400 ----
    rep #$30
    .a16
    .i16
    lda #3
    ldx #.loword(src_table)
    ldy #$0400
    mvn #^src_table, #$00
    CHECK16 17, $FFFF
    txa
    CHECK16 18, .loword(src_table) + 4
    tya
    CHECK16 19, $0404
    lda a:$0400
    CHECK16 20, $2211
    lda a:$0402
    CHECK16 21, $4433
    sep #$20
    .a8
    ; ---- JSL into bank 1 and RTL back ----
    jsl far_sub
    lda marker
    CHECK8 22, $A5
    lda far_bank
    CHECK8 23, $01
    phk
    pla
    CHECK8 24, $00
    ; ---- JSR / RTS and JMP (a,X) ----
    stz marker
    jsr near_sub
    lda marker
    CHECK8 25, $5C
    ldx #2
    jmp (jump_table, x)
jump_0:
    lda #0
    CHECK8 26, $FF          ; the wrong entry
jump_1:
    ; ---- BRK and COP push the address after the signature byte ----
brk_site:
    .byte $00, $EA
    rep #$20
    .a16
    lda brk_ret
    CHECK16 27, .loword(brk_site) + 2
cop_site:
    .byte $02, $EA
    lda cop_ret
    CHECK16 28, .loword(cop_site) + 2
    sep #$20
    .a8
    ; ---- direct page wraps at $FFFF in bank 0 ----
    lda #$5A
    sta a:$0000
    rep #$20
    .a16
    lda #$FFFF
    tcd
    sep #$20
    .a8
    lda $01
    sta f:$7E0000 + tmp
    rep #$20
    .a16
    lda #0
    tcd
    sep #$20
    .a8
    lda tmp
    CHECK8 29, $5A
    ; ---- absolute,X carries into the next bank: $7E:FFFF + 1 = $7F:0000 ----
    lda #$77
    sta f:$7F0000
    lda #$7E
    pha
    plb
    ldx #1
    lda a:$FFFF, x
    sta f:$7E0000 + tmp
    lda #0
    pha
    plb
    lda tmp
    CHECK8 30, $77
    ; ---- emulation-mode pushes at S = $0100 continue at $00FF ----
    rep #$30
    .a16
    .i16
    tsc
    sta saved_s
    lda #$0100
    tcs
    sep #$30
    .a8
    .i8
    sec
    xce
    lda #$99
    pha
    pha
    clc
    xce
    rep #$30
    .a16
    .i16
    lda saved_s
    tcs
    sep #$20
    .a8
    lda a:$00FF
    CHECK8 31, $99
    ; ---- shifts through carry ----
    lda #$80
    clc
    asl a
    rol a
    CHECK8 32, $01
    lda #$01
    lsr a
    ror a
    CHECK8 33, $80
    jmp pass

near_sub:
    lda #$5C
    sta marker
    rts

jump_table:
    .word .loword(jump_0), .loword(jump_1)

src_table:
    .byte $11, $22, $33, $44

brk_handler:
    rep #$20
    .a16
    lda 2, s
    sta brk_ret
    rti
    .a8

cop_handler:
    rep #$20
    .a16
    lda 2, s
    sta cop_ret
    rti
    .a8

RESULT_ROUTINES

.segment "BANK1"
far_sub:
    .a8
    lda #$A5
    sta marker
    phk
    pla
    sta far_bank
    rtl

ROM_HEADER "CPU SELFTEST", MAP_LOROM
