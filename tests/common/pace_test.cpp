// pace_test.cpp -- the animation clock's decisions: wait, show late, drop, start again.
#include <gtest/gtest.h>

#include "platform/common/pace.h"

namespace {

constexpr double t0 = 1000.0;
constexpr double period = vga_frame_seconds;

TEST(Pace, FrameTimeIsTheVgaRefresh) {
    EXPECT_NEAR(1.0 / period, 70.086, 0.001);
}

TEST(Pace, AFastMachineWaitsForEachFrameTime) {
    FramePace pace;
    for (int n = 0; n < 1000; ++n) {
        // Composed almost at once, as an unpaced core does: each frame waits for its own time.
        const PaceStep step = pace_frame(pace, t0 + n * 1e-6);
        ASSERT_TRUE(step.show);
        ASSERT_NEAR(step.show_at, t0 + n * period, 1e-9) << "frame " << n;
    }
}

TEST(Pace, LateFramesShowAtOnceOrAreDropped) {
    struct Case {
        double late;  // frame 10 arrives this many frame times after its time
        bool show;
    };
    const Case cases[] = {{0.0, true}, {0.5, true}, {0.99, true}, {1.0, false}, {3.5, false}};
    for (const Case& c : cases) {
        FramePace pace;
        pace_frame(pace, t0);
        for (int n = 1; n < 10; ++n) {
            pace_frame(pace, t0 + n * period);
        }
        const double now = t0 + (10 + c.late) * period;
        const PaceStep step = pace_frame(pace, now);
        EXPECT_EQ(step.show, c.show) << "late by " << c.late;
        EXPECT_DOUBLE_EQ(step.show_at, now) << "late by " << c.late;
        // Dropped or not, the clock stays on its grid: the next frame keeps its own time.
        const PaceStep next = pace_frame(pace, now);
        if (c.late < 1.0) {
            EXPECT_NEAR(next.show_at, t0 + 11 * period, 1e-9) << "late by " << c.late;
        }
    }
}

TEST(Pace, AStallStartsTheCountAgain) {
    FramePace pace;
    pace_frame(pace, t0);
    const double woke = t0 + 3.0;  // stopped for three seconds
    const PaceStep step = pace_frame(pace, woke);
    EXPECT_TRUE(step.show);
    EXPECT_DOUBLE_EQ(step.show_at, woke);
    EXPECT_NEAR(pace_frame(pace, woke).show_at, woke + period, 1e-9);
}

}  // namespace
