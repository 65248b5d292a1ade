// main.cpp -- the desktop program: its entry and the platform services over a display and the
// terminal it was started from.
#include "platform/desktop/display.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/intro.h"
#include "gfx/frame.h"
#include "platform/common/console_font.h"
#include "platform/common/host_location.h"
#include "platform/common/key_buffer.h"
#include "platform/common/pace.h"
#include "platform/common/runtime_error.h"
#include "platform/desktop/clock.h"
#include "platform/desktop/terminal/console.h"
#include "platform/platform.h"

namespace {

// The I/O code a console line that cannot be written reports: 101, disk write error.
constexpr uint16_t console_write_failed = 101;

// Word left by closing the window: it ends the animation as Escape would.
constexpr uint16_t close_word = 0x011B;

const Display* display;  // while the picture shows
KeyBuffer keys;
FrameBuffer screen;
FramePace pace;
std::vector<uint16_t> typed;

// For the pace test: INTRO_FRAME_LOG set, every 35th frame is reported on standard error.
bool frame_log;

// Why the display asked for did not open, where another took its place: told once the picture
// has ended, where the terminal's own screen would not hide it.
char instead[300];

void close_display() {
    if (display != nullptr) {
        display->close();
        display = nullptr;
    }
}

[[noreturn]] void quit(int status) {
    std::fflush(stdout);
    close_display();
    tty_restore();
    if (instead[0] != '\0') {
        std::fprintf(stderr, "zorvane-intro: %s\n", instead);
    }
    std::exit(status);
}

// SIGINT from the terminal is the keyboard break, as Ctrl+Break is in the window.
void take_signals() {
    if (tty_take_interrupt()) {
        break_event();
    }
}

void poll_input() {
    if (display != nullptr) {
        display->poll();
    }
    if (tty_keep()) {
        // Continued after a stop: on from the frame it was at, not racing through those missed.
        pace = FramePace{};
        if (display != nullptr && display->resume != nullptr) {
            display->resume();
        }
    }
    typed.clear();
    tty_read_keys(typed);
    for (uint16_t word : typed) {
        key_event(word);
    }
    take_signals();
}

void check_break() {
    if (!keys.take_break()) {
        return;
    }
    close_display();  // a picture in the terminal would take the line with it
    static const uint8_t caret_c[] = {'^', 'C'};
    tty_write_line(caret_c, 2);
    quit(255);
}

}  // namespace

void key_event(uint16_t word) {
    keys.push(word);
}

void break_event() {
    keys.push_break();
}

void close_event() {
    keys.push(close_word);
}

// Nothing of the display is touched: whatever it would do now goes through the connection that
// has gone. Standard output holds nothing yet while the picture shows.
void display_lost(const char* what) {
    display = nullptr;
    tty_restore();
    std::fprintf(stderr, "zorvane-intro: %s\n", what);
    std::fflush(stderr);
    _exit(1);
}

TextMode startup_mode;
FrameBuffer* vga_screen;

void console_startup() {
    tty_startup();
    startup_mode = TextMode{3, 0};
    frame_log = std::getenv("INTRO_FRAME_LOG") != nullptr;
}

// Each display that does not open is told in its own words ("cannot open a window: ..."), and
// one not asked for only as an aside, after the others.
void enter_graphics_mode() {
    char reasons[600] = "";
    char asides[300] = "";
    for (int i = 0; i < display_count; ++i) {
        const Display& each = *displays[i];
        char why[256] = "no display";
        if (each.open(why, sizeof why)) {
            display = &each;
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

const Font8x16* query_font_8x16() {
    return &console_font_8x16;
}

void screen_written() {
    const PaceStep step = pace_frame(pace, clock_seconds());
    if (step.show) {
        clock_wait_until(step.show_at);
        display->show(screen);
    }
    if (frame_log && pace.frames % 35 == 0) {
        std::fprintf(stderr, "frames %llu\n", static_cast<unsigned long long>(pace.frames));
    }
    poll_input();
}

void restore_text_mode(TextMode) {
    close_display();
    vga_screen = nullptr;
    tty_restore();
    tty_clear_screen();
}

bool key_waiting() {
    take_signals();
    return keys.waiting();
}

uint8_t read_key() {
    while (!keys.waiting()) {
        clock_wait_until(clock_seconds() + 0.01);
        poll_input();
    }
    const uint8_t code = keys.read();
    check_break();
    return code;
}

uint16_t console_write_line(const uint8_t* text, uint8_t length) {
    if (const int failed = tty_write_line(text, length)) {
        // The status alone would not say what failed, and standard output may be what did.
        std::fprintf(stderr, "zorvane-intro: cannot write the closing text to %s: %s\n",
                     tty_is_controlling() ? "the terminal" : "standard output",
                     std::strerror(failed));
        return console_write_failed;
    }
    take_signals();
    check_break();
    return 0;
}

void exit_program(uint8_t status) {
    quit(status);
}

void fatal_stop(uint16_t code) {
    uint16_t segment = 0;
    uint16_t offset = 0;
    host_fault_location(__builtin_return_address(0), segment, offset);
    char line[runtime_error_line_bytes];
    const int bytes = format_runtime_error(line, code, segment, offset);
    close_display();  // as for the break's line
    std::fwrite(line, 1, static_cast<size_t>(bytes), stdout);
    quit(code);
}

int main() {
    console_startup();
    run_intro();
}
