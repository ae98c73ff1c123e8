; Addressing modes and register moves not covered by cpu/native: (d,X), (d,S),Y, block moves
; across banks, 16-bit read-modify-write on indexed memory, STZ, PHD/PLD, index loads and stores
; with the other index, 16-bit ADC/SBC through pointers.
.include "common/console.inc"

ptr  = $30
word = $40

.segment "CODE"
reset:
    START_NATIVE
    rep #$30
    .a16
    .i16
    lda #$1357
    sta $0300
    lda #$2468
    sta $0302
    ; (d,X): the pointer at $30 + $10
    lda #$0300
    sta $40
    ldx #$10
    lda (ptr,x)
    CHECK16 1, $1357
    ; (d,S),Y: the pointer pushed on the stack, + Y
    pea $0300
    ldy #2
    lda (1,s),y
    CHECK16 2, $2468
    pla
    ; MVN from bank $7F to bank $7E sets the data bank to the destination
    lda #$A55A
    sta f:$7F0500
    ldx #$0500
    ldy #$0600
    lda #1
    mvn #$7F, #$7E
    sep #$20
    .a8
    phb
    pla
    CHECK8 3, $7E
    lda #0
    pha
    plb
    rep #$20
    .a16
    lda f:$7E0600
    CHECK16 4, $A55A
    ; 16-bit ROL abs,X, TSB and TRB on memory, BIT d,X
    lda #$8001
    sta $0310
    ldx #$0010
    clc
    rol $0300,x
    php
    lda $0310
    CHECK16 5, $0002
    sep #$20
    .a8
    pla
    and #$01
    CHECK8 6, $01
    rep #$20
    .a16
    lda #$00F0
    sta word
    lda #$0F0F
    tsb word
    lda word
    CHECK16 7, $0FFF
    lda #$00FF
    trb word
    lda word
    CHECK16 8, $0F00
    lda #$C000
    sta word + 4
    ldx #4
    lda #$0001
    bit word,x
    php
    sep #$20
    .a8
    pla
    and #$C2
    CHECK8 9, $C2
    rep #$20
    .a16
    ; STZ d,X and abs,X (16 bit)
    lda #$FFFF
    sta $0320
    sta word + 2
    ldx #$0020
    stz $0300,x
    ldx #2
    stz word,x
    lda $0320
    ora word + 2
    CHECK16 10, $0000
    ; PHD / PLD: PLD sets N and Z from the value
    lda #$8000
    pha
    pld
    php
    tdc
    CHECK16 11, $8000
    sep #$20
    .a8
    pla
    and #$82
    CHECK8 12, $80
    rep #$20
    .a16
    lda #0
    tcd
    ; LDX abs,Y, LDY abs,X, STX d,Y; TXY and TYX
    ldy #2
    ldx $0300,y
    txa
    CHECK16 13, $2468
    ldx #0
    ldy $0300,x
    tya
    CHECK16 14, $1357
    ldy #4
    ldx #$BEEF
    stx word,y
    lda word + 4
    CHECK16 15, $BEEF
    ldx #$0042
    txy
    tya
    CHECK16 16, $0042
    ldy #$0043
    tyx
    txa
    CHECK16 17, $0043
    ; 16-bit ADC (d),Y and SBC al,X
    lda #$0300
    sta ptr
    ldy #2
    clc
    lda #$1000
    adc (ptr),y
    CHECK16 18, $3468
    ldx #2
    sec
    lda #$3000
    sbc f:$000300,x
    CHECK16 19, $0B98
    jmp pass

RESULT_ROUTINES
ROM_HEADER "CPU ADDRESSING", MAP_LOROM
