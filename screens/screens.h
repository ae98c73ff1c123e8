#pragma once

// The front-end screens: each is built once at start-up into its slot of the menu table.

// Builds every screen in order, installs the handler of the game's screen requests and shows the
// splash screen; 0.
int CreateMenus();
// Stops what the screens run beside the frame loop (the museum video's decode thread and its
// sound); at exit, before the audio output closes.
void ShutdownMenus();
