// screen.h -- a model terminal for tests: reads the escape sequences the terminal picture
// sends (and tmux capture-pane -e prints) and keeps each cell's glyph and colours.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop/terminal/blocks.h"

class TtyScreen {
public:
    static constexpr int64_t default_colour = -1;

    struct Cell {
        char32_t glyph = U' ';
        int64_t fg = default_colour;  // 0xRRGGBB, or default_colour
        int64_t bg = default_colour;
        bool written = false;  // since the last forget_writes
    };

    // palette: what 38;5;n and 48;5;n mean (the xterm 256 colours, or its 88).
    TtyScreen(int cols, int rows, TtyColour palette = TtyColour::xterm_256);

    // Takes bytes as a terminal does; an unknown sequence or glyph is recorded in errors().
    void feed(std::string_view bytes);

    // The colours a person sees in the upper and lower half of a cell: a space is its background
    // alone, an upper half block its foreground over its background.
    int64_t upper(int x, int y) const;
    int64_t lower(int x, int y) const;

    const Cell& at(int x, int y) const { return cells_[static_cast<size_t>(y * cols_ + x)]; }
    int cols() const { return cols_; }
    int rows() const { return rows_; }
    int written() const;  // cells written since the last forget_writes
    void forget_writes();
    const std::string& errors() const { return errors_; }
    bool alternate_screen() const { return alternate_; }
    bool cursor_shown() const { return cursor_shown_; }
    bool wraps() const { return wraps_; }

private:
    void sequence(char final, bool is_private, const std::vector<int>& params);
    void colours(const std::vector<int>& params);
    void put(char32_t glyph);

    int cols_;
    int rows_;
    TtyColour palette_;
    std::vector<Cell> cells_;
    int x_ = 0;
    int y_ = 0;
    int64_t fg_ = default_colour;
    int64_t bg_ = default_colour;
    bool alternate_ = false;
    bool cursor_shown_ = true;
    bool wraps_ = true;
    bool wrap_pending_ = false;  // the last column was written with wrap on
    std::string errors_;
};

// The colour a cell half shows for palette index i in a colour mode.
int64_t tty_shown_colour(TtyColour colour, uint8_t i);

// How many cells of the screen do not show the frame (64,000 palette indices) as the terminal
// picture draws it in cells of cell_width x cell_height pixels: inside the picture each cell
// half in the colour of the brightest pixel it covers, black around it. The first such cell
// is described in first when it is not null. Counting stops at enough.
int cells_unlike(const TtyScreen& screen, const uint8_t* frame, TtyColour colour,
                 std::string* first = nullptr, int enough = 1 << 30, int cell_width = 8,
                 int cell_height = 16);
