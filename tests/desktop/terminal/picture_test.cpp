// picture_test.cpp -- the terminal picture: placement, sampled colours, changed cells only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "gfx/frame.h"
#include "platform/desktop/terminal/blocks.h"
#include "tests/desktop/terminal/screen.h"
#include "tests/support/loop_frames.h"

namespace {

using Frame = std::vector<uint8_t>;

void expect_screen_shows(const TtyScreen& screen, const Frame& frame, TtyColour colour) {
    std::string first;
    EXPECT_EQ(cells_unlike(screen, frame.data(), colour, &first), 0) << first;
    EXPECT_EQ(screen.errors(), "");
}

struct Size {
    int cols;
    int rows;
    TtyBox placement;
};

// Full-height pictures where the terminal is wide, full-width ones where it is narrow.
const Size sizes[] = {
    {80, 25, {6, 0, 67, 25}},    {200, 60, {20, 0, 160, 60}}, {80, 24, {8, 0, 64, 24}},
    {333, 41, {112, 0, 109, 41}}, {40, 50, {0, 17, 40, 15}},  {7, 3, {0, 0, 7, 3}},
    {1, 1, {0, 0, 1, 1}},         {121, 7, {51, 0, 19, 7}},  {400, 150, {0, 0, 400, 150}},
};

TEST(TtyBlocks, PlacementKeepsFourToThreeAndCentres) {
    for (const Size& s : sizes) {
        const TtyBox p = tty_placement(s.cols, s.rows);
        EXPECT_EQ(p.left, s.placement.left) << s.cols << "x" << s.rows;
        EXPECT_EQ(p.top, s.placement.top) << s.cols << "x" << s.rows;
        EXPECT_EQ(p.cols, s.placement.cols) << s.cols << "x" << s.rows;
        EXPECT_EQ(p.rows, s.placement.rows) << s.cols << "x" << s.rows;
    }
    const TtyBox none = tty_placement(0, 25);
    EXPECT_EQ(none.cols * none.rows, 0);
}

// From the cell's size in pixels where it is known: the picture's pixels are 4:3 to within a
// cell, as large as the terminal allows, centred. (xterm with DejaVu Sans Mono at 10 points has
// cells of 8x17; kitty's are 10x19 here, xterm's default font 6x13.)
TEST(TtyBlocks, PlacementIsFourToThreeInTheCellsRealPixels) {
    const int cells[][2] = {{8, 17}, {10, 19}, {6, 13}, {9, 18}, {7, 15}, {8, 16}, {10, 10}};
    const int terminals[][2] = {{80, 25}, {200, 60}, {100, 30}, {40, 50}, {133, 33}, {3, 2}};
    for (const auto& c : cells) {
        for (const auto& t : terminals) {
            const TtyBox p = tty_placement(t[0], t[1], c[0], c[1]);
            const int width = p.cols * c[0];
            const int height = p.rows * c[1];
            const bool full_height = p.rows == t[1];
            const bool full_width = p.cols == t[0];
            EXPECT_TRUE(full_height || full_width)
                << t[0] << "x" << t[1] << " cells of " << c[0] << "x" << c[1];
            // Height-limited, the width is the nearest whole cells; width-limited, the height.
            if (full_height && !full_width) {
                EXPECT_LE(std::abs(3 * width - 4 * height), 3 * c[0] / 2 + 1)
                    << t[0] << "x" << t[1] << " cells of " << c[0] << "x" << c[1];
            } else if (p.rows > 1) {
                EXPECT_LE(std::abs(3 * width - 4 * height), 4 * c[1] / 2 + 1)
                    << t[0] << "x" << t[1] << " cells of " << c[0] << "x" << c[1];
            }
            EXPECT_EQ(p.left, (t[0] - p.cols) / 2);
            EXPECT_EQ(p.top, (t[1] - p.rows) / 2);
        }
    }
    const TtyBox xterm = tty_placement(80, 25, 8, 17);  // 568x425 pixels: 4:3 is 567x425
    EXPECT_EQ(xterm.cols, 71);
    EXPECT_EQ(xterm.rows, 25);

    // The picture itself, in cells of 8x17: every cell as the model terminal reads it.
    TtyBlocks picture(TtyColour::direct_24);
    picture.resize(80, 25, 8, 17);
    std::string out;
    picture.draw(loop()[100].data(), out);
    TtyScreen screen(80, 25);
    screen.feed(out);
    std::string first;
    EXPECT_EQ(cells_unlike(screen, loop()[100].data(), TtyColour::direct_24, &first, 1 << 30, 8,
                           17),
              0)
        << first;
}

// Side by side the cells cover every frame column and row once, or each at least once where
// the picture is larger than the frame.
TEST(TtyBlocks, CellsCoverTheFrame) {
    for (const Size& s : sizes) {
        SCOPED_TRACE(std::to_string(s.cols) + "x" + std::to_string(s.rows));
        const TtyBox p = s.placement;
        const auto expect_cover = [](int cells, int size, auto span_of) {
            TtySpan last;
            for (int n = 0; n < cells; ++n) {
                const TtySpan span = span_of(n);
                EXPECT_LT(span.first, span.end) << n;
                if (cells <= size) {
                    EXPECT_EQ(span.first, last.end) << n;
                } else {
                    EXPECT_TRUE(span.first == last.first || span.first == last.end) << n;
                }
                last = span;
            }
            EXPECT_EQ(last.end, size);
        };
        expect_cover(p.cols, 320, [&](int c) { return tty_columns(p, c); });
        expect_cover(2 * p.rows, 200, [&](int r) { return tty_rows(p, r); });
    }
}

TEST(TtyBlocks, DrawsTheFramesPixelsInBothColourModes) {
    for (TtyColour colour : {TtyColour::direct_24, TtyColour::xterm_256}) {
        for (const Size& s : sizes) {
            SCOPED_TRACE(std::to_string(s.cols) + "x" + std::to_string(s.rows) +
                         (colour == TtyColour::direct_24 ? " 24-bit" : " 256"));
            TtyBlocks picture(colour);
            picture.resize(s.cols, s.rows);
            TtyScreen screen(s.cols, s.rows);
            std::string out;
            picture.draw(loop()[0].data(), out);
            screen.feed(out);
            EXPECT_EQ(screen.written(), s.cols * s.rows);
            expect_screen_shows(screen, loop()[0], colour);
        }
    }
}

// A frame sends only the cells whose colours changed, and an unchanged one sends nothing.
TEST(TtyBlocks, SendsOnlyChangedCells) {
    for (TtyColour colour : {TtyColour::direct_24, TtyColour::xterm_256}) {
        for (const Size& s : {sizes[0], sizes[1], sizes[3]}) {
            SCOPED_TRACE(std::to_string(s.cols) + "x" + std::to_string(s.rows));
            TtyBlocks picture(colour);
            picture.resize(s.cols, s.rows);
            TtyScreen before(s.cols, s.rows);
            std::string out;
            picture.draw(loop()[0].data(), out);
            before.feed(out);
            TtyScreen screen = before;
            screen.forget_writes();

            out.clear();
            picture.draw(loop()[0].data(), out);
            EXPECT_EQ(out, "");

            picture.draw(loop()[1].data(), out);
            screen.feed(out);
            expect_screen_shows(screen, loop()[1], colour);
            int changed = 0;
            for (int y = 0; y < s.rows; ++y) {
                for (int x = 0; x < s.cols; ++x) {
                    const bool differs = screen.upper(x, y) != before.upper(x, y) ||
                                         screen.lower(x, y) != before.lower(x, y);
                    changed += differs;
                    EXPECT_EQ(screen.at(x, y).written, differs) << "cell " << x << "," << y;
                }
            }
            EXPECT_GT(changed, 0);
        }
    }
}

// A cell half shows the brightest pixel it covers: a lone dot is never lost, a darker one beside
// it changes nothing.
TEST(TtyBlocks, OnePixelChangesOneCellOrNone) {
    TtyBlocks picture(TtyColour::direct_24);
    picture.resize(80, 25);
    Frame frame(frame_bytes, 0);
    std::string out;
    picture.draw(frame.data(), out);
    TtyScreen screen(80, 25);
    screen.feed(out);
    screen.forget_writes();

    const TtyBox p = tty_placement(80, 25);
    const TtySpan columns = tty_columns(p, 30);
    const TtySpan rows = tty_rows(p, 2 * 12 + 1);
    ASSERT_GE(columns.end - columns.first, 2);
    uint8_t* corner = &frame[(rows.end - 1) * 320];
    corner[columns.end - 1] = 15;
    out.clear();
    picture.draw(frame.data(), out);
    screen.feed(out);
    EXPECT_EQ(screen.written(), 1);
    EXPECT_TRUE(screen.at(p.left + 30, 12).written);
    EXPECT_EQ(screen.upper(p.left + 30, 12), 0x000000);
    EXPECT_EQ(screen.lower(p.left + 30, 12), 0xFFFFFF);

    corner[columns.first] = 8;  // dark grey in the same cell half
    out.clear();
    picture.draw(frame.data(), out);
    EXPECT_EQ(out, "");
    corner[columns.end - 1] = 0;  // now the grey is the brightest
    picture.draw(frame.data(), out);
    screen.forget_writes();
    screen.feed(out);
    EXPECT_EQ(screen.written(), 1);
    EXPECT_EQ(screen.lower(p.left + 30, 12), 0x555555);
}

// Colours once set are not sent again. A black screen costs a cursor move a row, one colour
// and a space a cell. A picture whose cells are white over grey in the left half and white over
// black in the right adds two half blocks a cell and two background changes a row, the white
// foreground being set once.
TEST(TtyBlocks, ColoursAreSentOnlyWhenTheyChange) {
    Frame frame(frame_bytes, 0);
    const size_t cells = 200 * 60;
    const size_t row_move = 5;  // ESC [ NN H
    const size_t colour = 19;   // ESC [ 48;2;255;255;255 m
    TtyBlocks picture(TtyColour::direct_24);
    picture.resize(200, 60);
    std::string out;
    picture.draw(frame.data(), out);
    EXPECT_LE(out.size(), cells + 60 * row_move + colour);

    const TtyBox p = tty_placement(200, 60);
    for (int r = 0; r < p.rows; ++r) {
        std::fill_n(&frame[tty_rows(p, 2 * r).first * 320], 320, 15);
        std::fill_n(&frame[tty_rows(p, 2 * r + 1).first * 320], 160, 7);
    }
    picture.invalidate();
    out.clear();
    picture.draw(frame.data(), out);
    const size_t picture_cells = static_cast<size_t>(p.cols * p.rows);
    EXPECT_LE(out.size(), cells + 2 * picture_cells + 60 * row_move + (2 * 60 + 2) * colour);
    TtyScreen screen(200, 60);
    screen.feed(out);
    expect_screen_shows(screen, frame, TtyColour::direct_24);
}

TEST(TtyBlocks, ResizeAndInvalidateRepaintEveryCell) {
    TtyBlocks picture(TtyColour::direct_24);
    picture.resize(80, 25);
    std::string out;
    picture.draw(loop()[0].data(), out);

    picture.resize(80, 25);  // the same size: nothing to repaint
    out.clear();
    picture.draw(loop()[0].data(), out);
    EXPECT_EQ(out, "");

    for (const Size& s : {sizes[1], sizes[4], sizes[0]}) {
        picture.resize(s.cols, s.rows);
        TtyScreen screen(s.cols, s.rows);
        out.clear();
        picture.draw(loop()[0].data(), out);
        screen.feed(out);
        EXPECT_EQ(screen.written(), s.cols * s.rows);
        expect_screen_shows(screen, loop()[0], TtyColour::direct_24);
    }

    // After an invalidate the colours are set afresh: the terminal may have lost them.
    picture.invalidate();
    TtyScreen screen(80, 25);
    screen.feed("\x1B[48;2;1;2;3m\x1B[38;2;4;5;6m");
    out.clear();
    picture.draw(loop()[0].data(), out);
    screen.feed(out);
    EXPECT_EQ(screen.written(), 80 * 25);
    expect_screen_shows(screen, loop()[0], TtyColour::direct_24);
}

// Without UTF-8 only spaces are sent, each in the brighter colour of its cell's two halves.
TEST(TtyBlocks, SpacesAloneWithoutUtf8) {
    const Frame& frame = loop()[0];
    TtyBlocks picture(TtyColour::direct_24, false);
    picture.resize(80, 25);
    std::string out;
    picture.draw(frame.data(), out);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](char c) { return c > 0; }));
    TtyScreen screen(80, 25);
    screen.feed(out);
    EXPECT_EQ(screen.errors(), "");

    TtyBlocks halves(TtyColour::direct_24);
    halves.resize(80, 25);
    TtyScreen both(80, 25);
    out.clear();
    halves.draw(frame.data(), out);
    both.feed(out);
    int two_colour_cells = 0;
    for (int y = 0; y < 25; ++y) {
        for (int x = 0; x < 80; ++x) {
            ASSERT_EQ(screen.at(x, y).glyph, U' ');
            const int64_t upper = both.upper(x, y);
            const int64_t lower = both.lower(x, y);
            const auto brightness = [](int64_t rgb) {
                return 299 * (rgb >> 16) + 587 * (rgb >> 8 & 0xFF) + 114 * (rgb & 0xFF);
            };
            EXPECT_EQ(screen.at(x, y).bg, brightness(lower) > brightness(upper) ? lower : upper)
                << x << "," << y;
            two_colour_cells += upper != lower;
        }
    }
    EXPECT_GT(two_colour_cells, 100);
}

TEST(TtyBlocks, ColourModeFromColorterm) {
    EXPECT_EQ(tty_colour_from("truecolor"), TtyColour::direct_24);
    EXPECT_EQ(tty_colour_from("24bit"), TtyColour::direct_24);
    for (const char* other : {static_cast<const char*>(nullptr), "", "yes", "256color", "truecolour"}) {
        EXPECT_EQ(tty_colour_from(other), TtyColour::xterm_256) << (other ? other : "unset");
    }
}

TEST(TtyBlocks, NearestXtermColours) {
    const struct {
        uint32_t rgb;
        uint8_t xterm;
    } cases[] = {
        {0x000000, 16},  {0xFFFFFF, 231}, {0xFF0000, 196}, {0x0000FF, 21},
        {0x5F87AF, 67},  {0x808080, 244}, {0x7F7F7F, 244}, {0x767676, 243},
        {0xCD0000, 160},  // xterm's own colour 1, but the first 16 are never used
        {0x555555, 240},  // VGA dark grey (index 8)
        {0xFF55FF, 207},  // VGA light magenta (index 13): cube 255, 95, 255
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tty_xterm_nearest(c.rgb), c.xterm) << std::hex << c.rgb;
    }
    EXPECT_EQ(tty_xterm_rgb(16), 0x000000u);
    EXPECT_EQ(tty_xterm_rgb(67), 0x5F87AFu);
    EXPECT_EQ(tty_xterm_rgb(244), 0x808080u);
    EXPECT_EQ(tty_xterm_rgb(255), 0xEEEEEEu);
}

TEST(TtyBlocks, EnterAndLeaveTheAlternateScreen) {
    TtyScreen screen(10, 4);
    screen.feed(tty_enter_screen());
    EXPECT_TRUE(screen.alternate_screen());
    EXPECT_FALSE(screen.cursor_shown());
    EXPECT_FALSE(screen.wraps());
    screen.feed(tty_leave_screen());
    EXPECT_FALSE(screen.alternate_screen());
    EXPECT_TRUE(screen.cursor_shown());
    EXPECT_TRUE(screen.wraps());
    EXPECT_EQ(screen.errors(), "");
}

// Terminals as terminfo describes them (ncurses' entries).
TtyTerminal terminal(const char* name) {
    return tty_terminal_load(name, -1);
}

TEST(TtyTerminal, ColoursAndWhetherItCanDraw) {
    const struct {
        const char* term;
        const char* colorterm;
        TtyColour colour;
        const char* why;  // empty where it draws
    } cases[] = {
        {"xterm-256color", nullptr, TtyColour::xterm_256, ""},
        {"xterm-256color", "truecolor", TtyColour::direct_24, ""},
        {"xterm-direct", nullptr, TtyColour::direct_24, ""},  // terminfo's RGB
        {"rxvt-unicode", nullptr, TtyColour::xterm_88, ""},
        {"xterm-16color", nullptr, TtyColour::ansi_16, ""},
        {"screen", "", TtyColour::ansi_8, ""},
        {"linux", nullptr, TtyColour::ansi_8, ""},
        {"vt100", nullptr, {}, "the terminal (TERM=vt100) has no colours"},
        {"vt100", "24bit", TtyColour::direct_24, ""},
        {"dumb", "truecolor", {}, "the terminal (TERM=dumb) cannot move its cursor"},
        {"no-such-terminal", nullptr, {}, "the terminal (TERM=no-such-terminal) is not known to terminfo"},
        {"", nullptr, {}, "no terminal type (TERM is not set) to draw the picture with"},
    };
    for (const auto& c : cases) {
        const TtyTerminal t = terminal(c.term);
        TtyColour colour = TtyColour::xterm_256;
        std::string why;
        const bool draws = tty_can_draw(t, c.colorterm, colour, why);
        EXPECT_EQ(draws, *c.why == '\0') << c.term;
        EXPECT_EQ(why, c.why) << c.term;
        if (draws) {
            EXPECT_EQ(colour, c.colour) << c.term << " " << (c.colorterm ? c.colorterm : "");
        }
    }
}

// The picture in each terminal's own colours and sequences, as the model terminal reads them;
// for xterm-256color the very bytes of xterm's sequences.
TEST(TtyBlocks, DrawsInTheColoursTheTerminalHas) {
    const struct {
        const char* term;
        TtyColour colour;
    } cases[] = {
        {"xterm-256color", TtyColour::xterm_256}, {"xterm-256color", TtyColour::direct_24},
        {"rxvt-unicode", TtyColour::xterm_88},    {"xterm-16color", TtyColour::ansi_16},
        {"screen", TtyColour::ansi_8},            {"linux", TtyColour::ansi_8},
        {"vt100", TtyColour::direct_24},  // its entry pads the cursor move with a delay: $<5>
    };
    for (const auto& c : cases) {
        const TtyTerminal t = terminal(c.term);
        for (const Size& s : {sizes[0], sizes[1], sizes[4]}) {
            SCOPED_TRACE(std::string(c.term) + " " + std::to_string(static_cast<int>(c.colour)) +
                         " " + std::to_string(s.cols) + "x" + std::to_string(s.rows));
            TtyBlocks picture(c.colour, true, &t);
            picture.resize(s.cols, s.rows);
            TtyScreen screen(s.cols, s.rows, c.colour);
            std::string out;
            for (const Frame& frame : loop()) {
                out.clear();
                picture.draw(frame.data(), out);
                screen.feed(out);
                expect_screen_shows(screen, frame, c.colour);
            }
            if (std::string(c.term) == "xterm-256color") {
                TtyBlocks xterm(c.colour);
                xterm.resize(s.cols, s.rows);
                std::string xterm_out;
                for (const Frame& frame : loop()) {
                    xterm_out.clear();
                    xterm.draw(frame.data(), xterm_out);
                }
                EXPECT_EQ(out, xterm_out);
            }
        }
    }
    // The ring dots' greys stay greys (in 8 colours black or white), never a hue as bright.
    for (TtyColour colour : {TtyColour::ansi_16, TtyColour::ansi_8}) {
        for (uint8_t i = 19; i <= 31; ++i) {
            const int64_t shown = tty_shown_colour(colour, i);
            EXPECT_TRUE(shown >> 16 == (shown & 0xFF) && (shown >> 8 & 0xFF) == (shown & 0xFF))
                << "index " << int{i} << " as " << std::hex << shown;
        }
    }
    EXPECT_EQ(tty_shown_colour(TtyColour::ansi_8, 20), 0x000000);
    EXPECT_EQ(tty_shown_colour(TtyColour::ansi_8, 31), 0xE5E5E5);
}

// A terminal whose cursor address is not xterm's is sent its own, from terminfo.
TEST(TtyBlocks, MovesTheCursorAsTheTerminalDoes) {
    TtyTerminal t = terminal("xterm-256color");
    t.cup = "\x1B[%i%p1%d;%p2%df";  // the same move, ending in f (HVP)
    t.cuf = t.cuf1 = "";
    TtyBlocks picture(TtyColour::xterm_256, true, &t);
    picture.resize(80, 25);
    TtyScreen screen(80, 25);
    std::string out;
    for (const Frame& frame : loop()) {
        picture.draw(frame.data(), out);
    }
    screen.feed(out);
    expect_screen_shows(screen, loop().back(), TtyColour::xterm_256);
    EXPECT_EQ(out.find_first_of("HC"), std::string::npos);
    EXPECT_NE(out.find("f"), std::string::npos);
}

// What each terminal has of the alternate screen, cursor visibility and line wrap; where it has
// no alternate screen, the picture is cleared away.
TEST(TtyBlocks, EnterAndLeaveAsTheTerminalDoes) {
    for (const char* name : {"xterm-256color", "screen", "linux"}) {
        SCOPED_TRACE(name);
        const TtyTerminal t = terminal(name);
        TtyScreen screen(10, 4, TtyColour::ansi_8);
        screen.feed(tty_enter_screen(&t));
        EXPECT_EQ(screen.alternate_screen(), !t.smcup.empty());
        EXPECT_FALSE(screen.cursor_shown());
        EXPECT_EQ(screen.wraps(), t.rmam.empty());
        TtyBlocks picture(TtyColour::ansi_8, true, &t);
        picture.resize(10, 4);
        std::string out;
        picture.draw(loop()[0].data(), out);
        screen.feed(out);
        screen.feed(tty_leave_screen(&t));
        EXPECT_FALSE(screen.alternate_screen());
        EXPECT_TRUE(screen.cursor_shown());
        EXPECT_TRUE(screen.wraps());
        EXPECT_EQ(screen.errors(), "");
        if (t.smcup.empty()) {
            for (int y = 0; y < 4; ++y) {
                for (int x = 0; x < 10; ++x) {
                    EXPECT_EQ(screen.at(x, y).bg, TtyScreen::default_colour) << x << "," << y;
                }
            }
        }
    }
}

}  // namespace
