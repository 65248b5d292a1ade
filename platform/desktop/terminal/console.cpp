// console.cpp -- the terminal's mode, its signals, its typed keys and its lines.
#include "platform/desktop/terminal/console.h"

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <string>

#include "platform/desktop/terminal/charset.h"
#include "platform/desktop/terminal/keys.h"
#include "platform/desktop/terminal/terminfo.h"

namespace {

int console = STDOUT_FILENO;
// The terminal opened again for reading, without waiting: a read never blocks the program,
// whatever mode the terminal is in. -1 when it cannot be opened: the console is then polled
// before each read. Opened by the terminal's own name, it is locked while the program has the
// terminal raw, so that a second copy started meanwhile does not take the first one's raw mode
// for the terminal's own and give it back last.
int keys_fd = -1;
bool lockable = false;  // keys_fd is the terminal's own device file
bool controlling = false;  // console is the controlling terminal, which is also the keyboard
bool terminal = false;
bool utf8 = false;
bool terminal_adds_cr = false;  // the terminal turns LF into CR LF itself: a line ends in LF
termios found_termios;  // the mode the terminal was in when the program took it
termios raw_termios;
volatile sig_atomic_t wanted = 0;      // between tty_raw and tty_restore
volatile sig_atomic_t raw_active = 0;  // the terminal is in raw_termios, and locked
volatile sig_atomic_t interrupted = 0;
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t continued = 0;
char restore_bytes[256];
volatile sig_atomic_t restore_length = 0;
volatile sig_atomic_t screen_shown = 0;  // the restore bytes are still to be written
TtyKeys typed;
bool display_reads_keys = false;
volatile sig_atomic_t expected_answers = 0;  // the display's requests the terminal still answers
bool display_fed_keys = false;  // since the last tty_read_keys
TtyTerminal capabilities;
std::optional<Cp437Charset> charset;

void unlock() {
    if (lockable) {
        flock(keys_fd, LOCK_UN);
    }
}

// Safe in a signal handler.
void give_back() {
    const sig_atomic_t length = restore_length;
    std::atomic_signal_fence(std::memory_order_acquire);
    if (length > 0 && screen_shown) {
        ssize_t unused = write(console, restore_bytes, static_cast<size_t>(length));
        (void)unused;
        screen_shown = 0;
    }
    if (raw_active) {
        tcsetattr(console, TCSANOW, &found_termios);
        raw_active = 0;
        unlock();
    }
}

// The terminal's own device file (/dev/pts/N), which /dev/tty stands for: a name shared by
// every terminal would lock them all. From a standard stream on the same terminal, as a shell
// leaves them; nullptr when none is.
const char* own_name(int fd) {
    unsigned int device = 0;
    if (ioctl(fd, TIOCGDEV, &device) != 0) {
        return nullptr;
    }
    for (int stream = 0; stream <= 2; ++stream) {
        struct stat status;
        if (isatty(stream) && fstat(stream, &status) == 0 && major(status.st_rdev) == major(device) &&
            minor(status.st_rdev) == minor(device)) {
            return ttyname(stream);
        }
    }
    return nullptr;
}

void at_exit() {
    give_back();
}

void write_error(const char* text) {
    ssize_t unused = write(STDERR_FILENO, text, std::strlen(text));
    (void)unused;
}

// An end that neither a signal nor an exit brings: the terminal given back first, as a signal's
// handler gives it, then one line on standard error, and status 1. Allocates nothing.
[[noreturn]] void end_abruptly(const char* what, const char* detail) {
    give_back();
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

// In the background, the shell has the terminal in its own mode again (the program was stopped
// without seeing it, by SIGSTOP): the screen is given back, the mode left as the shell set it.
void lose() {
    if (raw_active) {
        raw_active = 0;
        unlock();
    }
    give_back();
}

// Records the terminal's mode and makes it raw, once the program is in the foreground and no
// other copy has it.
void take() {
    if (!wanted || raw_active || !tty_is_keyboard()) {
        return;
    }
    if (lockable && flock(keys_fd, LOCK_EX | LOCK_NB) != 0) {
        return;
    }
    if (tcgetattr(console, &found_termios) != 0) {
        unlock();
        return;
    }
    raw_termios = found_termios;
    raw_termios.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    raw_termios.c_lflag |= ISIG;
    raw_termios.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON);
    raw_termios.c_cc[VMIN] = 0;
    raw_termios.c_cc[VTIME] = 0;
    raw_termios.c_cc[VQUIT] = _POSIX_VDISABLE;
    if (found_termios.c_cc[VINTR] == _POSIX_VDISABLE) {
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
    raw_active = 1;
    if (tcsetattr(console, TCSANOW, &raw_termios) != 0) {
        raw_active = 0;
        unlock();
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

void on_interrupt(int) {
    interrupted = 1;
}

void on_resize(int) {
    resized = 1;
}

void on_continue(int) {
    continued = 1;
}

void install(int signal_number, void (*handler)(int), int flags);

// Safe in a signal handler. The answers still on their way to requests the display made (over a
// slow link) are read and dropped, for up to a second, before the terminal is given back: the
// shell would read them as typed, and a terminal in its mode would echo them. Whatever else
// comes meanwhile is dropped with them.
void drop_answers() {
    int left = expected_answers;
    expected_answers = 0;
    if (left <= 0 || !raw_active || tcgetpgrp(console) != getpgrp()) {
        return;
    }
    const int from = keys_fd >= 0 ? keys_fd : console;
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    int state = 0;  // 1: after ESC; 2: in a control sequence
    while (left > 0) {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        const long waited =
            (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
        pollfd ready{from, POLLIN, 0};
        if (waited >= 1000 || poll(&ready, 1, static_cast<int>(1000 - waited)) <= 0) {
            if (errno == EINTR && waited < 1000) {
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
    give_back();
    install(signal_number, SIG_DFL, 0);
    raise(signal_number);  // held until unblocked, since this handler blocks it
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, signal_number);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    install(signal_number, on_stop, SA_RESTART);
    continued = 1;
    errno = saved_errno;
}

// Installed with SA_RESETHAND: the signal, raised again, ends the program once this returns.
void on_ending_signal(int signal_number) {
    const int saved_errno = errno;
    drop_answers();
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
    if (fd >= 0 && tcgetattr(fd, &found_termios) == 0) {
        console = fd;
        controlling = true;
        const char* name = own_name(fd);
        lockable = name != nullptr;
        keys_fd = open(lockable ? name : "/dev/tty", O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        lockable = lockable && keys_fd >= 0;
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
    install(SIGTSTP, on_stop, SA_RESTART);
    install(SIGCONT, on_continue, SA_RESTART);
    // Whatever ends the program by exit (a library giving up, as Xlib does), the terminal first;
    // and an allocation that fails or std::terminate, from anywhere, the same.
    std::atexit(at_exit);
    std::set_new_handler(on_no_memory);
    std::set_terminate(on_terminate);
}

bool tty_is_controlling() {
    return controlling;
}

// A program in the background (zorvane-intro &) would be stopped by the terminal at its first
// change of mode or read: the terminal stays the shell's, and the window the keyboard.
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
    wanted = 1;
    take();
}

bool tty_has_keyboard() {
    return raw_active != 0;
}

bool tty_keep() {
    const bool was_continued = continued != 0;
    continued = 0;
    if (!wanted) {
        return was_continued;
    }
    if (raw_active && !tty_is_keyboard()) {
        lose();
    } else if (raw_active && was_continued) {
        // Stopped by SIGSTOP and brought back at once: whatever mode was set meanwhile, its own.
        tcsetattr(console, TCSANOW, &raw_termios);
    }
    const bool had = raw_active != 0;
    take();
    return was_continued || (!had && raw_active);
}

bool tty_wait_for_foreground() {
    if (!controlling) {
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
    while (tcsetpgrp(console, getpgrp()) != 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return tty_is_keyboard();
}

void tty_restore() {
    give_back();
    wanted = 0;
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
    screen_shown = 1;
}

bool tty_screen_shown() {
    return screen_shown != 0;
}

void tty_keys_to_display(bool display_reads) {
    display_reads_keys = display_reads;
}

void tty_expect_answers(int count) {
    expected_answers = count;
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
    if (!raw_active) {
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
}

void tty_decode_keys(const uint8_t* bytes, size_t count, std::vector<uint16_t>& words) {
    display_fed_keys = display_fed_keys || count > 0;
    tty_keys_feed(typed, bytes, count, words);
}

size_t tty_read_now(uint8_t* bytes, size_t size) {
    if (!tty_is_keyboard()) {
        return 0;  // a read from the background would stop the program
    }
    const int from = tty_keys_fd();
    pollfd ready{from, POLLIN, 0};
    if (keys_fd < 0 && poll(&ready, 1, 0) != 1) {
        return 0;
    }
    const ssize_t got = read(from, bytes, size);
    return got > 0 ? static_cast<size_t>(got) : 0;
}

int tty_keys_fd() {
    return keys_fd >= 0 ? keys_fd : console;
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
    line += terminal_adds_cr || !terminal ? "\n" : "\r\n";  // a file or pipe takes LF
    return tty_write(line.data(), line.size());
}

void tty_clear_screen() {
    if (terminal && !capabilities.clear.empty()) {
        tty_write(capabilities.clear.data(), capabilities.clear.size());
    }
}
