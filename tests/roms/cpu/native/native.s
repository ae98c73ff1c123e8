; Native-mode instruction groups: results and N/V/Z/C flags worked out from the 65C816
; datasheet, width switching, block moves, long calls, BRK/COP stack frames.
.include "common/console.inc"

; Checks N, V, Z, C of P (as pushed by the last PHP) against `want`.
.macro FLAGS num, want
    sep #$20
    .a8
    pla
    and #$C3
    CHECK8 num, want
.endmacro

; The same for the flag bits in `mask` only.
.macro FLAGSM num, mask, want
    sep #$20
    .a8
    pla
    and #mask
    CHECK8 num, want
.endmacro

; 8-bit ADC or SBC with a given carry and decimal flag; checks A and the flags.
.macro ARITH8 num, op, a_in, m_in, c_in, dec, want_a, want_flags
    sep #$20
    .a8
    .if dec
    sed
    .else
    cld
    .endif
    .if c_in
    sec
    .else
    clc
    .endif
    lda #a_in
    op #m_in
    php
    cld
    CHECK8 num, want_a
    FLAGS num + 1, want_flags
.endmacro

.macro ARITH16 num, op, a_in, m_in, c_in, dec, want_a, want_flags
    rep #$20
    .a16
    .if dec
    sed
    .else
    cld
    .endif
    .if c_in
    sec
    .else
    clc
    .endif
    lda #a_in
    op #m_in
    php
    cld
    CHECK16 num, want_a
    FLAGS num + 1, want_flags
.endmacro

v0 = $10
v1 = $12
ptr = $14
saved_s = $18
brk_p = $20
brk_pc = $22
brk_pb = $24
brk_d = $26
brk_flags = $28
marker = $2A

.segment "CODE"
reset:
    START_NATIVE
    .a8
    .i16

    ; ---- binary ADC / SBC, 8 bit ----
    ARITH8  1, adc, $01, $01, 0, 0, $02, $00
    ARITH8  3, adc, $7F, $01, 0, 0, $80, $C0
    ARITH8  5, adc, $FF, $01, 0, 0, $00, $03
    ARITH8  7, adc, $80, $80, 0, 0, $00, $43
    ARITH8  9, adc, $FF, $FF, 1, 0, $FF, $81
    ARITH8 11, sbc, $05, $03, 1, 0, $02, $01
    ARITH8 13, sbc, $03, $05, 1, 0, $FE, $80
    ARITH8 15, sbc, $80, $01, 1, 0, $7F, $41
    ARITH8 17, sbc, $50, $50, 0, 0, $FF, $80
    ; ---- binary, 16 bit ----
    ARITH16 19, adc, $7FFF, $0001, 0, 0, $8000, $C0
    ARITH16 21, adc, $FFFF, $0001, 0, 0, $0000, $03
    ARITH16 23, sbc, $0000, $0001, 1, 0, $FFFF, $80
    ARITH16 25, sbc, $8000, $0001, 1, 0, $7FFF, $41
    ARITH16 27, adc, $00FF, $0001, 0, 0, $0100, $00
    ; ---- decimal ----
    ARITH8  29, adc, $09, $01, 0, 1, $10, $00
    ARITH8  31, adc, $99, $01, 0, 1, $00, $03
    ARITH8  33, sbc, $10, $01, 1, 1, $09, $01
    ARITH8  35, sbc, $00, $01, 1, 1, $99, $80
    ARITH8  37, adc, $45, $38, 1, 1, $84, $C0
    ARITH8  39, sbc, $42, $17, 1, 1, $25, $01
    ARITH16 41, adc, $1234, $4321, 0, 1, $5555, $00
    ARITH16 43, adc, $9999, $0001, 0, 1, $0000, $03
    ARITH16 45, sbc, $0000, $0001, 1, 1, $9999, $80
    ARITH16 47, adc, $0958, $0042, 1, 1, $1001, $00

    ; ---- compares: C = register >= operand, V untouched ----
    sep #$60
    .a8
    lda #$40
    cmp #$40
    php
    FLAGS 50, $43
    clv
    lda #$40
    cmp #$41
    php
    FLAGS 51, $80
    lda #$41
    cmp #$40
    php
    FLAGS 52, $01
    ldx #$8000
    cpx #$0001
    php
    FLAGS 53, $01
    ldy #$0001
    cpy #$8000
    php
    FLAGS 54, $80

    ; ---- BIT: memory sets N and V from the operand; immediate sets only Z ----
    lda #$C0
    sta v0
    clc
    lda #$01
    bit v0
    php
    FLAGS 55, $C2
    clv
    clc
    lda #$01
    bit #$FE
    php
    FLAGS 56, $02
    lda #$01
    sep #$C0
    clc
    bit #$C1
    php
    FLAGS 57, $C0
    rep #$20
    .a16
    lda #$4000
    sta v0
    lda #$0001
    clc
    bit v0
    php
    FLAGS 58, $42

    ; ---- TSB / TRB ----
    lda #$0F
    sta v0
    lda #$F0
    clc
    tsb v0
    php
    FLAGSM 59, $02, $02
    lda v0
    CHECK8 60, $FF
    lda #$0F
    clc
    trb v0
    php
    FLAGSM 61, $02, $00
    lda v0
    CHECK8 62, $F0

    ; ---- shifts and rotates ----
    clc
    lda #$81
    asl a
    php
    CHECK8 63, $02
    FLAGSM 64, $83, $01
    lda #$01
    lsr a
    php
    CHECK8 65, $00
    FLAGSM 66, $83, $03
    sec
    lda #$80
    rol a
    php
    CHECK8 67, $01
    FLAGSM 68, $83, $01
    sec
    lda #$01
    ror a
    php
    CHECK8 69, $80
    FLAGSM 70, $83, $81
    rep #$20
    .a16
    lda #$8001
    asl a
    php
    CHECK16 71, $0002
    FLAGSM 72, $83, $01
    rep #$20
    .a16
    lda #$0001
    sta v0
    clc
    ror v0
    php
    lda v0
    CHECK16 73, $0000
    FLAGSM 74, $83, $03
    rep #$20
    .a16
    lda #$4000
    sta v0
    sec
    rol v0
    php
    lda v0
    CHECK16 75, $8001
    FLAGSM 76, $83, $80

    ; ---- INC / DEC ----
    lda #$FF
    inc a
    php
    CHECK8 77, $00
    FLAGSM 78, $82, $02
    rep #$20
    .a16
    stz v0
    dec v0
    php
    lda v0
    CHECK16 79, $FFFF
    FLAGSM 80, $82, $80
    rep #$30
    .a16
    .i16
    ldx #$7FFF
    inx
    php
    txa
    CHECK16 81, $8000
    FLAGSM 82, $82, $80

    ; ---- widths and transfers ----
    ; SEP #$10 clears the index high bytes; REP #$10 afterwards leaves them 0.
    rep #$30
    .a16
    .i16
    ldx #$1234
    ldy #$5678
    sep #$10
    .i8
    rep #$10
    .i16
    txa
    CHECK16 83, $0034
    tya
    CHECK16 84, $0078
    ; TAX with 8-bit index copies the low byte; flags from it.
    lda #$1280
    sep #$10
    .i8
    tax
    php
    rep #$10
    .i16
    txa
    CHECK16 85, $0080
    FLAGSM 86, $82, $80
    ; TXA in 8-bit accumulator keeps the high byte of A
    rep #$30
    .a16
    .i16
    lda #$ABCD
    ldx #$0012
    sep #$20
    .a8
    txa
    rep #$20
    .a16
    CHECK16 87, $AB12
    ; XBA swaps; N and Z from the new low byte
    lda #$12F0
    xba
    php
    CHECK16 88, $F012
    FLAGSM 89, $82, $00
    rep #$20
    .a16
    lda #$0080
    xba
    php
    CHECK16 90, $8000
    FLAGSM 91, $82, $02
    ; TCD / TDC and TSC
    rep #$20
    .a16
    lda #$1234
    tcd
    lda #0
    tdc
    CHECK16 92, $1234
    lda #0
    tcd
    tsc
    CHECK16 93, $1EFF
    ; SEP #$20 at once: the next LDA # takes one operand byte (a wrong length desyncs here)
    rep #$20
    .a16
    lda #$FFFF
    sep #$20
    .a8
    lda #$12
    rep #$20
    .a16
    CHECK16 94, $FF12

    ; ---- stack: PHA/PLA 16 bit, PEA, PHB/PLB, PHD/PLD ----
    pea $BEEF
    pla
    CHECK16 95, $BEEF
    lda #$1234
    pha
    sep #$20
    .a8
    pla
    CHECK8 96, $34
    pla
    CHECK8 97, $12
    lda #$7E
    pha
    plb
    phb
    pla
    CHECK8 98, $7E
    lda #0
    pha
    plb
    ; PLA sets N and Z
    lda #$00
    pha
    lda #$01
    pla
    php
    FLAGSM 99, $82, $02

    ; ---- addressing ----
    ; abs,X carries into the next bank: $7E:FFFF + 1 is $7F:0000
    sep #$20
    .a8
    lda #$11
    sta f:$7E0000 + $30
    lda #$22
    sta f:$7F0030
    lda #$7E
    pha
    plb
    rep #$10
    .i16
    ldx #$0031
    lda $FFFF,x
    pha
    lda #0
    pha
    plb
    pla
    CHECK8 100, $22
    ; long,X and [dp],Y
    ldx #$0002
    lda #$5A
    sta f:$7F0032
    lda f:$7F0030,x
    CHECK8 101, $5A
    rep #$20
    .a16
    lda #$0030
    sta ptr
    sep #$20
    .a8
    lda #$7F
    sta ptr + 2
    ldy #$0002
    lda [ptr],y
    CHECK8 102, $5A
    ; (dp),Y through the data bank
    lda #$33
    sta v1
    rep #$20
    .a16
    lda #v1 - 1
    sta ptr
    sep #$20
    .a8
    ldy #$0001
    lda (ptr),y
    CHECK8 103, $33
    ; stack relative
    lda #$44
    pha
    lda #$00
    lda 1,s
    CHECK8 104, $44
    pla

    ; ---- block moves ----
    rep #$30
    .a16
    .i16
    lda #$A1A2
    sta $0100
    lda #$A3A4
    sta $0102
    ldx #$0100
    ldy #$0200
    lda #3
    mvn #$00, #$00
    CHECK16 105, $FFFF
    txa
    CHECK16 106, $0104
    tya
    CHECK16 107, $0204
    lda $0200
    CHECK16 108, $A1A2
    lda $0202
    CHECK16 109, $A3A4
    ldx #$0103
    ldy #$0303
    lda #3
    mvp #$00, #$00
    txa
    CHECK16 110, $00FF
    lda $0300
    CHECK16 111, $A1A2
    lda $0302
    CHECK16 112, $A3A4
    ; MVN with A = 0 moves one byte
    sep #$20
    .a8
    stz $0400
    stz $0401
    rep #$20
    .a16
    ldx #$0100
    ldy #$0400
    lda #0
    mvn #$00, #$00
    CHECK16 113, $FFFF
    lda $0400
    CHECK16 114, $00A2

    ; ---- calls ----
    ; JSR pushes the address of its last byte; RTS returns after it
    jsr sub_return_address
after_jsr:
    CHECK16 115, after_jsr - 1
    ; JSL into bank 1 and RTL back restore the program bank
    sep #$20
    .a8
    jsl far_routine
    phk
    pla
    CHECK8 116, $00
    lda v0
    CHECK8 117, $01

    ; ---- BRK and COP frames; D cleared, I set, direct page kept ----
    rep #$20
    .a16
    lda #$0000
    tcd
    cli
    sed
    lda #$0100
    tcd
    brk
    .byte $EE
brk_return:
    cld
    lda #$0000
    tcd
    lda f:brk_pc
    CHECK16 118, brk_return
    lda f:brk_d
    CHECK16 119, $0100
    sep #$20
    .a8
    lda f:brk_pb
    CHECK8 120, $00
    ; pushed P had D set, I clear; the handler saw D clear, I set
    lda f:brk_p
    and #$0C
    CHECK8 121, $08
    lda f:brk_flags
    and #$0C
    CHECK8 122, $04
    lda f:marker
    CHECK8 123, $B1
    rep #$20
    .a16
    cop $02
cop_return:
    lda f:brk_pc
    CHECK16 124, cop_return
    sep #$20
    .a8
    lda f:marker
    CHECK8 125, $C0
    sei

    jmp pass

sub_return_address:
    .a16
    rep #$20
    lda 1,s
    rts

; Records the interrupt frame (P, return address, bank) and the flags the handler starts with.
.macro RECORD_FRAME mark
    rep #$30
    .a16
    .i16
    pha
    php
    sep #$20
    .a8
    pla
    sta f:brk_flags
    lda 3,s
    sta f:brk_p
    lda 6,s
    sta f:brk_pb
    rep #$20
    .a16
    lda 4,s
    sta f:brk_pc
    tdc
    sta f:brk_d
    sep #$20
    .a8
    lda #mark
    sta f:marker
    rep #$20
    .a16
    pla
.endmacro

brk_handler:
    RECORD_FRAME $B1
    rti
cop_handler:
    RECORD_FRAME $C0
    rti

.segment "BANK1"
far_routine:
    .a8
    phk
    pla
    sta v0
    rtl

.segment "CODE"
RESULT_ROUTINES
ROM_HEADER "CPU NATIVE", MAP_LOROM
