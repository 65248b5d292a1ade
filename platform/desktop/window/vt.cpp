// vt.cpp -- the Linux virtual console under the picture on the screen: its modes and switches.
#include "platform/desktop/window/vt.h"

#include <dirent.h>
#include <drm.h>
#include <fcntl.h>
#include <linux/kd.h>
#include <linux/vt.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/desktop/signals.h"

namespace {

// The signals the console sends when another console is asked for, and when this one is back.
constexpr int release_signal = SIGUSR1;
constexpr int acquire_signal = SIGUSR2;

int console = -1;  // the controlling terminal, when it is a virtual console
bool recorded = false;
int record_error = 0;  // why the modes could not be read
int found_display_mode = KD_TEXT;
int found_keyboard = K_UNICODE;
vt_mode found_switching{};
// These are volatile sig_atomic_t because signal handlers read or set them while the main code
// runs.
volatile sig_atomic_t taken = 0;  // in graphics mode, its switches the program's
volatile sig_atomic_t device = -1;
volatile sig_atomic_t release_asked = 0;
volatile sig_atomic_t acquire_asked = 0;
volatile sig_atomic_t away = 0;
volatile sig_atomic_t saved_errors = -1;  // standard error while it writes nowhere

// Only notes the request: the kernel holds the switch until VT_RELDISP answers it, in
// window_vt_poll or window_vt_give_back.
void on_release(int) {
    release_asked = 1;
}

void on_acquire(int) {
    acquire_asked = 1;
}

}  // namespace

bool window_vt_is_console() {
    if (console < 0) {
        // Once found to be a console, the descriptor stays open for all later calls; KDGKBTYPE
        // fails on other terminals, such as a terminal window's, and the next call tries again.
        const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
        char type = 0;
        if (fd >= 0 && ioctl(fd, KDGKBTYPE, &type) == 0) {
            console = fd;
        } else if (fd >= 0) {
            close(fd);
        }
    }
    return console >= 0;
}

void window_vt_record() {
    // While taken, the modes are the program's own: recording them would make give_back restore
    // graphics mode.
    if (!window_vt_is_console() || taken) {
        return;
    }
    // The chain stops at the first refusal, so errno is still that call's when it is kept below.
    recorded = ioctl(console, KDGETMODE, &found_display_mode) == 0 &&
               ioctl(console, KDGKBMODE, &found_keyboard) == 0 &&
               ioctl(console, VT_GETMODE, &found_switching) == 0;
    record_error = recorded ? 0 : errno;
}

bool window_vt_take(char* why, size_t why_size) {
    if (!recorded) {
        std::snprintf(why, why_size, "cannot read the console's modes: %s", std::strerror(record_error));
        return false;
    }
    // The handlers go in before VT_SETMODE, since SIGUSR1 and SIGUSR2 end a program that has none.
    signals_install(release_signal, on_release, SA_RESTART);
    signals_install(acquire_signal, on_acquire, SA_RESTART);
    vt_mode switching = found_switching;
    switching.mode = VT_PROCESS;
    switching.relsig = release_signal;
    switching.acqsig = acquire_signal;
    switching.frsig = 0;
    if (ioctl(console, VT_SETMODE, &switching) != 0) {
        std::snprintf(why, why_size, "cannot take the console's switching: %s", std::strerror(errno));
        return false;
    }
    // Set before the graphics mode, so that a give_back from a signal handler in between still
    // restores the console.
    taken = 1;
    away = 0;
    ioctl(console, KDSETMODE, KD_GRAPHICS);
    if (device >= 0) {
        ioctl(device, DRM_IOCTL_SET_MASTER, 0);  // again, where a stop let it go
    }
    return true;
}

void window_vt_give_back() {
    if (taken) {
        // Answered while switching is still the program's; after VT_SETMODE the kernel no longer
        // waits for this reply.
        if (release_asked) {
            ioctl(console, VT_RELDISP, 1);  // the switch asked for goes ahead
            release_asked = 0;
        }
        ioctl(console, KDSETMODE, found_display_mode);
        ioctl(console, KDSKBMODE, found_keyboard);
        ioctl(console, VT_SETMODE, &found_switching);
        taken = 0;
    } else if (recorded) {
        ioctl(console, KDSKBMODE, found_keyboard);  // as it was before SDL's input set its own
    }
    if (device >= 0) {
        ioctl(device, DRM_IOCTL_DROP_MASTER, 0);
    }
    if (saved_errors >= 0) {
        dup2(saved_errors, STDERR_FILENO);
        close(saved_errors);
        saved_errors = -1;
    }
}

void window_vt_find_device() {
    int found = -1;
    if (DIR* const fds = opendir("/proc/self/fd")) {
        while (const dirent* entry = readdir(fds)) {
            char link[sizeof "/proc/self/fd/" + sizeof entry->d_name];
            char target[64] = "";
            std::snprintf(link, sizeof link, "/proc/self/fd/%s", entry->d_name);
            // readlink writes no terminator: target starts all zero and its last byte is held
            // back, so the text always ends. Thirteen characters are compared, the length of
            // "/dev/dri/card", which leaves out render nodes such as /dev/dri/renderD128.
            const ssize_t length = readlink(link, target, sizeof target - 1);
            if (length > 0 && std::strncmp(target, "/dev/dri/card", 13) == 0) {
                found = std::atoi(entry->d_name);
                break;
            }
        }
        closedir(fds);
    }
    // With no match this sets -1, and the DRM calls elsewhere are skipped.
    window_vt_set_device(found);
}

void window_vt_set_device(int drm_fd) {
    device = drm_fd;
}

WindowVtSwitch window_vt_poll() {
    if (!taken) {
        return WindowVtSwitch::none;
    }
    // The release is looked at first, and one switch is answered per call: if both signals have
    // come, this call gives away and the next gives back.
    if (release_asked) {
        release_asked = 0;
        // The device is let go before the switch is allowed, so that whoever owns the next console
        // can become DRM master at once; coming back runs the other way, acknowledged first and
        // then taken.
        if (device >= 0) {
            ioctl(device, DRM_IOCTL_DROP_MASTER, 0);
        }
        ioctl(console, VT_RELDISP, 1);
        away = 1;
        return WindowVtSwitch::away;
    }
    if (acquire_asked) {
        acquire_asked = 0;
        ioctl(console, VT_RELDISP, VT_ACKACQ);
        if (device >= 0) {
            ioctl(device, DRM_IOCTL_SET_MASTER, 0);
        }
        away = 0;
        return WindowVtSwitch::back;
    }
    return WindowVtSwitch::none;
}

bool window_vt_shown() {
    return taken != 0 && away == 0;
}

void window_vt_quiet_errors() {
    // A second call must not go on: it would save /dev/null as the standard error to restore.
    if (saved_errors >= 0 || isatty(STDERR_FILENO) == 0) {
        return;
    }
    const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
    // The copy gets the lowest free number from 3 up, so it cannot fill a closed standard
    // descriptor.
    const int saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (nowhere >= 0 && saved >= 0) {
        // Kept before dup2 replaces standard error, so a give_back from a signal handler can
        // already restore it. If either descriptor is lacking, standard error stays as it was.
        saved_errors = saved;
        dup2(nowhere, STDERR_FILENO);
    } else if (saved >= 0) {
        close(saved);
    }
    if (nowhere >= 0) {
        close(nowhere);
    }
}
