// terminal.cpp -- the picture drawn in the terminal itself, where no window can open.
#include "platform/desktop/terminal/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "gfx/frame.h"
#include "platform/common/pace.h"
#include "platform/desktop/clock.h"
#include "platform/desktop/terminal/blocks.h"
#include "platform/desktop/terminal/console.h"
#include "platform/desktop/terminal/flow.h"
#include "platform/desktop/terminal/kitty.h"
#include "platform/desktop/terminal/query.h"
#include "platform/desktop/terminal/sixel.h"

namespace {

// How long the terminal has to answer what it can show. Terminals answer at once, and end the
// wait with their device attributes; this is for those that ignore the questions, and for the
// time a remote link takes.
constexpr double query_seconds = 0.5;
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
// The longest the end waits for the last answer, beyond what the link holds.
constexpr double last_answer_seconds = 1.0;
constexpr double last_answer_most = 3.0;

// The terminal opened a second time, without waiting on writes: the console's own descriptor,
// shared with the shell, keeps its flags. The console itself when that open fails.
int out_fd = -1;
bool own_fd = false;
// The way to draw, chosen at open, the way drawn now (half blocks where the terminal is too small
// for sixel), and their encoders.
TtyWay way = TtyWay::blocks;
TtyWay drawing = TtyWay::blocks;
TtyColour colour = TtyColour::xterm_256;
std::optional<TtyPicture> picture;
std::optional<TtyKitty> kitty;
std::optional<TtySixel> sixel;
TtyCell cell{8, 16};
TtyAbilities abilities;
std::string leave;        // what gives the screen back, the picture's image first
std::string typed_early;  // keys typed while the terminal was answering
// What the terminal sends, sorted into its answers and typed keys while the picture shows.
std::optional<TtyAnswers> answers;
int device_answers = 0;   // those of answers counted so far
double last_input = 0;    // when the terminal last sent something
bool graphic_answered = false;  // a new largest sixel image was told: placed at the next poll
TtyFlow flow;
std::string pending;  // the bytes of the frame in flight
size_t sent = 0;
bool pending_request = false;  // pending ends with frame_request
std::string before_next;  // what the next frame begins with: a question, a clear
// The largest sixel image, as the terminal last told it since the picture began.
constexpr char graphic_question[] = "\x1B[?2;1;0S";
int graphic_told_width = 0;
int graphic_told_height = 0;
double last_request_at = -1;

// The terminal's size in cells, and in pixels when the kernel knows them (else 0); a size out of
// bounds (query.h) is not known: 80x24 cells, or pixels unknown.
winsize read_winsize() {
    winsize size{};
    if (ioctl(tty_fd(), TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0 ||
        size.ws_col > tty_most_cells || size.ws_row > tty_most_cells) {
        size = winsize{24, 80, 0, 0};
    }
    if (size.ws_xpixel > tty_most_pixels || size.ws_ypixel > tty_most_pixels) {
        size.ws_xpixel = size.ws_ypixel = 0;
    }
    return size;
}

// For the tests: INTRO_FRAME_LOG set, the way and the place of the picture after each change.
void log_place(const char* what, int width, int height, const char* unit) {
    if (std::getenv("INTRO_FRAME_LOG") != nullptr) {
        std::fprintf(stderr, "terminal picture now: %s, %dx%d %s\n", what, width, height, unit);
    }
}

// The size after a change: a cell keeps its pixels unless the kernel's pixel size says otherwise,
// and is made smaller where the terminal has grown past the bounds with it. A terminal too small
// for one sixel image at 4:3 is drawn in half blocks until it grows; one that told its largest
// sixel image is asked again (xterm's is its window's size when asked), and drawn anew when it
// answers (graphic_answered).
void read_size(bool ask_again = true) {
    const winsize size = read_winsize();
    if (size.ws_xpixel >= size.ws_col && size.ws_ypixel >= size.ws_row) {
        cell = TtyCell{size.ws_xpixel / size.ws_col, size.ws_ypixel / size.ws_row};
    }
    TtyAbilities kept;
    kept.cell_width = cell.width;
    kept.cell_height = cell.height;
    cell = tty_cell_pixels(kept, size.ws_col, size.ws_row, 0, 0);
    const TtyWay was = drawing;
    drawing = way;
    if (way == TtyWay::sixel) {
        if (ask_again && abilities.graphic_width > 0) {
            before_next += graphic_question;
        }
        const TtySixelPlace place =
            tty_sixel_place(size.ws_col, size.ws_row, cell.width, cell.height,
                            abilities.graphic_width, abilities.graphic_height);
        if (place.scale < 1) {
            drawing = TtyWay::blocks;
            if (!picture) {
                picture.emplace(colour, tty_is_utf8(), &tty_terminal());
            }
        } else {
            sixel->place(place);
            sixel->invalidate();
            log_place("sixel", 320 * place.scale, tty_sixel_row_top(200, place.scale), "pixels");
        }
        if (drawing != was) {
            before_next += "\x1B[0m\x1B[2J";  // the other way's picture
        }
    }
    switch (drawing) {
    case TtyWay::kitty:
        kitty->place(tty_kitty_box(size.ws_col, size.ws_row, cell.width, cell.height));
        kitty->invalidate();
        break;
    case TtyWay::sixel:
        break;
    case TtyWay::blocks:
        picture->resize(size.ws_col, size.ws_row, cell.width, cell.height);
        picture->invalidate();
        if (way != TtyWay::blocks) {
            log_place("blocks", size.ws_col, size.ws_row, "cells");
        }
        break;
    }
}

void draw(const uint8_t* frame, std::string& out) {
    out += before_next;
    before_next.clear();
    switch (drawing) {
    case TtyWay::kitty:
        kitty->draw(frame, out);
        break;
    case TtyWay::sixel:
        sixel->draw(frame, out);
        break;
    case TtyWay::blocks:
        picture->draw(frame, out);
        break;
    }
}

// The way to draw: forced by ZORVANE_PICTURE, else asked of the terminal (on the picture's
// screen already, where a terminal that shows the questions as text shows them unseen).
// For the tests: INTRO_FRAME_LOG set, the way and the time the asking took go to standard error.
void choose_way() {
    const char* forced = std::getenv("ZORVANE_PICTURE");
    abilities = TtyAbilities{};
    const double asked_at = clock_seconds();
    const bool ask = !tty_forced_way(forced, way) || way != TtyWay::blocks;
    if (ask) {
        abilities = tty_ask(tty_fd(), tty_keys_fd(), query_seconds, typed_early);
    }
    way = tty_choose_way(abilities, forced);
    // Answers that come after the wait (over a slow link) are sorted from the keys all the same;
    // the device attributes among them then answer the questions' own request.
    flow.start(abilities.answered, clock_seconds() - asked_at);
    if (ask && !abilities.answered) {
        flow.requested(asked_at);
    }
    answers.emplace();
    device_answers = 0;
    graphic_told_width = graphic_told_height = 0;
    before_next.clear();
    last_request_at = -1;
    last_input = clock_seconds();
    tty_keys_to_display(true);
    const winsize size = read_winsize();
    cell = tty_cell_pixels(abilities, size.ws_col, size.ws_row, size.ws_xpixel, size.ws_ypixel);
    if (std::getenv("INTRO_FRAME_LOG") != nullptr) {
        std::fprintf(stderr,
                     "terminal picture: %s, cell %dx%d, largest image %dx%d, asked in %.1f ms\n",
                     tty_way_name(way), cell.width, cell.height, abilities.graphic_width,
                     abilities.graphic_height, (clock_seconds() - asked_at) * 1000);
    }
}

// SIGTSTP held, from hold_stops to the mask before it given back, while whether the picture's
// screen is shown is looked at and acted on: a stop comes before or after, never between.
void hold_stops(sigset_t& before) {
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_BLOCK, &stop, &before);
}

// What a stop must wait for (console.h): the requests unanswered, where the terminal answers.
void expect_answers() {
    tty_expect_answers(flow.answering() ? static_cast<int>(flow.requests_unanswered()) : 0);
}

// Reads what the terminal sent before the keyboard reads it: the answers are counted, the keys
// kept. A sequence cut off is a key once nothing more has come for a while.
void take_answers() {
    if (!answers || !tty_has_keyboard()) {
        return;
    }
    uint8_t bytes[512];
    const double now = clock_seconds();
    while (const size_t got = tty_read_now(bytes, sizeof bytes)) {
        last_input = now;
        answers->feed(bytes, got, typed_early);
    }
    for (; device_answers < answers->device_answers(); ++device_answers) {
        flow.answered(now);
    }
    expect_answers();
    if (answers->holding() && now - last_input > cut_seconds) {
        answers->finish(typed_early);
    }
    const TtyAbilities& told = answers->abilities();
    if (told.graphic_width != graphic_told_width || told.graphic_height != graphic_told_height) {
        graphic_told_width = abilities.graphic_width = told.graphic_width;
        graphic_told_height = abilities.graphic_height = told.graphic_height;
        if (way == TtyWay::sixel) {
            graphic_answered = true;
        }
    }
}

// Reads the terminal's answers as they come until done() or the monotonic clock reads give_up,
// while the terminal is the program's keyboard.
template <typename Done>
void take_answers_until(double give_up, Done done) {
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
void wait_for_quick_answer() {
    if (!flow.answering() || flow.round_trip() >= quick_answer_seconds) {
        return;
    }
    take_answers_until(clock_seconds() + quick_answer_seconds,
                       [] { return flow.requests_unanswered() == 0; });
}

// How far the frame in flight has gone.
enum class Sent {
    all,   // all of it (or the terminal has failed, when nothing more can be shown, or a stop
           // has given the screen back, when the rest would land on the shell's screen)
    full,  // the terminal takes no more now
    held,  // the link holds enough for now (flow.h)
};

// Writes what the terminal and the link take now.
Sent send_pending() {
    sigset_t before;
    while (sent < pending.size()) {
        const double now = clock_seconds();
        const size_t room = flow.allowance(now);
        // Continued in the background (after SIGSTOP), the rest waits for the foreground: its
        // request would have the shell read the terminal's answer.
        if (room == 0 || !tty_is_keyboard()) {
            return Sent::held;
        }
        const size_t count = std::min(pending.size() - sent, room);
        // A stop comes between two writes, never in one, and the next sees it.
        hold_stops(before);
        const bool shown = tty_screen_shown();
        const ssize_t wrote = shown ? write(out_fd, pending.data() + sent, count) : 0;
        const int write_errno = errno;
        sigprocmask(SIG_SETMASK, &before, nullptr);
        errno = write_errno;
        if (!shown) {
            break;
        }
        if (wrote > 0) {
            sent += static_cast<size_t>(wrote);
            flow.wrote(static_cast<size_t>(wrote), now);
            if (sent == pending.size() && pending_request) {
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
    pending.clear();
    sent = 0;
    pending_request = false;
    return Sent::all;
}

// The frame just drawn into pending is followed by the request its answer tells of.
void request_after_frame() {
    const double now = clock_seconds();
    if (!pending.empty() && flow.active() && now - last_request_at >= request_seconds) {
        pending += frame_request;
        pending_request = true;
        last_request_at = now;
    }
}

const DisplayEvents* events;  // while open: where its keys go

// Started in the background, it stops until the shell brings it to the foreground; only where
// the terminal can show the picture, which terminfo tells without it.
bool tty_open(const DisplayEvents& given, char* why, size_t why_size) {
    events = &given;
    if (!tty_is_controlling()) {
        std::snprintf(why, why_size, "no terminal to draw the picture in and read the keys from");
        return false;
    }
    std::string why_not;
    if (!tty_can_draw(tty_terminal(), std::getenv("COLORTERM"), colour, why_not)) {
        std::snprintf(why, why_size, "%s", why_not.c_str());
        return false;
    }
    if (!tty_wait_for_foreground()) {
        std::snprintf(why, why_size, "the picture in the terminal must run in the foreground");
        return false;
    }
    tty_raw();  // the answers unechoed, and read as they come
    if (!tty_has_keyboard()) {
        std::snprintf(why, why_size, "the terminal is in use by another zorvane-intro");
        tty_restore();
        return false;
    }
    const char* name = ttyname(tty_fd());
    out_fd = name != nullptr ? open(name, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC) : -1;
    own_fd = out_fd >= 0;
    if (!own_fd) {
        out_fd = tty_fd();
    }
    leave = tty_leave_screen(&tty_terminal());
    tty_set_restore_bytes(leave.c_str());
    const std::string enter = tty_enter_screen(&tty_terminal());
    tty_write(enter.data(), enter.size());
    choose_way();
    switch (way) {
    case TtyWay::kitty:
        kitty.emplace();
        leave = tty_kitty_erase() + leave;
        break;
    case TtyWay::sixel:
        sixel.emplace();
        leave = tty_sixel_erase() + leave;
        break;
    case TtyWay::blocks:
        picture.emplace(colour, tty_is_utf8(), &tty_terminal());
        break;
    }
    // A stop while the terminal answered has given the screen back: the picture's screen is
    // taken again once the program is continued (tty_resume), and nothing lands on the shell's.
    sigset_t before;
    hold_stops(before);
    if (tty_screen_shown()) {
        tty_set_restore_bytes(leave.c_str());
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    read_size(false);
    pending = tty_terminal().clear;  // anything the questions left on the screen
    sent = 0;
    static const FrameBuffer black{};
    draw(black.pixels, pending);
    request_after_frame();
    send_pending();
    return true;
}

// Writes what the terminal takes of the frame in flight for up to seconds: an image larger than
// the terminal's input buffer is sent in the same frame's time, not only at the next frame.
void send_for(double seconds) {
    const double give_up = clock_seconds() + seconds;
    while (send_pending() == Sent::full && clock_seconds() < give_up) {
        pollfd ready{out_fd, POLLOUT, 0};
        poll(&ready, 1, 1);
    }
}

// A frame comes only once the terminal has taken the one before, and the link holds little: a
// slow terminal is sent the newest frame when it is ready again, and the frames between are
// dropped.
void tty_show(const FrameBuffer& frame) {
    take_answers();
    // Continued in the background, nothing is sent until the program is brought back (tty_poll
    // waits for that): the terminal's answers would reach the shell.
    if (!tty_is_keyboard() || send_pending() != Sent::all || flow.allowance(clock_seconds()) == 0) {
        return;
    }
    draw(frame.pixels, pending);
    request_after_frame();
    send_for(way == TtyWay::blocks ? 0 : vga_frame_seconds / 2);
}

// In the background the picture waits, as a terminal program does, until it is brought back.
void tty_poll() {
    if (!tty_is_keyboard()) {
        tty_wait_for_foreground();
    }
    take_answers();
    if (!typed_early.empty()) {
        std::vector<uint16_t> words;
        const auto* bytes = reinterpret_cast<const uint8_t*>(typed_early.data());
        tty_decode_keys(bytes, typed_early.size(), words);
        typed_early.clear();
        for (uint16_t word : words) {
            events->key(word);
        }
    }
    if (tty_take_resize()) {
        read_size();
    } else if (graphic_answered) {
        read_size(false);
    }
    graphic_answered = false;
}

// The frame in flight was cut short: what the terminal shows is drawn anew, at its size now.
void tty_resume() {
    pending = tty_enter_screen(&tty_terminal());
    sent = 0;
    pending_request = false;
    tty_set_restore_bytes(leave.c_str());
    read_size();
}

// Waits for the answer to the last request, which comes after every other, reading the
// terminal's bytes meanwhile: none of its answers is then left for the shell to take as typed.
void wait_for_last_answer() {
    const double rate = flow.rate();
    const double ahead = rate > 0 ? static_cast<double>(flow.unanswered()) / rate : 0;
    const double give_up =
        clock_seconds() + std::min(last_answer_most, last_answer_seconds + ahead);
    take_answers_until(give_up, [] { return answers->status_answers() > 0; });
}

// What has not been sent of the frame in flight is dropped, and where the terminal answers (the
// link may be slow), what the terminal has not yet taken too: the bytes leaving the screen then
// come at once. They begin by ending any sequence cut short.
void tty_close() {
    pending.clear();
    sent = 0;
    pending_request = false;
    const bool answering = flow.answering() && tty_screen_shown();
    if (answering) {
        tcflush(out_fd, TCOFLUSH);
    }
    if (tty_screen_shown()) {
        tty_write(leave.data(), leave.size());
    }
    if (answering && tty_write(last_request, sizeof last_request - 1) == 0) {
        tty_expect_answers(static_cast<int>(flow.requests_unanswered()) + 1);
        wait_for_last_answer();
    }
    tty_expect_answers(0);
    if (std::getenv("INTRO_FRAME_LOG") != nullptr) {
        std::fprintf(stderr, "terminal link: %.0f bytes/s, round trip %.1f ms, %s\n", flow.rate(),
                     flow.round_trip() * 1000,
                     flow.answering() ? "answered" : flow.active() ? "not yet answered" : "silent");
    }
    tty_keys_to_display(false);
    tty_set_restore_bytes(nullptr);
    if (own_fd) {
        close(out_fd);
    }
    out_fd = -1;
    own_fd = false;
    picture.reset();
    kitty.reset();
    sixel.reset();
    answers.reset();
    before_next.clear();
    typed_early.clear();
}

}  // namespace

const Display tty_display = {"terminal", "cannot draw in the terminal", nullptr, tty_open, tty_show,
                             tty_poll,   tty_close,                     tty_resume};
