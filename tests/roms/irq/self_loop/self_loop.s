; Main loops that jump to themselves (JMP, BRA and BRL to their own opcode) around the events
; that must still reach them on time: a pending H/V timer IRQ is entered a few instructions after
; its position, not at the next scanline event, and H-DMA still runs on every line. Each phase
; ends at its third NMI, whose handler leaves the loop through `resume`.
.include "common/console.inc"

; The handlers below leave the IRQs of the last whole frame of a phase in per_frame and the H
; counter of its last IRQ in h_latch.
.include "irq/self_phase.inc"

.macro RANGE num, variable, low, high
    lda variable
    cmp #low
    bcc :+
    cmp #high + 1
    bcc :++
:   sta RESULT_GOT
    lda #low
    sta RESULT_WANT
    lda #num
    jmp fail_case
:
.endmacro

.segment "CODE"
reset:
    START_NATIVE
    ; H 125 with V 100, JMP: once per frame, entered three instructions after the position (the
    ; latch lands 45 to 95 dots later; the next scanline event would be past dot 256)
    SELF_PHASE $30, 125, 100, jmp
    lda per_frame
    CHECK16 1, 1
    RANGE 2, h_latch, 170, 220
    ; H only, 125, BRA: every line, each as soon
    SELF_PHASE $10, 125, 0, bra
    lda per_frame
    CHECK16 3, 263
    RANGE 4, h_latch, 170, 220
    ; H-DMA into work RAM through $2180 (one byte a line, 1 to 224) under BRL: two whole frames
    ; land at $7E2000 one after the other
    sep #$20
    .a8
    lda #$00
    sta WMADDL
    lda #$20
    sta WMADDM
    stz WMADDH
    stz DMAP0
    lda #<WMDATA
    sta BBAD0
    lda #^line_bytes
    sta A1B0
    rep #$20
    .a16
    lda #.loword(line_bytes)
    sta A1T0L
    sep #$20
    .a8
    lda #$01
    sta HDMAEN
    SELF_PHASE $00, 0, 0, brl
    sep #$20
    .a8
    stz HDMAEN
    rep #$30
    .a16
    .i16
    ldx #0
    ldy #1
@byte:
    tya
    sta RESULT_WANT
    lda f:$7E2000,x
    and #$00FF
    cmp RESULT_WANT
    beq :+
    sta RESULT_GOT
    lda #5
    jmp fail_case
:   iny
    cpy #225
    bne :+
    ldy #1
:   inx
    cpx #448
    bne @byte
    stz RESULT_WANT
    jmp pass

line_bytes:
    .byte $80 | 112
    .repeat 112, i
    .byte i + 1
    .endrep
    .byte $80 | 112
    .repeat 112, i
    .byte i + 113
    .endrep
    .byte 0

irq:
    rep #$30
    .a16
    .i16
    pha
    sep #$20
    .a8
    lda STAT78
    lda SLHV
    lda OPHCT
    xba
    lda OPHCT
    and #1
    xba
    rep #$20
    .a16
    sta h_latch
    sep #$20
    .a8
    lda TIMEUP
    rep #$20
    .a16
    inc irq_count
    pla
    rti

; The third NMI of a phase leaves its loop: the stack is set back and the phase goes on at
; `resume` with interrupts off.
nmi:
    rep #$30
    .a16
    .i16
    pha
    lda irq_count
    sec
    sbc irq_prev
    sta per_frame
    lda irq_count
    sta irq_prev
    sep #$20                    ; 8 bit: a 16-bit read would acknowledge $4211 too
    .a8
    lda RDNMI
    rep #$20
    .a16
    inc nmi_count
    lda nmi_count
    cmp #3
    bcs :+
    pla
    rti
:   pla
    ldx #$1EFF
    txs
    jmp (resume)

RESULT_ROUTINES
ROM_HEADER "IRQ SELF LOOP", MAP_LOROM
