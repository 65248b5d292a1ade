// web.cpp -- the platform services in a web page: a canvas for the screen, the page's keys.
//
// The program runs as it does everywhere else: run_intro's loop blocks, and the page stays alive
// because the waits below hand the browser its event loop (the build is asyncified). Pictures go
// to the page as RGBA; the page draws the newest one at each display refresh.
#include <emscripten.h>

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "app/intro.h"
#include "gfx/frame.h"
#include "platform/common/console_font.h"
#include "platform/common/key_buffer.h"
#include "platform/common/pace.h"
#include "platform/common/runtime_error.h"
#include "platform/common/vga_palette.h"
#include "platform/platform.h"

// The page's side (platform/web/intro_library.js).
extern "C" {
void web_show(const uint32_t* rgba, int width, int height, uint32_t frame);
void web_wait_refresh();  // returns at the page's next display refresh
int web_next_key();       // the next key word the page saw, web_break, or -1 for none
void web_standard_output(const char* text, int length);
void web_ended(int status);
}

namespace {

constexpr int web_break = 0x10000;

constexpr int text_columns = 80;
constexpr int text_rows = 25;
constexpr uint8_t text_attribute = 0x07;  // grey on black
constexpr int graphics_columns = screen_width / 8;
constexpr int graphics_rows = screen_height / 16;

struct Cell {
    uint8_t code;
    uint8_t attribute;
};

FrameBuffer screen;
uint32_t picture[text_columns * 8 * text_rows * 16];  // the RGBA the page draws
uint32_t colours[256];                                // each palette index as RGBA
Cell text_screen[text_rows][text_columns];
bool graphics;
int cursor_row;
int cursor_column;
uint32_t frames_shown;
FramePace pace;
KeyBuffer keys;
bool break_flag;

// Channels in memory order red, green, blue, alpha: the layout of the canvas's ImageData.
uint32_t rgba_of(uint8_t index) {
    const uint32_t rgb = palette_rgb(vga_default_palette, index);
    return 0xFF000000u | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | rgb >> 16;
}

void take_page_keys() {
    for (int word = web_next_key(); word >= 0; word = web_next_key()) {
        if (word == web_break) {
            break_flag = true;
            keys.push(0x0000);
        } else {
            keys.push(static_cast<uint16_t>(word));
        }
    }
}

void show_graphics(uint32_t frame) {
    for (int i = 0; i < frame_bytes; ++i) {
        picture[i] = colours[screen.pixels[i]];
    }
    web_show(picture, screen_width, screen_height, frame);
}

void show_text() {
    constexpr int width = text_columns * 8;
    const Font8x16& font = console_font_8x16;
    for (int row = 0; row < text_rows; ++row) {
        for (int column = 0; column < text_columns; ++column) {
            const Cell cell = text_screen[row][column];
            const uint32_t ink = colours[cell.attribute & 0x0F];
            const uint32_t paper = colours[(cell.attribute >> 4) & 0x07];
            for (int j = 0; j < 16; ++j) {
                const uint8_t bits = font.glyph_rows[cell.code * 16 + j];
                uint32_t* out = &picture[(row * 16 + j) * width + column * 8];
                for (int k = 0; k < 8; ++k) {
                    out[k] = (bits & (0x80 >> k)) != 0 ? ink : paper;
                }
            }
        }
    }
    web_show(picture, width, text_rows * 16, 0);
}

// The BIOS teletype in the 320x200 mode: a whole character cell, ink in colour 7 on index 0.
void put_graphics_char(uint8_t code) {
    if (cursor_column >= graphics_columns) {
        cursor_column = 0;
        ++cursor_row;
    }
    if (cursor_row >= graphics_rows) {
        return;  // below the picture; this screen does not scroll for a line this short
    }
    for (int j = 0; j < 16; ++j) {
        const uint8_t bits = console_font_8x16.glyph_rows[code * 16 + j];
        uint8_t* out = &screen.pixels[(cursor_row * 16 + j) * screen_width + cursor_column * 8];
        for (int k = 0; k < 8; ++k) {
            out[k] = (bits & (0x80 >> k)) != 0 ? 7 : 0;
        }
    }
    ++cursor_column;
}

void scroll_text_up() {
    memmove(&text_screen[0], &text_screen[1], sizeof text_screen - sizeof text_screen[0]);
    for (Cell& cell : text_screen[text_rows - 1]) {
        cell = Cell{' ', text_attribute};
    }
}

void new_text_row() {
    cursor_column = 0;
    if (++cursor_row == text_rows) {
        scroll_text_up();
        cursor_row = text_rows - 1;
    }
}

void put_text_char(uint8_t code) {
    if (cursor_column == text_columns) {
        new_text_row();
    }
    text_screen[cursor_row][cursor_column++] = Cell{code, text_attribute};
}

// Writes a line and its line end at the cursor in whichever mode is on the screen, and shows it.
void write_line(const uint8_t* text, int length) {
    if (graphics) {
        for (int i = 0; i < length; ++i) {
            put_graphics_char(text[i]);
        }
        cursor_column = 0;
        ++cursor_row;
        show_graphics(frames_shown);
    } else {
        for (int i = 0; i < length; ++i) {
            put_text_char(text[i]);
        }
        new_text_row();
        show_text();
    }
}

[[noreturn]] void end_program(uint8_t status) {
    web_ended(status);
    exit(status);
}

void check_break() {
    take_page_keys();
    if (!break_flag) {
        return;
    }
    break_flag = false;
    keys.clear();
    write_line(reinterpret_cast<const uint8_t*>("^C"), 2);
    end_program(255);
}

}  // namespace

TextMode startup_mode;
FrameBuffer* vga_screen;

void console_startup() {
    for (int i = 0; i < 256; ++i) {
        colours[i] = rgba_of(static_cast<uint8_t>(i));
    }
    // The page comes up as an 80x25 colour text screen, and the page's keys are already armed.
    startup_mode = TextMode{3, 0};
    break_flag = false;
}

void enter_graphics_mode() {
    memset(screen.pixels, 0, sizeof screen.pixels);
    vga_screen = &screen;
    graphics = true;
    cursor_row = 0;
    cursor_column = 0;
}

const Font8x16* query_font_8x16() {
    return &console_font_8x16;
}

// Shows the frame, then waits until the next one is due: 70.086 frames a second of the page's
// clock whatever the display's refresh rate. Frames due within one refresh are all composed; the
// page shows the newest.
void screen_written() {
    show_graphics(++frames_shown);
    pace_frame(pace, emscripten_get_now() / 1000.0);
    while (emscripten_get_now() / 1000.0 < pace_next_due(pace)) {
        web_wait_refresh();
    }
}

void restore_text_mode(TextMode) {
    // Only an 80x25 text screen is ever recorded here.
    for (auto& row : text_screen) {
        for (Cell& cell : row) {
            cell = Cell{' ', text_attribute};
        }
    }
    graphics = false;
    vga_screen = nullptr;
    cursor_row = 0;
    cursor_column = 0;
    show_text();
}

bool key_waiting() {
    take_page_keys();
    return keys.waiting();
}

uint8_t read_key() {
    take_page_keys();
    while (!keys.waiting()) {
        web_wait_refresh();
        take_page_keys();
    }
    const uint8_t code = keys.read();
    check_break();
    return code;
}

uint16_t console_write_line(const uint8_t* text, uint8_t length) {
    write_line(text, length);
    check_break();
    return 0;
}

void exit_program(uint8_t status) {
    end_program(status);
}

// WebAssembly code has no address that the program can read, so the location is 0000:0000.
void fatal_stop(uint16_t code) {
    char line[runtime_error_line_bytes];
    const int bytes = format_runtime_error(line, code, 0, 0);
    web_standard_output(line, bytes);
    end_program(static_cast<uint8_t>(code));  // a status is one byte, as DOS hands it on
}

int main() {
    console_startup();
    run_intro();
}
