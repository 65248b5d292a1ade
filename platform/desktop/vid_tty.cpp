// vid_tty.cpp -- the picture drawn in the terminal itself, where no window can open.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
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
std::string leave;  // the bytes that leave the picture's screen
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
// terminal has failed, when nothing more can be shown).
bool send_pending() {
    while (sent < pending.size()) {
        const ssize_t wrote = write(out_fd, pending.data() + sent, pending.size() - sent);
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

bool tty_open(char* why, size_t why_size) {
    if (!tty_is_keyboard()) {
        std::snprintf(why, why_size, "no terminal to draw the picture in and read the keys from");
        return false;
    }
    TtyColour colour;
    std::string why_not;
    if (!tty_can_draw(tty_terminal(), std::getenv("COLORTERM"), colour, why_not)) {
        std::snprintf(why, why_size, "%s", why_not.c_str());
        return false;
    }
    const char* name = ttyname(tty_fd());
    out_fd = name != nullptr ? open(name, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC) : -1;
    own_fd = out_fd >= 0;
    if (!own_fd) {
        out_fd = tty_fd();
    }
    picture.emplace(colour, tty_is_utf8(), &tty_terminal());
    read_size();
    leave = tty_leave_screen(&tty_terminal());
    tty_set_restore_bytes(leave.c_str());
    pending = tty_enter_screen(&tty_terminal());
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

void tty_poll() {
    if (tty_take_resize()) {
        read_size();
    }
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
    tty_write(leave.data(), leave.size());
    tty_set_restore_bytes(nullptr);
    if (own_fd) {
        close(out_fd);
    }
    out_fd = -1;
    own_fd = false;
    picture.reset();
}

}  // namespace

const Display tty_display = {"terminal", tty_open, tty_show, tty_poll, tty_close};
