// blocks.cpp -- the half-block picture: its scaling, and the changed cells as escape sequences.
#include "platform/desktop/terminal/blocks.h"

#include <algorithm>
#include <optional>
#include <cstring>

#include "platform/common/vga_palette.h"
#include "platform/desktop/terminal/sequence.h"

namespace {

constexpr int frame_width = 320;
constexpr int frame_height = 200;

const char upper_half[] = "\xE2\x96\x80";  // U+2580 in UTF-8

// The SGR parameters of a 24-bit colour: 38;2;r;g;b (48 for the background).
void put_direct(bool background, uint32_t rgb, std::string& out) {
    out += background ? "48;2;" : "38;2;";
    tty_put_number(static_cast<int>(rgb >> 16), out);
    out += ';';
    tty_put_number(static_cast<int>((rgb >> 8) & 0xFF), out);
    out += ';';
    tty_put_number(static_cast<int>(rgb & 0xFF), out);
}

// The SGR parameters xterm takes for colour n of an indexed mode.
std::string ecma48_colour(TtyColour colour, bool background, uint32_t n) {
    std::string out;
    if (colour == TtyColour::xterm_256 || colour == TtyColour::xterm_88) {
        out = background ? "48;5;" : "38;5;";
        tty_put_number(static_cast<int>(n), out);
    } else {
        tty_put_number(static_cast<int>((n < 8 ? 30 + n : 90 + n - 8) + (background ? 10 : 0)), out);
    }
    return out;
}

// The cursor address and cursor right of ECMA-48, as xterm and its kin have them: their
// parameters may then be left out where they are 1.
const char ecma48_cup[] = "\x1B[%i%p1%d;%p2%dH";
const char ecma48_cuf[] = "\x1B[%p1%dC";

// Cell n of cells across size pixels: the pixels whose left edges it covers, at least one.
TtySpan span(int n, int cells, int size) {
    const int first = n * size / cells;
    return {first, std::max((n + 1) * size / cells, first + 1)};
}

}  // namespace

TtyBox tty_placement(int cols, int rows, int cell_width, int cell_height) {
    if (cols <= 0 || rows <= 0) {
        return {};
    }
    if (cell_width <= 0 || cell_height <= 0) {
        cell_width = 8;
        cell_height = 16;
    }
    // A 4:3 picture of height h cells is 4 h cell_height / (3 cell_width) cells wide, rounded to
    // the nearest; where that is too wide, the height that the full width takes.
    const int64_t w = cell_width;
    const int64_t h = cell_height;
    int64_t height = rows;
    int64_t width = (8 * height * h + 3 * w) / (6 * w);
    if (width > cols) {
        width = cols;
        height = std::max<int64_t>(1, std::min<int64_t>(rows, (6 * width * w + 4 * h) / (8 * h)));
    }
    width = std::max<int64_t>(1, width);
    return {static_cast<int>((cols - width) / 2), static_cast<int>((rows - height) / 2),
            static_cast<int>(width), static_cast<int>(height)};
}

TtySpan tty_columns(const TtyBox& placement, int cell_column) {
    return span(cell_column, placement.cols, frame_width);
}

TtySpan tty_rows(const TtyBox& placement, int pixel_row) {
    return span(pixel_row, 2 * placement.rows, frame_height);
}

int tty_brightness(uint8_t index) {
    const uint32_t rgb = palette_rgb(vga_default_palette, index);
    return 299 * static_cast<int>(rgb >> 16) + 587 * static_cast<int>((rgb >> 8) & 0xFF) +
           114 * static_cast<int>(rgb & 0xFF);
}

TtyBlocks::TtyBlocks(TtyColour colour, bool utf8, const TtyTerminal* terminal)
    : colour_(colour), utf8_(utf8) {
    for (int i = 0; i < 256; ++i) {
        const uint32_t rgb = palette_rgb(vga_default_palette, static_cast<uint8_t>(i));
        key_[i] = tty_nearest(colour, rgb);
        brightness_[i] = tty_brightness(static_cast<uint8_t>(i));
    }
    if (terminal != nullptr) {
        cup_ = terminal->cup;
        cuf_ = terminal->cuf;
        cuf1_ = terminal->cuf1;
        ecma48_cup_ = cup_ == ecma48_cup;
        ecma48_cuf_ = cuf_ == ecma48_cuf && cuf1_ == "\x1B[C";
    }
    // An SGR sequence from terminfo gives its parameters, to join those of the other colour.
    const auto code_of = [&](const std::string& capability, bool background, uint32_t n) {
        if (terminal == nullptr) {
            return ColourCode{ecma48_colour(colour, background, n), true};
        }
        const std::string sequence = tty_expand(capability, static_cast<int>(n));
        const bool sgr = sequence.size() > 3 && sequence.compare(0, 2, "\x1B[") == 0 &&
                         sequence.back() == 'm' &&
                         sequence.find_first_not_of("0123456789;", 2) == sequence.size() - 1;
        return sgr ? ColourCode{sequence.substr(2, sequence.size() - 3), true}
                   : ColourCode{sequence, false};
    };
    const int count = tty_colour_count(colour);
    for (int n = 0; n < count; ++n) {
        fg_codes_[n] = code_of(terminal != nullptr ? terminal->setaf : "", false, static_cast<uint32_t>(n));
        bg_codes_[n] = code_of(terminal != nullptr ? terminal->setab : "", true, static_cast<uint32_t>(n));
    }
}

void TtyBlocks::resize(int cols, int rows, int cell_width, int cell_height) {
    cols = std::max(cols, 0);
    rows = std::max(rows, 0);
    if (cols == cols_ && rows == rows_ && cell_width == cell_width_ && cell_height == cell_height_) {
        return;
    }
    cols_ = cols;
    rows_ = rows;
    cell_width_ = cell_width;
    cell_height_ = cell_height;
    placement_ = tty_placement(cols, rows, cell_width, cell_height);
    columns_.resize(static_cast<size_t>(placement_.cols));
    for (int c = 0; c < placement_.cols; ++c) {
        columns_[static_cast<size_t>(c)] = tty_columns(placement_, c);
    }
    rows_of_.resize(static_cast<size_t>(2 * placement_.rows));
    for (int r = 0; r < 2 * placement_.rows; ++r) {
        rows_of_[static_cast<size_t>(r)] = tty_rows(placement_, r);
    }
    shown_.assign(static_cast<size_t>(cols) * static_cast<size_t>(rows), Cell{});
    invalidate();
}

void TtyBlocks::invalidate() {
    repaint_ = true;
    cursor_x_ = cursor_y_ = -1;
    fg_ = bg_ = -1;
}

// The changed cells are sent grouped by their colours, each group in screen order: a colour
// change costs more than a cursor move, and the ring dots of a frame share a few greys.
void TtyBlocks::draw(const uint8_t* frame, std::string& out, size_t most) {
    const Cell black{key_[0], key_[0]};
    const TtyBox& p = placement_;
    changes_.clear();
    for (int y = 0; y < rows_; ++y) {
        const bool picture_row = y >= p.top && y < p.top + p.rows;
        TtySpan upper;
        TtySpan lower;
        if (picture_row) {
            upper = rows_of_[static_cast<size_t>(2 * (y - p.top))];
            lower = rows_of_[static_cast<size_t>(2 * (y - p.top) + 1)];
        }
        Cell* shown = &shown_[static_cast<size_t>(y) * static_cast<size_t>(cols_)];
        for (int x = 0; x < cols_; ++x) {
            Cell want = black;
            if (picture_row && x >= p.left && x < p.left + p.cols) {
                const TtySpan columns = columns_[static_cast<size_t>(x - p.left)];
                if (utf8_) {
                    want = Cell{key_[brightest(frame, columns, upper)],
                                key_[brightest(frame, columns, lower)]};
                } else {
                    const uint32_t both = key_[brightest(frame, columns, {upper.first, lower.end})];
                    want = Cell{both, both};
                }
            }
            if (!repaint_ && shown[x] == want) {
                continue;
            }
            shown[x] = want;
            changes_.push_back(Change{want, y * cols_ + x});
        }
    }
    repaint_ = false;
    // By background, then foreground (none for a cell of one colour, which comes first), then
    // position.
    const auto order = [](const Change& a, const Change& b) {
        const int64_t a_fg = a.cell.upper == a.cell.lower ? -1 : a.cell.upper;
        const int64_t b_fg = b.cell.upper == b.cell.lower ? -1 : b.cell.upper;
        if (a.cell.lower != b.cell.lower) {
            return a.cell.lower < b.cell.lower;
        }
        if (a_fg != b_fg) {
            return a_fg < b_fg;
        }
        return a.at < b.at;
    };
    std::sort(changes_.begin(), changes_.end(), order);
    const size_t start = out.size();
    for (size_t i = 0; i < changes_.size(); ++i) {
        const Change& change = changes_[i];
        if (out.size() - start >= most) {
            // The rest waits for the next frame: the terminal shows what it showed, or, after
            // a repaint cut short, anything at all.
            for (; i < changes_.size(); ++i) {
                shown_[static_cast<size_t>(changes_[i].at)] = unknown;
            }
            break;
        }
        const int x = change.at % cols_;
        const int y = change.at / cols_;
        move_to(x, y, out);
        put_cell(change.cell, out);
        // Without line wrap the cursor stays on the last column once it is written.
        cursor_x_ = x + 1 < cols_ ? x + 1 : -1;
    }
}

uint8_t TtyBlocks::brightest(const uint8_t* frame, TtySpan columns, TtySpan rows) const {
    uint8_t best = frame[rows.first * frame_width + columns.first];
    for (int y = rows.first; y < rows.end; ++y) {
        const uint8_t* row = frame + y * frame_width;
        for (int x = columns.first; x < columns.end; ++x) {
            if (brightness_[row[x]] > brightness_[best]) {
                best = row[x];
            }
        }
    }
    return best;
}

// The shortest of the moves used: none, forward on the same row, or to the row and column.
void TtyBlocks::move_to(int x, int y, std::string& out) {
    if (cursor_y_ == y && cursor_x_ == x) {
        return;
    }
    if (!ecma48_cup_ || (!ecma48_cuf_ && cursor_y_ == y && cursor_x_ >= 0 && cursor_x_ < x)) {
        out += tty_expand(cup_, y, x);
    } else if (cursor_y_ == y && cursor_x_ >= 0 && cursor_x_ < x) {
        out += "\x1B[";
        if (x - cursor_x_ > 1) {
            tty_put_number(x - cursor_x_, out);
        }
        out += 'C';
    } else {
        out += "\x1B[";
        tty_put_number(y + 1, out);
        if (x > 0) {
            out += ';';
            tty_put_number(x + 1, out);
        }
        out += 'H';
    }
    cursor_x_ = x;
    cursor_y_ = y;
}

// A cell of one colour is a space on that background; one of two colours an upper half block in
// the upper colour on the lower one. (A lower half block with the colours swapped would save a
// colour change now and then, but a font whose two halves do not meet exactly would then show a
// seam in some cells and not in others.)
void TtyBlocks::put_cell(Cell cell, std::string& out) {
    if (cell.upper == cell.lower) {
        set_colours(fg_, cell.upper, out);
        out += ' ';
        return;
    }
    set_colours(cell.upper, cell.lower, out);
    out += upper_half;
}

// Sends the colours that differ from those set, in one SGR sequence where the terminal's
// colours are SGR parameters.
void TtyBlocks::set_colours(int64_t fg, int64_t bg, std::string& out) {
    bool new_fg = fg_ != fg;
    bool new_bg = bg_ != bg;
    if (!new_fg && !new_bg) {
        return;
    }
    const bool direct = colour_ == TtyColour::direct_24;
    if (!direct && new_fg && !fg_codes_[fg].parameters) {
        out += fg_codes_[fg].text;
        new_fg = false;
    }
    if (!direct && new_bg && !bg_codes_[bg].parameters) {
        out += bg_codes_[bg].text;
        new_bg = false;
    }
    const auto put = [&](bool background, int64_t key) {
        if (direct) {
            put_direct(background, static_cast<uint32_t>(key), out);
        } else {
            out += (background ? bg_codes_ : fg_codes_)[key].text;
        }
    };
    if (new_fg || new_bg) {
        out += "\x1B[";
        if (new_fg) {
            put(false, fg);
        }
        if (new_bg) {
            if (new_fg) {
                out += ';';
            }
            put(true, bg);
        }
        out += 'm';
    }
    fg_ = fg;
    bg_ = bg;
}

namespace {

std::optional<TtyBlocks> blocks;

bool blocks_offered(const TtyAbilities&) {
    return true;
}

void blocks_open(const TtyPaint& paint) {
    if (!blocks) {
        blocks.emplace(paint.colour, paint.utf8, paint.terminal);
    }
}

TtyPlaced blocks_place(const TtySize& screen) {
    blocks->resize(screen.cols, screen.rows, screen.cell_width, screen.cell_height);
    blocks->invalidate();
    return {true, screen.cols, screen.rows, "cells"};
}

void blocks_draw(const uint8_t* frame, std::string& out, size_t most) {
    blocks->draw(frame, out, most);
}

std::string blocks_erase() {
    return {};
}

void blocks_close() {
    blocks.reset();
}

}  // namespace

const TtyWay tty_blocks_way = {"blocks",    "",           "",          blocks_offered, true, false,
                               blocks_open, blocks_place, blocks_draw, blocks_erase,
                               blocks_close};
