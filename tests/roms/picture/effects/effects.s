; Clip window and colour math over a mode-0 BG1 of solid colour 1 = red 16 on a blue 8
; backdrop: window 1 = [40, 80] hides BG1 on the main screen, and BG1 pixels get the fixed
; colour (4, 6, 0) added.
.include "common/console.inc"
.include "picture/picture.inc"

.segment "CODE"
reset:
    PICTURE_START
    BG1_MODE0_TILE1
    ldx #8
    lda #$00FF                  ; plane 0 set, plane 1 clear: colour 1
:   sta VMDATAL
    dex
    bne :-
    COLOUR 0, $2000
    COLOUR 1, $0010
    REG8 W12SEL, $02            ; window 1 on BG1, hiding inside
    REG8 WH0, 40
    REG8 WH1, 80
    REG8 TMW, $01
    REG8 CGWSEL, $00            ; add the fixed colour
    REG8 CGADSUB, $01           ; to BG1
    REG8 COLDATA, $24           ; red 4
    REG8 COLDATA, $46           ; green 6
    REG8 COLDATA, $80           ; blue 0
    REG8 TM, $01
    REG8 INIDISP, $0F
    jmp pass

RESULT_ROUTINES
ROM_HEADER "PPU EFFECTS", MAP_LOROM
