// clock.cpp -- the monotonic clock of POSIX (CLOCK_MONOTONIC), which no change of the time of day moves.
#include "platform/desktop/clock.h"

#include <cerrno>
#include <ctime>

double clock_seconds() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void clock_wait_until(double when) {
    timespec t;
    t.tv_sec = static_cast<time_t>(when);
    t.tv_nsec = static_cast<long>((when - static_cast<double>(t.tv_sec)) * 1e9);
    if (t.tv_nsec >= 1000000000L) {
        t.tv_nsec = 999999999L;
    }
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
    }
}
