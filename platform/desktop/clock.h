// clock.h -- the desktop program's clock: seconds of the monotonic clock, and sleeping until one.
#pragma once

// Seconds of the monotonic clock.
double monotonic_seconds();

// Sleeps until the monotonic clock reads at least when.
void sleep_until(double when);
