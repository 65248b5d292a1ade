// tty_blocks.cpp -- scaling, colours and the changed-cell escape sequences of the terminal picture.
#include "platform/desktop/tty_blocks.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "platform/common/vga_palette.h"

namespace {

constexpr int frame_width = 320;
constexpr int frame_height = 200;

const char upper_half[] = "\xE2\x96\x80";  // U+2580 in UTF-8

void put_number(int n, std::string& out) {
    char digits[12];
    const auto result = std::to_chars(digits, digits + sizeof digits, n);
    out.append(digits, result.ptr);
}

// The SGR parameters for a colour: 38;2;r;g;b or 38;5;n (48 for the background).
void put_colour(TtyColour colour, bool background, uint32_t key, std::string& out) {
    out += background ? "48;" : "38;";
    if (colour == TtyColour::xterm_256) {
        out += "5;";
        put_number(static_cast<int>(key), out);
        return;
    }
    out += "2;";
    put_number(static_cast<int>(key >> 16), out);
    out += ';';
    put_number(static_cast<int>((key >> 8) & 0xFF), out);
    out += ';';
    put_number(static_cast<int>(key & 0xFF), out);
}

// Cell n of cells across size pixels: the pixels whose left edges it covers, at least one.
TtySpan span(int n, int cells, int size) {
    const int first = n * size / cells;
    return {first, std::max((n + 1) * size / cells, first + 1)};
}

int distance2(uint32_t a, uint32_t b) {
    int sum = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        sum += d * d;
    }
    return sum;
}

}  // namespace

TtyColour tty_colour_from(const char* colorterm) {
    if (colorterm != nullptr &&
        (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0)) {
        return TtyColour::direct_24;
    }
    return TtyColour::xterm_256;
}

uint32_t xterm_rgb(uint8_t n) {
    static const uint32_t system[16] = {
        0x000000, 0xCD0000, 0x00CD00, 0xCDCD00, 0x0000EE, 0xCD00CD, 0x00CDCD, 0xE5E5E5,
        0x7F7F7F, 0xFF0000, 0x00FF00, 0xFFFF00, 0x5C5CFF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    if (n < 16) {
        return system[n];
    }
    if (n >= 232) {
        const uint32_t grey = 8 + 10 * (n - 232u);
        return grey << 16 | grey << 8 | grey;
    }
    static const uint32_t level[6] = {0, 95, 135, 175, 215, 255};
    const int cube = n - 16;
    return level[cube / 36] << 16 | level[cube / 6 % 6] << 8 | level[cube % 6];
}

uint8_t xterm_nearest(uint32_t rgb) {
    int best = 16;
    int best_distance = distance2(rgb, xterm_rgb(16));
    for (int n = 17; n < 256; ++n) {
        const int d = distance2(rgb, xterm_rgb(static_cast<uint8_t>(n)));
        if (d < best_distance) {
            best = n;
            best_distance = d;
        }
    }
    return static_cast<uint8_t>(best);
}

TtyPlacement tty_placement(int cols, int rows) {
    if (cols <= 0 || rows <= 0) {
        return {};
    }
    // A cell is one square pixel wide and two tall: a 4:3 picture of height h cells is 8h/3
    // cells wide.
    int height = rows;
    int width = (8 * height + 1) / 3;
    if (width > cols) {
        width = cols;
        height = std::max(1, (3 * width + 4) / 8);
    }
    return {(cols - width) / 2, (rows - height) / 2, width, height};
}

TtySpan tty_columns(const TtyPlacement& placement, int cell_column) {
    return span(cell_column, placement.width, frame_width);
}

TtySpan tty_rows(const TtyPlacement& placement, int pixel_row) {
    return span(pixel_row, 2 * placement.height, frame_height);
}

int tty_brightness(uint8_t index) {
    const uint32_t rgb = palette_rgb(vga_default_palette, index);
    return 299 * static_cast<int>(rgb >> 16) + 587 * static_cast<int>((rgb >> 8) & 0xFF) +
           114 * static_cast<int>(rgb & 0xFF);
}

std::string tty_enter_screen() {
    return "\x1B[?1049h\x1B[?25l\x1B[?7l\x1B[0m\x1B[2J";
}

std::string tty_leave_screen() {
    return "\x1B[0m\x1B[?7h\x1B[?25h\x1B[?1049l";
}

TtyPicture::TtyPicture(TtyColour colour, bool utf8) : colour_(colour), utf8_(utf8) {
    for (int i = 0; i < 256; ++i) {
        const uint32_t rgb = palette_rgb(vga_default_palette, static_cast<uint8_t>(i));
        key_[i] = colour == TtyColour::direct_24 ? rgb : xterm_nearest(rgb);
        brightness_[i] = tty_brightness(static_cast<uint8_t>(i));
    }
}

void TtyPicture::resize(int cols, int rows) {
    cols = std::max(cols, 0);
    rows = std::max(rows, 0);
    if (cols == cols_ && rows == rows_) {
        return;
    }
    cols_ = cols;
    rows_ = rows;
    placement_ = tty_placement(cols, rows);
    columns_.resize(static_cast<size_t>(placement_.width));
    for (int c = 0; c < placement_.width; ++c) {
        columns_[static_cast<size_t>(c)] = tty_columns(placement_, c);
    }
    rows_of_.resize(static_cast<size_t>(2 * placement_.height));
    for (int r = 0; r < 2 * placement_.height; ++r) {
        rows_of_[static_cast<size_t>(r)] = tty_rows(placement_, r);
    }
    shown_.assign(static_cast<size_t>(cols) * static_cast<size_t>(rows), Cell{});
    invalidate();
}

void TtyPicture::invalidate() {
    repaint_ = true;
    cursor_x_ = cursor_y_ = -1;
    fg_ = bg_ = -1;
}

// The changed cells are sent grouped by their colours, each group in screen order: a colour
// change costs more than a cursor move, and the ring dots of a frame share a few greys.
void TtyPicture::draw(const uint8_t* frame, std::string& out) {
    const Cell black{key_[0], key_[0]};
    const TtyPlacement& p = placement_;
    changes_.clear();
    for (int y = 0; y < rows_; ++y) {
        const bool picture_row = y >= p.top && y < p.top + p.height;
        TtySpan upper;
        TtySpan lower;
        if (picture_row) {
            upper = rows_of_[static_cast<size_t>(2 * (y - p.top))];
            lower = rows_of_[static_cast<size_t>(2 * (y - p.top) + 1)];
        }
        Cell* shown = &shown_[static_cast<size_t>(y) * static_cast<size_t>(cols_)];
        for (int x = 0; x < cols_; ++x) {
            Cell want = black;
            if (picture_row && x >= p.left && x < p.left + p.width) {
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
    for (const Change& change : changes_) {
        const int x = change.at % cols_;
        const int y = change.at / cols_;
        move_to(x, y, out);
        put_cell(change.cell, out);
        // Without line wrap the cursor stays on the last column once it is written.
        cursor_x_ = x + 1 < cols_ ? x + 1 : -1;
    }
}

uint8_t TtyPicture::brightest(const uint8_t* frame, TtySpan columns, TtySpan rows) const {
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
void TtyPicture::move_to(int x, int y, std::string& out) {
    if (cursor_y_ == y && cursor_x_ == x) {
        return;
    }
    if (cursor_y_ == y && cursor_x_ >= 0 && cursor_x_ < x) {
        out += "\x1B[";
        if (x - cursor_x_ > 1) {
            put_number(x - cursor_x_, out);
        }
        out += 'C';
    } else {
        out += "\x1B[";
        put_number(y + 1, out);
        if (x > 0) {
            out += ';';
            put_number(x + 1, out);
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
void TtyPicture::put_cell(Cell cell, std::string& out) {
    if (cell.upper == cell.lower) {
        set_colours(fg_, cell.upper, out);
        out += ' ';
        return;
    }
    set_colours(cell.upper, cell.lower, out);
    out += upper_half;
}

// Sends the colours that differ from those set, in one SGR sequence.
void TtyPicture::set_colours(int64_t fg, int64_t bg, std::string& out) {
    const bool new_fg = fg_ != fg;
    const bool new_bg = bg_ != bg;
    if (!new_fg && !new_bg) {
        return;
    }
    out += "\x1B[";
    if (new_fg) {
        put_colour(colour_, false, static_cast<uint32_t>(fg), out);
    }
    if (new_bg) {
        if (new_fg) {
            out += ';';
        }
        put_colour(colour_, true, static_cast<uint32_t>(bg), out);
    }
    out += 'm';
    fg_ = fg;
    bg_ = bg;
}
