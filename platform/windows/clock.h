// clock.h -- the performance counter as seconds, and waits to a time on it.
#pragma once

// Readies the waits: a high-resolution waitable timer where Windows has one (Windows 10 1803
// and later) and high_resolution allows it, else the system timer at 1 ms (timeBeginPeriod)
// and a plain waitable timer.
void clock_startup(bool high_resolution);

// Gives the system timer's period back; safe to call more than once, and from any thread.
void clock_shutdown();

// Seconds of the performance counter, which no change of the time of day moves.
double clock_seconds();

// Returns at the clock's time when (at once if it has passed), asleep on the timer all the while:
// without the high-resolution timer, up to about a millisecond after it.
void clock_wait_until(double when);
