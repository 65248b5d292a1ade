// way.h -- a way of drawing the picture in the terminal, and the table of them, best first.
//
// Each way (kitty graphics, sixel, half blocks) sits in its own file behind one struct of
// functions, as the program's displays sit behind Display: what it asks the terminal, whether
// the answers offer it, where it places the picture, draw, erase and its name. The display
// (terminal.cpp), the questions (query.cpp), the fuzz targets and the benchmarks go through the
// table; a way of its own adds its files, a row to tty_ways and its tests.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "platform/desktop/terminal/colour.h"
#include "platform/desktop/terminal/query.h"

struct TtyTerminal;

// A box of the terminal's cells, where the picture lies: its top-left cell and its size in cells.
struct TtyBox {
    int left = 0;
    int top = 0;
    int cols = 0;
    int rows = 0;
};

// What a way draws with: the terminal's colours, whether its character set is UTF-8, and its
// terminfo entry (null: xterm's sequences).
struct TtyPaint {
    TtyColour colour = TtyColour::xterm_256;
    bool utf8 = true;
    const TtyTerminal* terminal = nullptr;
};

// The terminal at its size now, as a way places the picture in it: cols x rows cells of
// cell_width x cell_height pixels, and its largest image (0 when it did not say).
struct TtySize {
    int cols = 0;
    int rows = 0;
    int cell_width = 8;
    int cell_height = 16;
    int largest_width = 0;
    int largest_height = 0;
};

// Where a way put the picture: whether it fits, and its size as width x height of unit.
struct TtyPlaced {
    bool fits = true;
    int width = 0;
    int height = 0;
    const char* unit = "cells";
};

struct TtyWay {
    // Its name: ZORVANE_PICTURE's value that forces it, and the log's.
    const char* name;
    // What it asks the terminal at start (tty_query_bytes): before the questions about the
    // terminal's size, and after them; the second again at each new size, where the terminal
    // told its largest image at start. Empty where it asks nothing.
    const char* question;
    const char* size_question;
    // True where the terminal's answers say it shows this way.
    bool (*offered)(const TtyAbilities& abilities);
    // True where the picture fits every terminal this way; else a terminal too small for it is
    // drawn in half blocks until it grows, and each new place is logged.
    bool always_fits;
    // Each frame is one image, larger than a terminal's input buffer: the display writes it for
    // up to half a frame's time, not only as the terminal takes it at once.
    bool images;
    // Makes its encoder, once until close.
    void (*open)(const TtyPaint& paint);
    // Places the picture in screen and forgets what the terminal shows: the next draw sends the
    // whole picture. Not fitting, it keeps its place before.
    TtyPlaced (*place)(const TtySize& screen);
    // Appends to out the bytes that show frame (64,000 palette indices, 320x200); nothing where
    // neither the frame nor the place has changed. At most about most bytes: half blocks leave
    // the cells past it for the next draw. An image is appended whole, whatever most: the
    // display takes it back where the link cannot take it, and places the way again before it
    // is drawn next, which then sends the whole picture.
    void (*draw)(const uint8_t* frame, std::string& out, size_t most);
    // What deletes its picture on the way out, before the screen is given back; empty for none.
    std::string (*erase)();
    // Frees its encoder.
    void (*close)();
};

// Every way, best first; the last, half blocks, every terminal shows.
extern const TtyWay* const tty_ways[];
extern const size_t tty_way_count;

// The way ZORVANE_PICTURE names (forced; null or anything else forces nothing), or null.
const TtyWay* tty_forced_way(const char* forced);

// The way to draw: the one forced, else the best the terminal said it can show.
const TtyWay* tty_choose_way(const TtyAbilities& abilities, const char* forced);

// True where the way asks the terminal anything.
bool tty_way_asks(const TtyWay& way);
