// con_tty.cpp -- the terminal's mode, its signals, its typed keys and its lines.
#include "platform/desktop/con_tty.h"

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "platform/desktop/cp437.h"
#include "platform/desktop/tty_keys.h"
#include "platform/desktop/tty_picture.h"

namespace {

int console = STDOUT_FILENO;
bool controlling = false;  // console is the controlling terminal, which is also the keyboard
bool terminal = false;
bool utf8 = false;
bool terminal_adds_cr = false;  // the terminal turns LF into CR LF itself: a line ends in LF
termios startup_termios;
volatile sig_atomic_t raw_active = 0;
volatile sig_atomic_t interrupted = 0;
volatile sig_atomic_t resized = 0;
char restore_bytes[256];
volatile sig_atomic_t restore_length = 0;
TtyKeys typed;
TtyTerminal capabilities;
std::optional<Cp437Charset> charset;

void give_back() {
    const sig_atomic_t length = restore_length;
    std::atomic_signal_fence(std::memory_order_acquire);
    if (length > 0) {
        ssize_t unused = write(console, restore_bytes, static_cast<size_t>(length));
        (void)unused;
    }
    if (raw_active) {
        tcsetattr(console, TCSANOW, &startup_termios);
        raw_active = 0;
    }
}

void on_interrupt(int) {
    interrupted = 1;
}

void on_resize(int) {
    resized = 1;
}

// Installed with SA_RESETHAND: the signal, raised again, ends the program once this returns.
void on_ending_signal(int signal_number) {
    const int saved_errno = errno;
    give_back();
    raise(signal_number);
    errno = saved_errno;
}

void install(int signal_number, void (*handler)(int), int flags) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
}

}  // namespace

void tty_startup() {
    const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0 && tcgetattr(fd, &startup_termios) == 0) {
        console = fd;
        controlling = true;
    } else if (fd >= 0) {
        close(fd);
    }
    terminal = isatty(console) != 0;
    termios mode;
    if (terminal && tcgetattr(console, &mode) == 0) {
        terminal_adds_cr = (mode.c_oflag & OPOST) != 0 && (mode.c_oflag & ONLCR) != 0;
    }

    // The user's character set (LC_CTYPE), kept apart from the program's own locale, which stays
    // "C": the X library names the window in the program's.
    locale_t user = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    const char* codeset = user != nullptr ? nl_langinfo_l(CODESET, user) : "ANSI_X3.4-1968";
    utf8 = std::strcmp(codeset, "UTF-8") == 0;
    charset.emplace(codeset, user);
    typed.charset = &*charset;
    capabilities = tty_terminal_load(std::getenv("TERM"), console);

    install(SIGINT, on_interrupt, SA_RESTART);
    install(SIGWINCH, on_resize, SA_RESTART);
    install(SIGTERM, on_ending_signal, SA_RESETHAND);
    install(SIGHUP, on_ending_signal, SA_RESETHAND);
    install(SIGQUIT, on_ending_signal, SA_RESETHAND);
    install(SIGPIPE, SIG_IGN, 0);  // a closed console is a failed write, not a silent end
}

bool tty_is_terminal() {
    return terminal;
}

// A program started in the background (zorvane-intro &) would be stopped by the terminal at its
// first change of mode or read: the terminal stays the shell's, and the window the keyboard.
bool tty_is_keyboard() {
    return controlling && tcgetpgrp(console) == getpgrp();
}

bool tty_is_utf8() {
    return utf8;
}

const TtyTerminal& tty_terminal() {
    return capabilities;
}

int tty_fd() {
    return console;
}

void tty_raw() {
    if (!tty_is_keyboard() || raw_active) {
        return;
    }
    termios raw = startup_termios;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    raw.c_lflag |= ISIG;
    raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    raw.c_cc[VQUIT] = _POSIX_VDISABLE;
    raw.c_cc[VSUSP] = _POSIX_VDISABLE;
    raw.c_cc[VINTR] = startup_termios.c_cc[VINTR] != _POSIX_VDISABLE ? startup_termios.c_cc[VINTR] : 0x03;
    // Marked first: a signal between the two finds the mode to give back.
    raw_active = 1;
    if (tcsetattr(console, TCSANOW, &raw) != 0) {
        raw_active = 0;
    }
}

void tty_restore() {
    give_back();
    restore_length = 0;
}

void tty_set_restore_bytes(const char* bytes) {
    restore_length = 0;
    if (bytes == nullptr) {
        return;
    }
    const size_t length = std::strlen(bytes);
    if (length >= sizeof restore_bytes) {
        return;
    }
    std::memcpy(restore_bytes, bytes, length);
    // The bytes in place before a signal handler can see their length.
    std::atomic_signal_fence(std::memory_order_release);
    restore_length = static_cast<sig_atomic_t>(length);
}

void tty_read_keys(std::vector<uint16_t>& words) {
    if (!raw_active) {
        return;
    }
    uint8_t bytes[256];
    bool any = false;
    for (;;) {
        const ssize_t got = read(console, bytes, sizeof bytes);
        if (got <= 0) {
            break;
        }
        any = true;
        tty_keys_feed(typed, bytes, static_cast<size_t>(got), words);
    }
    if (!any) {
        tty_keys_flush(typed, words);  // a lone ESC, once nothing more came with it
    }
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

int tty_write(const void* bytes, size_t count) {
    const auto* at = static_cast<const uint8_t*>(bytes);
    while (count > 0) {
        const ssize_t wrote = write(console, at, count);
        if (wrote < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno != 0 ? errno : EIO;
        }
        at += wrote;
        count -= static_cast<size_t>(wrote);
    }
    return 0;
}

int tty_write_line(const uint8_t* text, uint8_t length) {
    std::string line;
    charset->encode(text, length, line);
    line += terminal_adds_cr ? "\n" : "\r\n";
    return tty_write(line.data(), line.size());
}

void tty_clear_screen() {
    if (terminal && !capabilities.clear.empty()) {
        tty_write(capabilities.clear.data(), capabilities.clear.size());
    }
}
