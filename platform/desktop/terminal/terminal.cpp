// terminal.cpp -- the picture drawn in the terminal itself, where no window can open.
#include "platform/desktop/terminal/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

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
#include "platform/desktop/terminal/kitty.h"
#include "platform/desktop/terminal/query.h"
#include "platform/desktop/terminal/sixel.h"

namespace {

// A terminal that takes longer than this for the last frame's bytes is left with them unsent.
constexpr double close_wait_seconds = 1.0;

// How long the terminal has to answer what it can show. Terminals answer at once, and end the
// wait with their device attributes; this is for those that ignore the questions, and for the
// time a remote link takes.
constexpr double query_seconds = 0.5;
// Answers later than that still come, over a slow link: until the device attributes come, or
// for this long, what the terminal sends is sorted again, so that they are not taken for keys.
constexpr double late_answer_seconds = 5.0;

// The terminal opened a second time, without waiting on writes: the console's own descriptor,
// shared with the shell, keeps its flags. The console itself when that open fails.
int out_fd = -1;
bool own_fd = false;
// The way the picture is drawn, chosen at open, and its encoder.
TtyWay way = TtyWay::blocks;
std::optional<TtyPicture> picture;
std::optional<TtyKitty> kitty;
std::optional<TtySixel> sixel;
TtyCell cell{8, 16};
TtyAbilities abilities;
std::string leave;        // what gives the screen back, the picture's image first
std::string typed_early;  // keys typed while the terminal was answering
std::optional<TtyAnswers> late;  // the answers awaited after the wait
double late_until = 0;
std::string pending;  // the bytes of the frame in flight
size_t sent = 0;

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

// The size after a change: a cell keeps its pixels unless the kernel's pixel size says otherwise,
// and is made smaller where the terminal has grown past the bounds with it.
void read_size() {
    const winsize size = read_winsize();
    if (size.ws_xpixel >= size.ws_col && size.ws_ypixel >= size.ws_row) {
        cell = TtyCell{size.ws_xpixel / size.ws_col, size.ws_ypixel / size.ws_row};
    }
    TtyAbilities kept;
    kept.cell_width = cell.width;
    kept.cell_height = cell.height;
    cell = tty_cell_pixels(kept, size.ws_col, size.ws_row, 0, 0);
    switch (way) {
    case TtyWay::kitty:
        kitty->place(tty_kitty_box(size.ws_col, size.ws_row, cell.width, cell.height));
        kitty->invalidate();
        break;
    case TtyWay::sixel:
        sixel->place(tty_sixel_place(size.ws_col, size.ws_row, cell.width, cell.height,
                                     abilities.graphic_width, abilities.graphic_height));
        sixel->invalidate();
        break;
    case TtyWay::blocks:
        picture->resize(size.ws_col, size.ws_row);
        picture->invalidate();
        break;
    }
}

void draw(const uint8_t* frame, std::string& out) {
    switch (way) {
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
    const double asked_at = monotonic_seconds();
    const bool ask = !tty_forced_way(forced, way) || way != TtyWay::blocks;
    if (ask) {
        abilities = tty_ask(tty_fd(), tty_keys_fd(), query_seconds, typed_early);
    }
    way = tty_choose_way(abilities, forced);
    if (ask && !abilities.answered) {
        late.emplace();
        late_until = asked_at + late_answer_seconds;
    }
    const winsize size = read_winsize();
    cell = tty_cell_pixels(abilities, size.ws_col, size.ws_row, size.ws_xpixel, size.ws_ypixel);
    if (std::getenv("INTRO_FRAME_LOG") != nullptr) {
        std::fprintf(stderr,
                     "terminal picture: %s, cell %dx%d, largest image %dx%d, asked in %.1f ms\n",
                     tty_way_name(way), cell.width, cell.height, abilities.graphic_width,
                     abilities.graphic_height, (monotonic_seconds() - asked_at) * 1000);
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

// Writes what the terminal takes now; true once the frame in flight is all sent (or the
// terminal has failed, when nothing more can be shown, or a stop has given the screen back,
// when the rest of the frame would land on the shell's screen).
bool send_pending() {
    sigset_t before;
    while (sent < pending.size()) {
        // A stop comes between two writes, never in one, and the next sees it.
        hold_stops(before);
        const bool shown = tty_screen_shown();
        const ssize_t wrote = shown ? write(out_fd, pending.data() + sent, pending.size() - sent) : 0;
        const int write_errno = errno;
        sigprocmask(SIG_SETMASK, &before, nullptr);
        errno = write_errno;
        if (!shown) {
            break;
        }
        if (wrote > 0) {
            sent += static_cast<size_t>(wrote);
        } else if (wrote < 0 && errno == EINTR) {
            continue;
        } else if (wrote < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return false;
        } else {
            break;
        }
    }
    pending.clear();
    sent = 0;
    return true;
}

// Started in the background, it stops until the shell brings it to the foreground; only where
// the terminal can show the picture, which terminfo tells without it.
bool tty_open(char* why, size_t why_size) {
    if (!tty_is_controlling()) {
        std::snprintf(why, why_size, "no terminal to draw the picture in and read the keys from");
        return false;
    }
    TtyColour colour;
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
    read_size();
    pending = tty_terminal().clear;  // anything the questions left on the screen
    sent = 0;
    static const FrameBuffer black{};
    draw(black.pixels, pending);
    send_pending();
    return true;
}

// Writes what the terminal takes of the frame in flight for up to seconds: an image larger than
// the terminal's input buffer is sent in the same frame's time, not only at the next frame.
void send_for(double seconds) {
    const double give_up = monotonic_seconds() + seconds;
    while (!send_pending() && monotonic_seconds() < give_up) {
        pollfd ready{out_fd, POLLOUT, 0};
        poll(&ready, 1, 1);
    }
}

// A frame comes only once the terminal has taken the one before: a slow terminal is sent the
// newest frame when it is ready again, and the frames between are dropped.
void tty_show(const FrameBuffer& frame) {
    if (!send_pending()) {
        return;
    }
    draw(frame.pixels, pending);
    send_for(way == TtyWay::blocks ? 0 : vga_frame_seconds / 2);
}

// Reads what the terminal sent, while late answers may come, before the keyboard reads it: the
// answers are dropped, the keys kept. A sequence cut off is a key once a read brings nothing more.
void take_late_answers() {
    if (!late || !tty_has_keyboard()) {
        return;
    }
    uint8_t bytes[512];
    bool any = false;
    while (const size_t got = tty_read_now(bytes, sizeof bytes)) {
        any = true;
        late->feed(bytes, got, typed_early);
    }
    const bool done = late->abilities().answered || monotonic_seconds() > late_until;
    if (!any || done) {
        late->finish(typed_early);
    }
    if (done) {
        late.reset();
    }
}

// In the background the picture waits, as a terminal program does, until it is brought back.
void tty_poll() {
    if (!tty_is_keyboard()) {
        tty_wait_for_foreground();
    }
    take_late_answers();
    if (!typed_early.empty()) {
        std::vector<uint16_t> words;
        const auto* bytes = reinterpret_cast<const uint8_t*>(typed_early.data());
        tty_decode_keys(bytes, typed_early.size(), words);
        typed_early.clear();
        for (uint16_t word : words) {
            key_event(word);
        }
    }
    if (tty_take_resize()) {
        read_size();
    }
}

// The frame in flight was cut short: what the terminal shows is drawn anew, at its size now.
void tty_resume() {
    pending = tty_enter_screen(&tty_terminal());
    sent = 0;
    tty_set_restore_bytes(leave.c_str());
    read_size();
}

// The frame in flight is finished first, so that the bytes leaving the screen are not read as
// part of a cut sequence.
void tty_close() {
    send_for(close_wait_seconds);
    pending.clear();
    sent = 0;
    if (tty_screen_shown()) {
        tty_write(leave.data(), leave.size());
    }
    tty_set_restore_bytes(nullptr);
    if (own_fd) {
        close(out_fd);
    }
    out_fd = -1;
    own_fd = false;
    picture.reset();
    kitty.reset();
    sixel.reset();
    late.reset();
}

}  // namespace

const Display tty_display = {"terminal", tty_open, tty_show, tty_poll, tty_close, tty_resume};
