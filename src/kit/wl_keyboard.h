// The Wayland seat's keyboard (wl_keyboard.cpp), handed to it by the window's registry.
#pragma once

struct wl_seat;

// Watches the seat's keyboard, reporting keys through KitOnKey; the kit reads the first seat only.
void WlWatchSeat(wl_seat* seat);
void WlReleaseSeat();
