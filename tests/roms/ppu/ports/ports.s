; Video, sprite and palette memory written through the ports in each address-increment mode and
; read back through the read ports.
.include "common/console.inc"

; Sets the VRAM word address (16-bit A).
.macro VADDR address
    rep #$20
    .a16
    lda #address
    sta VMADDL
.endmacro

; Reads one word at `address` (fresh address: the word itself) and checks it.
.macro VCHECK num, address, want
    VADDR address
    lda RDVRAML
    CHECK16 num, want
.endmacro

.segment "CODE"
reset:
    START_NATIVE
    sep #$20
    .a8
    lda #$80
    sta INIDISP                 ; forced blank
    ; increment 1 after the high byte
    sta VMAIN
    VADDR $1000
    lda #$1111
    sta VMDATAL
    lda #$2222
    sta VMDATAL
    lda #$3333
    sta VMDATAL
    VCHECK 1, $1000, $1111
    VCHECK 2, $1001, $2222
    VCHECK 3, $1002, $3333
    ; a sequence read: the first word at the address, then each word at the address before
    VADDR $1000
    lda RDVRAML
    CHECK16 4, $1111
    lda RDVRAML
    CHECK16 5, $1111
    lda RDVRAML
    CHECK16 6, $2222
    VADDR $1003
    lda VMADDL
    CHECK16 7, $1003
    ; increment after the low byte: low-byte writes step the address
    sep #$20
    .a8
    stz VMAIN
    VADDR $2000
    sep #$20
    .a8
    lda #$A1
    sta VMDATAL
    lda #$A2
    sta VMDATAL
    lda #$A3
    sta VMDATAL
    lda #$80
    sta VMAIN
    VCHECK 8, $2000, $00A1
    VCHECK 9, $2001, $00A2
    VCHECK 10, $2002, $00A3
    ; increment 32
    sep #$20
    .a8
    lda #$81
    sta VMAIN
    VADDR $3000
    lda #$4444
    sta VMDATAL
    lda #$5555
    sta VMDATAL
    VCHECK 11, $3000, $4444
    VCHECK 12, $3020, $5555
    VCHECK 13, $3001, $0000
    ; increment 128 (modes 2 and 3)
    sep #$20
    .a8
    lda #$82
    sta VMAIN
    VADDR $3400
    lda #$6666
    sta VMDATAL
    sep #$20
    .a8
    lda #$83
    sta VMAIN
    rep #$20
    .a16
    lda #$7777
    sta VMDATAL
    VCHECK 14, $3400, $6666
    VCHECK 15, $3480, $7777
    VCHECK 16, $3500, $0000
    ; remapping with 32-word rows (bits 2-3 = 1): word a of a 256-word block lands at
    ; ((a & 31) << 3) + (a >> 5); the increment is 1 whatever bits 0-1 say
    sep #$20
    .a8
    lda #$87
    sta VMAIN
    VADDR $4000
    lda #$8881
    sta VMDATAL
    lda #$8882
    sta VMDATAL
    lda #$8883
    sta VMDATAL
    VADDR $4020
    lda #$8884
    sta VMDATAL
    sep #$20
    .a8
    lda #$80
    sta VMAIN
    VCHECK 17, $4000, $8881
    VCHECK 18, $4008, $8882
    VCHECK 19, $4010, $8883
    VCHECK 20, $4001, $8884
    VCHECK 21, $4002, $0000

    ; sprite memory: four bytes of sprite 0, the high table, and the end at word 271
    sep #$20
    .a8
    stz OAMADDL
    stz OAMADDH
    lda #$10
    sta OAMDATA
    lda #$20
    sta OAMDATA
    lda #$30
    sta OAMDATA
    lda #$40
    sta OAMDATA
    stz OAMADDL
    lda #1
    sta OAMADDH                 ; word 256: the high table
    lda #$5A
    sta OAMDATA
    lda #$0F
    sta OAMADDL                 ; word 271: bytes 542 and 543, then writes are dropped
    lda #1
    sta OAMADDH
    lda #$AA
    sta OAMDATA
    lda #$BB
    sta OAMDATA
    lda #$CC
    sta OAMDATA
    stz OAMADDL
    stz OAMADDH
    lda RDOAM
    CHECK8 22, $10
    lda RDOAM
    CHECK8 23, $20
    lda RDOAM
    CHECK8 24, $30
    lda RDOAM
    CHECK8 25, $40
    stz OAMADDL
    lda #1
    sta OAMADDH
    lda RDOAM
    CHECK8 26, $5A
    lda #$0F
    sta OAMADDL
    lda #1
    sta OAMADDH
    lda RDOAM
    CHECK8 27, $AA
    lda RDOAM
    CHECK8 28, $BB
    lda RDOAM                   ; the read address wraps to word 0
    CHECK8 29, $10

    ; palette: entry 5 = $1234, entry 6 written $FFFF keeps 15 bits
    lda #5
    sta CGADD
    lda #$34
    sta CGDATA
    lda #$12
    sta CGDATA
    lda #$FF
    sta CGDATA
    sta CGDATA
    lda #5
    sta CGADD
    lda RDCGRAM
    CHECK8 30, $34
    lda RDCGRAM
    CHECK8 31, $12
    lda RDCGRAM
    CHECK8 32, $FF
    lda RDCGRAM
    CHECK8 33, $7F
    lda CGADD
    jmp pass

RESULT_ROUTINES
ROM_HEADER "PPU PORTS", MAP_LOROM
