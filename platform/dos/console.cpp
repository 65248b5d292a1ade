// console.cpp -- the text console: its start-up, its lines in text memory and the cursor.
#include "platform/dos/console.h"

#include "platform/dos/bios.h"
#include "platform/dos/keyboard.h"
#include "platform/dos/system.h"
#include "platform/platform.h"

TextMode startup_mode;

namespace {

// The console's text memory and place.
struct Console {
    uint16_t segment, offset;  // text memory of the page shown, columns * rows cells
    uint8_t columns;
    uint8_t left, top, right, bottom;  // the window, inclusive
    uint8_t row, column;       // the cursor
    uint8_t attribute;
};
Console console;
uint8_t startup_attribute;

uint8_t bios_data_byte(uint16_t offset) {
    return far_byte(0x40, offset);
}

uint16_t bios_data_word(uint16_t offset) {
    return far_word(0x40, offset);
}

// The video BIOS's display combination (function 1A00h, which adapters before the VGA lack): the
// active display a VGA or an MCGA, colour or monochrome.
bool vga_present() {
    Registers r{0x1A00, 0, 0, 0};
    video_bios(r);
    const auto active = static_cast<uint8_t>(r.bx);
    return static_cast<uint8_t>(r.ax) == 0x1A &&
           (active == 0x07 || active == 0x08 || active == 0x0B || active == 0x0C);
}

// The current mode's shape from the BIOS: columns, rows (0 in the BIOS data on adapters before
// the EGA: 25), text memory of the active page; the window the whole screen.
void read_console_shape(uint8_t mode, uint8_t columns) {
    const uint8_t last_row = bios_data_byte(0x84);
    console.columns = columns;
    console.left = 0;
    console.top = 0;
    console.right = static_cast<uint8_t>(columns - 1);
    console.bottom = last_row != 0 ? last_row : 24;
    console.segment = mode == 7 ? 0xB000 : 0xB800;
    console.offset = bios_data_word(0x4E);
}

// Puts the hardware cursor where console says.
void place_cursor() {
    Registers r{0x0200, 0, 0, static_cast<uint16_t>(console.row << 8 | console.column)};
    video_bios(r);
}

void line_feed() {
    if (console.row < console.bottom) {
        ++console.row;
        return;
    }
    Registers r{0x0601, static_cast<uint16_t>(console.attribute << 8),
                static_cast<uint16_t>(console.top << 8 | console.left),
                static_cast<uint16_t>(console.bottom << 8 | console.right)};
    video_bios(r);
}

}  // namespace

void console_startup() {
    if (!vga_present()) {
        refuse("ZORVANE needs a VGA.\r\n$");
    }

    Registers r{0x0F00, 0, 0, 0};
    video_bios(r);
    uint8_t mode = static_cast<uint8_t>(r.ax);
    if (mode > 3 && mode != 7) {
        Registers set{0x0003, 0, 0, 0};
        video_bios(set);
        r = Registers{0x0F00, 0, 0, 0};
        video_bios(r);
        mode = static_cast<uint8_t>(r.ax);
    }
    const uint8_t page = static_cast<uint8_t>(r.bx >> 8);
    read_console_shape(mode, static_cast<uint8_t>(r.ax >> 8));
    startup_mode = TextMode{mode, console.bottom > 24};

    Registers cursor{0x0300, static_cast<uint16_t>(page << 8), 0, 0};
    video_bios(cursor);
    console.row = static_cast<uint8_t>(cursor.dx >> 8);
    console.column = static_cast<uint8_t>(cursor.dx);
    Registers under{0x0800, static_cast<uint16_t>(page << 8), 0, 0};
    video_bios(under);
    startup_attribute = static_cast<uint8_t>((under.ax >> 8) & 0x7F);
    console.attribute = startup_attribute;

    hook_break_vectors();
}

void console_mode_changed() {
    Registers now{0x0F00, 0, 0, 0};
    video_bios(now);
    read_console_shape(static_cast<uint8_t>(now.ax), static_cast<uint8_t>(now.ax >> 8));
    console.row = 0;
    console.column = 0;
    console.attribute = startup_attribute;
}

uint16_t console_write_line(const uint8_t* text, uint8_t length) {
    for (uint8_t i = 0; i < length; ++i) {
        const auto cell = static_cast<uint16_t>(console.row * console.columns + console.column);
        far_store_word(console.segment, static_cast<uint16_t>(console.offset + 2 * cell),
                       static_cast<uint16_t>(console.attribute << 8 | text[i]));
        if (++console.column > console.right) {
            console.column = console.left;
            line_feed();
        }
    }
    console.column = console.left;
    line_feed();
    place_cursor();
    break_check();
    return 0;
}
