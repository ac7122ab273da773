// The Wayland seat (wl_seat.cpp): bound once, its keyboard and pointer handed to their pieces as
// they come and go.
#pragma once

struct wl_seat;

// A seat the registry announced: the first is kept (the kit reads one keyboard and shows one
// cursor), any other released at once.
void WlAddSeat(wl_seat* seat);
// Releases the keyboard and the pointer, then the seat.
void WlReleaseSeat();
