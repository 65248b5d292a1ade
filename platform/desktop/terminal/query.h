// query.h -- asking the terminal what it can show and what size it is, and its answers.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

// The bounds on sizes that come from outside: the terminal's answers and the kernel's size of it.
// A terminal has at most tty_most_cells columns and rows, and its text area is at most
// tty_most_pixels pixels across and down: the largest screens made (8K, 7680x4320) are smaller.
// A size beyond them is taken as not given.
inline constexpr int tty_most_cells = 4096;
inline constexpr int tty_most_pixels = 8192;

// What the terminal said about itself; 0 for a size it did not give or gave out of bounds.
struct TtyAbilities {
    bool answered = false;  // the device attributes came: every answer before them is in
    bool kitty = false;     // the graphics query was answered OK
    bool sixel = false;     // the device attributes include 4
    int cell_width = 0;     // a cell in pixels (CSI 16 t)
    int cell_height = 0;
    int area_width = 0;     // the text area in pixels (CSI 14 t)
    int area_height = 0;
    int graphic_width = 0;  // the largest sixel image (xterm's CSI ? 2 ; 1 ; 0 S)
    int graphic_height = 0;
};

// The questions, in the order sent: those of the ways (way.h), the cell and text area sizes,
// those of the ways about the size (the sixel graphic area), and last the primary device
// attributes, which every terminal answers, and answers after the questions before them.
std::string tty_query_bytes();

// Sorts what the terminal sends while its answers are awaited: answers to the questions above
// are taken, every other byte (keys typed meanwhile) is kept, in order, for the keyboard.
class TtyAnswers {
public:
    // Bytes as read; a sequence cut off at the end is held for the next call.
    void feed(const uint8_t* bytes, size_t count, std::string& keys);
    // No more answers will be awaited: held bytes are keys after all.
    void finish(std::string& keys);

    const TtyAbilities& abilities() const { return abilities_; }
    // How many device attributes (ESC [ ? ... c) and operating status reports (ESC [ 0 n, the
    // answer to ESC [ 5 n) have come; and whether a sequence cut off is held.
    int device_answers() const { return device_answers_; }
    int status_answers() const { return status_answers_; }
    bool holding() const { return !held_.empty(); }

private:
    // True when the sequence held (ESC to its end) was an answer, which it records.
    bool take(const std::string& sequence);

    TtyAbilities abilities_;
    std::string held_;
    int device_answers_ = 0;
    int status_answers_ = 0;
};

// Writes the questions to out and reads the answers from in (opened not to wait on reads, so that
// nothing blocks whatever mode the terminal is in) until the device attributes come or timeout
// seconds have passed. The bytes that were not answers are appended to keys.
TtyAbilities tty_ask(int out, int in, double timeout_seconds, std::string& keys);

// A cell's size in pixels, from what the terminal said or else the pixel size the kernel keeps
// for it (0 when unknown), for a terminal of cols x rows cells: 8x16 when nothing tells. Never
// one that makes the text area larger than the terminal or the kernel says it is, nor larger
// than tty_most_pixels (8x16 is made smaller to fit); always at least 1x1.
struct TtyCell {
    int width;
    int height;
};
TtyCell tty_cell_pixels(const TtyAbilities& abilities, int cols, int rows, int pixel_width,
                        int pixel_height);
