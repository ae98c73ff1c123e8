; Workload: the palette H-DMA of palette_lines (eight colours a line, each 8-line tile row 64
; new ones) under mode 5: BG1 (4 bpp) and 128 16x16 sprites on the main screen, BG2 (2 bpp) on
; the sub screen added at half strength. The NMI scrolls both layers; the main loop waits in WAI.
.include "common/console.inc"
.include "picture/picture.inc"
.include "workload/workload.inc"

.segment "CODE"
reset:
    PICTURE_START
    REG8 BGMODE, $05
    REG8 BG1SC, $04
    REG8 BG2SC, $08
    REG8 BG12NBA, $11
    REG8 OBSEL, $03
    LOAD_TILES4 $1000
    LOAD_TILES4 $6000
    LOAD_TILES4 $6100
    FILL_MAP $0400, 0, $2000
    FILL_MAP $0800, 11, $0000
    FILL_PALETTE
    SPRITES 128
    REG8 TM, $11
    REG8 TS, $02
    REG8 CGWSEL, $02            ; add the sub screen
    REG8 CGADSUB, $51           ; half, over BG1 and the sprites
    PALETTE_HDMA_ON
    REG8 INIDISP, $0F
    REPORT_PASS
    NMI_ON
idle:
    wai
    bra idle

NMI_SCROLL BG2HOFS, BG1VOFS

TILES4_DATA
PALETTE_DATA
PALETTE_HDMA_TABLES

RESULT_ROUTINES
ROM_HEADER "WORKLOAD PALETTE HI", MAP_LOROM
