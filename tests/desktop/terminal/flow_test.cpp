// flow_test.cpp -- the terminal's answers holding back the picture, over simulated links.
#include "platform/desktop/terminal/flow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>

namespace {

// A link from the program to the terminal: rate bytes a second through one queue, then latency
// seconds each way; the terminal answers each request once its last byte has arrived. Frames of
// frame_bytes (at most the flow's frame budget, as half blocks send them) come at 70 a second,
// each only once the one before is all written, as the program does; the flow says how much may
// be written at each millisecond.
struct Link {
    double rate;
    double latency;
    size_t frame_bytes;
};

struct Outcome {
    double frames_per_second = 0;
    double bytes_per_second = 0;
    double settled_bytes_per_second = 0;  // reaching the terminal after settled seconds
    double worst_backlog_seconds = 0;  // written but not at the terminal, in the link's time
};

// Figures are taken once the first answers have measured the link (or found that none come):
// after settled seconds.
constexpr double settled = 5;

Outcome run(const Link& link, double seconds, bool answers = true) {
    TtyFlow flow;
    flow.start(answers, 2 * link.latency);
    constexpr double step = 0.001;
    double queued = 0;  // bytes in the link's queue
    uint64_t written = 0;
    uint64_t left_queue = 0;
    struct Arrival {
        double time;
        uint64_t bytes;  // left the queue by then
    };
    std::deque<Arrival> travelling;  // leaving the queue, not yet at the terminal
    uint64_t at_terminal = 0;
    std::deque<uint64_t> requests;   // where each request ends, in bytes written
    std::deque<double> answers_due;
    size_t frame_left = 0;
    double next_frame = 0;
    int frames = 0;
    uint64_t at_settled = 0;
    Outcome out;
    for (double now = 0; now < seconds; now += step) {
        while (!answers_due.empty() && answers_due.front() <= now) {
            answers_due.pop_front();
            flow.answered(now);
        }
        if (frame_left == 0 && now >= next_frame) {
            next_frame += 1.0 / 70;
            if (flow.allowance(now) > 0) {
                // Half blocks send what the budget takes, the rest with the next frame.
                frame_left = std::min(link.frame_bytes, flow.frame_budget(now));
                frames += now >= settled ? 1 : 0;
            }
        }
        if (frame_left > 0) {
            const size_t room = flow.allowance(now);
            const size_t count = std::min(frame_left, room);
            if (count > 0) {
                flow.wrote(count, now);
                written += count;
                queued += static_cast<double>(count);
                frame_left -= count;
                if (frame_left == 0) {
                    flow.requested(now);
                    requests.push_back(written);
                }
            }
        }
        const double gone = std::min(queued, link.rate * step);
        queued -= gone;
        left_queue = written - static_cast<uint64_t>(queued + 0.5);
        travelling.push_back(Arrival{now + link.latency, left_queue});
        while (!travelling.empty() && travelling.front().time <= now) {
            at_terminal = travelling.front().bytes;
            travelling.pop_front();
        }
        while (answers && !requests.empty() && requests.front() <= at_terminal) {
            requests.pop_front();
            answers_due.push_back(now + link.latency);
        }
        if (now < settled) {
            at_settled = at_terminal;
        } else {
            const double backlog = static_cast<double>(written - at_terminal) / link.rate;
            out.worst_backlog_seconds = std::max(out.worst_backlog_seconds, backlog);
        }
    }
    out.frames_per_second = frames / (seconds - settled);
    out.bytes_per_second = static_cast<double>(at_terminal) / seconds;
    out.settled_bytes_per_second = static_cast<double>(at_terminal - at_settled) / (seconds - settled);
    return out;
}

TEST(TtyFlow, SlowLinkHoldsAQuarterSecond) {
    // 20,000 bytes a second; frames of half blocks or kitty (5,500 bytes) and of sixel (30,000).
    for (size_t frame : {size_t{5500}, size_t{30000}}) {
        const Outcome out = run(Link{20000, 0.001, frame}, 20);
        // A quarter of a second, the least write's 512 bytes, and what the rate's measures
        // overshoot by.
        EXPECT_LE(out.worst_backlog_seconds, 0.35) << "frames of " << frame;
        EXPECT_GE(out.bytes_per_second, 0.9 * 20000) << "frames of " << frame;
    }
}

TEST(TtyFlow, FastLinksKeepTheFrameRate) {
    // A round trip of 2 ms and of 300 ms, longer than the quarter second held ahead.
    for (double latency : {0.001, 0.15}) {
        const Outcome out = run(Link{10e6, latency, 5500}, 10);
        EXPECT_GE(out.frames_per_second, 69) << "latency " << latency;
    }
}

// Rate and round trip measured apart: 100,000 bytes a second with 150 ms each way keeps at
// least 0.8 of the frames it has with none (it kept 0 when the rate was measured over the round
// trip), holding no more than a quarter of a second beyond the round trip. With 600 ms each way
// the window grows beyond what the rate measured holds, while little is queued: 0.7 of the
// frames and half the bytes (it kept 1 % of the bytes when the window followed the rate alone,
// which grows slowly over so long a round trip).
TEST(TtyFlow, ALongRoundTripKeepsTheFrameRate) {
    const Outcome near = run(Link{100000, 0.0005, 2400}, 30);
    EXPECT_LE(near.worst_backlog_seconds, 0.3);
    const struct {
        double latency;
        double frames;   // the share of the frames a second kept, and of the bytes
        double bytes;
        double backlog;  // the most written and not yet at the terminal, in seconds
    } cases[] = {{0.15, 0.8, 0.8, 0.15 + 0.35}, {0.6, 0.7, 0.5, 0.6 + 1.2}};
    for (const auto& c : cases) {
        const Outcome far = run(Link{100000, c.latency, 2400}, 30);
        EXPECT_GE(far.frames_per_second, c.frames * near.frames_per_second) << c.latency;
        EXPECT_GE(far.settled_bytes_per_second, c.bytes * near.settled_bytes_per_second)
            << c.latency;
        EXPECT_LE(far.worst_backlog_seconds, c.backlog) << c.latency;
    }
}

// Before the rate is known little goes out: a frame at 1,000 bytes a second is never more
// than a second and a half behind, from the start.
TEST(TtyFlow, ASlowLinkIsNotFloodedAtTheStart) {
    TtyFlow flow;
    flow.start(true, 0.05);  // the questions at start answered in 50 ms
    EXPECT_LE(flow.frame_budget(0), TtyFlow::first_bytes);
    EXPECT_LE(flow.piece_budget(), TtyFlow::first_bytes);
    flow.wrote(900, 0);
    flow.requested(0);
    EXPECT_LE(flow.allowance(0.1), TtyFlow::first_bytes - 900);
    flow.answered(0.9);  // 900 bytes in 0.9 s
    EXPECT_NEAR(flow.rate(), 1000, 1);
    EXPECT_LE(flow.piece_budget(), 1100u);
}

TEST(TtyFlow, SilentTerminalIsSentWhatItTakes) {
    TtyFlow flow;
    flow.start(false, 0);
    EXPECT_EQ(flow.allowance(0), SIZE_MAX);
    flow.wrote(20000, 0);
    flow.requested(0);
    EXPECT_EQ(flow.allowance(0.5), 0u);  // trying: little unanswered at most
    EXPECT_TRUE(flow.active());
    // The bytes ahead of the request may be on a slow link: that long more, at most as long again.
    EXPECT_EQ(flow.allowance(TtyFlow::silent_seconds + 0.1), 0u);
    EXPECT_EQ(flow.allowance(2 * TtyFlow::silent_seconds + 0.1), SIZE_MAX);
    EXPECT_FALSE(flow.active());
    EXPECT_FALSE(flow.answering());
    const Outcome out = run(Link{10e6, 0.001, 5500}, 15, false);
    EXPECT_GE(out.frames_per_second, 60);
}

// Over ssh a request goes in one packet with the bytes written after it, and is answered once
// the whole packet has come: at 1,000 bytes a second with 600 ms each way, 1 KiB after the
// first request has its answer 2.3 s later. The terminal answers; and one found silent that
// answers after all is asked again.
TEST(TtyFlow, ASlowLongLinkIsNotTakenForASilentTerminal) {
    TtyFlow flow;
    flow.start(false, 0);
    flow.wrote(3, 0);
    flow.requested(0);
    flow.wrote(1021, 0);
    EXPECT_EQ(flow.allowance(2.3), 0u);
    EXPECT_TRUE(flow.active());
    flow.answered(2.3);
    EXPECT_TRUE(flow.answering());

    TtyFlow late;
    late.start(false, 0);
    late.wrote(100, 0);
    late.requested(0);
    EXPECT_EQ(late.allowance(2 * TtyFlow::silent_seconds + 0.1), SIZE_MAX);
    EXPECT_FALSE(late.active());
    late.wrote(50000, 4.5);
    late.answered(5);
    EXPECT_TRUE(late.active()) << "the late answer shows a terminal that answers";
    late.wrote(100, 5);
    late.requested(5);
    EXPECT_LE(late.allowance(5), TtyFlow::first_bytes) << "measured anew from small";
    late.answered(5.5);
    EXPECT_TRUE(late.answering());
}

// A link measured: frames of bytes every 0.1 s, each with its request, answered answer_after
// seconds later. Returns the time after the last.
double measured(TtyFlow& flow, size_t bytes, double answer_after, int frames) {
    double now = 0;
    for (int frame = 0; frame < frames; ++frame, now += 0.1) {
        flow.wrote(bytes, now);
        flow.requested(now);
        flow.answered(now + answer_after);
    }
    return now;
}

// After a stop the link is measured anew from half the rate known, not from first_bytes: an
// image of 50,000 bytes at 100,000 bytes a second is sent at once, not after seconds of growth.
TEST(TtyFlow, AfterAStopTheRateKnownIsTakenUpAtHalf) {
    TtyFlow flow;
    flow.start(true, 0.3);
    const double now = measured(flow, 10000, 0.3, 40);
    ASSERT_NEAR(flow.rate(), 100000, 5000);
    flow.restart(now + 10);
    EXPECT_TRUE(flow.active());
    EXPECT_GE(flow.piece_budget(), 50000u);
    EXPECT_GT(flow.frame_budget(now + 10), TtyFlow::first_bytes);
}

TEST(TtyFlow, LostAnswerDoesNotStopThePicture) {
    TtyFlow flow;
    flow.start(true, 0.001);
    const double now = measured(flow, 1000, 0.01, 20);
    flow.wrote(1000, now);
    flow.requested(now);  // never answered
    EXPECT_GT(flow.rate(), 0);
    // Lost once the bytes ahead of it would have reached even a slow link's terminal.
    EXPECT_GT(flow.allowance(now + TtyFlow::silent_seconds + 1.5), 0u);
    EXPECT_EQ(flow.requests_unanswered(), 0u);
}

}  // namespace
