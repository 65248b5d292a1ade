// pace.h -- the animation's pace: frames at the 320x200 VGA mode's refresh, from any clock's time.
#pragma once

#include <stdint.h>

// 25.175 MHz dot clock, 800 dots a line, 449 lines a frame: 70.086 frames a second.
inline constexpr double vga_frame_seconds = 800.0 * 449.0 / 25175000.0;

// A display so far behind that catching up would only race through unseen frames (a stopped
// process, a suspended machine, a hidden page) starts the count again from now.
inline constexpr double pace_resync_seconds = 0.25;

struct FramePace {
    double start = 0;     // when frame 0 was due, in seconds of the caller's clock
    uint64_t frames = 0;  // frames paced since start
    bool started = false;
};

// What to do with the frame that has just been composed.
struct PaceStep {
    double show_at;  // when to show it: now or later, never earlier than its time
    bool show;       // false when the next frame is due already: this one is dropped unseen
};

// Paces the next frame at the time now (seconds of a clock that never goes back) and counts it.
PaceStep pace_frame(FramePace& pace, double now);

// When the frame after the one last paced is due.
inline double pace_next_due(const FramePace& pace) {
    return pace.start + static_cast<double>(pace.frames) * vga_frame_seconds;
}
