; Sound timers over a known stretch of frames. The uploaded program starts its three timers on
; the console's first command and stops them on the second, ten frames later; both commands go
; out right after the start of V-blank, so exactly 10 x 263 line ends fall between them. The
; sound program adds up the 4-bit outputs as they tick and hands back the three totals.
;   timer 0, divider 1:   one tick every second line end (odd lines)  -> 10 x 131     = 1310
;   timer 1, divider 256 ($FB = 0): 1310 / 256                         -> 5
;   timer 2, divider 3:   4 units per line end, 10 x 263 x 4 / 3      -> 3506 (10520 / 3)
.include "common/console.inc"
.include "apu/spc.inc"
.include "apu/upload.inc"

RES  = $40                      ; request k answers with RES + k
LAST = $3F
T0   = RES + 3                  ; running totals, words
T1   = RES + 5
T2   = RES + 7

.segment "CODE"
reset:
    START_NATIVE
    UPLOAD sound_program, sound_program_end, $0300, $0300
    jsr spc_wait_ready
    lda #1
    jsr wait_frames
    lda #1                      ; start
    jsr spc_request
    lda #10
    jsr wait_frames
    lda #2                      ; stop
    jsr spc_request
    FETCH 3, $1E                ; timer 0: 1310 = $051E
    FETCH 4, $05
    FETCH 5, $05                ; timer 1: 5
    FETCH 6, $00
    FETCH 7, $B2                ; timer 2: 3506 = $0DB2
    FETCH 8, $0D
    jmp pass

UPLOAD_ROUTINES
RESULT_ROUTINES

; Adds timer output register `out` to the word `total`.
.macro ADD_TIMER out, total
    spc_mov_a_dp out
    spc_mov_y_imm 0
    spc_addw_ya_dp total
    spc_movw_dp_ya total
.endmacro

; Leaves the loop for `stop` once port 0 reads 2.
.macro STOP_CHECK
    spc_mov_a_dp SPC_PORT0
    spc_cmp_a_imm 2
    spc_beq stop
.endmacro

sound_program:
.org $0300
    spc_clear_ports
    spc_mov_dp_imm SPC_T0DIV, 1
    spc_mov_dp_imm SPC_T1DIV, 0
    spc_mov_dp_imm SPC_T2DIV, 3
    spc_mov_dp_imm LAST, 0
    spc_ready
    spc_wait_command LAST
    spc_mov_dp_imm SPC_CONTROL, $07 ; all three timers on
    spc_mov_dp_imm SPC_PORT0, 1
count:
    STOP_CHECK
    spc_mov_a_dp SPC_T2OUT
    spc_beq count               ; quiet: the sound CPU may stop here until the next tick
    spc_mov_y_imm 0
    spc_addw_ya_dp T2
    spc_movw_dp_ya T2
    STOP_CHECK
    ADD_TIMER SPC_T0OUT, T0
    STOP_CHECK
    ADD_TIMER SPC_T1OUT, T1
    spc_bra count
stop:
    spc_mov_dp_imm SPC_CONTROL, $00 ; timers off; their outputs hold what is left
    ADD_TIMER SPC_T0OUT, T0
    ADD_TIMER SPC_T1OUT, T1
    ADD_TIMER SPC_T2OUT, T2
    spc_mov_dp_imm LAST, 2
    spc_mov_dp_imm SPC_PORT0, 2
    spc_serve RES, LAST
.reloc
sound_program_end:

ROM_HEADER "SOUND TIMERS", MAP_LOROM
