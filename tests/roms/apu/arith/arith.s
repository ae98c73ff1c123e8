; Uploads a data block and then a sound-CPU program through the boot handshake, as a game loads
; its driver; the program works out arithmetic and flag results and hands them back one by one
; through the ports. Every expected byte below is
; worked out by hand from the instruction set.
.include "common/console.inc"
.include "apu/spc.inc"
.include "apu/upload.inc"

RES  = $40                      ; sound direct page: result k at RES + k
LAST = $3F                      ; previous request
WORD = $30                      ; a word operand
COUNT = $32

.segment "CODE"
reset:
    START_NATIVE
    UPLOAD_FIRST table, table_end, $0400
    UPLOAD_NEXT sound_program, sound_program_end, $0200
    UPLOAD_END $0200
    jsr spc_wait_ready
    FETCH 1, $80                ; $70 + $10
    FETCH 2, $C0                ; N V set, C Z clear
    FETCH 3, $EF                ; $10 - $21 with carry set
    FETCH 4, $80                ; N set, borrow (C clear), V clear
    FETCH 5, $A8                ; $12 * $34 = $03A8
    FETCH 6, $03
    FETCH 7, $8E                ; $03E8 / 7 = 142 remainder 6
    FETCH 8, $06
    FETCH 9, $12                ; BCD 85 + 27 = 112
    FETCH 10, $01               ; carry out of the decimal adjust
    FETCH 11, $27               ; BCD 42 - 15 = 27
    FETCH 12, $01               ; $8000 + $8001 = $1_0001
    FETCH 13, $00
    FETCH 14, $41               ; C and V set
    FETCH 15, $37               ; 10 + 9 + ... + 1 = 55
    FETCH 16, $C3               ; nibbles of $3C swapped in a subroutine
    FETCH 17, $EF               ; the boot program leaves SP at $EF
    FETCH 18, $00               ; ... and clears the zero page
    FETCH 19, $66               ; $11 + $22 + $33 from the first block
    jmp pass

UPLOAD_ROUTINES
RESULT_ROUTINES

table:
    .byte $11, $22, $33
table_end:

sound_program:
.org $0200
    spc_clear_ports
    ; 1-2: ADC with signed overflow
    spc_clrc
    spc_mov_a_imm $70
    spc_adc_a_imm $10
    spc_mov_dp_a RES + 1
    spc_push_psw
    spc_pop_a
    spc_mov_dp_a RES + 2
    ; 3-4: SBC with a borrow
    spc_setc
    spc_mov_a_imm $10
    spc_sbc_a_imm $21
    spc_mov_dp_a RES + 3
    spc_push_psw
    spc_pop_a
    spc_mov_dp_a RES + 4
    ; 5-6: MUL YA
    spc_mov_y_imm $12
    spc_mov_a_imm $34
    spc_mul_ya
    spc_mov_dp_a RES + 5
    spc_mov_dp_y RES + 6
    ; 7-8: DIV YA,X
    spc_mov_y_imm $03
    spc_mov_a_imm $E8
    spc_mov_x_imm $07
    spc_div_ya_x
    spc_mov_dp_a RES + 7
    spc_mov_dp_y RES + 8
    ; 9-10: decimal add: $85 + $27 = $AC, adjusted to $12 with carry
    spc_clrc
    spc_mov_a_imm $85
    spc_adc_a_imm $27
    spc_daa
    spc_mov_dp_a RES + 9
    spc_push_psw
    spc_pop_a
    spc_mov_dp_a RES + 10
    ; 11: decimal subtract: $42 - $15 = $2D, adjusted to $27
    spc_setc
    spc_mov_a_imm $42
    spc_sbc_a_imm $15
    spc_das
    spc_mov_dp_a RES + 11
    ; 12-14: ADDW with a carry out of bit 15
    spc_mov_dp_imm WORD, $01
    spc_mov_dp_imm WORD + 1, $80
    spc_mov_a_imm $00
    spc_mov_y_imm $80
    spc_addw_ya_dp WORD
    spc_mov_dp_a RES + 12
    spc_mov_dp_y RES + 13
    spc_push_psw
    spc_pop_a
    spc_mov_dp_a RES + 14
    ; 15: a DBNZ loop adding 10 down to 1
    spc_mov_dp_imm COUNT, 10
    spc_mov_a_imm 0
sum:
    spc_clrc
    spc_adc_a_dp COUNT
    spc_dbnz_dp COUNT, sum
    spc_mov_dp_a RES + 15
    ; 16: CALL and RET
    spc_mov_a_imm $3C
    spc_call swap
    spc_mov_dp_a RES + 16
    ; 17-18: what the boot program left
    spc_mov_x_sp
    spc_mov_dp_x RES + 17
    spc_mov_a_dp $EE
    spc_mov_dp_a RES + 18
    ; 19: the data block at $0400
    spc_mov_x_imm 0
    spc_mov_a_absx $0400
    spc_inc_x
    spc_clrc
    spc_adc_a_absx $0400
    spc_inc_x
    spc_adc_a_absx $0400
    spc_mov_dp_a RES + 19
    spc_mov_dp_imm LAST, $00
    spc_ready
    spc_serve RES, LAST
swap:
    spc_xcn
    spc_ret
.reloc
sound_program_end:

ROM_HEADER "SOUND ARITHMETIC", MAP_LOROM
