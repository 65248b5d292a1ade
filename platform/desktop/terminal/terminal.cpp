// terminal.cpp -- the picture drawn in the terminal itself, where no window can open.
#include "platform/desktop/terminal/terminal.h"

#include <signal.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gfx/frame.h"
#include "platform/common/pace.h"
#include "platform/desktop/clock.h"
#include "platform/desktop/terminal/blocks.h"
#include "platform/desktop/terminal/console.h"
#include "platform/desktop/terminal/link.h"
#include "platform/desktop/terminal/query.h"
#include "platform/desktop/terminal/terminfo.h"
#include "platform/desktop/terminal/way.h"

namespace {

// How long the terminal has to answer what it can show. Terminals answer at once, and end the
// wait with their device attributes; this is for those that ignore the questions, and for the
// time a remote link takes: at the end of an ssh session the answers come a round trip later,
// which over a long link (a satellite's, 600 ms each way) is more than a local terminal's wait.
constexpr double query_seconds = 0.5;
constexpr double ssh_query_seconds = 2.0;

// The way to draw, chosen at open, and the way drawn now (half blocks where the terminal is too
// small for the way chosen).
const TtyWay* way = &tty_blocks_way;
const TtyWay* drawing = &tty_blocks_way;
TtyColour colour = TtyColour::xterm_256;
TtyCell cell{8, 16};
TtyAbilities abilities;
std::string leave;        // what gives the screen back, the picture's image first
TtyLink link;             // the frames on their way, and the terminal's answers back
std::string before_next;  // what the next frame begins with: a question, a clear
const DisplayEvents* events;  // while open: where its keys go
// Where the link is too slow for the way's images (one would hold a key up for long), the
// picture goes in half blocks, in pieces, until the link's budget takes the image that did not
// fit: its size, 0 while images go.
size_t image_refused = 0;

// The terminal's size in cells, and in pixels when the kernel knows them (else 0); a size out of
// bounds (query.h) is not known: 80x24 cells, or pixels unknown.
winsize read_winsize() {
    winsize size{};
    if (ioctl(tty_fd(), TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0 ||
        size.ws_col > tty_most_cells || size.ws_row > tty_most_cells) {
        size = winsize{24, 80, 0, 0};
    }
    if (size.ws_xpixel > tty_most_pixels || size.ws_ypixel > tty_most_pixels) {
        size.ws_xpixel = size.ws_ypixel = 0;
    }
    return size;
}

// For the tests: INTRO_FRAME_LOG set, the way and the place of the picture after each change.
void log_place(const char* what, int width, int height, const char* unit) {
    if (std::getenv("INTRO_FRAME_LOG") != nullptr) {
        std::fprintf(stderr, "terminal picture now: %s, %dx%d %s\n", what, width, height, unit);
    }
}

// Half blocks in place of the way chosen, over screen.
TtyPlaced draw_in_blocks(const TtySize& screen) {
    drawing = &tty_blocks_way;
    drawing->open(TtyPaint{colour, tty_is_utf8(), &tty_terminal()});
    return drawing->place(screen);
}

// The size after a change: a cell keeps its pixels unless the kernel's pixel size says otherwise,
// and is made smaller where the terminal has grown past the bounds with it. A terminal too small
// for the way chosen (sixel, for one image at 4:3) is drawn in half blocks until it grows; one
// that told its largest image is asked again (xterm's is its window's size when asked), and
// drawn anew when it answers (take_largest_told).
void read_size(bool ask_again = true) {
    const winsize size = read_winsize();
    if (size.ws_xpixel >= size.ws_col && size.ws_ypixel >= size.ws_row) {
        cell = TtyCell{size.ws_xpixel / size.ws_col, size.ws_ypixel / size.ws_row};
    }
    TtyAbilities kept;
    kept.cell_width = cell.width;
    kept.cell_height = cell.height;
    cell = tty_cell_pixels(kept, size.ws_col, size.ws_row, 0, 0);
    const TtyWay* was = drawing;
    drawing = way;
    image_refused = 0;
    if (ask_again && abilities.graphic_width > 0) {
        before_next += way->size_question;
    }
    const TtySize screen{size.ws_col,  size.ws_row,           cell.width,
                           cell.height, abilities.graphic_width, abilities.graphic_height};
    TtyPlaced placed = way->place(screen);
    if (!placed.fits) {
        placed = draw_in_blocks(screen);
    }
    if (!way->always_fits) {
        log_place(drawing->name, placed.width, placed.height, placed.unit);
        if (drawing != was) {
            before_next += "\x1B[0m\x1B[2J";  // the other way's picture
        }
    }
}

void fall_back_to_blocks(size_t image_bytes) {
    image_refused = std::max<size_t>(image_bytes, 1);
    before_next += way->erase() + "\x1B[0m\x1B[2J";
    const winsize size = read_winsize();
    draw_in_blocks(TtySize{size.ws_col, size.ws_row, cell.width, cell.height, 0, 0});
    log_place("half blocks while the link is slow", size.ws_col, size.ws_row, "cells");
}

void draw(const uint8_t* frame, std::string& out) {
    out += before_next;
    before_next.clear();
    if (drawing == way && way->images) {
        const size_t start = out.size();
        drawing->draw(frame, out, SIZE_MAX);
        const size_t image = out.size() - start;
        if (image <= link.flow.piece_budget()) {
            return;
        }
        out.resize(start);
        fall_back_to_blocks(image);  // the way forgets the image when placed again
        out += before_next;
        before_next.clear();
    }
    drawing->draw(frame, out, link.flow.frame_budget(clock_seconds()));
}

// The way to draw: forced by ZORVANE_PICTURE, else asked of the terminal (on the picture's
// screen already, where a terminal that shows the questions as text shows them unseen). A way
// forced that asks nothing is drawn without asking.
// For the tests: INTRO_FRAME_LOG set, the way and the time the asking took go to standard error.
void choose_way() {
    const char* forced = std::getenv("ZORVANE_PICTURE");
    abilities = TtyAbilities{};
    const double asked_at = clock_seconds();
    const TtyWay* forced_way = tty_forced_way(forced);
    const bool ask = forced_way == nullptr || tty_way_asks(*forced_way);
    if (ask) {
        abilities = tty_ask(tty_fd(), tty_keys_fd(),
                            tty_is_ssh_terminal() ? ssh_query_seconds : query_seconds, link.typed);
    }
    way = tty_choose_way(abilities, forced);
    link.start(ask, asked_at, abilities);
    before_next.clear();
    tty_keys_to_display(true);
    const winsize size = read_winsize();
    cell = tty_cell_pixels(abilities, size.ws_col, size.ws_row, size.ws_xpixel, size.ws_ypixel);
    if (std::getenv("INTRO_FRAME_LOG") != nullptr) {
        std::fprintf(stderr,
                     "terminal picture: %s, cell %dx%d, largest image %dx%d, asked in %.1f ms\n",
                     way->name, cell.width, cell.height, abilities.graphic_width,
                     abilities.graphic_height, (clock_seconds() - asked_at) * 1000);
    }
}

// Where terminfo lacked TERM, the entry of its family that was used instead, told once the
// picture and the closing text have gone.
void tell_entry() {
    const TtyTerminal& terminal = tty_terminal();
    std::fprintf(stderr, "zorvane-intro: the terminal (TERM=%s) is not known to terminfo; drawn "
                 "as %s\n", terminal.name.c_str(), terminal.entry.c_str());
}

// Started in the background, it stops until the shell brings it to the foreground; only where
// the terminal can show the picture, which terminfo tells without it.
bool tty_open(const DisplayEvents& given, char* why, size_t why_size) {
    events = &given;
    if (!tty_is_controlling()) {
        std::snprintf(why, why_size, "no terminal to draw the picture in and read the keys from");
        return false;
    }
    std::string why_not;
    if (!tty_can_draw(tty_terminal(), std::getenv("COLORTERM"), colour, why_not)) {
        std::snprintf(why, why_size, "%s", why_not.c_str());
        return false;
    }
    if (!tty_wait_for_foreground()) {
        std::snprintf(why, why_size, "the picture in the terminal must run in the foreground");
        return false;
    }
    tty_raw();  // the answers unechoed, and read as they come
    if (!tty_has_keyboard()) {
        std::snprintf(why, why_size, "the terminal is in use by another zorvane-intro");
        tty_restore();
        return false;
    }
    leave = tty_leave_screen(&tty_terminal());
    size_t longest_erase = 0;
    for (size_t i = 0; i < tty_way_count; ++i) {
        longest_erase = std::max(longest_erase, tty_ways[i]->erase().size());
    }
    if (leave.size() + longest_erase > tty_most_restore_bytes) {
        std::snprintf(why, why_size, "the terminal's way back from the picture's screen is %zu "
                      "bytes long, more than %zu", leave.size(), tty_most_restore_bytes);
        tty_restore();
        return false;
    }
    tty_set_restore_bytes(leave.c_str());
    const std::string enter = tty_enter_screen(&tty_terminal());
    tty_write(enter.data(), enter.size());
    choose_way();
    way->open(TtyPaint{colour, tty_is_utf8(), &tty_terminal()});
    leave = way->erase() + leave;
    // A stop while the terminal answered has given the screen back: the picture's screen is
    // taken again once the program is continued (tty_resume), and nothing lands on the shell's.
    sigset_t before;
    tty_hold_stops(before);
    if (tty_screen_shown()) {
        tty_set_restore_bytes(leave.c_str());
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    read_size(false);
    link.restart(tty_terminal().clear);  // anything the questions left on the screen
    static const FrameBuffer black{};
    link.request_if_idle();  // its answer measures the round trip
    draw(black.pixels, link.pending());
    link.request_after_frame();
    link.send();
    const TtyTerminal& terminal = tty_terminal();
    if (terminal.entry != terminal.name) {
        static bool told = false;
        if (!told) {
            told = true;
            std::atexit(tell_entry);
        }
    }
    return true;
}

// A frame comes only once the terminal has taken the one before, and the link holds little: a
// slow terminal is sent the newest frame when it is ready again, and the frames between are
// dropped.
void tty_show(const FrameBuffer& frame) {
    link.take_answers();
    // Continued in the background, nothing is sent until the program is brought back (tty_poll
    // waits for that): the terminal's answers would reach the shell.
    if (!tty_is_keyboard() || link.send() != TtyLink::Sent::all ||
        link.flow.allowance(clock_seconds()) == 0) {
        return;
    }
    // The link may take the images again.
    if (image_refused != 0 && link.flow.piece_budget() > image_refused + image_refused / 4) {
        read_size(false);
    }
    link.request_if_idle();
    draw(frame.pixels, link.pending());
    link.request_after_frame();
    link.send_for(drawing->images ? vga_frame_seconds / 2 : 0);
}

// In the background the picture waits, as a terminal program does, until it is brought back.
void tty_poll() {
    if (tty_gone()) {
        events->lost("the terminal has hung up");
        return;
    }
    if (!tty_is_keyboard()) {
        tty_wait_for_foreground();
    }
    link.take_answers();
    if (!link.typed.empty()) {
        std::vector<uint16_t> words;
        const auto* bytes = reinterpret_cast<const uint8_t*>(link.typed.data());
        tty_decode_keys(bytes, link.typed.size(), words);
        link.typed.clear();
        for (uint16_t word : words) {
            events->key(word);
        }
    }
    // A new largest image matters to the way that asks for it.
    const bool largest_told = link.take_largest_told() && way->size_question[0] != '\0';
    if (tty_take_resize()) {
        read_size();
    } else if (largest_told) {
        read_size(false);
    }
}

// The frame in flight was cut short: what the terminal shows is drawn anew, at its size now.
void tty_resume() {
    link.restart(tty_enter_screen(&tty_terminal()));
    link.flow.restart(clock_seconds());
    tty_set_restore_bytes(leave.c_str());
    read_size();
}

// What has not been sent of the frame in flight is dropped, and where the terminal answers (the
// link may be slow), what the terminal has not yet taken too: the bytes leaving the screen then
// come at once.
void tty_close() {
    link.finish(leave);
    tty_set_restore_bytes(nullptr);
    for (size_t i = 0; i < tty_way_count; ++i) {
        tty_ways[i]->close();
    }
    before_next.clear();
}

// The closing text written, the terminal's last answers are read before its mode is given back.
void tty_settle() {
    link.settle();
    tty_keys_to_display(false);
    link.close();
}

}  // namespace

const Display tty_display = {"terminal", "cannot draw in the terminal", nullptr, tty_open, tty_show,
                             tty_poll,   tty_close,                     tty_resume, nullptr,
                             tty_settle};
