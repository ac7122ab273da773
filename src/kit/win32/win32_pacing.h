// The Windows platform's sleeps: a precise sleep between frames while the window is shown, and a
// wait for the next message while it is minimised.
#pragma once

#include <cstdint>

// Makes the precise sleep ready: a high-resolution waitable timer where Windows has one, else a
// 1 ms system timer resolution, asked for only while the window is shown.
void Win32StartPacing();
void Win32StopPacing();
// The window was minimised (false) or shown again (true).
void Win32NotePacedWindowShown(bool shown);
// Sleeps until the deadline on PlatformNowNs's clock.
void Win32SleepUntilNs(int64_t deadline_ns);
// Waits until a message arrives for this thread (one already waiting counts).
void Win32WaitForMessage();
