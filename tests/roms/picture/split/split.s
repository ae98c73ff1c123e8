; Register changes in the middle of a frame: the mode-0 BG1 of picture/tiles (pixel colour
; (x + y) & 3: grey, red, green, blue), no scroll. A V-timer IRQ on line 100 sets the
; horizontal scroll to 1 (from row 100 on, the line after the write), one on line 150 turns
; palette entry 1 white (the lines already latched keep red).
.include "common/console.inc"
.include "picture/picture.inc"

stage = $10

.segment "CODE"
reset:
    PICTURE_START
    BG1_MODE0_TILE1
    DMA0 $01, $18, bg_tile, 16
    REG8 TM, $01
    stz stage
    REG8 VTIMEL, 100
    stz VTIMEH
    REG8 INIDISP, $0F
    ; wait for a frame start so that both changes land in one frame
:   lda HVBJOY
    bpl :-
    jsr frame_setup
    REG8 NMITIMEN, $A0          ; NMI (resets the frame's state) and the V timer
    cli
    jmp pass

frame_setup:
    COLOUR 0, $4210
    COLOUR 1, $001F
    COLOUR 2, $03E0
    COLOUR 3, $7C00
    REG_TWICE BG1HOFS, 0
    REG8 VTIMEL, 100
    stz stage
    rts

irq:
    rep #$30
    .a16
    .i16
    pha
    sep #$20
    .a8
    lda TIMEUP
    lda stage
    bne @second
    REG_TWICE BG1HOFS, 1
    REG8 VTIMEL, 150
    inc stage
    bra @done
@second:
    COLOUR 1, $7FFF
@done:
    rep #$20
    .a16
    pla
    rti

; V-blank: the next frame starts from the first state again
nmi:
    rep #$30
    .a16
    .i16
    pha
    sep #$20
    .a8
    lda RDNMI
    jsr frame_setup
    rep #$20
    .a16
    pla
    rti

bg_tile:
    .repeat 8, r
    .byte (((r + 0) & 1) << 7) | (((r + 1) & 1) << 6) | (((r + 2) & 1) << 5) | (((r + 3) & 1) << 4) | (((r + 4) & 1) << 3) | (((r + 5) & 1) << 2) | (((r + 6) & 1) << 1) | ((r + 7) & 1)
    .byte ((((r + 0) >> 1) & 1) << 7) | ((((r + 1) >> 1) & 1) << 6) | ((((r + 2) >> 1) & 1) << 5) | ((((r + 3) >> 1) & 1) << 4) | ((((r + 4) >> 1) & 1) << 3) | ((((r + 5) >> 1) & 1) << 2) | ((((r + 6) >> 1) & 1) << 1) | (((r + 7) >> 1) & 1)
    .endrep

RESULT_ROUTINES
ROM_HEADER "PICTURE SPLIT", MAP_LOROM
