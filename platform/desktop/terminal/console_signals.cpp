// console_signals.cpp -- the signals the terminal sends and the program's other ends: each
// gives the terminal back first, dropping the answers still on their way.
#include "platform/desktop/terminal/console.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#include "platform/desktop/signals.h"
#include "platform/desktop/terminal/console_state.h"

namespace {

volatile sig_atomic_t interrupted = 0;
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t expected_answers = 0;  // the display's requests the terminal still answers
volatile sig_atomic_t answers_within_ms = 1000;  // how long their answers may take

void at_exit() {
    tty_give_back();
}

void write_error(const char* text) {
    ssize_t unused = write(STDERR_FILENO, text, std::strlen(text));
    (void)unused;
}

// An end that neither a signal nor an exit brings: the terminal given back first, as a signal's
// handler gives it, then one line on standard error, and status 1. Allocates nothing.
[[noreturn]] void end_abruptly(const char* what, const char* detail) {
    tty_give_back();
    write_error("zorvane-intro: ");
    write_error(what);
    if (detail != nullptr && *detail != '\0') {
        write_error(": ");
        write_error(detail);
    }
    write_error("\n");
    _exit(1);
}

// operator new found no memory.
void on_no_memory() {
    end_abruptly("out of memory", nullptr);
}

// std::terminate: an exception nothing caught (named by its own words), or a call of it.
void on_terminate() {
    const char* what = "ended by std::terminate";
    const char* detail = nullptr;
    if (const std::exception_ptr exception = std::current_exception()) {
        what = "an exception nothing caught";
        try {
            std::rethrow_exception(exception);
        } catch (const std::bad_alloc&) {
            what = "out of memory";
        } catch (const std::exception& e) {
            detail = e.what();
        } catch (...) {
        }
    }
    end_abruptly(what, detail);
}

void on_interrupt(int) {
    interrupted = 1;
}

void on_resize(int) {
    resized = 1;
}

void on_continue(int) {
    tty_console.continued = 1;
}

// Safe in a signal handler. The answers still on their way to requests the display made (over a
// slow link) are read and dropped, for as long as they may take, before the terminal is given
// back: the shell would read them as typed, and a terminal in its mode would echo them. Whatever
// else comes meanwhile is dropped with them.
void drop_answers() {
    int left = expected_answers;
    const long within = answers_within_ms;
    expected_answers = 0;
    if (left <= 0 || !tty_console.raw_active || tcgetpgrp(tty_console.console) != getpgrp()) {
        return;
    }
    const int from = tty_console.keys_fd >= 0 ? tty_console.keys_fd : tty_console.console;
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    int state = 0;  // 1: after ESC; 2: in a control sequence
    while (left > 0) {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        const long waited =
            (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
        pollfd ready{from, POLLIN, 0};
        if (waited >= within || poll(&ready, 1, static_cast<int>(within - waited)) <= 0) {
            if (errno == EINTR && waited < within) {
                continue;
            }
            break;
        }
        unsigned char bytes[256];
        const ssize_t got = read(from, bytes, sizeof bytes);
        if (got <= 0) {
            break;
        }
        for (ssize_t i = 0; i < got; ++i) {
            const unsigned char c = bytes[i];
            if (c == 0x1B) {
                state = 1;
            } else if (state == 1) {
                state = c == '[' ? 2 : 0;
            } else if (state == 2 && c >= 0x40 && c <= 0x7E) {
                left -= c == 'c' || c == 'n';  // the device attributes, the operating status
                state = 0;
            }
        }
    }
}

// SIGTSTP (Ctrl+Z, kill -TSTP): the terminal given back, then stopped as by default; continued,
// the program takes the terminal back in its main loop.
void on_stop(int signal_number) {
    const int saved_errno = errno;
    drop_answers();
    tty_give_back();
    signals_install(signal_number, SIG_DFL, 0);
    raise(signal_number);  // held until unblocked, since this handler blocks it
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, signal_number);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    signals_install(signal_number, on_stop, SA_RESTART);
    tty_console.continued = 1;
    errno = saved_errno;
}

// Installed with SA_RESETHAND: the signal, raised again, ends the program once this returns.
void on_ending_signal(int signal_number) {
    const int saved_errno = errno;
    drop_answers();
    tty_give_back();
    raise(signal_number);
    errno = saved_errno;
}

// A signal the program was started with ignored (nohup, a shell's background job) stays ignored.
void install_unless_ignored(int signal_number, void (*handler)(int), int flags) {
    struct sigaction found;
    if (sigaction(signal_number, nullptr, &found) == 0 && found.sa_handler == SIG_IGN) {
        return;
    }
    signals_install(signal_number, handler, flags);
}

}  // namespace

void tty_install_handlers() {
    install_unless_ignored(SIGINT, on_interrupt, SA_RESTART);
    signals_install(SIGWINCH, on_resize, SA_RESTART);
    install_unless_ignored(SIGTERM, on_ending_signal, SA_RESETHAND);
    install_unless_ignored(SIGHUP, on_ending_signal, SA_RESETHAND);
    install_unless_ignored(SIGQUIT, on_ending_signal, SA_RESETHAND);
    signals_install(SIGPIPE, SIG_IGN, 0);  // a closed console is a failed write, not a silent end
    install_unless_ignored(SIGTSTP, on_stop, SA_RESTART);
    signals_install(SIGCONT, on_continue, SA_RESTART);
    // Whatever ends the program by exit (a library giving up, as Xlib does), the terminal first;
    // and an allocation that fails or std::terminate, from anywhere, the same.
    std::atexit(at_exit);
    std::set_new_handler(on_no_memory);
    std::set_terminate(on_terminate);
}

void tty_expect_answers(int count, double within_seconds) {
    expected_answers = 0;
    answers_within_ms = static_cast<sig_atomic_t>(
        1000 * std::clamp(within_seconds, 1.0, tty_most_answer_seconds));
    expected_answers = count;
}

bool tty_take_interrupt() {
    if (!interrupted) {
        return false;
    }
    interrupted = 0;
    return true;
}

bool tty_take_resize() {
    if (!resized) {
        return false;
    }
    resized = 0;
    return true;
}
