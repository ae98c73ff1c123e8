; A sampled tone. The uploaded program sets up voice 0 with a looping BRR square wave of 32
; samples (16 at +16384, 16 at -16384), pitch register $1000, direct gain 127, volume 64 left and
; 32 right, main volume 127 and no echo. The console keys it on, waits 30 frames and keys it off.
; The program goes up as one block of 278 bytes, so the boot program's index wraps once and the
; address high byte steps. RESULT_DATA reads 1 once the voice is keyed on and 2 once it is keyed
; off.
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
    lda #30
    jsr wait_frames
    lda #2                      ; key off
    jsr spc_request
    lda #2
    sta PHASE
    jmp pass

UPLOAD_ROUTINES
RESULT_ROUTINES

sound_program:
.org $0200
    spc_clear_ports
    spc_dsp DSP_DIR, >directory
    spc_dsp DSP_VOLL, $40
    spc_dsp DSP_VOLR, $20
    spc_dsp DSP_PL, $00
    spc_dsp DSP_PH, $10
    spc_dsp DSP_SRCN, 0
    spc_dsp DSP_ADSR1, $00      ; envelope from GAIN
    spc_dsp DSP_GAIN, $7F       ; direct gain, level 127
    spc_dsp DSP_MVOLL, $7F
    spc_dsp DSP_MVOLR, $7F
    spc_dsp DSP_EVOLL, $00
    spc_dsp DSP_EVOLR, $00
    spc_dsp DSP_EON, $00
    spc_dsp DSP_NON, $00
    spc_dsp DSP_PMON, $00
    spc_dsp DSP_KOF, $00
    spc_dsp DSP_FLG, $20        ; not muted, no echo writes
    spc_mov_dp_imm LAST, 0
    spc_ready
    spc_wait_command LAST       ; 1
    spc_dsp DSP_KON, $01
    spc_mov_dp_imm SPC_PORT0, 1
    spc_wait_command LAST       ; 2
    spc_dsp DSP_KOF, $01
    spc_mov_dp_imm SPC_PORT0, 2
rest:
    spc_sleep
    spc_bra rest
    .res $0300 - *
directory:                      ; source 0: start and loop address
    .word square, square
square:
    .byte $C0                   ; shift 12, filter 0
    .res 8, $44                 ; nibbles 4: 4 << 12 = 16384
    .byte $C3                   ; shift 12, filter 0, end with loop
    .res 8, $CC                 ; nibbles -4: -16384
.reloc
sound_program_end:

ROM_HEADER "SOUND TONE", MAP_LOROM
