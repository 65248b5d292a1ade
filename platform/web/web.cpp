// web.cpp -- the platform services in a web page, over the hosted program (platform/common/hosted.h):
// a canvas for the screen, the page's keys.
//
// The program runs as it does everywhere else: run_intro's loop blocks, and the page stays alive
// because the waits below hand the browser its event loop (the build is asyncified). The page is
// told when the screen has changed; at its next display refresh it asks for the screen drawn at
// the canvas's size in device pixels (web_draw), as RGBA, which it puts on the canvas unscaled.
#include <emscripten.h>

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "app/intro.h"
#include "gfx/frame.h"
#include "platform/common/console_font.h"
#include "platform/common/hosted.h"
#include "platform/common/scale.h"
#include "platform/common/vga_palette.h"
#include "platform/platform.h"

// The page's side (platform/web/intro_library.js).
extern "C" {
void web_show(uint32_t frame, int text);  // the screen has changed: frame is the newest shown, 0 for none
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

constexpr int text_width = text_columns * 8;  // the text screen in pixels, 640x400
constexpr int text_height = text_rows * 16;

FrameBuffer screen;
uint32_t text_picture[text_width * text_height];  // the text screen in colours
uint32_t colours[256];                            // each palette index as RGBA
Cell text_screen[text_rows][text_columns];
bool graphics;
int cursor_row;
int cursor_column;
uint32_t frames_shown;
uint32_t frames_drawn;  // the newest frame the page has drawn

// What the page puts on its canvas: where, and the RGBA there.
struct Drawing {
    int32_t x, y, width, height;
    uint32_t* rgba;
};
Drawing drawing;
std::vector<uint32_t> drawn;
PictureScale plan;
std::vector<uint16_t> text_columns_shown;  // the text screen's column under each device column
std::vector<uint16_t> text_rows_shown;

// Channels in memory order red, green, blue, alpha: the layout of the canvas's ImageData.
uint32_t rgba_of(uint8_t index) {
    const uint32_t rgb = palette_rgb(vga_default_palette, index);
    return 0xFF000000u | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | rgb >> 16;
}

void take_page_keys() {
    for (int word = web_next_key(); word >= 0; word = web_next_key()) {
        if (word == web_break) {
            hosted_break();
        } else {
            hosted_key(static_cast<uint16_t>(word));
        }
    }
}

void show_graphics(uint32_t frame) {
    web_show(frame, 0);
}

// The frame is the screen's, which web_draw reads when the page asks.
void show_frame(const FrameBuffer&) {
    show_graphics(++frames_shown);
}

void show_text() {
    constexpr int width = text_width;
    const Font8x16& font = console_font_8x16;
    for (int row = 0; row < text_rows; ++row) {
        for (int column = 0; column < text_columns; ++column) {
            const Cell cell = text_screen[row][column];
            const uint32_t ink = colours[cell.attribute & 0x0F];
            const uint32_t paper = colours[(cell.attribute >> 4) & 0x07];
            for (int j = 0; j < 16; ++j) {
                const uint8_t bits = font.glyph_rows[cell.code * 16 + j];
                uint32_t* out = &text_picture[(row * 16 + j) * width + column * 8];
                for (int k = 0; k < 8; ++k) {
                    out[k] = (bits & (0x80 >> k)) != 0 ? ink : paper;
                }
            }
        }
    }
    web_show(0, 1);
}

// Where the text screen lies in a canvas of the given size: where the picture would, but never
// narrower than 640 or lower than 400 device pixels while the canvas has them, so that every
// pixel of a glyph has a device pixel of its own.
PictureRect text_place(int width, int height) {
    const PictureRect picture = picture_layout(width, height).picture;
    const int w = picture.w > text_width ? picture.w : (width < text_width ? width : text_width);
    const int h = picture.h > text_height ? picture.h : (height < text_height ? height : text_height);
    return PictureRect{(width - w) / 2, (height - h) / 2, w, h};
}

// Each of count device pixels shows the source pixel under its centre.
void nearest(std::vector<uint16_t>& map, int count, int source) {
    map.resize(static_cast<size_t>(count));
    for (int c = 0; c < count; ++c) {
        map[static_cast<size_t>(c)] = static_cast<uint16_t>((2 * c + 1) * source / (2 * count));
    }
}

// The text screen by nearest neighbour: each of its pixels a block of whole device pixels, and
// the blocks' widths (and heights) at most one device pixel apart.
void draw_text(uint32_t* out, int width, int height) {
    if (text_columns_shown.size() != static_cast<size_t>(width) || text_rows_shown.size() != static_cast<size_t>(height)) {
        nearest(text_columns_shown, width, text_width);
        nearest(text_rows_shown, height, text_height);
    }
    for (int r = 0; r < height; ++r, out += width) {
        const uint16_t y = text_rows_shown[static_cast<size_t>(r)];
        if (r > 0 && text_rows_shown[static_cast<size_t>(r - 1)] == y) {
            memcpy(out, out - width, static_cast<size_t>(width) * 4);
            continue;
        }
        const uint32_t* in = &text_picture[y * text_width];
        for (int c = 0; c < width; ++c) {
            out[c] = in[text_columns_shown[static_cast<size_t>(c)]];
        }
    }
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

double now_seconds() {
    return emscripten_get_now() / 1000.0;
}

// The waits are the page's display refreshes: 70.086 frames a second of the page's clock whatever
// the display's refresh rate, frames due within one refresh all composed and the newest shown.
void wait_refreshes_until(double when) {
    while (now_seconds() < when) {
        web_wait_refresh();
    }
}

void wait_refresh() {
    web_wait_refresh();
}

int put_line(const uint8_t* text, uint8_t length) {
    write_line(text, length);
    return 0;
}

void end(int status) {
    end_program(static_cast<uint8_t>(status));  // a status is one byte, as DOS hands it on
}

// WebAssembly code has no address that the program can read, so a runtime error is at 0000:0000.
const HostedLayer page = {now_seconds, wait_refreshes_until, true, show_frame, take_page_keys, wait_refresh,
                          take_page_keys, nullptr, put_line, nullptr, web_standard_output, nullptr, end, nullptr};

}  // namespace

void console_startup() {
    for (int i = 0; i < 256; ++i) {
        colours[i] = rgba_of(static_cast<uint8_t>(i));
    }
    // The page comes up as an 80x25 colour text screen, and the page's keys are already armed.
    hosted_start(page);
}

void enter_graphics_mode() {
    memset(screen.pixels, 0, sizeof screen.pixels);
    vga_screen = &screen;
    graphics = true;
    cursor_row = 0;
    cursor_column = 0;
}

void restore_text_mode(TextMode) {
    // The last frame goes onto the page before the text screen takes its place: one composed in
    // the refresh that ended the animation would otherwise never be drawn (the page draws after
    // the program has run). One refresh at most, drawn or not.
    if (frames_drawn != frames_shown) {
        web_wait_refresh();
    }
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

void exit_program(uint8_t status) {
    end_program(status);
}

// The screen drawn for a canvas of width x height device pixels, for the page to put there as it
// is: the picture by the window's sharp 4:3 scale, or the text screen by nearest neighbour. The
// bars around it are the page's to keep black.
extern "C" EMSCRIPTEN_KEEPALIVE const Drawing* web_draw(int width, int height) {
    if (graphics) {
        frames_drawn = frames_shown;
    }
    const PictureRect place = graphics ? picture_layout(width, height).picture : text_place(width, height);
    drawing = Drawing{place.x, place.y, place.w, place.h, nullptr};
    if (place.w <= 0 || place.h <= 0) {
        drawing.width = drawing.height = 0;
        return &drawing;
    }
    drawn.resize(static_cast<size_t>(place.w) * static_cast<size_t>(place.h));
    drawing.rgba = drawn.data();
    if (graphics) {
        if (plan.width != place.w || plan.height != place.h) {
            scale_plan(plan, place.w, place.h);
        }
        scale_picture(plan, colours, screen, reinterpret_cast<uint8_t*>(drawn.data()), place.w * 4);
    } else {
        draw_text(drawn.data(), place.w, place.h);
    }
    return &drawing;
}

// The text screen's 80x25 cells, character code and attribute, for the page to give as text.
extern "C" EMSCRIPTEN_KEEPALIVE const Cell* web_text_cells() {
    return &text_screen[0][0];
}

// The page may run the program again once it has ended: each run starts from frame 1 (the key
// buffer was drained by the end).
int main() {
    frames_shown = 0;
    frames_drawn = 0;
    hosted_pace_restart();
    console_startup();
    run_intro();
}
