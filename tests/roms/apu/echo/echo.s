; Port echo: the console writes ports 1-3 and then a sequence number to port 0; the uploaded
; program answers port 1 = port 1 EOR $FF, port 2 = port 2 + port 3, port 3 = the nibbles of
; port 0 swapped, and then echoes the sequence number. Before it reads port 0 it writes $EE
; there, which the console sees but the sound CPU does not: it still reads the console's byte.
; A last command ($F0) makes it set bit 4 of $F1, which clears what it reads at $F4 and $F5.
.include "common/console.inc"
.include "apu/spc.inc"
.include "apu/upload.inc"

LAST = $3F

.macro ROUND num, seq, p1, p2, p3, w1, w2, w3
    .a8
    lda #p1
    sta APUIO1
    lda #p2
    sta APUIO2
    lda #p3
    sta APUIO3
    lda #seq
    sta APUIO0
:   cmp APUIO0
    bne :-
    lda APUIO1
    sta RESULT_DATA + num
    CHECK8 num, w1
    lda APUIO2
    sta RESULT_DATA + num + 1
    CHECK8 num + 1, w2
    lda APUIO3
    sta RESULT_DATA + num + 2
    CHECK8 num + 2, w3
.endmacro

.segment "CODE"
reset:
    START_NATIVE
    UPLOAD sound_program, sound_program_end, $0200, $0200
    jsr spc_wait_ready
    ROUND 1, $01, $00, $01, $02, $FF, $03, $10
    ROUND 4, $02, $5A, $FF, $01, $A5, $00, $20
    ROUND 7, $81, $FF, $80, $80, $00, $00, $18
    ROUND 10, $3C, $C3, $7F, $7F, $3C, $FE, $C3
    ; $F1 bit 4: ports 0 and 1 read 0 on the sound side, ports 2 and 3 keep the console's bytes
    ROUND 13, $F0, $55, $66, $77, $00, $66, $00
    jmp pass

UPLOAD_ROUTINES
RESULT_ROUTINES

sound_program:
.org $0200
    spc_clear_ports
    spc_mov_dp_imm LAST, 0
    spc_ready
echo:
    spc_wait_command LAST
    spc_cmp_a_imm $F0
    spc_beq clear
    spc_mov_x_a
    spc_mov_dp_imm SPC_PORT0, $EE   ; seen only by the console
    spc_mov_a_dp SPC_PORT1
    spc_eor_a_imm $FF
    spc_mov_dp_a SPC_PORT1
    spc_mov_a_dp SPC_PORT2
    spc_clrc
    spc_adc_a_dp SPC_PORT3
    spc_mov_dp_a SPC_PORT2
    spc_mov_a_dp SPC_PORT0          ; still the console's sequence number
    spc_xcn
    spc_mov_dp_a SPC_PORT3
    spc_mov_dp_x SPC_PORT0
    spc_bra echo
clear:
    spc_mov_dp_imm SPC_CONTROL, $10
    spc_mov_a_dp SPC_PORT1
    spc_mov_dp_a SPC_PORT1
    spc_mov_a_dp SPC_PORT2
    spc_mov_dp_a SPC_PORT2
    spc_mov_a_dp SPC_PORT0
    spc_mov_dp_a SPC_PORT3
    spc_mov_dp_imm SPC_PORT0, $F0
rest:
    spc_sleep
    spc_bra rest
.reloc
sound_program_end:

ROM_HEADER "SOUND PORT ECHO", MAP_LOROM
