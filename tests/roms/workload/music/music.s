; Workload: music on the sound CPU and DSP while the main CPU idles in a JMP to itself. The sound
; program steps a 64-step sequence at 125 / 6 steps a second (timer 0): every step sets the pitch
; of all eight voices from the tables below and keys on the voices of that step's mask; two
; looping waveforms with envelopes, voice 7 on noise, echo with feedback and an eight-tap
; filter.
.include "common/console.inc"
.include "apu/spc.inc"
.include "apu/upload.inc"

TICKS = $30                     ; sound-RAM byte: timer ticks left in the step

.segment "CODE"
reset:
    START_NATIVE
    UPLOAD sound_program, sound_program_end, $0200, $0200
    rep #$20
    .a16
    lda #RESULT_PASS
    sta RESULT_STATUS
idle:
    jmp idle

UPLOAD_ROUTINES
RESULT_ROUTINES

sound_program:
.org $0200
    spc_clear_ports
    spc_dsp DSP_FLG, $60        ; muted, no echo writes while it is set up
    spc_dsp DSP_DIR, >directory
    spc_dsp DSP_ESA, $40        ; echo buffer at $4000
    spc_dsp DSP_EDL, 2
    spc_dsp DSP_VOLL + $00, $30
    spc_dsp DSP_VOLR + $00, $68
    spc_dsp DSP_SRCN + $00, 0
    spc_dsp DSP_ADSR1 + $00, $8E
    spc_dsp DSP_ADSR2 + $00, $E8
    spc_dsp DSP_VOLL + $10, $38
    spc_dsp DSP_VOLR + $10, $60
    spc_dsp DSP_SRCN + $10, 1
    spc_dsp DSP_ADSR1 + $10, $8E
    spc_dsp DSP_ADSR2 + $10, $E8
    spc_dsp DSP_VOLL + $20, $40
    spc_dsp DSP_VOLR + $20, $58
    spc_dsp DSP_SRCN + $20, 0
    spc_dsp DSP_ADSR1 + $20, $8E
    spc_dsp DSP_ADSR2 + $20, $E8
    spc_dsp DSP_VOLL + $30, $48
    spc_dsp DSP_VOLR + $30, $50
    spc_dsp DSP_SRCN + $30, 1
    spc_dsp DSP_ADSR1 + $30, $8E
    spc_dsp DSP_ADSR2 + $30, $E8
    spc_dsp DSP_VOLL + $40, $50
    spc_dsp DSP_VOLR + $40, $48
    spc_dsp DSP_SRCN + $40, 0
    spc_dsp DSP_ADSR1 + $40, $8E
    spc_dsp DSP_ADSR2 + $40, $E8
    spc_dsp DSP_VOLL + $50, $58
    spc_dsp DSP_VOLR + $50, $40
    spc_dsp DSP_SRCN + $50, 1
    spc_dsp DSP_ADSR1 + $50, $8E
    spc_dsp DSP_ADSR2 + $50, $E8
    spc_dsp DSP_VOLL + $60, $60
    spc_dsp DSP_VOLR + $60, $38
    spc_dsp DSP_SRCN + $60, 0
    spc_dsp DSP_ADSR1 + $60, $8E
    spc_dsp DSP_ADSR2 + $60, $E8
    spc_dsp DSP_VOLL + $70, $68
    spc_dsp DSP_VOLR + $70, $30
    spc_dsp DSP_SRCN + $70, 1
    spc_dsp DSP_ADSR1 + $70, $8E
    spc_dsp DSP_ADSR2 + $70, $E8
    spc_dsp DSP_MVOLL, $20
    spc_dsp DSP_MVOLR, $20
    spc_dsp DSP_EVOLL, $28
    spc_dsp DSP_EVOLR, $D8
    spc_dsp DSP_EFB, $50
    spc_dsp DSP_FIR0, $58
    spc_dsp DSP_FIR0 + $10, $BF
    spc_dsp DSP_FIR0 + $20, $DB
    spc_dsp DSP_FIR0 + $30, $F0
    spc_dsp DSP_FIR0 + $40, $FE
    spc_dsp DSP_FIR0 + $50, $07
    spc_dsp DSP_FIR0 + $60, $0C
    spc_dsp DSP_FIR0 + $70, $0C
    spc_dsp DSP_PMON, $00
    spc_dsp DSP_NON, $80
    spc_dsp DSP_EON, $3C
    spc_dsp DSP_KOF, $00
    spc_dsp DSP_FLG, $18        ; noise rate $18, echo writes on
    spc_mov_dp_imm SPC_T0DIV, 64 ; 125 ticks a second
    spc_mov_dp_imm SPC_CONTROL, $01
    spc_mov_dp_imm TICKS, 1
    spc_mov_x_imm 0
wait:
    spc_mov_a_dp SPC_T0OUT
    spc_beq wait
    spc_dbnz_dp TICKS, wait
    spc_mov_dp_imm TICKS, 6
    spc_mov_dp_imm SPC_DSPADDR, DSP_PL + $00
    spc_mov_a_absx pitch_low + 0
    spc_mov_dp_a SPC_DSPDATA
    spc_mov_dp_imm SPC_DSPADDR, DSP_PH + $00
    spc_mov_a_absx pitch_high + 0
    spc_mov_dp_a SPC_DSPDATA
    spc_mov_dp_imm SPC_DSPADDR, DSP_PL + $10
    spc_mov_a_absx pitch_low + 8
    spc_mov_dp_a SPC_DSPDATA
    spc_mov_dp_imm SPC_DSPADDR, DSP_PH + $10
    spc_mov_a_absx pitch_high + 8
    spc_mov_dp_a SPC_DSPDATA
    spc_mov_dp_imm SPC_DSPADDR, DSP_PL + $20
    spc_mov_a_absx pitch_low + 16
    spc_mov_dp_a SPC_DSPDATA
    spc_mov_dp_imm SPC_DSPADDR, DSP_PH + $20
    spc_mov_a_absx pitch_high + 16
    spc_mov_dp_a SPC_DSPDATA
    spc_mov_dp_imm SPC_DSPADDR, DSP_PL + $30
    spc_mov_a_absx pitch_low + 24
    spc_mov_dp_a SPC_DSPDATA
    spc_mov_dp_imm SPC_DSPADDR, DSP_PH + $30
    spc_mov_a_absx pitch_high + 24
    spc_mov_dp_a SPC_DSPDATA
    spc_mov_dp_imm SPC_DSPADDR, DSP_PL + $40
    spc_mov_a_absx pitch_low + 32
    spc_mov_dp_a SPC_DSPDATA
    spc_mov_dp_imm SPC_DSPADDR, DSP_PH + $40
    spc_mov_a_absx pitch_high + 32
    spc_mov_dp_a SPC_DSPDATA
    spc_mov_dp_imm SPC_DSPADDR, DSP_PL + $50
    spc_mov_a_absx pitch_low + 40
    spc_mov_dp_a SPC_DSPDATA
    spc_mov_dp_imm SPC_DSPADDR, DSP_PH + $50
    spc_mov_a_absx pitch_high + 40
    spc_mov_dp_a SPC_DSPDATA
    spc_mov_dp_imm SPC_DSPADDR, DSP_PL + $60
    spc_mov_a_absx pitch_low + 48
    spc_mov_dp_a SPC_DSPDATA
    spc_mov_dp_imm SPC_DSPADDR, DSP_PH + $60
    spc_mov_a_absx pitch_high + 48
    spc_mov_dp_a SPC_DSPDATA
    spc_mov_dp_imm SPC_DSPADDR, DSP_PL + $70
    spc_mov_a_absx pitch_low + 56
    spc_mov_dp_a SPC_DSPDATA
    spc_mov_dp_imm SPC_DSPADDR, DSP_PH + $70
    spc_mov_a_absx pitch_high + 56
    spc_mov_dp_a SPC_DSPDATA
    spc_mov_dp_imm SPC_DSPADDR, DSP_KON
    spc_mov_a_absx key_on
    spc_mov_dp_a SPC_DSPDATA
    spc_inc_x
    spc_mov_a_x
    spc_and_a_imm $3F
    spc_mov_x_a
    spc_jmp wait
    .res $0600 - *
directory:                      ; sources 0 and 1, each a looping pair of blocks
    .word wave0, wave0, wave1, wave1
wave0:                          ; a rounded triangle
    .byte $B0, $02, $46, $77, $64, $20, $EC, $A9, $9A
    .byte $B3, $CE, $02, $46, $76, $42, $0E, $CA, $99
wave1:                          ; a pulse with a ring
    .byte $A0, $77, $77, $77, $65, $99, $99, $99, $AB
    .byte $A3, $77, $77, $43, $21, $99, $99, $BC, $DE
pitch_low:
    .byte $00, $0A, $FE, $00, $FE, $0A, $7D, $57, $BA, $FB, $BA, $57, $0A, $FE, $8D, $14
    .byte $8D, $FE, $57, $BA, $00, $AE, $00, $BA, $FE, $8D, $FB, $FD, $FB, $8D, $7D, $FE
    .byte $00, $0A, $FE, $00, $FE, $0A, $7D, $57, $BA, $FB, $BA, $57, $0A, $FE, $8D, $14
    .byte $8D, $FE, $57, $BA, $00, $AE, $00, $BA, $FE, $8D, $FB, $FD, $FB, $8D, $7D, $FE
    .byte $00, $0A, $FE, $00, $FE, $0A, $7D, $57, $BA, $FB, $BA, $57, $0A, $FE, $8D, $14
    .byte $8D, $FE, $57, $BA, $00, $AE, $00, $BA, $FE, $8D, $FB, $FD, $FB, $8D, $7D, $FE
    .byte $00, $0A, $FE, $00, $FE, $0A, $7D, $57, $BA, $FB, $BA, $57, $0A, $FE, $8D, $14
    .byte $8D, $FE, $57, $BA, $00, $AE, $00, $BA
pitch_high:
    .byte $04, $05, $05, $08, $05, $05, $04, $05, $06, $08, $06, $05, $05, $05, $07, $0A
    .byte $07, $05, $05, $06, $08, $0A, $08, $06, $05, $07, $08, $0B, $08, $07, $04, $05
    .byte $04, $05, $05, $08, $05, $05, $04, $05, $06, $08, $06, $05, $05, $05, $07, $0A
    .byte $07, $05, $05, $06, $08, $0A, $08, $06, $05, $07, $08, $0B, $08, $07, $04, $05
    .byte $04, $05, $05, $08, $05, $05, $04, $05, $06, $08, $06, $05, $05, $05, $07, $0A
    .byte $07, $05, $05, $06, $08, $0A, $08, $06, $05, $07, $08, $0B, $08, $07, $04, $05
    .byte $04, $05, $05, $08, $05, $05, $04, $05, $06, $08, $06, $05, $05, $05, $07, $0A
    .byte $07, $05, $05, $06, $08, $0A, $08, $06
key_on:
    .byte $01, $25, $4B, $6F, $95, $B9, $DF, $03, $29, $4D, $73, $97, $BD, $E1, $07, $2B
    .byte $51, $75, $9B, $BF, $E5, $09, $2F, $53, $79, $9D, $C3, $E7, $0D, $31, $57, $7B
    .byte $A1, $C5, $EB, $0F, $35, $59, $7F, $A3, $C9, $ED, $13, $37, $5D, $81, $A7, $CB
    .byte $F1, $15, $3B, $5F, $85, $A9, $CF, $F3, $19, $3D, $63, $87, $AD, $D1, $F7, $1B
.reloc
sound_program_end:

ROM_HEADER "WORKLOAD MUSIC", MAP_LOROM
