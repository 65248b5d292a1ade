// flow.cpp -- the terminal's answers counted against the bytes written: rate, round trip, room.
#include "platform/desktop/terminal/flow.h"

#include <algorithm>
#include <cstdint>

namespace {

// The answers the rate is measured over, and the shortest stretch of time that measures it.
constexpr size_t rate_answers = 8;
constexpr double rate_seconds = 0.05;
// The least a write may be once the link has room: small writes cost more than they hold back.
constexpr size_t least_write = 512;

}  // namespace

void TtyFlow::start(bool answered, double round_trip) {
    *this = TtyFlow{};
    state_ = answered ? State::answering : State::trying;
    round_trip_ = answered ? std::max(round_trip, 0.0) : 0;
}

void TtyFlow::wrote(size_t bytes, double now) {
    if (bytes == 0) {
        return;
    }
    if (written_ == answered_) {
        busy_since_ = now;  // the link was idle until now
    }
    if (history_.empty()) {
        history_.push_back(Answered{now, answered_});  // the first answer measures from here
    }
    written_ += bytes;
}

void TtyFlow::requested(double now) {
    if (state_ != State::silent) {
        marks_.push_back(Mark{written_, now});
    }
}

void TtyFlow::answered(double now) {
    if (marks_.empty()) {
        return;  // an answer to a question of before (a late one), or not ours
    }
    const Mark mark = marks_.front();
    marks_.pop_front();
    if (state_ == State::trying) {
        state_ = State::answering;
        round_trip_ = now - mark.time;
    }
    round_trip_ = std::min(round_trip_, now - mark.time);
    answered_ = std::max(answered_, mark.at);
    busy_since_ = now;
    history_.push_back(Answered{now, answered_});
    if (history_.size() > rate_answers) {
        history_.pop_front();
    }
    const Answered& first = history_.front();
    const double span = now - first.time;
    if (span >= rate_seconds && answered_ > first.bytes) {
        rate_ = static_cast<double>(answered_ - first.bytes) / span;
    }
}

size_t TtyFlow::allowance(double now) {
    if (state_ == State::silent) {
        return SIZE_MAX;
    }
    if (!marks_.empty()) {
        const Mark& oldest = marks_.front();
        const double ahead = rate_ > 0 ? 2 * static_cast<double>(oldest.at - answered_) / rate_ : 0;
        if (state_ == State::trying && now - oldest.time > silent_seconds) {
            state_ = State::silent;  // as before requests: the terminal takes what it takes
            marks_.clear();
            return SIZE_MAX;
        }
        if (state_ == State::answering && now - oldest.time > silent_seconds + ahead) {
            answered_ = std::max(answered_, oldest.at);  // lost: taken as answered
            busy_since_ = now;
            marks_.pop_front();
        }
    }
    const uint64_t waiting = written_ - answered_;
    if (state_ == State::trying || rate_ <= 0) {
        if (marks_.empty()) {
            return SIZE_MAX;
        }
        return waiting < first_bytes ? static_cast<size_t>(first_bytes - waiting) : 0;
    }
    // What is unanswered less what the link has delivered since it was last known to be busy.
    const double delivered = rate_ * std::max(0.0, now - busy_since_);
    const double backlog = std::max(0.0, static_cast<double>(waiting) - delivered);
    const double room = rate_ * (ahead_seconds + round_trip_);
    if (backlog > room) {
        return 0;
    }
    return std::max(static_cast<size_t>(room - backlog), least_write);
}
