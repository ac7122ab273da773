// Corvantis: the program's own code, called by the platform's entry point.
#pragma once

// Sets up the kit, runs the frame loop and shuts the kit down. The process exit status: 0 after a
// normal end, -1 when the kit cannot start.
int RunCorvantis();
// Frames until the window is closed or Escape is down.
void MainLoop();
// The white lattice of 16-pixel cells over the upper-left 640x592 pixels.
void DrawGrid();
