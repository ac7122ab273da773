// The multimedia kit: the window, the 800x600 draw screen, the keyboard and the frame clock, as
// plain functions. Every call returns 0 on success and -1 on failure unless it says otherwise.
#pragma once

#include <cstdint>

// Key codes follow the DirectInput scan-code numbering.
constexpr int KEY_ESCAPE = 1;

// Settings: made before StartKit. Calls after StartKit are refused with -1.
int SetWindowTitle(const char* cp932_title);  // code page 932 text
int SetLogOutput(int on);                     // 0: only a one-line reason if start-up fails
int ChangeWindowMode(int windowed);           // 1: a window, 0: full screen
int SetGraphicsMode(int width, int height, int color_bits, int refresh_rate);

// Opens the window and the draw screen. 0 when a visible window is ready, -1 otherwise.
int StartKit();
// Handles every pending window-system event. Non-zero once the window was closed or the system
// asked the program to quit.
int PumpMessages();
// Non-zero if the key is down now or went down since the previous test of the same key.
int CheckKeyDown(int key_code);
// Fills the draw screen with the background colour (black).
int ClearScreen();
// The draw screen's value for a colour; components are clamped to 0..255.
int32_t ComposeColor(int red, int green, int blue);
// A straight line with both end points lit, clipped to the draw screen.
int DrawLine(int x1, int y1, int x2, int y2, int32_t color, int thickness);
// Shows the frame drawn since the last flip, paced to the requested refresh rate.
int FlipScreen();
// Closes the window and releases everything StartKit acquired.
int EndKit();
