// flow.cpp -- the terminal's answers counted against the bytes written: rate, round trip, room.
#include "platform/desktop/terminal/flow.h"

#include <algorithm>
#include <cstdint>

namespace {

// The shortest stretch of time between answers that measures the rate (a round trip where that
// is longer): answers that come together (in one packet of the link, an ssh packet) measure
// nothing, and those of a link's packets of unlike sizes measure too much over shorter times.
constexpr double rate_seconds = 0.2;
constexpr size_t most_answers = 4096;
constexpr uint64_t least_measure = 512;
// The least a write may be once the link has room: small writes cost more than they hold back,
// though never more than a twentieth of a second of the link.
constexpr size_t least_write = 512;
// The least window: a request and a little of a frame.
constexpr double least_window = 256;
// The most the window grows to: this many round trips at the rate measured.
constexpr double window_ceiling = 2.0;
// Until the answers first show the link filled, the window grows by this many times the bytes
// each answer acknowledges (tripling each round trip) and to this many times its ceiling; then
// by as many (doubling).
constexpr double first_growth = 2.0;
// Writes go at pace_gain times the rate, at most pace_burst_seconds of it at once.
constexpr double pace_gain = 1.5;
constexpr double pace_burst_seconds = 0.05;
// One piece of the picture: what the link delivers in this long beyond a round trip.
constexpr double piece_seconds = 1.0;

// Before the rate is measured, a request is taken as lost (or the terminal as silent) only once
// the bytes unanswered would have taken the slowest link this long too (at most twice
// silent_seconds in all): those ahead of it, and those written after it, which the link may
// carry in one packet with it (ssh's), the request's answer sent only once the whole packet has
// come.
constexpr double slowest_rate = 1000;
// A terminal that answers within quick_seconds may be sent an image of quick_first_bytes before
// the rate is measured.
constexpr double quick_seconds = 0.005;
constexpr size_t quick_first_bytes = 256 * 1024;

// Drops the measures taken more than seconds before now, the newest kept whatever its age.
template <typename Measures>
void forget_older(Measures& measures, double now, double seconds) {
    while (measures.size() > 1 && now - measures.front().time > seconds) {
        measures.pop_front();
    }
}

// The least and the most of the measures' values (there is one at least).
constexpr auto by_value = [](const auto& a, const auto& b) { return a.value < b.value; };

template <typename Measures>
double least_of(const Measures& measures) {
    return std::min_element(measures.begin(), measures.end(), by_value)->value;
}

template <typename Measures>
double most_of(const Measures& measures) {
    return std::max_element(measures.begin(), measures.end(), by_value)->value;
}

}  // namespace

void TtyFlow::start(bool answered, double round_trip) {
    *this = TtyFlow{};
    state_ = answered ? State::answering : State::trying;
    round_trip_ = answered ? std::max(round_trip, 0.0) : 0;
    start_round_trip_ = answered ? round_trip_ : -1;
}

void TtyFlow::restart(double now) {
    const State state = state_;
    const double round_trip = round_trip_;
    const double rate = rate_;
    *this = TtyFlow{};
    state_ = state == State::silent ? State::silent : State::trying;
    round_trip_ = round_trip;
    start_round_trip_ = state == State::silent ? -1 : round_trip;
    window_ = first_bytes;
    if (state_ != State::silent && rate > 0) {
        rate_ = rate / 2;
        rates_.push_back(Measure{now, rate_});
        window_ = std::max(window_, rate_ * (round_trip + ahead_seconds));
    }
}

void TtyFlow::wrote(size_t bytes, double now) {
    if (bytes == 0) {
        return;
    }
    if (rate_ > 0) {
        // A write beyond the credit (the least write, a frame with nothing asked after it) owes
        // at most a burst's worth.
        pace_credit_ = std::max(pace_credit(now) - static_cast<double>(bytes),
                                -pace_rate() * pace_burst_seconds);
    }
    paced_at_ = now;
    if (written_ == answered_) {
        written_at_idle_ = written_;  // the link was idle until now
    }
    if (history_.empty()) {
        history_.push_back(Answered{now, answered_});  // the first answer measures from here
    }
    written_ += bytes;
}

void TtyFlow::requested(double now) {
    if (state_ != State::silent) {
        // Alone: no other request since the link was idle, so that only the bytes written since
        // then are ahead of it.
        marks_.push_back(Mark{written_, now, marks_.empty(), written_at_idle_,
                              written_ - answered_});
    }
}

void TtyFlow::answered(double now) {
    if (marks_.empty()) {
        // An answer to a question of before, or not ours; or a request's after all, over a
        // link slower than the wait for it: the terminal answers, and is asked again.
        if (state_ == State::silent && late_answers_ > 0) {
            --late_answers_;
            state_ = State::trying;
            answered_ = written_;
            history_.clear();
        }
        return;
    }
    const Mark mark = marks_.front();
    marks_.pop_front();
    const double took = now - mark.time;
    const bool was_answering = state_ == State::answering;
    if (state_ == State::trying) {
        state_ = State::answering;
        round_trip_ = took;
    }
    const double acknowledged = static_cast<double>(mark.at - std::min(mark.at, answered_));
    answered_ = std::max(answered_, mark.at);
    // The rate: the bytes answered since an answer at least rate_seconds before, over the time
    // between them.
    // A measure of few bytes may only show that little was sent (a frame that changed little):
    // it counts where it raises the rate.
    const double span = std::max(rate_seconds, round_trip_);
    for (auto it = history_.rbegin(); it != history_.rend(); ++it) {
        if (now - it->time >= span) {
            const uint64_t bytes = answered_ - it->bytes;
            const double measure = static_cast<double>(bytes) / (now - it->time);
            if (bytes > 0 && (bytes >= least_measure || measure > rate_)) {
                rates_.push_back(Measure{now, measure});
            }
            break;
        }
    }
    history_.push_back(Answered{now, answered_});
    // Kept back to the newest answer a span before now, so that a long round trip with many
    // answers in it still measures.
    while (history_.size() > 2 &&
           (now - history_[1].time >= span || history_.size() > most_answers)) {
        history_.pop_front();
    }
    forget_older(rates_, now, std::max(rate_window_seconds, 4 * round_trip_));
    if (!rates_.empty()) {
        rate_ = most_of(rates_);
    }

    // A request alone measures the round trip: the time its answer took, less what the bytes
    // ahead of it took the link at its rate. The least of these recent measures counts; any
    // answer at all bounds it from above.
    if (start_round_trip_ >= 0) {
        round_trips_.push_back(Measure{now, start_round_trip_});  // the questions at start
        start_round_trip_ = -1;
    }
    const double queued = rate_ > 0 ? static_cast<double>(mark.at - mark.since) / rate_ : 0;
    if (mark.alone && queued <= took / 2) {  // else the rate's error would be most of it
        round_trips_.push_back(Measure{now, took - queued});
        alone_at_ = now;
    }
    forget_older(round_trips_, now, round_trip_window_seconds);
    if (!round_trips_.empty()) {
        round_trip_ = least_of(round_trips_);
    }
    round_trip_ = std::min(round_trip_, took);
    if (alone_at_ < 0) {
        alone_at_ = now;  // the questions at start measured it
    }

    // The window: what one round trip and ahead_seconds hold at the rate measured, at least.
    // Over a long round trip that grows slowly (what is sent beyond a round trip is a small part
    // of it), so the window grows beyond it by the bytes each answer acknowledges (doubling
    // each round trip), up to window_ceiling round trips at the rate measured (until the link
    // is first seen filled, first_growth times both), while the answers come with less than
    // half ahead_seconds queued ahead of them; it falls back to it at once where they come with
    // more. It grows only while it is filled: a picture that sends little opens no window that a
    // large frame would then fill. The time queued is what an answer took beyond the quickest
    // of recent ones.
    tooks_.push_back(Measure{now, took});
    forget_older(tooks_, now, round_trip_window_seconds);
    const double quickest = least_of(tooks_);
    const double held = rate_ * (round_trip_ + ahead_seconds);
    if (was_answering && rate_ > 0) {
        const double queued_for = took - quickest;
        if (2 * queued_for >= ahead_seconds) {
            filled_ = true;
        }
        if (queued_for > ahead_seconds) {
            window_ = held;
        } else if (2 * queued_for < ahead_seconds &&
                   2 * static_cast<double>(mark.flight) >= window_) {
            const double growth = filled_ ? 1 : first_growth;
            window_ = std::min(window_ + growth * acknowledged,
                               growth * window_ceiling * rate_ * round_trip_);
        }
    }
    window_ = std::max({window_, held, least_window});
}

size_t TtyFlow::allowance(double now) {
    if (state_ == State::silent) {
        return SIZE_MAX;
    }
    if (!marks_.empty()) {
        const Mark& oldest = marks_.front();
        const double bytes_ahead = static_cast<double>(written_ - answered_);
        if (state_ == State::trying &&
            now - oldest.time > silent_seconds + std::min(bytes_ahead / slowest_rate, silent_seconds)) {
            state_ = State::silent;  // as before requests: the terminal takes what it takes
            late_answers_ = marks_.size();
            marks_.clear();
            return SIZE_MAX;
        }
        const double ahead = bytes_ahead / (rate_ > 0 ? std::min(rate_ / 4, slowest_rate) : slowest_rate);
        if (state_ == State::answering && now - oldest.time > silent_seconds + ahead) {
            answered_ = std::max(answered_, oldest.at);  // lost: taken as answered
            marks_.pop_front();
            history_.clear();  // what it was taken for measures no rate
            history_.push_back(Answered{now, answered_});
        }
    }
    if (marks_.empty() && written_ > answered_) {
        // Nothing asked would tell of these bytes: the frame drawn (frame_budget, the most it
        // may be) and its request go out whole.
        return SIZE_MAX;
    }
    return room(now);
}

size_t TtyFlow::room(double now) const {
    const uint64_t waiting = written_ - answered_;
    if (rate_ <= 0) {
        if (marks_.empty()) {
            return SIZE_MAX;  // the frame drawn (frame_budget) and its request go out whole
        }
        return waiting < first_bytes ? static_cast<size_t>(first_bytes - waiting) : 0;
    }
    // The round trip measured anew now and then: with the link always busy, no request goes
    // alone, and the least answer holds the time spent queued too. It drains first.
    if (alone_at_ >= 0 && now - alone_at_ > round_trip_window_seconds && !marks_.empty()) {
        return 0;
    }
    const double backlog = static_cast<double>(waiting);
    if (backlog >= window_) {
        return 0;
    }
    const size_t least = std::min(least_write, static_cast<size_t>(pace_rate() / 20) + 1);
    // Paced a little faster than the link, so that the frames leave as evenly as the link
    // delivers them rather than in bursts as the answers open room.
    const double room = std::min(window_ - backlog, std::max(pace_credit(now), 0.0));
    if (room < 1) {
        return 0;
    }
    return std::max(static_cast<size_t>(room), least);
}

// The rate measured, or the window over a round trip where it has grown beyond it: the pace
// never holds the window back.
double TtyFlow::pace_rate() const {
    return std::max(rate_, window_ / std::max(round_trip_, ahead_seconds));
}

// The pace's credit at now: what it has gained since the last write, at most a burst.
double TtyFlow::pace_credit(double now) const {
    const double pace = pace_rate();
    return std::min(pace_credit_ + pace_gain * pace * std::max(0.0, now - paced_at_),
                    pace * pace_burst_seconds);
}

size_t TtyFlow::frame_budget(double now) {
    allowance(now);  // a request lost, a terminal silent
    if (state_ == State::silent) {
        return SIZE_MAX;
    }
    if (rate_ <= 0) {
        const uint64_t waiting = written_ - answered_;
        return std::max<size_t>(waiting < first_bytes ? first_bytes - waiting : 0, 128);
    }
    return std::max<size_t>(std::min(room(now), piece_budget()), 128);
}

size_t TtyFlow::piece_budget() const {
    if (state_ == State::silent) {
        return SIZE_MAX;
    }
    if (rate_ <= 0) {
        // A terminal that answered at once is no slow link away.
        return state_ == State::answering && round_trip_ < quick_seconds ? quick_first_bytes
                                                                        : first_bytes;
    }
    return static_cast<size_t>(rate_ * (piece_seconds + round_trip_));
}
