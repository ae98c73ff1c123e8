; WAI wake-up: by an NMI while I is set (the handler runs, then the next instruction); by a V
; timer IRQ while I is set (no handler, execution continues); by an IRQ with I clear (handler,
; then continue); and with an IRQ source already pending (continues at once).
.include "common/console.inc"

nmi_count = $10
irq_count = $12
v_now     = $14
after     = $16

; A = the V counter (16 bit)
.macro READ_V
    sep #$20
    .a8
    lda STAT78
    lda SLHV
    lda OPVCT
    xba
    lda OPVCT
    and #1
    xba
    rep #$20
    .a16
.endmacro

.segment "CODE"
reset:
    START_NATIVE
    rep #$30
    .a16
    .i16
    stz nmi_count
    stz irq_count
    ; 1. NMI wakes WAI with I set; the handler has run before the next instruction
    sep #$20
    .a8
    lda #$80
    sta NMITIMEN
    wai
    rep #$20
    .a16
    lda nmi_count
    CHECK16 1, 1
    ; entered three passes after line 225 began; with idle skipping each waiting pass of WAI
    ; jumps to the next scanline event, so the entry can slip to line 227
    READ_V
    cmp #225
    bcc :+
    cmp #228
    bcc :++
:   jmp bad2
:
    sep #$20
    .a8
    stz NMITIMEN
    ; 2. V timer IRQ with I set: WAI continues on line 50 without the handler
    lda #50
    sta VTIMEL
    stz VTIMEH
    lda #$20
    sta NMITIMEN
    wai
    READ_V
    CHECK16 3, 50
    lda irq_count
    CHECK16 4, 0
    sep #$20
    .a8
    lda TIMEUP
    and #$80
    CHECK8 5, $80
    ; 3. with I clear the handler runs, then the instruction after WAI
    lda #80
    sta VTIMEL
    cli
    wai
    sei
    rep #$20
    .a16
    lda irq_count
    CHECK16 6, 1
    READ_V
    CHECK16 7, 80
    ; 4. a source still pending (not acknowledged): WAI does not wait
    sep #$20
    .a8
    lda #100
    sta VTIMEL
:   READ_V
    cmp #110
    bcc :-
    wai
    READ_V
    cmp #100
    bcc bad4
    cmp #120
    bcs bad4
    sep #$20
    .a8
    stz NMITIMEN
    lda TIMEUP
    jmp pass
bad2:
    sta RESULT_GOT
    lda #2
    jmp fail_case
bad4:
    sta RESULT_GOT
    lda #8
    jmp fail_case

nmi:
    rep #$20
    .a16
    pha
    sep #$20                    ; 8 bit: a 16-bit read would acknowledge $4211 too
    .a8
    lda RDNMI
    rep #$20
    .a16
    inc nmi_count
    pla
    rti

irq:
    rep #$20
    .a16
    pha
    lda TIMEUP
    inc irq_count
    pla
    rti

RESULT_ROUTINES
ROM_HEADER "IRQ WAI", MAP_LOROM
