; Workload: interlaced mode 5 (512 x 448) with BG1 (4 bpp) on the main screen; H-DMA sets the
; horizontal scroll of BG1 and of BG2 (not shown) on every line (a wave), the NMI moves both down
; a line every frame and the main loop is a JMP to itself.
.include "common/console.inc"
.include "picture/picture.inc"
.include "workload/workload.inc"

.segment "CODE"
reset:
    PICTURE_START
    REG8 BGMODE, $05
    REG8 SETINI, $01
    REG8 BG1SC, $04
    REG8 BG2SC, $08
    REG8 BG12NBA, $11
    LOAD_TILES4 $1000
    FILL_MAP $0400, 0, $2000
    FILL_MAP $0800, 5, $0000
    FILL_PALETTE
    REG8 TM, $01
    REG8 DMAP0, $02
    REG8 BBAD0, <BG1HOFS
    REG8 A1B0, ^wave_bg1
    REG8 DMAP0 + $10, $02
    REG8 BBAD0 + $10, <BG2HOFS
    REG8 A1B0 + $10, ^wave_bg2
    rep #$20
    .a16
    lda #.loword(wave_bg1)
    sta A1T0L
    lda #.loword(wave_bg2)
    sta A1T0L + $10
    REG8 HDMAEN, $03
    REG8 INIDISP, $0F
    REPORT_PASS
    NMI_ON
idle:
    jmp idle

nmi:
    rep #$30
    .a16
    .i16
    pha
    inc FRAME_COUNT
    lda FRAME_COUNT
    sep #$20
    .a8
    sta BG1VOFS
    stz BG1VOFS
    sta BG2VOFS
    stz BG2VOFS
    lda RDNMI
    rep #$20
    .a16
    pla
    rti

; Scroll of line y: the triangle wave w(y) = y & 15 rising, 31 - (y & 31) falling (period
; 32), times 1 for BG1 and 3 for BG2.
wave_bg1:
    .byte $80 | 112
    .word 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
    .word 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0
    .word 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
    .word 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0
    .word 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
    .word 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0
    .word 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
    .byte $80 | 112
    .word 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0
    .word 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
    .word 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0
    .word 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
    .word 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0
    .word 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
    .word 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0
    .byte 0
wave_bg2:
    .byte $80 | 112
    .word 0, 3, 6, 9, 12, 15, 18, 21, 24, 27, 30, 33, 36, 39, 42, 45
    .word 45, 42, 39, 36, 33, 30, 27, 24, 21, 18, 15, 12, 9, 6, 3, 0
    .word 0, 3, 6, 9, 12, 15, 18, 21, 24, 27, 30, 33, 36, 39, 42, 45
    .word 45, 42, 39, 36, 33, 30, 27, 24, 21, 18, 15, 12, 9, 6, 3, 0
    .word 0, 3, 6, 9, 12, 15, 18, 21, 24, 27, 30, 33, 36, 39, 42, 45
    .word 45, 42, 39, 36, 33, 30, 27, 24, 21, 18, 15, 12, 9, 6, 3, 0
    .word 0, 3, 6, 9, 12, 15, 18, 21, 24, 27, 30, 33, 36, 39, 42, 45
    .byte $80 | 112
    .word 45, 42, 39, 36, 33, 30, 27, 24, 21, 18, 15, 12, 9, 6, 3, 0
    .word 0, 3, 6, 9, 12, 15, 18, 21, 24, 27, 30, 33, 36, 39, 42, 45
    .word 45, 42, 39, 36, 33, 30, 27, 24, 21, 18, 15, 12, 9, 6, 3, 0
    .word 0, 3, 6, 9, 12, 15, 18, 21, 24, 27, 30, 33, 36, 39, 42, 45
    .word 45, 42, 39, 36, 33, 30, 27, 24, 21, 18, 15, 12, 9, 6, 3, 0
    .word 0, 3, 6, 9, 12, 15, 18, 21, 24, 27, 30, 33, 36, 39, 42, 45
    .word 45, 42, 39, 36, 33, 30, 27, 24, 21, 18, 15, 12, 9, 6, 3, 0
    .byte 0

TILES4_DATA
PALETTE_DATA

RESULT_ROUTINES
ROM_HEADER "WORKLOAD INTERLACE", MAP_LOROM
