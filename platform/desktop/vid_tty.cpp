// vid_tty.cpp -- the picture drawn in the terminal itself, where no window can open.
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

#include "gfx/frame.h"
#include "platform/desktop/con_tty.h"
#include "platform/desktop/display.h"
#include "platform/desktop/pace.h"
#include "platform/desktop/tty_picture.h"

namespace {

// A terminal that takes longer than this for the last frame's bytes is left with them unsent.
constexpr double close_wait_seconds = 1.0;

// The terminal opened a second time, without waiting on writes: the console's own descriptor,
// shared with the shell, keeps its flags. The console itself when that open fails.
int out_fd = -1;
bool own_fd = false;
std::optional<TtyPicture> picture;
const std::string leave = tty_leave_screen();
std::string pending;  // the bytes of the frame in flight
size_t sent = 0;

void read_size() {
    winsize size{};
    int cols = 80;
    int rows = 24;
    if (ioctl(tty_fd(), TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
        cols = size.ws_col;
        rows = size.ws_row;
    }
    picture->resize(cols, rows);
    picture->invalidate();
}

// Writes what the terminal takes now; true once the frame in flight is all sent (or the
// terminal has failed, when nothing more can be shown, or a stop has given the screen back,
// when the rest of the frame would land on the shell's screen).
bool send_pending() {
    sigset_t stop;
    sigset_t before;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    while (sent < pending.size()) {
        // A stop comes between two writes, never in one, and the next sees it.
        sigprocmask(SIG_BLOCK, &stop, &before);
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

// Started in the background, it stops until the shell brings it to the foreground.
bool tty_open(char* why, size_t why_size) {
    if (!tty_wait_for_foreground()) {
        std::snprintf(why, why_size, "%s",
                      tty_is_controlling() ? "the picture in the terminal must run in the foreground"
                                           : "no terminal to draw the picture in and read the keys from");
        return false;
    }
    tty_raw();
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
    picture.emplace(tty_colour_from(std::getenv("COLORTERM")), tty_is_utf8());
    read_size();
    tty_set_restore_bytes(leave.c_str());
    pending = tty_enter_screen();
    sent = 0;
    static const FrameBuffer black{};
    picture->draw(black.pixels, pending);
    send_pending();
    return true;
}

// A frame comes only once the terminal has taken the one before: a slow terminal is sent the
// newest frame when it is ready again, and the frames between are dropped.
void tty_show(const FrameBuffer& frame) {
    if (!send_pending()) {
        return;
    }
    picture->draw(frame.pixels, pending);
    send_pending();
}

// In the background the picture waits, as a terminal program does, until it is brought back.
void tty_poll() {
    if (!tty_is_keyboard()) {
        tty_wait_for_foreground();
    }
    if (tty_take_resize()) {
        read_size();
    }
}

// The frame in flight was cut short: what the terminal shows is drawn anew, at its size now.
void tty_resume() {
    pending = tty_enter_screen();
    sent = 0;
    tty_set_restore_bytes(leave.c_str());
    read_size();
}

// The frame in flight is finished first, so that the bytes leaving the screen are not read as
// part of a cut sequence.
void tty_close() {
    const double give_up = monotonic_seconds() + close_wait_seconds;
    while (!send_pending() && monotonic_seconds() < give_up) {
        pollfd ready{out_fd, POLLOUT, 0};
        poll(&ready, 1, 10);
    }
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
}

}  // namespace

const Display tty_display = {"terminal", tty_open, tty_show, tty_poll, tty_close, tty_resume};
