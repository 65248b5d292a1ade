// screen.cpp -- the model terminal's sequences: cursor moves, clears, modes, colours, UTF-8.
#include "tests/desktop/terminal/screen.h"

#include <algorithm>
#include <cstdio>

#include "platform/common/vga_palette.h"
#include "platform/desktop/terminal/blocks.h"

// Plays a byte stream into a grid of cells, then compares that grid with a frame. feed splits the
// bytes into controls, escape sequences and glyphs; sequence and colours turn the sequences into
// cursor, mode and colour state, and put stamps the current colours on the cell under the cursor.
// That state carries over from one feed to the next. Trouble is appended to errors_ rather than
// thrown. cells_unlike reads the halves back through upper and lower and holds them against the
// colours that looks works out per mode.
TtyScreen::TtyScreen(int cols, int rows, TtyColour palette)
    : cols_(cols), rows_(rows), palette_(palette), cells_(static_cast<size_t>(cols * rows)) {}

// No unfinished input is held between calls: a sequence or a UTF-8 glyph split over two feeds is
// recorded as an error, so a caller passes them whole.
void TtyScreen::feed(std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        // This has to be tested before the general ESC branch, which accepts nothing but '[' after
        // the ESC.
        if (c == 0x1B && i + 2 < bytes.size() && bytes[i + 1] == '(' && bytes[i + 2] == 'B') {
            i += 3;  // the ASCII character set, as terminfo's sgr0 may choose it
        } else if (c == 0x0F) {
            ++i;  // shift in: the same
        } else if (c == 0x1B) {
            // The ESC alone is skipped, so the byte after it is read as ordinary input on the next
            // round.
            if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
                errors_ += "lone ESC; ";
                ++i;
                continue;
            }
            i += 2;
            const bool is_private = i < bytes.size() && bytes[i] == '?';
            if (is_private) {
                ++i;
            }
            // The list starts with one zero for the digits to build on, and a semicolon opens the
            // next: "5;14" gives {5, 14}, and ";5" gives {0, 5}.
            std::vector<int> params{0};
            bool any = false;
            while (i < bytes.size() && ((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == ';')) {
                if (bytes[i] == ';') {
                    params.push_back(0);
                } else {
                    params.back() = params.back() * 10 + (bytes[i] - '0');
                    any = true;
                }
                ++i;
            }
            if (i >= bytes.size()) {
                errors_ += "cut sequence; ";
                return;
            }
            // With neither digit nor semicolon the list becomes empty, which tells ESC [ m from
            // ESC [ 0 m.
            if (!any && params.size() == 1) {
                params.clear();
            }
            sequence(bytes[i++], is_private, params);
        } else if (c == '\r') {
            x_ = 0;
            wrap_pending_ = false;
            ++i;
        } else if (c == '\n') {
            // On the last row the cursor stays there; the model does not scroll.
            y_ = std::min(y_ + 1, rows_ - 1);
            x_ = 0;  // as capture-pane's lines mean it
            wrap_pending_ = false;
            ++i;
        } else if (c < 0x80) {
            // Control bytes without a branch of their own land here too, and put records them as
            // unexpected glyphs.
            put(c);
            ++i;
        } else if ((c & 0xF0) == 0xE0 && i + 2 < bytes.size()) {
            // The three-byte form of UTF-8, which the upper half block needs: E2 96 80 gives 2 <<
            // 12 | 16h << 6 | 0, which is 2580h. Two-byte and four-byte forms fall through to the
            // error below, byte by byte.
            put(static_cast<char32_t>((c & 0x0F) << 12 | (bytes[i + 1] & 0x3F) << 6 |
                                      (bytes[i + 2] & 0x3F)));
            i += 3;
        } else {
            errors_ += "unexpected byte; ";
            ++i;
        }
    }
}

void TtyScreen::sequence(char final, bool is_private, const std::vector<int>& params) {
    // A missing parameter and a zero both mean the fallback, as terminals have it, so ESC [ H and
    // ESC [ 0;0H both go to the top left corner.
    const auto param = [&](size_t n, int fallback) {
        return n < params.size() && params[n] != 0 ? params[n] : fallback;
    };
    if (is_private && final == 'c' && params.size() == 1 && params[0] <= 1) {
        return;  // the Linux console's cursor shape
    }
    // Private sequences are finished within this block, so the same final byte without the '?'
    // keeps its own meaning further down.
    if (is_private) {
        const bool set = final == 'h';
        if (final != 'h' && final != 'l') {
            errors_ += "unknown private sequence; ";
            return;
        }
        for (int mode : params) {
            if (mode == 1049) {
                alternate_ = set;
            } else if (mode == 25) {
                cursor_shown_ = set;
            } else if (mode == 7) {
                wraps_ = set;
            } else if (mode != 12) {  // 12: a blinking cursor
                errors_ += "unknown mode; ";
            }
        }
        return;
    }
    if ((final == 'h' || final == 'l') && params.size() == 1 && params[0] == 34) {
        return;  // screen's and tmux's cursor visibility, with 25
    }
    if (final == 't') {
        return;  // xterm's window operations: its title saved and restored with the screen
    }
    // Moving the cursor gives up the wrap that a glyph in the last column left pending, so the
    // next glyph is not reported as written past it.
    if (final == 'H' || final == 'f' || final == 'C') {
        wrap_pending_ = false;
    }
    switch (final) {
    case 'H':
    case 'f':
        // Positions are sent counted from 1 and kept from 0: ESC [ 5;14H sets y_ to 4 and x_ to
        // 13. Clamping keeps the cursor inside the grid, as put indexes cells_ without a check.
        y_ = std::clamp(param(0, 1) - 1, 0, rows_ - 1);
        x_ = std::clamp(param(1, 1) - 1, 0, cols_ - 1);
        break;
    case 'C':
        x_ = std::min(x_ + param(0, 1), cols_ - 1);
        break;
    case 'J':  // 2: the whole screen; 0: from the cursor on
        if (param(0, 0) != 2 && param(0, 0) != 0) {
            errors_ += "partial erase; ";
        }
        // Erased cells take the current background, so a clear sent after ESC [ 40m leaves palette
        // black and not default_colour. They also count as unwritten, and the cursor stays where
        // it was.
        std::fill(cells_.begin() + (param(0, 0) == 2 ? 0 : y_ * cols_ + x_), cells_.end(),
                  Cell{U' ', default_colour, bg_, false});
        break;
    case 'm':
        colours(params);
        break;
    default:
        errors_ += std::string("unknown sequence ") + final + "; ";
    }
}

// Codes apply from left to right, so a later one overrides an earlier one in the same sequence.
// Attributes such as bold (1) have no branch and are recorded as errors.
void TtyScreen::colours(const std::vector<int>& params) {
    if (params.empty()) {
        fg_ = bg_ = default_colour;
        return;
    }
    for (size_t i = 0; i < params.size(); ++i) {
        const int p = params[i];
        if (p == 0) {
            fg_ = bg_ = default_colour;
        } else if (p == 39) {
            fg_ = default_colour;
        } else if (p == 49) {
            bg_ = default_colour;
        } else if (p >= 30 && p <= 37) {
            fg_ = tty_xterm_rgb(static_cast<uint8_t>(p - 30));
        } else if (p >= 40 && p <= 47) {
            bg_ = tty_xterm_rgb(static_cast<uint8_t>(p - 40));
        } else if (p >= 90 && p <= 97) {
            // The bright colours are entries 8 to 15: 97 gives 97 - 90 + 8 = 15.
            fg_ = tty_xterm_rgb(static_cast<uint8_t>(p - 90 + 8));
        } else if (p >= 100 && p <= 107) {
            bg_ = tty_xterm_rgb(static_cast<uint8_t>(p - 100 + 8));
        } else if ((p == 38 || p == 48) && i + 2 < params.size() && params[i + 1] == 5) {
            (p == 38 ? fg_ : bg_) = tty_palette_rgb(
                palette_ == TtyColour::xterm_88 ? palette_ : TtyColour::xterm_256,
                static_cast<uint32_t>(params[i + 2]));
            // Steps over the 5 and the index, which would otherwise be read as codes of their own;
            // the loop adds the last step.
            i += 2;
        } else if ((p == 38 || p == 48) && i + 4 < params.size() && params[i + 1] == 2) {
            (p == 38 ? fg_ : bg_) = params[i + 2] << 16 | params[i + 3] << 8 | params[i + 4];
            // As above for 2, red, green and blue: 38;2;255;128;0 sets fg_ to FF8000h and moves i
            // on by five in all.
            i += 4;
        } else {
            errors_ += "unknown colour " + std::to_string(p) + "; ";
        }
    }
}

void TtyScreen::put(char32_t glyph) {
    if (glyph != U' ' && glyph != U'\u2580') {
        errors_ += "unexpected glyph; ";
    }
    if (wrap_pending_) {
        // A real terminal would go on at the start of the next row; the picture never does that.
        errors_ += "wrote past the last column; ";
    }
    // After a write in the last column the cursor has not moved, so a further glyph replaces that
    // same cell, whether wrap is on or off.
    Cell& cell = cells_[static_cast<size_t>(y_ * cols_ + x_)];
    cell = Cell{glyph, fg_, bg_, true};
    if (x_ + 1 < cols_) {
        ++x_;
    } else {
        // With wrap off, writing on at the last column is allowed and brings no error.
        wrap_pending_ = wraps_;
    }
}

int64_t TtyScreen::upper(int x, int y) const {
    const Cell& cell = at(x, y);
    return cell.glyph == U'\u2580' ? cell.fg : cell.bg;
}

int64_t TtyScreen::lower(int x, int y) const {
    return at(x, y).bg;
}

int TtyScreen::written() const {
    return static_cast<int>(std::count_if(cells_.begin(), cells_.end(),
                                          [](const Cell& cell) { return cell.written; }));
}

void TtyScreen::forget_writes() {
    for (Cell& cell : cells_) {
        cell.written = false;
    }
}

// Goes through the mode's own palette: the VGA colour is matched to its nearest entry, and that
// entry's colour is the result, so several indices may share one.
int64_t tty_shown_colour(TtyColour colour, uint8_t i) {
    const uint32_t rgb = palette_rgb(vga_default_palette, i);
    return tty_palette_rgb(colour, tty_nearest(colour, rgb));
}

namespace {

// Per palette index, what a cell half shows of it and how bright it counts.
struct Looks {
    int64_t colour[256];
    int brightness[256];
};

const Looks& looks(TtyColour mode) {
    static const auto make = [](TtyColour m) {
        Looks l{};
        for (int i = 0; i < 256; ++i) {
            l.colour[i] = tty_shown_colour(m, static_cast<uint8_t>(i));
            l.brightness[i] = tty_brightness(static_cast<uint8_t>(i));
        }
        return l;
    };
    // Built once, on the first call, for all five modes. The list is indexed by the mode's numeric
    // value, so its order must be that of the TtyColour enumerators.
    static const Looks all[] = {make(TtyColour::xterm_256), make(TtyColour::direct_24),
                                make(TtyColour::xterm_88), make(TtyColour::ansi_16),
                                make(TtyColour::ansi_8)};
    return all[static_cast<int>(mode)];
}

// Whether a cell half may show colour: it must be the colour of one of the brightest pixels
// of those it covers.
bool shows_brightest(int64_t colour, const uint8_t* frame, TtySpan columns, TtySpan rows,
                     const Looks& l, int64_t& want) {
    int best = -1;
    bool found = false;
    for (int y = rows.first; y < rows.end; ++y) {
        for (int x = columns.first; x < columns.end; ++x) {
            const uint8_t i = frame[y * 320 + x];
            // A brighter pixel voids any match found so far. With brightness 10, 50, 50 in colours
            // A, B, C, want ends as B; B and C are both accepted, and A is not.
            if (l.brightness[i] > best) {
                best = l.brightness[i];
                want = l.colour[i];
                found = false;
            }
            found = found || (l.brightness[i] == best && l.colour[i] == colour);
        }
    }
    return found;
}

}  // namespace

int cells_unlike(const TtyScreen& screen, const uint8_t* frame, TtyColour colour,
                 std::string* first, int enough, int cell_width, int cell_height) {
    const TtyBox p = tty_placement(screen.cols(), screen.rows(), cell_width, cell_height);
    const Looks& l = looks(colour);
    const int64_t black = l.colour[0];
    int unlike = 0;
    // enough is tested between rows, so a row once begun is counted to its end.
    for (int y = 0; y < screen.rows() && unlike < enough; ++y) {
        for (int x = 0; x < screen.cols(); ++x) {
            int64_t upper = black;
            int64_t lower = black;
            // Holds for cells outside the picture; inside it, the result is replaced below. Black
            // is what palette index 0 shows in this mode.
            bool shows = screen.upper(x, y) == black && screen.lower(x, y) == black;
            const int c = x - p.left;
            const int r = y - p.top;
            if (c >= 0 && c < p.cols && r >= 0 && r < p.rows) {
                const TtySpan columns = tty_columns(p, c);
                // Both halves are worked out before they are combined, so that upper and lower
                // each hold the wanted colour for the message even when the first half fails. Cell
                // row r covers half rows 2r and 2r + 1: row 3 has 6 and 7.
                const bool upper_shows = shows_brightest(screen.upper(x, y), frame, columns,
                                                         tty_rows(p, 2 * r), l, upper);
                const bool lower_shows = shows_brightest(screen.lower(x, y), frame, columns,
                                                         tty_rows(p, 2 * r + 1), l, lower);
                shows = upper_shows && lower_shows;
            }
            if (shows) {
                continue;
            }
            if (unlike++ == 0 && first != nullptr) {
                char line[160];
                // A half still at default_colour, -1, prints as sixteen f's.
                std::snprintf(line, sizeof line,
                              "cell %d,%d shows %06llx over %06llx, the frame %06llx over %06llx", x,
                              y, static_cast<long long>(screen.upper(x, y)),
                              static_cast<long long>(screen.lower(x, y)),
                              static_cast<long long>(upper), static_cast<long long>(lower));
                *first = line;
            }
        }
    }
    return unlike;
}
