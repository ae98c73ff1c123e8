; Emulation-mode groups: 8-bit arithmetic, REP in emulation, the stack and direct page outside
; page 1 / page 0 (intended departures, see divergence.txt), BRK, IRQ and NMI frames, XCE.
.include "common/console.inc"

.macro FLAGSM num, mask, want
    pla
    and #mask
    CHECK8 num, want
.endmacro

irq_p = $10
irq_pcl = $11
irq_pch = $12
irq_count = $13
nmi_count = $14
nmi_p = $15

.segment "CODE"
reset:
    sei
    cld
    stz RESULT_STATUS
    stz RESULT_STATUS + 1
    stz RESULT_CASE
    stz RESULT_CASE + 1
    stz NMITIMEN
    stz irq_count
    stz nmi_count
    ldx #$FF
    txs
    .a8
    .i8

    ; 8-bit binary and decimal arithmetic
    clc
    lda #$7F
    adc #$01
    php
    CHECK8 1, $80
    FLAGSM 2, $C3, $C0
    sed
    sec
    lda #$58
    adc #$46
    php
    cld
    CHECK8 3, $05
    FLAGSM 4, $C3, $01

    ; REP #$30 leaves M and X set; LDA # stays one operand byte
    rep #$30
    php
    lda #$12
    CHECK8 5, $12
    FLAGSM 6, $30, $30

    ; decimal SBC with borrow, and BIT on memory
    sed
    sec
    lda #$42
    sbc #$17
    php
    cld
    CHECK8 23, $25
    FLAGSM 24, $C3, $01
    lda #$40
    sta $20
    lda #$01
    clc
    bit $20
    php
    FLAGSM 25, $C2, $42

    ; a push at S = $0100 continues at $00FF (not $01FF)
    stz $00FF
    stz $01FF
    ldx #$00
    txs
    lda #$A1
    pha
    lda #$A2
    pha
    tsx
    txa
    CHECK8 7, $FE
    ldx #$FF
    txs
    lda $0100
    CHECK8 8, $A1
    lda $00FF
    CHECK8 9, $A2
    lda $01FF
    CHECK8 10, $00

    ; d,X is not confined to the direct page: $F0 + $20 reads $0110
    lda #$5A
    sta $0110
    lda #$A5
    sta $0010
    ldx #$20
    lda $F0,x
    CHECK8 11, $5A

    ; BRK: pushes BRK + 2 and P with bit 4 set; vector $FFFE; RTI pulls no bank
    stz irq_count
    brk
    .byte $00
brk_return:
    lda irq_count
    CHECK8 12, $01
    lda irq_pcl
    CHECK8 13, <brk_return
    lda irq_pch
    CHECK8 14, >brk_return
    lda irq_p
    and #$10
    CHECK8 15, $10

    ; IRQ from the V timer: the pushed P also has bit 4 set in emulation mode
    stz irq_count
    lda #20
    sta VTIMEL
    stz VTIMEH
    lda #$20
    sta NMITIMEN
    cli
wait_irq:
    lda irq_count
    beq wait_irq
    sei
    stz NMITIMEN
    lda irq_p
    and #$14
    CHECK8 16, $10

    ; NMI through the emulation vector
    lda #$80
    sta NMITIMEN
wait_nmi:
    lda nmi_count
    beq wait_nmi
    stz NMITIMEN
    lda nmi_p
    and #$10
    CHECK8 17, $10

    ; XCE into emulation mode forces S to page 1 and clears the index high bytes
    clc
    xce
    rep #$30
    .a16
    .i16
    ldx #$1E80
    txs
    ldx #$1234
    sec
    xce
    .a8
    .i8
    clc
    xce
    rep #$30
    .a16
    .i16
    tsc
    CHECK16 18, $0180
    txa
    CHECK16 19, $0034
    sep #$30
    .a8
    .i8
    sec
    xce
    ldx #$FF
    txs

    ; PLP of a byte with M and X clear keeps 8-bit widths in emulation mode
    lda #$00
    pha
    plp
    lda #$34
    CHECK8 21, $34
    ldx #$56
    txa
    CHECK8 22, $56
    sep #$30                    ; M and X back in P

    ; JSR / RTS in emulation
    lda #0
    jsr set_a
    CHECK8 20, $77

    jmp pass

set_a:
    lda #$77
    rts

irq_emu:
    pha
    lda 2,s
    sta irq_p
    lda 3,s
    sta irq_pcl
    lda 4,s
    sta irq_pch
    inc irq_count
    lda TIMEUP
    pla
    rti

nmi_emu:
    pha
    lda 2,s
    sta nmi_p
    inc nmi_count
    lda RDNMI
    pla
    rti

RESULT_ROUTINES
ROM_HEADER "CPU EMULATION", MAP_LOROM
