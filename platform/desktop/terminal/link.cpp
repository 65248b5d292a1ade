// link.cpp -- the picture's bytes written to the terminal as it and the link take them, and the
// terminal's answers read back from among the typed keys.
#include "platform/desktop/terminal/link.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/desktop/clock.h"
#include "platform/desktop/terminal/console.h"

namespace {

// A sequence cut off among what the terminal sent is a key once nothing has come for this long:
// an answer split by the link is then whole, and a lone Escape still ends the picture.
constexpr double cut_seconds = 0.1;
// After each frame, the device attributes asked: their answer says the frame has reached the
// terminal. At the end, the operating status: its answer comes after all the others.
constexpr char frame_request[] = "\x1B[c";
// A request goes with the first frame at least this long after the one before: a slow link's
// frames each have one, a fast one's every few frames.
constexpr double request_seconds = 0.1;
// A terminal that answers within this long is waited for right after each request: its answer
// is then never left unread (for the shell to read as typed, after a stop from outside).
constexpr double quick_answer_seconds = 0.003;
constexpr char last_request[] = "\x1B[5n";
// What the answers may take beyond a round trip and what the link holds ahead of them.
constexpr double answer_spare_seconds = 1.0;

}  // namespace

void tty_hold_stops(sigset_t& before) {
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_BLOCK, &stop, &before);
}

// Answers that come after the wait (over a slow link) are sorted from the keys all the same;
// the device attributes among them then answer the questions' own request.
void TtyLink::start(bool asked, double asked_at, TtyAbilities& abilities) {
    abilities_ = &abilities;
    flow.start(abilities.answered, clock_seconds() - asked_at);
    if (asked && !abilities.answered) {
        flow.requested(asked_at);
    }
    answers_.emplace();
    device_answers_ = 0;
    told_width_ = told_height_ = 0;
    last_request_at_ = -1;
    last_input_ = clock_seconds();
}

// How long the answers to the requests unanswered may take to come: a round trip, and what is
// ahead of them at the rate measured.
double TtyLink::answers_within() const {
    const double rate = flow.rate();
    const double ahead = rate > 0 ? static_cast<double>(flow.unanswered()) / rate : 0;
    return answer_spare_seconds + flow.round_trip() + ahead;
}

// What a stop must wait for (console.h): the requests unanswered, where the terminal answers.
void TtyLink::expect_answers() {
    tty_expect_answers(flow.answering() ? static_cast<int>(flow.requests_unanswered()) : 0,
                       answers_within());
}

void TtyLink::take_answers() {
    if (!answers_ || !tty_has_keyboard()) {
        return;
    }
    uint8_t bytes[512];
    const double now = clock_seconds();
    while (const size_t got = tty_read_now(bytes, sizeof bytes)) {
        last_input_ = now;
        answers_->feed(bytes, got, typed);
    }
    for (; device_answers_ < answers_->device_answers(); ++device_answers_) {
        flow.answered(now);
    }
    expect_answers();
    if (answers_->holding() && now - last_input_ > cut_seconds) {
        answers_->finish(typed);
    }
    const TtyAbilities& told = answers_->abilities();
    if (told.graphic_width != told_width_ || told.graphic_height != told_height_) {
        told_width_ = abilities_->graphic_width = told.graphic_width;
        told_height_ = abilities_->graphic_height = told.graphic_height;
        largest_told_ = true;
    }
}

bool TtyLink::take_largest_told() {
    const bool told = largest_told_;
    largest_told_ = false;
    return told;
}

// Reads the terminal's answers as they come until done() or the monotonic clock reads give_up,
// while the terminal is the program's keyboard.
template <typename Done>
void TtyLink::take_answers_until(double give_up, Done done) {
    while (!done() && tty_has_keyboard()) {
        const double left = give_up - clock_seconds();
        if (left <= 0) {
            break;
        }
        pollfd ready{tty_keys_fd(), POLLIN, 0};
        poll(&ready, 1, static_cast<int>(left * 1000) + 1);
        take_answers();
    }
}

// Where the terminal answers at once, its answer to the request just written.
void TtyLink::wait_for_quick_answer() {
    if (!flow.answering() || flow.round_trip() >= quick_answer_seconds) {
        return;
    }
    take_answers_until(clock_seconds() + quick_answer_seconds,
                       [this] { return flow.requests_unanswered() == 0; });
}

void TtyLink::restart(std::string bytes) {
    drop_pending();
    pending_ = std::move(bytes);
}

void TtyLink::drop_pending() {
    pending_.clear();
    sent_ = 0;
    request_ends_.clear();
}

TtyLink::Sent TtyLink::send() {
    sigset_t before;
    while (sent_ < pending_.size()) {
        const double now = clock_seconds();
        const size_t room = flow.allowance(now);
        // Continued in the background (after SIGSTOP), the rest waits for the foreground: its
        // request would have the shell read the terminal's answer.
        if (room == 0 || !tty_is_keyboard()) {
            return Sent::held;
        }
        // Up to the next request's end at most, so that each request is timed as it goes.
        const size_t end = request_ends_.empty() ? pending_.size() : request_ends_.front();
        const size_t count = std::min(end - sent_, room);
        // A stop comes between two writes, never in one, and the next sees it.
        tty_hold_stops(before);
        const bool shown = tty_screen_shown();
        const ssize_t wrote = shown ? write(tty_write_fd(), pending_.data() + sent_, count) : 0;
        const int write_errno = errno;
        sigprocmask(SIG_SETMASK, &before, nullptr);
        errno = write_errno;
        if (!shown) {
            break;
        }
        if (wrote > 0) {
            sent_ += static_cast<size_t>(wrote);
            flow.wrote(static_cast<size_t>(wrote), now);
            if (!request_ends_.empty() && sent_ == request_ends_.front()) {
                request_ends_.erase(request_ends_.begin());
                flow.requested(now);
                expect_answers();
                wait_for_quick_answer();
            }
        } else if (wrote < 0 && errno == EINTR) {
            continue;
        } else if (wrote < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return Sent::full;
        } else {
            break;
        }
    }
    drop_pending();
    return Sent::all;
}

void TtyLink::request_after_frame() {
    const double now = clock_seconds();
    // Bytes unanswered with no request after them would hold the link shut.
    const bool none_after =
        flow.requests_unanswered() == 0 && request_ends_.empty() && flow.unanswered() > 0;
    if (!pending_.empty() && flow.active() &&
        (now - last_request_at_ >= request_seconds || none_after)) {
        pending_ += frame_request;
        request_ends_.push_back(pending_.size());
        last_request_at_ = now;
    }
}

void TtyLink::request_if_idle() {
    if (flow.active() && flow.idle() && sent_ == 0 && request_ends_.empty()) {
        pending_.insert(0, frame_request);  // ahead of whatever the frame begins with
        request_ends_.push_back(sizeof frame_request - 1);
    }
}

void TtyLink::send_for(double seconds) {
    const double give_up = clock_seconds() + seconds;
    while (send() == Sent::full && clock_seconds() < give_up) {
        pollfd ready{tty_write_fd(), POLLOUT, 0};
        poll(&ready, 1, 1);
    }
}

// Waits for the answer to the last request, which comes after every other, reading the
// terminal's bytes meanwhile: none of its answers is then left for the shell to take as typed.
void TtyLink::wait_for_last_answer() {
    const double give_up = clock_seconds() + std::min(tty_most_answer_seconds, answers_within());
    take_answers_until(give_up, [this] { return answers_->status_answers() > 0; });
}

// The bytes leaving the screen begin by ending any sequence cut short. The last request goes
// after them, its answer waited for by settle.
void TtyLink::finish(const std::string& leave) {
    drop_pending();
    const bool answering = flow.answering() && tty_screen_shown();
    if (answering) {
        tcflush(tty_write_fd(), TCOFLUSH);
    }
    // A terminal that has stopped reading is not waited for: the end still ends.
    const bool taken = !tty_screen_shown() || tty_write(leave.data(), leave.size()) == 0;
    awaiting_last_ = answering && taken && tty_write(last_request, sizeof last_request - 1) == 0;
    if (awaiting_last_) {
        tty_expect_answers(static_cast<int>(flow.requests_unanswered()) + 1, answers_within());
    } else {
        tty_expect_answers(0);
    }
}

void TtyLink::settle() {
    if (awaiting_last_) {
        wait_for_last_answer();
        awaiting_last_ = false;
    }
    tty_expect_answers(0);
    if (std::getenv("INTRO_FRAME_LOG") != nullptr) {
        std::fprintf(stderr, "terminal link: %.0f bytes/s, round trip %.1f ms, %s\n", flow.rate(),
                     flow.round_trip() * 1000,
                     flow.answering() ? "answered" : flow.active() ? "not yet answered" : "silent");
    }
}

void TtyLink::close() {
    answers_.reset();
    typed.clear();
}
