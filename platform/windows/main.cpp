// main.cpp -- the Windows program: its entry and the platform services over its window and the
// console it was started from.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/intro.h"
#include "gfx/frame.h"
#include "platform/common/console_font.h"
#include "platform/common/host_location.h"
#include "platform/common/key_buffer.h"
#include "platform/common/pace.h"
#include "platform/common/runtime_error.h"
#include "platform/platform.h"
#include "platform/windows/clock.h"
#include "platform/windows/console.h"
#include "platform/windows/events.h"
#include "platform/windows/window.h"

namespace {

// The I/O code a console line that cannot be written reports: 101, disk write error.
constexpr uint16_t console_write_failed = 101;

// Word left by closing the window: it ends the animation as Escape would.
constexpr uint16_t close_word = 0x011B;

bool window_shown;  // while the picture shows
KeyBuffer keys;
FrameBuffer screen;
FramePace pace;

// For the pace tests: INTRO_FRAME_LOG set, every 35th frame is reported on standard error;
// INTRO_COARSE_TIMER set, the frames are timed as on a Windows without the high-resolution timer.
bool frame_log;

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
        break_event();
    }
}

void poll_input() {
    if (window_shown) {
        window_poll();
    }
    console_read_keys();
    take_breaks();
}

void check_break() {
    if (!keys.take_break()) {
        return;
    }
    close_window();
    static const uint8_t caret_c[] = {'^', 'C'};
    console_put_line(caret_c, 2);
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

void pace_restart() {
    pace = FramePace{};
}

TextMode startup_mode;
FrameBuffer* vga_screen;

void console_startup() {
    console_open();
    clock_startup(std::getenv("INTRO_COARSE_TIMER") == nullptr);
    window_dpi_awareness();
    startup_mode = TextMode{3, 0};
    frame_log = std::getenv("INTRO_FRAME_LOG") != nullptr;
}

void enter_graphics_mode() {
    char why[256] = "no window";
    if (!window_open(why, sizeof why)) {
        std::fprintf(stderr, "zorvane-intro: cannot open a window: %s\n", why);
        quit(1);
    }
    window_shown = true;
    std::memset(screen.pixels, 0, sizeof screen.pixels);
    vga_screen = &screen;
}

const Font8x16* query_font_8x16() {
    return &console_font_8x16;
}

void screen_written() {
    const PaceStep step = pace_frame(pace, clock_seconds());
    if (step.show) {
        clock_wait_until(step.show_at);
        window_show(screen);
    }
    if (frame_log && pace.frames % 35 == 0) {
        std::fprintf(stderr, "frames %llu\n", static_cast<unsigned long long>(pace.frames));
        std::fflush(stderr);
    }
    poll_input();
}

void restore_text_mode(TextMode) {
    close_window();
    vga_screen = nullptr;
    console_clear();
}

bool key_waiting() {
    take_breaks();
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
    if (!console_put_line(text, length)) {
        return console_write_failed;
    }
    take_breaks();
    check_break();
    return 0;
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

void fatal_stop(uint16_t code) {
    uint16_t segment = 0;
    uint16_t offset = 0;
    host_fault_location(__builtin_return_address(0), segment, offset);
    char line[runtime_error_line_bytes];
    const int bytes = format_runtime_error(line, code, segment, offset);
    console_write_stdout(line, bytes);
    if (console_alone()) {
        console_wait_key();
    }
    quit(code);
}

int main() {
    console_startup();
    run_intro();
}
