; The V-blank NMI: once per frame (counted between the V-timer IRQs of line 10), $4210 bit 7
; set on the first read in the handler and clear on the second, none while disabled, and an
; enable inside lines 225-239 of V-blank (before $4210 is read) requesting one at once, but not
; on line 245.
.include "common/console.inc"

nmi_count = $10
nmi_prev  = $12
per_frame = $14
markers   = $16
rdnmi1    = $18
rdnmi2    = $1A
saved     = $1C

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

; Waits until the V counter is at least `line` (16-bit A afterwards).
.macro WAIT_LINE line
:   READ_V
    cmp #line
    bcc :-
.endmacro

; Waits for `n` more V-timer markers.
.macro WAIT_MARKERS n
    rep #$20
    .a16
    lda markers
    clc
    adc #n
    sta saved
:   lda markers
    cmp saved
    bne :-
.endmacro

.segment "CODE"
reset:
    START_NATIVE
    rep #$30
    .a16
    .i16
    stz nmi_count
    stz nmi_prev
    stz markers
    stz rdnmi1
    lda #$0011                  ; the handler's byte store must clear it
    sta rdnmi2
    sep #$20
    .a8
    lda #10
    sta VTIMEL
    stz VTIMEH
    lda #$A0                    ; NMI and the V timer
    sta NMITIMEN
    cli
    WAIT_MARKERS 4
    lda per_frame
    CHECK16 1, 1
    lda rdnmi1
    CHECK16 2, $0080
    lda rdnmi2
    CHECK16 3, $0000
    ; disabled: no NMI in a whole frame
    sep #$20
    .a8
    lda #$20
    sta NMITIMEN
    WAIT_MARKERS 2
    lda per_frame
    CHECK16 4, 0
    ; enabled on line 230, inside the window and before $4210 is read: one NMI at once
    sei
    sep #$20
    .a8
    stz NMITIMEN
    WAIT_LINE 230
    lda nmi_count
    sta saved
    sep #$20
    .a8
    lda #$80
    sta NMITIMEN
    nop
    nop
    nop
    nop
    nop
    rep #$20
    .a16
    lda nmi_count
    sec
    sbc saved
    CHECK16 5, 1
    READ_V
    cmp #240
    bcc :+
    sta RESULT_GOT
    lda #6
    jmp fail_case
:
    ; a new frame with the NMI off; enabled on line 245 (outside the window): none this frame
    sep #$20
    .a8
    stz NMITIMEN
    WAIT_LINE 250
:   READ_V
    cmp #100
    bcs :-
    WAIT_LINE 245
    lda nmi_count
    sta saved
    sep #$20
    .a8
    lda #$80
    sta NMITIMEN
    WAIT_LINE 255
    lda nmi_count
    sec
    sbc saved
    CHECK16 7, 0
    ; and the next V-blank raises it as usual
:   READ_V
    cmp #100
    bcs :-
    WAIT_LINE 230
    lda nmi_count
    sec
    sbc saved
    CHECK16 8, 1
    sep #$20
    .a8
    stz NMITIMEN
    jmp pass

nmi:
    rep #$20
    .a16
    pha
    sep #$20
    .a8
    lda RDNMI
    and #$80
    sta rdnmi1
    lda RDNMI
    and #$80
    sta rdnmi2
    rep #$20
    .a16
    inc nmi_count
    pla
    rti

; line 10: one marker per frame, with the NMIs since the last one
irq:
    rep #$20
    .a16
    pha
    sep #$20
    .a8
    lda TIMEUP
    rep #$20
    .a16
    lda nmi_count
    sec
    sbc nmi_prev
    sta per_frame
    lda nmi_count
    sta nmi_prev
    inc markers
    pla
    rti

RESULT_ROUTINES
ROM_HEADER "IRQ NMI", MAP_LOROM
