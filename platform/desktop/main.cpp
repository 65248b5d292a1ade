// main.cpp -- the desktop program: its entry, and the operations of the hosted program
// (platform/common/hosted.h) over a display and the terminal it was started from.
#include "platform/desktop/display.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/intro.h"
#include "gfx/frame.h"
#include "platform/common/command_line.h"
#include "platform/common/host_location.h"
#include "platform/common/hosted.h"
#include "platform/desktop/clock.h"
#include "platform/desktop/terminal/console.h"
#include "platform/platform.h"

namespace {

const Display* display;  // while the picture shows
const Display* settling; // closed, and still owed what settle waits for
FrameBuffer screen;
std::vector<uint16_t> typed;

// Why the display asked for did not open, where another took its place: told once the picture
// has ended, where the terminal's own screen would not hide it.
char instead[300];

void close_display() {
    if (display != nullptr) {
        display->close();
        settling = display->settle != nullptr ? display : nullptr;
        display = nullptr;
        tty_set_give_back(nullptr);
    }
}

void settle_display() {
    if (settling != nullptr) {
        settling->settle();
        settling = nullptr;
    }
}

[[noreturn]] void quit(int status) {
    std::fflush(stdout);
    close_display();
    settle_display();
    tty_restore();
    if (instead[0] != '\0') {
        std::fprintf(stderr, "zorvane-intro: %s\n", instead);
    }
    std::exit(status);
}

// SIGINT from the terminal is the keyboard break, as Ctrl+Break is in the window.
void take_signals() {
    if (tty_take_interrupt()) {
        hosted_break();
    }
}

void poll_input() {
    if (display != nullptr) {
        display->poll();
    }
    if (tty_keep()) {
        // Continued after a stop: on from the frame it was at, not racing through those missed.
        hosted_pace_restart();
        if (display != nullptr && display->resume != nullptr) {
            display->resume();
        }
    }
    typed.clear();
    tty_read_keys(typed);
    for (uint16_t word : typed) {
        hosted_key(word);
    }
    take_signals();
}

// Nothing of the display is touched: whatever it would do now goes through the connection that
// has gone. Standard output holds nothing yet while the picture shows.
[[noreturn]] void display_lost(const char* what) {
    display = nullptr;
    tty_restore();
    std::fprintf(stderr, "zorvane-intro: %s\n", what);
    std::fflush(stderr);
    _exit(1);
}

const DisplayEvents display_events = {hosted_key, hosted_break, hosted_close, display_lost};

void show(const FrameBuffer& frame) {
    display->show(frame);
}

// The status alone would not say what failed, and standard output may be what did.
void write_failed(int error) {
    std::fprintf(stderr, "zorvane-intro: cannot write the closing text to %s: %s\n",
                 tty_is_controlling() ? "the terminal" : "standard output", std::strerror(error));
}

void write_runtime_error(const char* line, int length) {
    close_display();  // as for the break's line
    std::fflush(stdout);
    tty_write_out(line, static_cast<size_t>(length));
}

const ProgramHelp desktop_help = {
    "zorvane-intro [--help | --version]",
    "the terminal it was started from",
    "Keys:\n"
    "  any key             ends the animation and writes the advertisement\n"
    "  Alt+Enter, F11      in the window: full screen and back\n"
    "  Ctrl+C, Ctrl+Break  break off: ^C instead of the advertisement\n"
    "  Ctrl+Z              in the terminal: stops it, until the shell's fg\n"
    "\n"
    "The picture opens in a window where a display is named (DISPLAY for X11, then\n"
    "WAYLAND_DISPLAY for Wayland; SDL_VIDEODRIVER names the one driver to try).\n"
    "Where no window opens, it is drawn in the terminal itself: as kitty graphics or\n"
    "sixel images where the terminal answers that it shows them, else in half-block\n"
    "characters. ZORVANE_PICTURE=kitty, sixel or blocks chooses the way, whatever\n"
    "the terminal answers.\n",
    "-h, --help",
    "no display and no terminal to draw in, or the display was lost",
    "The manual page: man zorvane-intro (dist/zorvane-intro.6 in the sources).",
    false,
};

const HostedLayer desktop = {clock_seconds, clock_wait_until, false, show, poll_input, nullptr, take_signals,
                             close_display, tty_write_line, write_failed, write_runtime_error,
                             host_fault_location, quit, hosted_frame_log};

}  // namespace

void console_startup() {
    tty_startup();
    hosted_start(desktop);
}

// Each display that does not open is told in its own words ("cannot open a window: ..."), and
// one not asked for only as an aside, after the others.
void enter_graphics_mode() {
    char reasons[600] = "";
    char asides[300] = "";
    for (int i = 0; i < display_count; ++i) {
        const Display& each = *displays[i];
        char why[256] = "no display";
        if (each.open(display_events, why, sizeof why)) {
            display = &each;
            tty_set_give_back(each.give_back);
            break;
        }
        if (each.wanted != nullptr && !each.wanted()) {
            const size_t used = std::strlen(asides);
            std::snprintf(asides + used, sizeof asides - used, "%s%s", used > 0 ? "; " : "", why);
            continue;
        }
        const size_t used = std::strlen(reasons);
        std::snprintf(reasons + used, sizeof reasons - used, "%s%s: %s", used > 0 ? "; " : "",
                      each.cannot, why);
    }
    if (display == nullptr) {
        std::fprintf(stderr, "zorvane-intro: %s%s%s%s\n", reasons, asides[0] != '\0' ? " (" : "",
                     asides, asides[0] != '\0' ? ")" : "");
        quit(1);
    }
    if (reasons[0] != '\0') {
        std::snprintf(instead, sizeof instead, "the picture was drawn in the %s instead: %.250s",
                      display->name, reasons);
    }
    std::memset(screen.pixels, 0, sizeof screen.pixels);
    vga_screen = &screen;
    tty_raw();
}

// A display still owed its terminal's answers keeps the program's mode until the end (quit).
void restore_text_mode(TextMode) {
    close_display();
    vga_screen = nullptr;
    if (settling == nullptr) {
        tty_restore();
    }
    tty_clear_screen();
}

void exit_program(uint8_t status) {
    quit(status);
}

int main(int argc, char** argv) {
    if (const int status = answer_command_line(argc, argv, desktop_help); status >= 0) {
        return status;
    }
    console_startup();
    run_intro();
}
