; Workload: full-screen mode 7 in repeat wrap (M7SEL $00) over a 128x128 map of 64 tiles; H-DMA
; sets all four matrix entries on every line (a perspective floor turned a little), the NMI
; moves the centre and the scroll a step every frame and the main loop waits in WAI.
.include "common/console.inc"
.include "picture/picture.inc"
.include "workload/workload.inc"

.segment "CODE"
reset:
    PICTURE_START
    REG8 BGMODE, $07
    REG8 M7SEL, $00
    REG8 VMAIN, $00             ; the map: low bytes of words 0-16383
    rep #$20
    .a16
    stz VMADDL
    DMA0 $00, $18, mode7_map, 16384
    REG8 VMAIN, $80             ; the tiles: high bytes of words 0-4095
    rep #$20
    .a16
    stz VMADDL
    DMA0 $00, $19, mode7_tiles, 4096
    FILL_PALETTE
    .repeat 4, n
    REG8 DMAP0 + n * $10, $02
    REG8 BBAD0 + n * $10, <M7A + n
    REG8 A1B0 + n * $10, ^matrix_0
    rep #$20
    .a16
    lda #.loword(.ident(.sprintf("matrix_%d", n)))
    sta A1T0L + n * $10
    .endrep
    REG8 HDMAEN, $0F
    REG8 TM, $01
    REG8 INIDISP, $0F
    REPORT_PASS
    NMI_ON
idle:
    wai
    bra idle

nmi:
    rep #$30
    .a16
    .i16
    pha
    inc FRAME_COUNT
    lda FRAME_COUNT
    sep #$20
    .a8
    sta M7X
    stz M7X
    sta M7Y
    stz M7Y
    sta BG1HOFS
    stz BG1HOFS
    asl a
    sta BG1VOFS
    stz BG1VOFS
    lda RDNMI
    rep #$20
    .a16
    pla
    rti

; Matrix entry n of line y: A = D = the scale 256 x 48 / (y + 24) (2.0 at the top, about 0.2
; at the bottom), B = scale / 4, C = -(scale / 4); two repeat runs of 112 lines each.
matrix_0:
    .byte $80 | 112
    .word $0200, $01EB, $01D8, $01C7, $01B6, $01A7, $0199, $018C, $0180, $0174, $0169, $015F, $0155, $014C
    .word $0143, $013B, $0133, $012B, $0124, $011D, $0117, $0111, $010B, $0105, $0100, $00FA, $00F5, $00F0
    .word $00EC, $00E7, $00E3, $00DF, $00DB, $00D7, $00D3, $00D0, $00CC, $00C9, $00C6, $00C3, $00C0, $00BD
    .word $00BA, $00B7, $00B4, $00B2, $00AF, $00AD, $00AA, $00A8, $00A6, $00A3, $00A1, $009F, $009D, $009B
    .word $0099, $0097, $0095, $0094, $0092, $0090, $008E, $008D, $008B, $008A, $0088, $0087, $0085, $0084
    .word $0082, $0081, $0080, $007E, $007D, $007C, $007A, $0079, $0078, $0077, $0076, $0075, $0073, $0072
    .word $0071, $0070, $006F, $006E, $006D, $006C, $006B, $006A, $0069, $0069, $0068, $0067, $0066, $0065
    .word $0064, $0063, $0063, $0062, $0061, $0060, $0060, $005F, $005E, $005D, $005D, $005C, $005B, $005B
    .byte $80 | 112
    .word $005A, $0059, $0059, $0058, $0057, $0057, $0056, $0055, $0055, $0054, $0054, $0053, $0053, $0052
    .word $0051, $0051, $0050, $0050, $004F, $004F, $004E, $004E, $004D, $004D, $004C, $004C, $004B, $004B
    .word $004A, $004A, $004A, $0049, $0049, $0048, $0048, $0047, $0047, $0047, $0046, $0046, $0045, $0045
    .word $0045, $0044, $0044, $0043, $0043, $0043, $0042, $0042, $0042, $0041, $0041, $0041, $0040, $0040
    .word $0040, $003F, $003F, $003F, $003E, $003E, $003E, $003D, $003D, $003D, $003C, $003C, $003C, $003B
    .word $003B, $003B, $003B, $003A, $003A, $003A, $0039, $0039, $0039, $0039, $0038, $0038, $0038, $0038
    .word $0037, $0037, $0037, $0037, $0036, $0036, $0036, $0036, $0035, $0035, $0035, $0035, $0034, $0034
    .word $0034, $0034, $0034, $0033, $0033, $0033, $0033, $0032, $0032, $0032, $0032, $0032, $0031, $0031
    .byte 0
matrix_1:
    .byte $80 | 112
    .word $0080, $007A, $0076, $0071, $006D, $0069, $0066, $0063, $0060, $005D, $005A, $0057, $0055, $0053
    .word $0050, $004E, $004C, $004A, $0049, $0047, $0045, $0044, $0042, $0041, $0040, $003E, $003D, $003C
    .word $003B, $0039, $0038, $0037, $0036, $0035, $0034, $0034, $0033, $0032, $0031, $0030, $0030, $002F
    .word $002E, $002D, $002D, $002C, $002B, $002B, $002A, $002A, $0029, $0028, $0028, $0027, $0027, $0026
    .word $0026, $0025, $0025, $0025, $0024, $0024, $0023, $0023, $0022, $0022, $0022, $0021, $0021, $0021
    .word $0020, $0020, $0020, $001F, $001F, $001F, $001E, $001E, $001E, $001D, $001D, $001D, $001C, $001C
    .word $001C, $001C, $001B, $001B, $001B, $001B, $001A, $001A, $001A, $001A, $001A, $0019, $0019, $0019
    .word $0019, $0018, $0018, $0018, $0018, $0018, $0018, $0017, $0017, $0017, $0017, $0017, $0016, $0016
    .byte $80 | 112
    .word $0016, $0016, $0016, $0016, $0015, $0015, $0015, $0015, $0015, $0015, $0015, $0014, $0014, $0014
    .word $0014, $0014, $0014, $0014, $0013, $0013, $0013, $0013, $0013, $0013, $0013, $0013, $0012, $0012
    .word $0012, $0012, $0012, $0012, $0012, $0012, $0012, $0011, $0011, $0011, $0011, $0011, $0011, $0011
    .word $0011, $0011, $0011, $0010, $0010, $0010, $0010, $0010, $0010, $0010, $0010, $0010, $0010, $0010
    .word $0010, $000F, $000F, $000F, $000F, $000F, $000F, $000F, $000F, $000F, $000F, $000F, $000F, $000E
    .word $000E, $000E, $000E, $000E, $000E, $000E, $000E, $000E, $000E, $000E, $000E, $000E, $000E, $000E
    .word $000D, $000D, $000D, $000D, $000D, $000D, $000D, $000D, $000D, $000D, $000D, $000D, $000D, $000D
    .word $000D, $000D, $000D, $000C, $000C, $000C, $000C, $000C, $000C, $000C, $000C, $000C, $000C, $000C
    .byte 0
matrix_2:
    .byte $80 | 112
    .word $FF80, $FF86, $FF8A, $FF8F, $FF93, $FF97, $FF9A, $FF9D, $FFA0, $FFA3, $FFA6, $FFA9, $FFAB, $FFAD
    .word $FFB0, $FFB2, $FFB4, $FFB6, $FFB7, $FFB9, $FFBB, $FFBC, $FFBE, $FFBF, $FFC0, $FFC2, $FFC3, $FFC4
    .word $FFC5, $FFC7, $FFC8, $FFC9, $FFCA, $FFCB, $FFCC, $FFCC, $FFCD, $FFCE, $FFCF, $FFD0, $FFD0, $FFD1
    .word $FFD2, $FFD3, $FFD3, $FFD4, $FFD5, $FFD5, $FFD6, $FFD6, $FFD7, $FFD8, $FFD8, $FFD9, $FFD9, $FFDA
    .word $FFDA, $FFDB, $FFDB, $FFDB, $FFDC, $FFDC, $FFDD, $FFDD, $FFDE, $FFDE, $FFDE, $FFDF, $FFDF, $FFDF
    .word $FFE0, $FFE0, $FFE0, $FFE1, $FFE1, $FFE1, $FFE2, $FFE2, $FFE2, $FFE3, $FFE3, $FFE3, $FFE4, $FFE4
    .word $FFE4, $FFE4, $FFE5, $FFE5, $FFE5, $FFE5, $FFE6, $FFE6, $FFE6, $FFE6, $FFE6, $FFE7, $FFE7, $FFE7
    .word $FFE7, $FFE8, $FFE8, $FFE8, $FFE8, $FFE8, $FFE8, $FFE9, $FFE9, $FFE9, $FFE9, $FFE9, $FFEA, $FFEA
    .byte $80 | 112
    .word $FFEA, $FFEA, $FFEA, $FFEA, $FFEB, $FFEB, $FFEB, $FFEB, $FFEB, $FFEB, $FFEB, $FFEC, $FFEC, $FFEC
    .word $FFEC, $FFEC, $FFEC, $FFEC, $FFED, $FFED, $FFED, $FFED, $FFED, $FFED, $FFED, $FFED, $FFEE, $FFEE
    .word $FFEE, $FFEE, $FFEE, $FFEE, $FFEE, $FFEE, $FFEE, $FFEF, $FFEF, $FFEF, $FFEF, $FFEF, $FFEF, $FFEF
    .word $FFEF, $FFEF, $FFEF, $FFF0, $FFF0, $FFF0, $FFF0, $FFF0, $FFF0, $FFF0, $FFF0, $FFF0, $FFF0, $FFF0
    .word $FFF0, $FFF1, $FFF1, $FFF1, $FFF1, $FFF1, $FFF1, $FFF1, $FFF1, $FFF1, $FFF1, $FFF1, $FFF1, $FFF2
    .word $FFF2, $FFF2, $FFF2, $FFF2, $FFF2, $FFF2, $FFF2, $FFF2, $FFF2, $FFF2, $FFF2, $FFF2, $FFF2, $FFF2
    .word $FFF3, $FFF3, $FFF3, $FFF3, $FFF3, $FFF3, $FFF3, $FFF3, $FFF3, $FFF3, $FFF3, $FFF3, $FFF3, $FFF3
    .word $FFF3, $FFF3, $FFF3, $FFF4, $FFF4, $FFF4, $FFF4, $FFF4, $FFF4, $FFF4, $FFF4, $FFF4, $FFF4, $FFF4
    .byte 0
matrix_3:
    .byte $80 | 112
    .word $0200, $01EB, $01D8, $01C7, $01B6, $01A7, $0199, $018C, $0180, $0174, $0169, $015F, $0155, $014C
    .word $0143, $013B, $0133, $012B, $0124, $011D, $0117, $0111, $010B, $0105, $0100, $00FA, $00F5, $00F0
    .word $00EC, $00E7, $00E3, $00DF, $00DB, $00D7, $00D3, $00D0, $00CC, $00C9, $00C6, $00C3, $00C0, $00BD
    .word $00BA, $00B7, $00B4, $00B2, $00AF, $00AD, $00AA, $00A8, $00A6, $00A3, $00A1, $009F, $009D, $009B
    .word $0099, $0097, $0095, $0094, $0092, $0090, $008E, $008D, $008B, $008A, $0088, $0087, $0085, $0084
    .word $0082, $0081, $0080, $007E, $007D, $007C, $007A, $0079, $0078, $0077, $0076, $0075, $0073, $0072
    .word $0071, $0070, $006F, $006E, $006D, $006C, $006B, $006A, $0069, $0069, $0068, $0067, $0066, $0065
    .word $0064, $0063, $0063, $0062, $0061, $0060, $0060, $005F, $005E, $005D, $005D, $005C, $005B, $005B
    .byte $80 | 112
    .word $005A, $0059, $0059, $0058, $0057, $0057, $0056, $0055, $0055, $0054, $0054, $0053, $0053, $0052
    .word $0051, $0051, $0050, $0050, $004F, $004F, $004E, $004E, $004D, $004D, $004C, $004C, $004B, $004B
    .word $004A, $004A, $004A, $0049, $0049, $0048, $0048, $0047, $0047, $0047, $0046, $0046, $0045, $0045
    .word $0045, $0044, $0044, $0043, $0043, $0043, $0042, $0042, $0042, $0041, $0041, $0041, $0040, $0040
    .word $0040, $003F, $003F, $003F, $003E, $003E, $003E, $003D, $003D, $003D, $003C, $003C, $003C, $003B
    .word $003B, $003B, $003B, $003A, $003A, $003A, $0039, $0039, $0039, $0039, $0038, $0038, $0038, $0038
    .word $0037, $0037, $0037, $0037, $0036, $0036, $0036, $0036, $0035, $0035, $0035, $0035, $0034, $0034
    .word $0034, $0034, $0034, $0033, $0033, $0033, $0033, $0032, $0032, $0032, $0032, $0032, $0031, $0031
    .byte 0

PALETTE_DATA

RESULT_ROUTINES
ROM_HEADER "WORKLOAD MODE 7", MAP_LOROM

.segment "BANK1"
; Cell (x, y) holds tile (x ^ y) & 63.
mode7_map:
    .repeat 128, my
    .repeat 128, mx
    .byte (mx ^ my) & 63
    .endrep
    .endrep
; Pixel (c, r) of tile t.
mode7_tiles:
    .repeat 64, t
    .repeat 8, r
    .repeat 8, c
    .byte (t * 4 + c * 3 + r * 5) & 255
    .endrep
    .endrep
    .endrep
