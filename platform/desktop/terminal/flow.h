// flow.h -- how much of the picture the terminal has shown: a request after each frame that the
// terminal answers, so that a slow link between the program and the terminal holds little.
//
// The program's own pseudo-terminal takes bytes as fast as whatever reads it (sshd does, at full
// speed), so only the terminal's answers tell what has reached the terminal. Each answer comes
// after everything written before its request; the rate at which bytes are answered is the
// link's, while the link is the narrowest point. No more is written while what is unanswered
// would take the link more than a quarter of a second to deliver, beyond what one round trip
// holds, so a fast link with a long round trip keeps its frame rate and a slow one holds little.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <deque>

class TtyFlow {
public:
    // What the link may hold beyond a round trip, in seconds of its rate.
    static constexpr double ahead_seconds = 0.25;
    // Unanswered bytes allowed before the first answers have measured the rate.
    static constexpr size_t first_bytes = 16 * 1024;
    // A request left unanswered this long shows a terminal that does not answer (while none of
    // its requests has been answered yet), or an answer lost (afterwards, beyond the time the
    // link takes for what was ahead of it).
    static constexpr double silent_seconds = 2.0;

    // The terminal answered the questions at start within round_trip seconds: requests are
    // answered. Without that, the first requests try whether the terminal answers.
    void start(bool answered, double round_trip);

    // True while requests are sent: the terminal answers them, or has not yet been found silent.
    bool active() const { return state_ != State::silent; }
    // True once an answer has come: the terminal's output may be flushed when the picture ends.
    bool answering() const { return state_ == State::answering; }

    // Bytes written to the terminal at now; a request written last of them.
    void wrote(size_t bytes, double now);
    void requested(double now);
    // The answer to the oldest request unanswered came at now.
    void answered(double now);

    // How many bytes may be written now (0: none; SIZE_MAX: as many as the terminal takes).
    // Drops a request that has waited too long (see silent_seconds).
    size_t allowance(double now);

    // Bytes a second the answers came at; 0 until measured.
    double rate() const { return rate_; }
    double round_trip() const { return round_trip_; }
    uint64_t unanswered() const { return written_ - answered_; }
    size_t requests_unanswered() const { return marks_.size(); }

private:
    enum class State { trying, answering, silent };
    struct Mark {
        uint64_t at;  // bytes written when the request went
        double time;
    };
    struct Answered {
        double time;
        uint64_t bytes;
    };

    State state_ = State::trying;
    uint64_t written_ = 0;
    uint64_t answered_ = 0;
    double round_trip_ = 0;
    double rate_ = 0;
    double busy_since_ = 0;   // the link has had unanswered bytes to deliver since then
    std::deque<Mark> marks_;
    std::deque<Answered> history_;  // the last answers, for the rate
};
