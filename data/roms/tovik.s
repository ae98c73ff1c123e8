; Stand-in cartridge of the second game slot (Duskvigil).
GAME = 2
.define GAME_TITLE  "DUSKVIGIL"
.define HEADER_NAME "DUSKVIGIL DEMO"
.define GAME_CODE   "DSVD"
COLOUR_BACK = $2808             ; dark purple
COLOUR_TEXT = $7F88             ; cyan
COLOUR_WALL = $494A             ; slate
COLOUR_FLOOR = $3C6C            ; light purple
LAST_LEVEL  = 18

; RAM the collection writes at a level start and reads in its hooks
RAM_HERO_P1     = $1DA5
RAM_HERO_P2     = $1DA7
RAM_LEVEL_START = $1DA9
RAM_PLAYERS     = $1DAB
RAM_COUNTER_A   = $1E03
RAM_COUNTER_B   = $1E05
RAM_LEVEL       = $1CDD
RAM_WATCHED     = $1FC3
RAM_SCORE       = $1D01

; hooked code
ENTER_LEVEL     = $808A1B
LEAVE_DIED      = $808AA4
LEAVE_ENDED     = $808ADE
GAME_OVER_ENTER = $808FF8
GAME_OVER_LEAVE = $80905F
END_GAME        = $80928B
GET_WEAPON      = $81C2F1
GET_ITEM        = $81C34E
SCORES_ENTER    = $81E003
SCORES_LEAVE    = $81E053
; patched code
LEVEL_TIMER     = $80927E       ; its operand at $80927F
BOOT_SEQUENCE   = $80931E       ; the notice call; the button wait at $809324
PAUSE_PRESS     = $8099D5
BUTTON_WAIT_CALL = $809324

; the button of each action, as the collection's key and controller screens name them
BUTTON_USE_WEAPON    = PAD_Y
BUTTON_RUN           = PAD_Y        ; held while walking
BUTTON_CHANGE_WEAPON = PAD_A
BUTTON_USE_ITEM      = PAD_SELECT
BUTTON_CHANGE_ITEM   = PAD_R
BUTTON_JUMP          = PAD_B
BUTTON_SLIDE         = PAD_X
BUTTON_FINISH        = PAD_L        ; named by no screen
; the title's help lines, at most 28 characters
.define HELP_WALK   "D-PAD WALK  HOLD Y TO RUN"
.define HELP_WEAPON "Y FIRE      A NEXT WEAPON"
.define HELP_ITEM   "SELECT USE ITEM  R NEXT ITEM"
.define HELP_OTHER  "B JUMP      X SLIDE"
.define HELP_FINISH "L FINISH LEVEL"

; weapon types in pick-up order
.define WEAPONS 6, 7, 8, 11
; pitches of the tune (about A C E A, E C A E)
.define TUNE $0385, $0430, $0547, $0708, $0547, $0430, $0385, $0547

.include "cart.inc"
