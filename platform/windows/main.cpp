// main.cpp -- the Windows program: its entry, and the operations of the hosted program
// (platform/common/hosted.h) over its window and the console it was started from.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/intro.h"
#include "gfx/frame.h"
#include "platform/common/command_line.h"
#include "platform/common/host_location.h"
#include "platform/common/hosted.h"
#include "platform/platform.h"
#include "platform/windows/clock.h"
#include "platform/windows/console.h"
#include "platform/windows/events.h"
#include "platform/windows/window.h"

namespace {

bool window_shown;  // while the picture shows
FrameBuffer screen;

void close_window() {
    if (window_shown) {
        window_close();
        window_shown = false;
    }
}

[[noreturn]] void quit(int status) {
    std::fflush(stdout);
    close_window();
    console_restore();
    clock_shutdown();
    ExitProcess(static_cast<UINT>(status));
}

// Ctrl+C and Ctrl+Break typed in the console are the keyboard break, as in the window.
void take_breaks() {
    while (console_take_break()) {
        hosted_break();
    }
}

void poll_input() {
    if (window_shown) {
        window_poll();
    }
    console_read_keys();
    take_breaks();
}

const WindowsEvents events = {hosted_key, hosted_break, hosted_close, hosted_pace_restart};

int write_line(const uint8_t* text, uint8_t length) {
    return console_put_line(text, length) ? 0 : 1;
}

// Started by a double-click, the console goes with the program: the line stays until a key.
void write_runtime_error(const char* line, int length) {
    console_write_stdout(line, length);
    if (console_alone()) {
        console_wait_key();
    }
}

const ProgramHelp windows_help = {
    "zorvane-intro [--help | /? | --version]",
    "the console it was started from",
    "Keys, in the window or typed in the console:\n"
    "  any key             ends the animation and writes the advertisement\n"
    "  Alt+Enter, F11      full screen and back\n"
    "  Ctrl+C, Ctrl+Break  break off: ^C instead of the advertisement\n"
    "\n"
    "The picture opens in a window of its own, \"Zorvane Net\"; closing it ends the\n"
    "animation as a key does. Started by a double-click, the program has a console\n"
    "of its own, which stays after the advertisement until a key is pressed there.\n",
    "/?, -h, --help",
    "the window could not be opened",
    "More in README.txt, beside the program.",
    true,
};

const HostedLayer windows = {clock_seconds, clock_wait_until, false, window_show, poll_input, nullptr,
                             take_breaks, close_window, write_line, nullptr, write_runtime_error,
                             host_fault_location, quit, hosted_frame_log};

}  // namespace

// For the pace tests: INTRO_COARSE_TIMER set, the frames are timed as on a Windows without the
// high-resolution timer.
void console_startup() {
    console_open(events);
    clock_startup(std::getenv("INTRO_COARSE_TIMER") == nullptr);
    window_dpi_awareness();
    hosted_start(windows);
}

void enter_graphics_mode() {
    char why[256] = "no window";
    if (!window_open(events, why, sizeof why)) {
        std::fprintf(stderr, "zorvane-intro: cannot open a window: %s\n", why);
        std::fflush(stderr);
        if (console_alone()) {
            console_wait_key();  // a double-click's console would take the reason with it
        }
        quit(1);
    }
    window_shown = true;
    std::memset(screen.pixels, 0, sizeof screen.pixels);
    vga_screen = &screen;
}

void restore_text_mode(TextMode) {
    close_window();
    vga_screen = nullptr;
    console_clear();
}

void exit_program(uint8_t status) {
    // Started by a double-click, the console is the program's own and goes with it: it stays
    // until a key has been read there.
    if (console_alone() && !console_wait_key()) {
        static const uint8_t caret_c[] = {'^', 'C'};
        console_put_line(caret_c, 2);
        quit(255);
    }
    quit(status);
}

int main(int argc, char** argv) {
    if (const int status = answer_command_line(argc, argv, windows_help); status >= 0) {
        return status;
    }
    console_startup();
    run_intro();
}
