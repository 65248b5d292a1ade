// clock.h -- the desktop program's clock: seconds of the monotonic clock, and waits to a time on it.
#pragma once

// Seconds of the monotonic clock.
double clock_seconds();

// Sleeps until the monotonic clock reads at least when.
void clock_wait_until(double when);
