// tty_blocks.h -- the 320x200 picture drawn in a text terminal with half-block cells.
//
// Each character cell shows two pixel rows: U+2580 (upper half block) in the upper pixel's colour
// on the lower pixel's colour, or a space on their colour when they are alike. The picture is
// scaled to the largest 4:3 area that fits, taking a cell as one pixel wide and two tall, and
// centred on black. Only cells that differ from the last drawn frame are sent, grouped by colour
// and in screen order within a colour, so that few colour changes and short cursor moves do.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class TtyColour {
    xterm_256,  // the nearest of the xterm 256 colours (38;5;n)
    direct_24,  // 24-bit colour (38;2;r;g;b)
};

// 24-bit when COLORTERM (null when unset) says truecolor or 24bit, else the 256 colours.
TtyColour tty_colour_from(const char* colorterm);

// The xterm colour nearest to 0xRRGGBB, from the colour cube and grey ramp (16 to 255); the
// first 16 are left out, since every terminal theme changes them.
uint8_t xterm_nearest(uint32_t rgb);

// Colour n of the xterm 256 as 0xRRGGBB.
uint32_t xterm_rgb(uint8_t n);

// Where the picture lies in a terminal of cols x rows cells: its top-left cell and its size in
// cells (height cells hold 2 * height pixel rows). Empty for a terminal without cells.
struct TtyPlacement {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};
TtyPlacement tty_placement(int cols, int rows);

// The frame columns a cell column of the picture covers, and the frame rows one of its
// 2 * height pixel rows covers: [first, end), never empty. Side by side they cover the frame
// once; a picture larger than the frame repeats columns or rows.
struct TtySpan {
    int first = 0;
    int end = 0;
};
TtySpan tty_columns(const TtyPlacement& placement, int cell_column);
TtySpan tty_rows(const TtyPlacement& placement, int pixel_row);

// How bright a palette index looks, for choosing the pixel a cell half shows: of those it
// covers, the brightest (the first of equals), so that thin strokes and single ring dots stay
// in the picture however small it is.
int tty_brightness(uint8_t index);

// To the alternate screen, cursor hidden, no line wrap at the right edge, screen cleared; and back.
std::string tty_enter_screen();
std::string tty_leave_screen();

// What one terminal shows of the picture, and the bytes that bring it up to date.
class TtyPicture {
public:
    // A terminal whose character set is not UTF-8 cannot be sent the half block: each of its
    // cells is a space in the brighter colour of the cell's two halves.
    explicit TtyPicture(TtyColour colour, bool utf8 = true);

    // The terminal's size in cells. A change repaints every cell at the next draw.
    void resize(int cols, int rows);

    // Forgets what the terminal shows (after a clear, or when it may have been disturbed): the
    // next draw repaints every cell and sets its colours afresh.
    void invalidate();

    // Appends to out the bytes that turn the last drawn frame into frame (64,000 palette
    // indices, 320x200); nothing when no cell changes.
    void draw(const uint8_t* frame, std::string& out);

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

    uint8_t brightest(const uint8_t* frame, TtySpan columns, TtySpan rows) const;
    void move_to(int x, int y, std::string& out);
    void put_cell(Cell cell, std::string& out);
    void set_colours(int64_t fg, int64_t bg, std::string& out);

    TtyColour colour_;
    bool utf8_;
    uint32_t key_[256];  // palette index -> the colour sent: 0xRRGGBB, or an xterm colour
    int brightness_[256];
    int cols_ = 0;
    int rows_ = 0;
    TtyPlacement placement_;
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
