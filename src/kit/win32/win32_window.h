// The window of the Windows platform (win32_window.cpp): its class, its messages and its picture.
#pragma once

#include "kit/platform.h"

// Opens the window, shown and centred, for the settings; or returns why not with nothing left
// open, shown in a message box too where nobody would see it printed.
StartError Win32OpenWindow(const KitSettings& settings);
void Win32CloseWindow();
// Handles every pending message, reporting through the KitOn* calls.
void Win32PumpEvents();
// Puts the draw screen in the window at its scale; nothing while it is minimised.
void Win32Present(const DrawScreen& screen);
// The window is open and minimised, where nothing of it shows.
bool Win32WindowMinimised();
