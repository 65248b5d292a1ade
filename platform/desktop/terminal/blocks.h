// blocks.h -- the 320x200 picture drawn in a text terminal with half-block cells.
//
// Each character cell shows two pixel rows: U+2580 (upper half block) in the upper pixel's colour
// on the lower pixel's colour, or a space on their colour when they are alike. The picture is
// scaled to the largest 4:3 area that fits, from the cell's size in pixels where the terminal
// tells it (else taking a cell as twice as tall as wide), and centred on black. Only cells that differ from the last drawn frame are sent, grouped by colour
// and in screen order within a colour, so that few colour changes and short cursor moves do.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/desktop/terminal/terminfo.h"
#include "platform/desktop/terminal/way.h"

// The way (way.h): every terminal shows it.
extern const TtyWay tty_blocks_way;

// Where the picture lies in a terminal of cols x rows cells of cell_width x cell_height pixels:
// its top-left cell and its size in cells (rows cells hold 2 * rows pixel rows), 4:3 to within a
// cell. Empty for a terminal without cells.
TtyBox tty_placement(int cols, int rows, int cell_width = 8, int cell_height = 16);

// The frame columns a cell column of the picture covers, and the frame rows one of its
// 2 * rows pixel rows covers: [first, end), never empty. Side by side they cover the frame
// once; a picture larger than the frame repeats columns or rows.
struct TtySpan {
    int first = 0;
    int end = 0;
};
TtySpan tty_columns(const TtyBox& placement, int cell_column);
TtySpan tty_rows(const TtyBox& placement, int pixel_row);

// How bright a palette index looks, for choosing the pixel a cell half shows: of those it
// covers, the brightest (the first of equals), so that thin strokes and single ring dots stay
// in the picture however small it is.
int tty_brightness(uint8_t index);

// What one terminal shows of the picture, and the bytes that bring it up to date.
class TtyBlocks {
public:
    // A terminal whose character set is not UTF-8 cannot be sent the half block: each of its
    // cells is a space in the brighter colour of the cell's two halves. The cursor moves and
    // colours are the terminal's (from its terminfo entry, which must move the cursor), or
    // without one xterm's (ECMA-48).
    explicit TtyBlocks(TtyColour colour, bool utf8 = true, const TtyTerminal* terminal = nullptr);

    // The terminal's size in cells, and a cell's in pixels. A change repaints every cell at the
    // next draw.
    void resize(int cols, int rows, int cell_width = 8, int cell_height = 16);

    // Forgets what the terminal shows (after a clear, or when it may have been disturbed): the
    // next draw repaints every cell and sets its colours afresh.
    void invalidate();

    // Appends to out the bytes that turn the last drawn frame into frame (64,000 palette
    // indices, 320x200); nothing when no cell changes. Past most bytes the cells still to send
    // are left for the next draw: the terminal then shows part of this frame and part of the one
    // before, which the next draw completes.
    void draw(const uint8_t* frame, std::string& out, size_t most = SIZE_MAX);

    int cols() const { return cols_; }
    int rows() const { return rows_; }

private:
    struct Cell {
        uint32_t upper;
        uint32_t lower;
        bool operator==(const Cell&) const = default;
    };

    struct Change {
        Cell cell;
        int at;  // y * cols + x
    };
    // What a cell left unsent shows: no colour is this, so it is sent at the next draw.
    static constexpr Cell unknown{0xFFFFFFFF, 0xFFFFFFFF};

    uint8_t brightest(const uint8_t* frame, TtySpan columns, TtySpan rows) const;
    void move_to(int x, int y, std::string& out);
    void put_cell(Cell cell, std::string& out);
    void set_colours(int64_t fg, int64_t bg, std::string& out);

    // How a colour of an indexed mode is sent: SGR parameters that join the other colour's in
    // one sequence, or a sequence of its own.
    struct ColourCode {
        std::string text;
        bool parameters = true;
    };

    TtyColour colour_;
    bool utf8_;
    std::string cup_;  // the terminal's cursor moves, unless they are ECMA-48's
    std::string cuf_;
    std::string cuf1_;
    bool ecma48_cup_ = true;
    bool ecma48_cuf_ = true;
    ColourCode fg_codes_[256];
    ColourCode bg_codes_[256];
    uint32_t key_[256];  // palette index -> the colour sent: 0xRRGGBB, or an xterm colour
    int brightness_[256];
    int cols_ = 0;
    int rows_ = 0;
    int cell_width_ = 8;
    int cell_height_ = 16;
    TtyBox placement_;
    std::vector<TtySpan> columns_;  // per picture column, the frame columns it covers
    std::vector<TtySpan> rows_of_;  // per picture pixel row, the frame rows it covers
    std::vector<Cell> shown_;       // what each terminal cell shows, row-major
    std::vector<Change> changes_;   // the cells the draw in progress sends
    bool repaint_ = true;
    // The terminal's state after the bytes sent so far: cursor and colours, -1 when unknown.
    int cursor_x_ = -1;
    int cursor_y_ = -1;
    int64_t fg_ = -1;
    int64_t bg_ = -1;
};
