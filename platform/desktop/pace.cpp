// pace.cpp -- 70.086 frames a second of wall time, whatever the display's own refresh.
#include "platform/desktop/pace.h"

#include <cerrno>
#include <ctime>

// Frame n is due at start + n * vga_frame_seconds, worked out afresh from the count, so rounding
// errors do not add up.
PaceStep pace_frame(FramePace& pace, double now) {
    if (!pace.started) {
        pace.started = true;
        pace.start = now;
        pace.frames = 0;
    }
    double due = pace.start + static_cast<double>(pace.frames) * vga_frame_seconds;
    // Too late to catch up: start moves so that this frame is due now, which also keeps it from
    // the late return below.
    if (now - due > pace_resync_seconds) {
        pace.start = now - static_cast<double>(pace.frames) * vga_frame_seconds;
        due = now;
    }
    ++pace.frames;
    if (now >= due + vga_frame_seconds) {
        return PaceStep{now, false};
    }
    return PaceStep{due > now ? due : now, true};
}

double monotonic_seconds() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void sleep_until(double when) {
    timespec t;
    t.tv_sec = static_cast<time_t>(when);
    t.tv_nsec = static_cast<long>((when - static_cast<double>(t.tv_sec)) * 1e9);
    // clock_nanosleep refuses a nanosecond field of a whole second or more.
    if (t.tv_nsec >= 1000000000L) {
        t.tv_nsec = 999999999L;
    }
    // The time is absolute, so going back to sleep after a signal does not lengthen the wait.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
    }
}
