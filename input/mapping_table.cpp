/*
 * Holds the built-in controller mapping rows as plain text, together with the platform name used
 * to select among them and the row count. The rows have the form that ParseMappingRow reads: GUID,
 * name, then "key:value" items, with the platform as one of the items. Nothing is parsed here; a
 * row whose platform differs from the name passed to the parser is dropped there. Lookup takes the
 * first match in a pass, so of two kept rows with the same GUID the earlier one is used.
 */
#include "input/input.h"

// The rows of the platform the program runs on are the ones kept; the two Windows rows show the
// form of the others. GUIDs: bus, name checksum, vendor, product and version, 16-bit
// little-endian each (the checksum and version are left 0 and matched loosely). The rows of
// SDL's maintained database follow these at start-up (JoystickInit).
const char* const kMappingPlatform = "Linux";

// Neighbouring literals join into one string, so a row ends at the comma outside the quotes;
// leaving that comma out would merge two rows. In "x:b3" button 3 drives element x, "dpdown:h0.4"
// is hat 0 with mask 4, and "dpdown:+a1" is one half of axis 1. Items such as "guide" or
// "lefttrigger" are valid but yield no binding, because their padIndex is -1.
const char* const ControllerMappingTable[] = {
    "03000000fa2d00000100000000000000,3DRUDDER,leftx:a0,lefty:a1,rightx:a5,righty:a2,"
    "platform:Windows,",
    "030000008f0e00001200000000000000,Acme,a:b0,b:b1,back:b8,dpdown:h0.4,dpleft:h0.8,"
    "dpright:h0.2,dpup:h0.1,leftshoulder:b4,leftstick:b10,lefttrigger:b5,leftx:a0,lefty:a1,"
    "rightshoulder:b6,rightstick:b11,righttrigger:b7,rightx:a3,righty:a2,start:b9,x:b2,y:b3,"
    "platform:Windows,",
    "030000004c050000c405000000000000,PS4 Controller,a:b0,b:b1,back:b8,dpdown:h0.4,"
    "dpleft:h0.8,dpright:h0.2,dpup:h0.1,guide:b10,leftshoulder:b4,leftstick:b11,lefttrigger:a2,"
    "leftx:a0,lefty:a1,rightshoulder:b5,rightstick:b12,righttrigger:a5,rightx:a3,righty:a4,"
    "start:b9,x:b3,y:b2,platform:Linux,",
    "030000004c050000cc09000000000000,PS4 Controller,a:b0,b:b1,back:b8,dpdown:h0.4,"
    "dpleft:h0.8,dpright:h0.2,dpup:h0.1,guide:b10,leftshoulder:b4,leftstick:b11,lefttrigger:a2,"
    "leftx:a0,lefty:a1,rightshoulder:b5,rightstick:b12,righttrigger:a5,rightx:a3,righty:a4,"
    "start:b9,x:b3,y:b2,platform:Linux,",
    "030000004c050000e60c000000000000,PS5 Controller,a:b0,b:b1,back:b8,dpdown:h0.4,"
    "dpleft:h0.8,dpright:h0.2,dpup:h0.1,guide:b10,leftshoulder:b4,leftstick:b11,lefttrigger:a2,"
    "leftx:a0,lefty:a1,rightshoulder:b5,rightstick:b12,righttrigger:a5,rightx:a3,righty:a4,"
    "start:b9,x:b3,y:b2,platform:Linux,",
    "030000006d04000016c2000000000000,Logitech Dual Action,a:b1,b:b2,back:b8,dpdown:h0.4,"
    "dpleft:h0.8,dpright:h0.2,dpup:h0.1,leftshoulder:b4,leftstick:b10,lefttrigger:b6,leftx:a0,"
    "lefty:a1,rightshoulder:b5,rightstick:b11,righttrigger:b7,rightx:a2,righty:a3,start:b9,"
    "x:b0,y:b3,platform:Linux,",
    "030000007e0500000920000000000000,Nintendo Switch Pro Controller,a:b1,b:b0,back:b9,"
    "dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,guide:b13,leftshoulder:b5,leftstick:b11,"
    "lefttrigger:b7,leftx:a0,lefty:a1,rightshoulder:b6,rightstick:b12,righttrigger:b8,"
    "rightx:a2,righty:a3,start:b10,x:b3,y:b2,platform:Linux,",
    "03000000c82d00000161000000000000,8BitDo SN30 Pro,a:b1,b:b0,back:b10,dpdown:h0.4,"
    "dpleft:h0.8,dpright:h0.2,dpup:h0.1,guide:b12,leftshoulder:b6,leftstick:b13,lefttrigger:a5,"
    "leftx:a0,lefty:a1,rightshoulder:b7,rightstick:b14,righttrigger:a4,rightx:a2,righty:a3,"
    "start:b11,x:b4,y:b3,platform:Linux,",
    "03000000790000000600000000000000,DragonRise Gamepad,a:b2,b:b1,back:b8,dpdown:h0.4,"
    "dpleft:h0.8,dpright:h0.2,dpup:h0.1,leftshoulder:b4,leftstick:b10,lefttrigger:b6,leftx:a0,"
    "lefty:a1,rightshoulder:b5,rightstick:b11,righttrigger:b7,rightx:a3,righty:a4,start:b9,"
    "x:b3,y:b0,platform:Linux,",
    "030000001008000001e5000000000000,USB Gamepad,a:b2,b:b1,back:b8,dpdown:+a1,dpleft:-a0,"
    "dpright:+a0,dpup:-a1,leftshoulder:b4,rightshoulder:b5,start:b9,x:b3,y:b0,platform:Linux,",
};

// Counted by the compiler, so adding or removing a row needs no change here.
const size_t kControllerMappingRows = std::size(ControllerMappingTable);
