// flow.h -- how much of the picture the terminal has shown: requests that the terminal answers,
// so that a slow link between the program and the terminal holds little.
//
// The program's own pseudo-terminal takes bytes as fast as whatever reads it (sshd does, at full
// speed), so only the terminal's answers tell what has reached the terminal. Each answer comes
// after everything written before its request. The link is measured as congestion control
// measures one, its two figures apart: the round trip from the quickest answer to a request
// that had nothing unanswered ahead of it, and the rate from the bytes the answers acknowledge
// over the time between them (the most of recent measures: a link that is not kept busy
// delivers less than it could). No more is written while what is unanswered would take the link
// more than a quarter of a second to deliver beyond what one round trip holds, so that a fast
// link with a long round trip keeps its frame rate and a slow one answers a key within about a
// round trip; over a long round trip the window grows beyond that while the answers show
// little queued, as the rate measured would fill it only slowly.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <deque>

class TtyFlow {
public:
    // What the link may hold beyond a round trip, in seconds of its rate.
    static constexpr double ahead_seconds = 0.25;
    // Unanswered bytes allowed before the first answers have measured the rate: little, since
    // the link may be slow.
    static constexpr size_t first_bytes = 1024;
    // A request left unanswered this long shows a terminal that does not answer (while none of
    // its requests has been answered yet), or an answer lost (afterwards, beyond the time the
    // link takes for what was ahead of it).
    static constexpr double silent_seconds = 2.0;
    // How long a measure of the rate, and one of the round trip, counts.
    static constexpr double rate_window_seconds = 2.0;
    static constexpr double round_trip_window_seconds = 10.0;

    // The terminal answered the questions at start within round_trip seconds: requests are
    // answered. Without that, the first requests try whether the terminal answers.
    void start(bool answered, double round_trip);
    // After a stop, at now: the requests on their way were answered to the stop (or will be
    // dropped), and the link may have changed meanwhile. It is measured anew from half the rate
    // known (a measure that counts for the rate's window, as any), the round trip known kept
    // until the next answer measures it: the picture flows again within a round trip or two.
    void restart(double now);

    // True while requests are sent: the terminal answers them, or has not yet been found silent.
    bool active() const { return state_ != State::silent; }
    // True once an answer has come: the terminal's output may be flushed when the picture ends.
    bool answering() const { return state_ == State::answering; }
    // True when everything written has been answered: a request written now measures the
    // round trip.
    bool idle() const { return written_ == answered_ && marks_.empty(); }

    // Bytes written to the terminal at now; a request written last of them.
    void wrote(size_t bytes, double now);
    void requested(double now);
    // The answer to the oldest request unanswered came at now.
    void answered(double now);

    // How many bytes may be written now (0: none; SIZE_MAX: as many as the terminal takes).
    // Drops a request that has waited too long (see silent_seconds).
    size_t allowance(double now);
    // The most a frame drawn now may send (half blocks send the rest of it with the next):
    // what the link has room for, within piece_budget; before the rate is measured, what is
    // left of first_bytes (a little at least, with the request that measures it).
    size_t frame_budget(double now);
    // The most one piece of the picture (an image, a frame's cells) may be: what the link
    // delivers in a second at its rate, beyond a round trip; first_bytes before the rate is
    // measured; SIZE_MAX where the terminal does not answer.
    size_t piece_budget() const;

    // Bytes a second the answers came at; 0 until measured.
    double rate() const { return rate_; }
    double round_trip() const { return round_trip_; }
    uint64_t unanswered() const { return written_ - answered_; }
    size_t requests_unanswered() const { return marks_.size(); }

private:
    // What the link has room for now, by the measures (allowance less its exceptions).
    size_t room(double now) const;
    double pace_rate() const;
    double pace_credit(double now) const;

    enum class State { trying, answering, silent };
    struct Mark {
        uint64_t at;  // bytes written when the request went
        double time;
        bool alone;     // no other request since the link was last idle
        uint64_t since; // bytes written when it was
        uint64_t flight;  // bytes unanswered when the request went, its own frame's with them
    };
    struct Measure {
        double time;
        double value;
    };
    struct Answered {
        double time;
        uint64_t bytes;
    };

    State state_ = State::trying;
    uint64_t written_ = 0;
    uint64_t answered_ = 0;
    double round_trip_ = 0;
    double start_round_trip_ = -1;  // the questions' at start, until the first answer
    double rate_ = 0;
    double window_ = first_bytes;  // the bytes that may be unanswered, once the rate is measured
    bool filled_ = false;          // an answer has come with much queued ahead of it
    double alone_at_ = -1;         // when a request alone last measured the round trip (the
                                   // first answer, which the questions at start measured)
    uint64_t written_at_idle_ = 0; // written_ when the link was last idle
    double paced_at_ = 0;          // the last write, and the pace's credit after it
    double pace_credit_ = 0;
    std::deque<Mark> marks_;
    size_t late_answers_ = 0;       // the requests unanswered when the terminal was found silent
    std::deque<Answered> history_;  // the last answers, for the rate
    std::deque<Measure> rates_;     // recent measures of the rate, the most counting
    std::deque<Measure> round_trips_;  // recent measures of the round trip, the least counting
    std::deque<Measure> tooks_;        // the time recent answers took
};
