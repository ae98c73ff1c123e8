; Stand-in cartridge of the first game slot (Harrowmoor).
GAME = 1
.define GAME_TITLE  "HARROWMOOR"
.define HEADER_NAME "HARROWMOOR DEMO"
.define GAME_CODE   "HMRD"
COLOUR_BACK = $1100             ; dark green
COLOUR_TEXT = $23FF             ; yellow
COLOUR_WALL = $216E             ; grey-brown
COLOUR_FLOOR = $15C2            ; grass green
LAST_LEVEL  = 49

; RAM the collection writes at a level start and reads in its hooks
RAM_HERO_P1     = $1E84
RAM_HERO_P2     = $1E86
RAM_LEVEL_START = $1E88
RAM_PLAYERS     = $1E8A
RAM_COUNTER_A   = $1D50
RAM_COUNTER_B   = $1D52
RAM_LEVEL       = $1E7C
RAM_BONUS       = $1F50
RAM_WATCHED     = $1F9C
RAM_SCORE       = $1E72

; hooked code
ENTER_LEVEL          = $808516
LEAVE_DIED           = $8085B6
LEAVE_ENDED          = $8085CE
GAME_OVER_ENTER      = $808A00
GAME_OVER_LEAVE      = $808A57
GET_WEAPON           = $80F87B
GET_ITEM             = $80F8D6
SCORES_ENTER         = $82BA11
SCORES_LEAVE         = $82BA4E
LEVEL_COMPLETE_ENTER = $82BD6A
LEVEL_COMPLETE_LEAVE = $82BDA0
; patched code
LEVEL_TIMER          = $808C9D  ; its operand at $808C9E
BOOT_SEQUENCE        = $809140  ; the notice call, the button wait at $80914B, region check $80914E
REGION_OK            = $8095DB
PAUSE_PRESS          = $809772
BUTTON_WAIT_CALL     = $80914B
REGION_CALL          = $80914E

; the button of each action, as the collection's key and controller screens name them
BUTTON_USE_WEAPON    = PAD_Y
BUTTON_CHANGE_WEAPON = PAD_B
BUTTON_USE_ITEM      = PAD_X
BUTTON_CHANGE_ITEM   = PAD_A
BUTTON_RADAR         = PAD_L
BUTTON_FINISH        = PAD_SELECT   ; named by no screen
; the title's help lines, at most 28 characters
.define HELP_WALK   "D-PAD WALK TO THE GEMS"
.define HELP_WEAPON "Y FIRE      B NEXT WEAPON"
.define HELP_ITEM   "X USE ITEM  A NEXT ITEM"
.define HELP_OTHER  "L RADAR"
.define HELP_FINISH "SELECT FINISH LEVEL"

; weapon types in pick-up order
.define WEAPONS 0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13
; the levels with a bonus star, and the bonus byte of the level each opens
.define STAR_LEVELS 5, 13, 21, 29, 37, 45
.define STAR_VALUES 51, 54, 55, 52, 50, 53
; pitches of the tune (about C E G E C E G C)
.define TUNE $0430, $0547, $0647, $0547, $0430, $0547, $0647, $0860

.include "cart.inc"
