; A driver that hands control back to the boot program: the first uploaded program leaves marks
; in sound RAM, pushes a byte and jumps to $FFC0 on the console's command; the console then
; uploads a second program the usual way, which reports what the boot program left this time.
.include "common/console.inc"
.include "apu/spc.inc"
.include "apu/upload.inc"

RES  = $40
LAST = $3F
MARK = $10                      ; zero-page byte: cleared again by the boot program
KEEP = $0500                    ; above the zero page: kept

.segment "CODE"
reset:
    START_NATIVE
    UPLOAD first_program, first_program_end, $0200, $0200
    jsr spc_wait_ready
    lda #1                      ; back to the boot program
    sta APUIO0
    UPLOAD second_program, second_program_end, $0300, $0300
    jsr spc_wait_ready
    FETCH 1, $00                ; zero page cleared once more
    FETCH 2, $5A                ; memory above it kept
    FETCH 3, $EF                ; stack pointer set again
    jmp pass

UPLOAD_ROUTINES
RESULT_ROUTINES

first_program:
.org $0200
    spc_clear_ports
    spc_mov_dp_imm MARK, $77
    spc_mov_a_imm $5A
    spc_mov_x_imm 0
    spc_mov_absx_a KEEP
    spc_push_psw                ; SP = $EE
    spc_mov_dp_imm LAST, 0
    spc_ready
    spc_wait_command LAST
    spc_jmp $FFC0
.reloc
first_program_end:

second_program:
.org $0300
    spc_clear_ports
    spc_mov_a_dp MARK
    spc_mov_dp_a RES + 1
    spc_mov_x_imm 0
    spc_mov_a_absx KEEP
    spc_mov_dp_a RES + 2
    spc_mov_x_sp
    spc_mov_dp_x RES + 3
    spc_mov_dp_imm LAST, 0
    spc_ready
    spc_serve RES, LAST
.reloc
second_program_end:

ROM_HEADER "SOUND REUPLOAD", MAP_LOROM
