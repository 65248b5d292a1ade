// console_mode.cpp -- the terminal's mode: raw while the picture shows, taken only in the
// foreground and under the terminal's lock, and given back with the screen.
#include "platform/desktop/terminal/console.h"

#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/desktop/terminal/console_state.h"

namespace {

termios raw_termios;
volatile sig_atomic_t wanted = 0;      // between tty_raw and tty_restore
// How long the give-back waits for a terminal that takes nothing: an ending still ends.
constexpr double give_back_seconds = 1.0;

char restore_bytes[tty_most_restore_bytes + 1];
volatile sig_atomic_t restore_length = 0;
void (*volatile display_gives_back)() = nullptr;  // tty_set_give_back's
volatile sig_atomic_t screen_shown = 0;  // the restore bytes are still to be written

void unlock() {
    if (tty_console.lockable) {
        flock(tty_console.keys_fd, LOCK_UN);
    }
}

// In the background, the shell has the terminal in its own mode again (the program was stopped
// without seeing it, by SIGSTOP): the screen is given back, the mode left as the shell set it.
void lose() {
    if (tty_console.raw_active) {
        tty_console.raw_active = 0;
        unlock();
    }
    tty_give_back();
}

// Records the terminal's mode and makes it raw, once the program is in the foreground and no
// other copy has it.
void take() {
    if (!wanted || tty_console.raw_active || !tty_is_keyboard()) {
        return;
    }
    if (tty_console.lockable && flock(tty_console.keys_fd, LOCK_EX | LOCK_NB) != 0) {
        return;
    }
    if (tcgetattr(tty_console.console, &tty_console.found_termios) != 0) {
        unlock();
        return;
    }
    raw_termios = tty_console.found_termios;
    raw_termios.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    raw_termios.c_lflag |= ISIG;
    raw_termios.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON);
    raw_termios.c_cc[VMIN] = 0;
    raw_termios.c_cc[VTIME] = 0;
    raw_termios.c_cc[VQUIT] = _POSIX_VDISABLE;
    if (tty_console.found_termios.c_cc[VINTR] == _POSIX_VDISABLE) {
        raw_termios.c_cc[VINTR] = 0x03;
    }
    // The signals that give the terminal back wait until it is marked and set.
    sigset_t held;
    sigset_t before;
    sigemptyset(&held);
    for (int signal_number : {SIGTSTP, SIGTERM, SIGHUP, SIGQUIT}) {
        sigaddset(&held, signal_number);
    }
    sigprocmask(SIG_BLOCK, &held, &before);
    tty_console.raw_active = 1;
    if (tcsetattr(tty_console.console, TCSANOW, &raw_termios) != 0) {
        tty_console.raw_active = 0;
        unlock();
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace

// Safe in a signal handler.
void tty_give_back() {
    if (void (*const display_give_back)() = display_gives_back) {
        display_give_back();
    }
    const sig_atomic_t length = restore_length;
    std::atomic_signal_fence(std::memory_order_acquire);
    if (length > 0 && screen_shown) {
        tty_write_within(restore_bytes, static_cast<size_t>(length), give_back_seconds);
        screen_shown = 0;
    }
    if (tty_console.raw_active) {
        tcsetattr(tty_console.console, TCSANOW, &tty_console.found_termios);
        tty_console.raw_active = 0;
        unlock();
    }
}

// A program in the background (zorvane-intro &) would be stopped by the terminal at its first
// change of mode or read: the terminal stays the shell's, and the window the keyboard.
bool tty_is_keyboard() {
    if (!tty_console.controlling) {
        return false;
    }
    const pid_t foreground = tcgetpgrp(tty_console.console);
    if (foreground < 0 && errno == EIO) {
        tty_console.gone = 1;
    }
    return foreground == getpgrp();
}

bool tty_gone() {
    return tty_console.gone != 0;
}

void tty_raw() {
    wanted = 1;
    take();
}

bool tty_has_keyboard() {
    return tty_console.raw_active != 0;
}

bool tty_keep() {
    const bool was_continued = tty_console.continued != 0;
    tty_console.continued = 0;
    if (!wanted) {
        return was_continued;
    }
    if (tty_console.raw_active && !tty_is_keyboard()) {
        lose();
    } else if (tty_console.raw_active && was_continued) {
        // Stopped by SIGSTOP and brought back at once: whatever mode was set meanwhile, its own.
        tcsetattr(tty_console.console, TCSANOW, &raw_termios);
    }
    const bool had = tty_console.raw_active != 0;
    take();
    return was_continued || (!had && tty_console.raw_active);
}

bool tty_wait_for_foreground() {
    if (!tty_console.controlling) {
        return false;
    }
    if (tty_is_keyboard()) {
        return true;
    }
    lose();
    struct sigaction ttou;
    sigset_t blocked;
    if (sigaction(SIGTTOU, nullptr, &ttou) != 0 || ttou.sa_handler == SIG_IGN ||
        sigprocmask(SIG_BLOCK, nullptr, &blocked) != 0 || sigismember(&blocked, SIGTTOU)) {
        return false;
    }
    // From the background the terminal answers this with SIGTTOU, which stops the program
    // until the shell brings it to the foreground; there it changes nothing. An orphaned
    // process group, which nothing could bring back, is refused instead.
    while (tcsetpgrp(tty_console.console, getpgrp()) != 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return tty_is_keyboard();
}

void tty_restore() {
    tty_give_back();
    wanted = 0;
    restore_length = 0;
}

void tty_set_give_back(void (*give_back)()) {
    display_gives_back = give_back;
}

bool tty_set_restore_bytes(const char* bytes) {
    restore_length = 0;
    if (bytes == nullptr) {
        return true;
    }
    const size_t length = std::strlen(bytes);
    if (length > tty_most_restore_bytes) {
        return false;
    }
    std::memcpy(restore_bytes, bytes, length);
    // The bytes in place before a signal handler can see their length.
    std::atomic_signal_fence(std::memory_order_release);
    restore_length = static_cast<sig_atomic_t>(length);
    screen_shown = 1;
    return true;
}

bool tty_screen_shown() {
    return screen_shown != 0;
}
