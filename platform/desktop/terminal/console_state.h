// console_state.h -- what the console's files share (console.cpp, console_mode.cpp,
// console_signals.cpp): the terminal's descriptors and mode, and what the signal handlers see.
#pragma once

#include <signal.h>
#include <termios.h>
#include <unistd.h>

struct TtyConsole {
    int console = STDOUT_FILENO;
    // The terminal opened again for reading, without waiting: a read never blocks the program,
    // whatever mode the terminal is in. -1 when it cannot be opened: the console is then polled
    // before each read. Opened by the terminal's own name, it is locked while the program has
    // the terminal raw, so that a second copy started meanwhile does not take the first one's
    // raw mode for the terminal's own and give it back last.
    int keys_fd = -1;
    // The terminal opened again for writing without waiting, so that no write waits on a
    // terminal that has stopped reading for longer than it allows; -1 when it cannot be opened.
    int write_fd = -1;
    bool lockable = false;     // keys_fd is the terminal's own device file
    bool controlling = false;  // console is the controlling terminal, which is also the keyboard
    termios found_termios;     // the mode the terminal was in when the program took it
    volatile sig_atomic_t raw_active = 0;  // the terminal is in the raw mode, and locked
    volatile sig_atomic_t continued = 0;   // continued after a stop, since tty_keep last looked
    // The terminal took nothing for as long as a write waits: it has stopped reading (a stalled
    // link, a paused emulator), and later writes wait for it only briefly.
    volatile sig_atomic_t stalled = 0;
    // The terminal has hung up (its reads end, its writes fail with EIO), whether or not a
    // SIGHUP came.
    volatile sig_atomic_t gone = 0;
};
extern TtyConsole tty_console;

// Writes bytes to the console, waiting for the terminal to take them at most seconds each time
// it takes nothing (tty_stall_seconds once it has stalled); 0, or the errno of the write that
// failed (ETIMEDOUT: the terminal took no more in time, and is marked stalled). Safe in a signal
// handler. A console that is no terminal (a file, a pipe) is written as it takes it.
int tty_write_within(const void* bytes, size_t count, double seconds);
constexpr double tty_stall_seconds = 0.1;

// The screen and the terminal's mode given back (console_mode.cpp). Safe in a signal handler.
void tty_give_back();

// The signal handlers, the exit's, and those of a failed allocation and std::terminate
// installed (console_signals.cpp).
void tty_install_handlers();
