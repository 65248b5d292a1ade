// signals.h -- installing a signal handler, for the desktop program and its rooms.
#pragma once

#include <signal.h>

#include <cstring>

// The handler for signal_number, with the sigaction flags given and no signal masked while it
// runs.
inline void signals_install(int signal_number, void (*handler)(int), int flags) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
}
