; H/V timer IRQs counted per frame (between two NMIs), with the counters latched in the handler:
; V only on line 100, H and V on line 100, H only on every line (before and after H-blank), a V
; position past the last line never, and $4211 bit 7 set once per IRQ.
.include "common/console.inc"

nmi_count  = $10
irq_count  = $12
irq_prev   = $14
per_frame  = $16
h_latch    = $18
v_latch    = $1A
timeup1    = $1C
timeup2    = $1E

; Runs the timers with NMITIMEN `enable`, H position `h`, V position `v` for three frames; leaves
; the IRQs of the last whole frame in per_frame.
.macro PHASE enable, h, v
    sei
    sep #$20
    .a8
    stz NMITIMEN
    lda #<h
    sta HTIMEL
    lda #>h
    sta HTIMEH
    lda #<v
    sta VTIMEL
    lda #>v
    sta VTIMEH
    rep #$20
    .a16
    stz nmi_count
    stz irq_count
    stz irq_prev
    stz per_frame
    stz h_latch
    stz v_latch
    lda #$0011
    sta timeup1
    sta timeup2
    sep #$20
    .a8
    lda #enable | $80
    sta NMITIMEN
    cli
    rep #$20
    .a16
:   lda nmi_count
    cmp #3
    bcc :-
    sei
.endmacro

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
    ; V only, line 100: once per frame, entered on line 100
    PHASE $20, 0, 100
    lda per_frame
    CHECK16 1, 1
    lda v_latch
    CHECK16 2, 100
    lda timeup1
    CHECK16 3, $0080
    lda timeup2
    CHECK16 4, $0000
    ; H 125 (500 master cycles) with V 100: once per frame, on line 100 after the H position
    PHASE $30, 125, 100
    lda per_frame
    CHECK16 5, 1
    lda v_latch
    CHECK16 6, 100
    ; the latch comes three instructions, the entry and ~140 cycles of handler after the timer:
    ; 60 to 90 dots later
    RANGE 7, h_latch, 170, 220
    ; H only, 125: every line
    PHASE $10, 125, 0
    lda per_frame
    CHECK16 8, 263
    ; H only, 300 (after H-blank starts at 256): every line
    PHASE $10, 300, 0
    lda per_frame
    CHECK16 9, 263
    ; V past the last line: never
    PHASE $20, 0, 300
    lda per_frame
    CHECK16 11, 0
    sep #$20
    .a8
    stz NMITIMEN
    jmp pass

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
    lda OPVCT
    xba
    lda OPVCT
    and #1
    xba
    rep #$20
    .a16
    sta v_latch
    sep #$20
    .a8
    lda TIMEUP
    and #$80
    sta timeup1
    lda TIMEUP
    and #$80
    sta timeup2
    rep #$20
    .a16
    inc irq_count
    pla
    rti

nmi:
    rep #$20
    .a16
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
    pla
    rti

RESULT_ROUTINES
ROM_HEADER "IRQ TIMERS", MAP_LOROM
