// pace.cpp -- 70.086 frames a second of the clock's time, whatever the display's own refresh.
#include "platform/common/pace.h"

PaceStep pace_frame(FramePace& pace, double now) {
    if (!pace.started) {
        pace.started = true;
        pace.start = now;
        pace.frames = 0;
    }
    double due = pace_next_due(pace);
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
