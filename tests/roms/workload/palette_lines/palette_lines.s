; Workload: H-DMA rewrites eight background colours on every line (all 128 in each 16-line
; band) under a mode-1 picture of two 4-bpp layers with 128 16x16 sprites over them; the NMI
; scrolls both layers a step every frame and the main loop waits in WAI.
.include "common/console.inc"
.include "picture/picture.inc"
.include "workload/workload.inc"

.segment "CODE"
reset:
    PICTURE_START
    REG8 BGMODE, $01
    REG8 BG1SC, $04             ; maps at words $0400 and $0800
    REG8 BG2SC, $08
    REG8 BG12NBA, $11           ; tiles of both at word $1000
    REG8 OBSEL, $03             ; 8x8 / 16x16 sprites, tiles at word $6000
    LOAD_TILES4 $1000
    LOAD_TILES4 $6000
    LOAD_TILES4 $6100
    FILL_MAP $0400, 0, $2000
    FILL_MAP $0800, 7, $0000
    FILL_PALETTE
    SPRITES 128
    REG8 TM, $13
    PALETTE_HDMA_ON
    REG8 INIDISP, $0F
    REPORT_PASS
    NMI_ON
idle:
    wai
    bra idle

NMI_SCROLL BG1HOFS, BG2VOFS

TILES4_DATA
PALETTE_DATA
PALETTE_HDMA_TABLES

RESULT_ROUTINES
ROM_HEADER "WORKLOAD PALETTE", MAP_LOROM
