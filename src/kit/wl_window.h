// The native Wayland side of the Linux platform (wl_window.cpp, wl_keyboard.cpp): the window where
// the session offers Wayland and no X server.
#pragma once

#include "kit/platform.h"

struct wl_seat;

// Opens the window and waits until the compositor has configured and shown it; otherwise reports
// why (KitReportStartFailure) and returns false with nothing left open.
bool WlOpenWindow(const KitSettings& settings);
void WlCloseWindow();
// Never blocks: handles what the compositor has sent and sends what is queued.
void WlPumpEvents();
void WlPresent(const DrawScreen& screen);

// Between the two files: the keyboard of the seat the registry announced.
void WlWatchSeat(wl_seat* seat);
void WlReleaseSeat();
