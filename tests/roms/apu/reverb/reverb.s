; Echo of a short burst. Voice 0 plays one BRR block of 16 samples at +16384 that does not loop,
; at pitch register $1770 (48000 Hz: one source sample per output sample), volume 64, into the
; echo: EDL 2 (a delay of 2 x 768 frames), feedback 64, echo volume 64, FIR tap 0 = 127 with the
; other taps 0 (the filter passes the echo unchanged), main volume 127. The console keys it on.
; RESULT_DATA reads 1 once the voice is keyed on.
.include "common/console.inc"
.include "apu/spc.inc"
.include "apu/upload.inc"

LAST = $3F
PHASE = RESULT_DATA

.segment "CODE"
reset:
    START_NATIVE
    stz PHASE
    UPLOAD sound_program, sound_program_end, $0200, $0200
    jsr spc_wait_ready
    lda #1                      ; key on
    jsr spc_request
    lda #1
    sta PHASE
    jmp pass

UPLOAD_ROUTINES
RESULT_ROUTINES

sound_program:
.org $0200
    spc_clear_ports
    spc_dsp DSP_DIR, >directory
    spc_dsp DSP_VOLL, $40
    spc_dsp DSP_VOLR, $40
    spc_dsp DSP_PL, $70
    spc_dsp DSP_PH, $17
    spc_dsp DSP_SRCN, 0
    spc_dsp DSP_ADSR1, $00
    spc_dsp DSP_GAIN, $7F
    spc_dsp DSP_MVOLL, $7F
    spc_dsp DSP_MVOLR, $7F
    spc_dsp DSP_EVOLL, $40
    spc_dsp DSP_EVOLR, $40
    spc_dsp DSP_EFB, $40
    spc_dsp DSP_FIR0, $7F
    spc_dsp DSP_FIR0 + $10, $00
    spc_dsp DSP_FIR0 + $20, $00
    spc_dsp DSP_FIR0 + $30, $00
    spc_dsp DSP_FIR0 + $40, $00
    spc_dsp DSP_FIR0 + $50, $00
    spc_dsp DSP_FIR0 + $60, $00
    spc_dsp DSP_FIR0 + $70, $00
    spc_dsp DSP_EDL, 2
    spc_dsp DSP_NON, $00
    spc_dsp DSP_PMON, $00
    spc_dsp DSP_KOF, $00
    spc_dsp DSP_FLG, $00        ; not muted, echo writes on
    spc_dsp DSP_EON, $01
    spc_mov_dp_imm LAST, 0
    spc_ready
    spc_wait_command LAST       ; 1
    spc_dsp DSP_KON, $01
    spc_mov_dp_imm SPC_PORT0, 1
rest:
    spc_sleep
    spc_bra rest
    .res $0300 - *
directory:                      ; source 0
    .word burst, burst
burst:
    .byte $C1                   ; shift 12, filter 0, end without loop
    .res 8, $44                 ; 16 x 16384
.reloc
sound_program_end:

ROM_HEADER "SOUND REVERB", MAP_LOROM
