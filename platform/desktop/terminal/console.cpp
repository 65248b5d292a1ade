// console.cpp -- the terminal the program was started from, opened as the console: its
// typed keys and its lines.
#include "platform/desktop/terminal/console.h"

#include <fcntl.h>
#include <langinfo.h>
#include <linux/keyboard.h>
#include <linux/tiocl.h>
#include <locale.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "platform/desktop/terminal/charset.h"
#include "platform/desktop/terminal/console_state.h"
#include "platform/desktop/terminal/keys.h"
#include "platform/desktop/terminal/terminfo.h"

namespace {

// How long a console write waits for a terminal that takes nothing before it gives up.
constexpr double write_seconds = 1.5;

bool terminal = false;
bool utf8 = false;
bool terminal_adds_cr = false;  // the terminal turns LF into CR LF itself: a line ends in LF
TtyKeys typed;
bool display_reads_keys = false;
bool display_fed_keys = false;  // since the last tty_read_keys
TtyTerminal capabilities;
std::optional<TtyCharset> charset;

// True when status is of the terminal device that fd, a terminal, stands for (/dev/tty for one).
bool is_device_of(const struct stat& status, int fd) {
    unsigned int device = 0;
    return ioctl(fd, TIOCGDEV, &device) == 0 && S_ISCHR(status.st_mode) &&
           major(status.st_rdev) == major(device) && minor(status.st_rdev) == minor(device);
}

// The terminal's own device file (/dev/pts/N), which /dev/tty stands for: a name shared by
// every terminal would lock them all. From a standard stream on the same terminal, as a shell
// leaves them; nullptr when none is.
const char* own_name(int fd) {
    for (int stream = 0; stream <= 2; ++stream) {
        struct stat status;
        if (isatty(stream) && fstat(stream, &status) == 0 && is_device_of(status, fd)) {
            return ttyname(stream);
        }
    }
    return nullptr;
}

// The Linux console sends the same for Pause and for Ctrl+Break: with Ctrl held, the console's
// own shift state says, it was the break, which comes as Ctrl+C's SIGINT does.
void take_pause() {
    if (!typed.pause) {
        return;
    }
    typed.pause = false;
    char state = TIOCL_GETSHIFTSTATE;
    constexpr int ctrl = 1 << KG_CTRL | 1 << KG_CTRLL | 1 << KG_CTRLR;
    if (ioctl(tty_console.console, TIOCLINUX, &state) == 0 && (state & ctrl) != 0) {
        raise(SIGINT);
    }
}

}  // namespace

TtyConsole tty_console;

void tty_startup() {
    const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0 && tcgetattr(fd, &tty_console.found_termios) == 0) {
        tty_console.console = fd;
        tty_console.controlling = true;
        const char* name = own_name(fd);
        tty_console.lockable = name != nullptr;
        tty_console.keys_fd = open(tty_console.lockable ? name : "/dev/tty",
                                   O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        tty_console.lockable = tty_console.lockable && tty_console.keys_fd >= 0;
        tty_console.write_fd = open(name != nullptr ? name : "/dev/tty",
                                    O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } else if (fd >= 0) {
        close(fd);
    }
    terminal = isatty(tty_console.console) != 0;
    termios mode;
    if (terminal && tcgetattr(tty_console.console, &mode) == 0) {
        terminal_adds_cr = (mode.c_oflag & OPOST) != 0 && (mode.c_oflag & ONLCR) != 0;
    }

    // The user's character set (LC_CTYPE), kept apart from the program's own locale, which stays
    // "C": the X library names the window in the program's.
    locale_t user = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    const char* codeset = user != nullptr ? nl_langinfo_l(CODESET, user) : "ANSI_X3.4-1968";
    utf8 = std::strcmp(codeset, "UTF-8") == 0;
    charset.emplace(codeset, user);
    typed.charset = &*charset;
    capabilities = tty_terminal_load(std::getenv("TERM"), tty_console.console);

    tty_install_handlers();
}

bool tty_is_controlling() {
    return tty_console.controlling;
}

bool tty_is_utf8() {
    return utf8;
}

bool tty_is_ssh_terminal() {
    const char* const name = std::getenv("SSH_TTY");
    struct stat status;
    return name != nullptr && stat(name, &status) == 0 && is_device_of(status, tty_console.console);
}

const TtyTerminal& tty_terminal() {
    return capabilities;
}

int tty_fd() {
    return tty_console.console;
}

void tty_keys_to_display(bool display_reads) {
    display_reads_keys = display_reads;
}

void tty_read_keys(std::vector<uint16_t>& words) {
    if (display_reads_keys) {
        // A lone ESC the display handed over, once nothing more came with it.
        if (!display_fed_keys) {
            tty_keys_flush(typed, words);
        }
        display_fed_keys = false;
        return;
    }
    if (!tty_console.raw_active) {
        return;
    }
    uint8_t bytes[256];
    bool any = false;
    while (const size_t got = tty_read_now(bytes, sizeof bytes)) {
        any = true;
        tty_keys_feed(typed, bytes, got, words);
    }
    if (!any) {
        tty_keys_flush(typed, words);  // a lone ESC, once nothing more came with it
    }
    take_pause();
}

void tty_decode_keys(const uint8_t* bytes, size_t count, std::vector<uint16_t>& words) {
    display_fed_keys = display_fed_keys || count > 0;
    tty_keys_feed(typed, bytes, count, words);
    take_pause();
}

size_t tty_read_now(uint8_t* bytes, size_t size) {
    if (!tty_is_keyboard()) {
        return 0;  // a read from the background would stop the program
    }
    const int from = tty_keys_fd();
    pollfd ready{from, POLLIN, 0};
    if (tty_console.keys_fd < 0 && poll(&ready, 1, 0) != 1) {
        return 0;
    }
    const ssize_t got = read(from, bytes, size);
    if (got < 0 && errno == EIO) {
        tty_console.gone = 1;
    } else if (got == 0 && poll(&ready, 1, 0) == 1 && (ready.revents & POLLHUP) != 0) {
        tty_console.gone = 1;  // the end of its input: a raw terminal's read gives 0 for none
    }
    return got > 0 ? static_cast<size_t>(got) : 0;
}

int tty_keys_fd() {
    return tty_console.keys_fd >= 0 ? tty_console.keys_fd : tty_console.console;
}

int tty_write_fd() {
    return tty_console.write_fd >= 0 ? tty_console.write_fd : tty_console.console;
}

int tty_write_within(const void* bytes, size_t count, double seconds) {
    const auto* at = static_cast<const uint8_t*>(bytes);
    // Without a descriptor of its own that does not wait, the terminal is written in parts small
    // enough that one it has room for (poll) does not wait either.
    const bool own = tty_console.write_fd >= 0;
    const int fd = tty_write_fd();
    const bool waits = own || terminal;
    if (tty_console.stalled && seconds > tty_stall_seconds) {
        seconds = tty_stall_seconds;
    }
    timespec since;
    clock_gettime(CLOCK_MONOTONIC, &since);
    while (count > 0) {
        const ssize_t wrote = write(fd, at, own || !terminal ? count : std::min<size_t>(count, 128));
        if (wrote > 0) {
            at += wrote;
            count -= static_cast<size_t>(wrote);
            clock_gettime(CLOCK_MONOTONIC, &since);
            continue;
        }
        if (wrote < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
            tty_console.gone = tty_console.gone || errno == EIO;
            return errno != 0 ? errno : EIO;
        }
        if (!waits || (wrote < 0 && errno == EINTR)) {
            continue;
        }
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        const double waited = static_cast<double>(now.tv_sec - since.tv_sec) +
                              static_cast<double>(now.tv_nsec - since.tv_nsec) / 1e9;
        if (waited >= seconds) {
            tty_console.stalled = 1;
            return ETIMEDOUT;
        }
        pollfd ready{fd, POLLOUT, 0};
        poll(&ready, 1, static_cast<int>((seconds - waited) * 1000) + 1);
    }
    tty_console.stalled = 0;
    return 0;
}

int tty_write(const void* bytes, size_t count) {
    return tty_write_within(bytes, count, write_seconds);
}

int tty_write_line(const uint8_t* text, uint8_t length) {
    std::string line;
    charset->encode(text, length, line);
    line += terminal_adds_cr || !terminal ? "\n" : "\r\n";  // a file or pipe takes LF
    return tty_write(line.data(), line.size());
}

std::string tty_line_for(int fd, const char* line, size_t length) {
    std::string out(line, length);
    termios mode;
    if (out.size() >= 2 && out.compare(out.size() - 2, 2, "\r\n") == 0 && isatty(fd) &&
        tcgetattr(fd, &mode) == 0 && (mode.c_oflag & OPOST) != 0 && (mode.c_oflag & ONLCR) != 0) {
        out.erase(out.size() - 2, 1);
    }
    return out;
}

void tty_write_out(const char* line, size_t length) {
    const std::string out = tty_line_for(STDOUT_FILENO, line, length);
    unsigned int console = 0;
    unsigned int standard = 0;
    if (terminal && ioctl(tty_console.console, TIOCGDEV, &console) == 0 &&
        ioctl(STDOUT_FILENO, TIOCGDEV, &standard) == 0 && console == standard) {
        tty_write(out.data(), out.size());  // as the console is written, never for ever
        return;
    }
    for (size_t at = 0; at < out.size();) {
        const ssize_t wrote = write(STDOUT_FILENO, out.data() + at, out.size() - at);
        if (wrote <= 0 && errno != EINTR) {
            return;
        }
        at += wrote > 0 ? static_cast<size_t>(wrote) : 0;
    }
}

void tty_clear_screen() {
    if (terminal && !capabilities.clear.empty()) {
        tty_write(capabilities.clear.data(), capabilities.clear.size());
    }
}
