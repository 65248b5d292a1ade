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
    bool lockable = false;     // keys_fd is the terminal's own device file
    bool controlling = false;  // console is the controlling terminal, which is also the keyboard
    termios found_termios;     // the mode the terminal was in when the program took it
    volatile sig_atomic_t raw_active = 0;  // the terminal is in the raw mode, and locked
    volatile sig_atomic_t continued = 0;   // continued after a stop, since tty_keep last looked
};
extern TtyConsole tty_console;

// The screen and the terminal's mode given back (console_mode.cpp). Safe in a signal handler.
void tty_give_back();

// The signal handlers, the exit's, and those of a failed allocation and std::terminate
// installed (console_signals.cpp).
void tty_install_handlers();
