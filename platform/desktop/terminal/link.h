// link.h -- the picture's bytes on their way to the terminal, and the terminal's answers back:
// each frame written as the terminal and the link take it (flow.h), with the request whose
// answer tells it has arrived, and the answers sorted from the keys typed meanwhile.
#pragma once

#include <signal.h>
#include <stddef.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/terminal/flow.h"
#include "platform/desktop/terminal/query.h"

// SIGTSTP held, from tty_hold_stops to the mask before it given back, while whether the
// picture's screen is shown is looked at and acted on: a stop comes before or after, never
// between.
void tty_hold_stops(sigset_t& before);

class TtyLink {
public:
    // How far the frame in flight has gone.
    enum class Sent {
        all,   // all of it (or the terminal has failed, when nothing more can be shown, or a
               // stop has given the screen back, when the rest would land on the shell's screen)
        full,  // the terminal takes no more now
        held,  // the link holds enough for now (flow.h)
    };

    // The questions were asked at asked_at (asked: at all), and answered or not; abilities is
    // what the terminal said, which its largest image told later updates.
    void start(bool asked, double asked_at, TtyAbilities& abilities);

    // Reads what the terminal sent before the keyboard reads it: the answers are counted, the
    // keys kept (typed). A sequence cut off is a key once nothing more has come for a while.
    void take_answers();

    // True once after the terminal told a new largest image.
    bool take_largest_told();

    // The frame in flight: bytes to send, which a frame drawn after them joins.
    std::string& pending() { return pending_; }
    // The frame in flight begins anew with bytes, nothing of it sent.
    void restart(std::string bytes);

    // Writes what the terminal and the link take now.
    Sent send();
    // Writes what the terminal takes of the frame in flight for up to seconds: an image larger
    // than the terminal's input buffer is sent in the same frame's time, not only at the next
    // frame.
    void send_for(double seconds);
    // The frame just drawn into pending is followed by the request its answer tells of: at
    // most every request_seconds, and always where nothing unanswered has a request after it.
    void request_after_frame();
    // A request at once, ahead of the frame to be drawn, where nothing is unanswered: its answer
    // measures the round trip (flow.h).
    void request_if_idle();

    // What has not been sent of the frame in flight is dropped, and where the terminal answers
    // (the link may be slow), what the terminal has not yet taken too: leave, the bytes leaving
    // the screen, then come at once, and a last request after them.
    void finish(const std::string& leave);
    // Waits for the answer to the last request, which comes after every other: written after
    // finish, the closing text is on its way meanwhile, not held a round trip.
    void settle();
    // The answers and keys kept dropped.
    void close();

    // The link as measured, and the keys typed while the terminal was answering.
    TtyFlow flow;
    std::string typed;

private:
    void drop_pending();
    void expect_answers();
    double answers_within() const;
    template <typename Done>
    void take_answers_until(double give_up, Done done);
    void wait_for_quick_answer();
    void wait_for_last_answer();

    TtyAbilities* abilities_ = nullptr;
    // What the terminal sends, sorted into its answers and typed keys while the picture shows.
    std::optional<TtyAnswers> answers_;
    int device_answers_ = 0;   // those of answers counted so far
    double last_input_ = 0;    // when the terminal last sent something
    bool largest_told_ = false;
    std::string pending_;      // the bytes of the frame in flight
    size_t sent_ = 0;
    std::vector<size_t> request_ends_;  // where in pending a request ends, in order
    int told_width_ = 0;       // the largest image, as the terminal last told it
    int told_height_ = 0;
    double last_request_at_ = -1;
    bool awaiting_last_ = false;  // finish's last request, its answer not yet waited for
};
