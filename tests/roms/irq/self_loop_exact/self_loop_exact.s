; Main loops that jump to themselves (JMP, BRA and BRL to their own opcode) must be entered by
; the NMI and by an H/V timer IRQ at the same dot as when each pass of the loop is stepped: every
; handler logs the H and V counters it sees. The log is not checked here; the runs with idle
; skipping on and off must leave the same RAM.
.include "common/console.inc"

.include "irq/self_phase.inc"

log_index  = $1C
LOG        = $7E2000

.segment "CODE"
reset:
    START_NATIVE
    rep #$30
    .a16
    .i16
    stz log_index
    SELF_PHASE $00, 0, 0, jmp
    SELF_PHASE $00, 0, 0, bra
    SELF_PHASE $00, 0, 0, brl
    ; H and V timer: once a frame, on line 100 at dot 125
    SELF_PHASE $30, 125, 100, jmp
    ; H timer alone: every line
    SELF_PHASE $10, 200, 0, bra
    jmp pass

; Appends the H counter, then the V counter, to the log (16-bit registers, 16-bit A on return).
log_counters:
    sep #$20
    .a8
    lda STAT78                  ; both counters' read toggles to their low byte
    lda SLHV
    lda OPHCT
    xba
    lda OPHCT
    and #1
    xba
    rep #$20
    .a16
    ldx log_index
    cpx #$3000
    bcs :+
    sta f:LOG,x
:   sep #$20
    .a8
    lda OPVCT
    xba
    lda OPVCT
    and #1
    xba
    rep #$20
    .a16
    cpx #$3000
    bcs :+
    sta f:LOG+2,x
    inx
    inx
    inx
    inx
    stx log_index
:   rts

irq:
    rep #$30
    .a16
    .i16
    pha
    phx
    jsr log_counters
    sep #$20
    .a8
    lda TIMEUP
    rep #$30
    .a16
    plx
    pla
    rti

; The eighth NMI of a phase leaves its loop: the stack is set back and the phase goes on at
; `resume` with interrupts off.
nmi:
    rep #$30
    .a16
    .i16
    pha
    phx
    jsr log_counters
    sep #$20                    ; 8 bit: a 16-bit read would acknowledge $4211 too
    .a8
    lda RDNMI
    rep #$20
    .a16
    inc nmi_count
    lda nmi_count
    cmp #8
    bcs :+
    plx
    pla
    rti
:   ldx #$1EFF
    txs
    jmp (resume)

RESULT_ROUTINES
ROM_HEADER "SELF LOOP EXACT", MAP_LOROM
