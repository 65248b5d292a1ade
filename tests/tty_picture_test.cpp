// tty_picture_test.cpp -- the terminal picture: placement, sampled colours, changed cells only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx/frame.h"
#include "platform/common/vga_palette.h"
#include "platform/headless/headless.h"
#include "platform/sdl/tty_picture.h"
#include "tests/tty_screen.h"

namespace {

using Frame = std::vector<uint8_t>;

// The intro's first frames as the headless machine presents them.
const std::vector<Frame>& intro_frames() {
    static const std::vector<Frame> frames = [] {
        std::vector<Frame> got;
        headless::Script script;
        script.frame_limit = 3;
        script.on_frame = [&](uint64_t, const FrameBuffer& screen) {
            got.emplace_back(screen.pixels, screen.pixels + frame_bytes);
        };
        headless::run(script);
        return got;
    }();
    return frames;
}

// The colour a cell half must show for palette index i.
int64_t shown_colour(TtyColour colour, uint8_t i) {
    const uint32_t rgb = palette_rgb(vga_default_palette, i);
    return colour == TtyColour::direct_24 ? rgb : xterm_rgb(xterm_nearest(rgb));
}

// Every cell of the screen against the frame: the sampled pixels inside the picture, black
// around it.
void expect_screen_shows(const TtyScreen& screen, const Frame& frame, TtyColour colour) {
    const TtyPlacement p = tty_placement(screen.cols(), screen.rows());
    const int64_t black = shown_colour(colour, 0);
    int mismatches = 0;
    for (int y = 0; y < screen.rows(); ++y) {
        for (int x = 0; x < screen.cols(); ++x) {
            int64_t want_upper = black;
            int64_t want_lower = black;
            const int c = x - p.left;
            const int r = y - p.top;
            if (c >= 0 && c < p.width && r >= 0 && r < p.height) {
                const int sx = tty_sample_x(p, c);
                want_upper = shown_colour(colour, frame[tty_sample_y(p, 2 * r) * 320 + sx]);
                want_lower = shown_colour(colour, frame[tty_sample_y(p, 2 * r + 1) * 320 + sx]);
            }
            if (screen.upper(x, y) != want_upper || screen.lower(x, y) != want_lower) {
                if (++mismatches <= 5) {
                    ADD_FAILURE() << "cell " << x << "," << y << " shows " << std::hex
                                  << screen.upper(x, y) << "/" << screen.lower(x, y)
                                  << ", the frame has " << want_upper << "/" << want_lower;
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(screen.errors(), "");
}

struct Size {
    int cols;
    int rows;
    TtyPlacement placement;
};

// Full-height pictures where the terminal is wide, full-width ones where it is narrow.
const Size sizes[] = {
    {80, 25, {6, 0, 67, 25}},    {200, 60, {20, 0, 160, 60}}, {80, 24, {8, 0, 64, 24}},
    {333, 41, {112, 0, 109, 41}}, {40, 50, {0, 17, 40, 15}},  {7, 3, {0, 0, 7, 3}},
    {1, 1, {0, 0, 1, 1}},         {121, 7, {51, 0, 19, 7}},
};

TEST(TtyPicture, PlacementKeepsFourToThreeAndCentres) {
    for (const Size& s : sizes) {
        const TtyPlacement p = tty_placement(s.cols, s.rows);
        EXPECT_EQ(p.left, s.placement.left) << s.cols << "x" << s.rows;
        EXPECT_EQ(p.top, s.placement.top) << s.cols << "x" << s.rows;
        EXPECT_EQ(p.width, s.placement.width) << s.cols << "x" << s.rows;
        EXPECT_EQ(p.height, s.placement.height) << s.cols << "x" << s.rows;
    }
    const TtyPlacement none = tty_placement(0, 25);
    EXPECT_EQ(none.width * none.height, 0);
}

// Each sampled pixel lies inside what its cell covers, so the picture is neither shifted nor
// cut off.
TEST(TtyPicture, SamplesLieInsideTheirCells) {
    for (const Size& s : sizes) {
        const TtyPlacement p = s.placement;
        for (int c = 0; c < p.width; ++c) {
            const int x = tty_sample_x(p, c);
            EXPECT_TRUE(x * p.width < (c + 1) * 320 && (x + 1) * p.width > c * 320)
                << s.cols << "x" << s.rows << " column " << c << " samples " << x;
        }
        for (int r = 0; r < 2 * p.height; ++r) {
            const int y = tty_sample_y(p, r);
            EXPECT_TRUE(y * 2 * p.height < (r + 1) * 200 && (y + 1) * 2 * p.height > r * 200)
                << s.cols << "x" << s.rows << " row " << r << " samples " << y;
        }
    }
}

TEST(TtyPicture, DrawsTheFramesPixelsInBothColourModes) {
    for (TtyColour colour : {TtyColour::direct_24, TtyColour::xterm_256}) {
        for (const Size& s : sizes) {
            SCOPED_TRACE(std::to_string(s.cols) + "x" + std::to_string(s.rows) +
                         (colour == TtyColour::direct_24 ? " 24-bit" : " 256"));
            TtyPicture picture(colour);
            picture.resize(s.cols, s.rows);
            TtyScreen screen(s.cols, s.rows);
            std::string out;
            picture.draw(intro_frames()[0].data(), out);
            screen.feed(out);
            EXPECT_EQ(screen.written(), s.cols * s.rows);
            expect_screen_shows(screen, intro_frames()[0], colour);
        }
    }
}

// A frame sends only the cells whose colours changed, and an unchanged one sends nothing.
TEST(TtyPicture, SendsOnlyChangedCells) {
    for (TtyColour colour : {TtyColour::direct_24, TtyColour::xterm_256}) {
        for (const Size& s : {sizes[0], sizes[1], sizes[3]}) {
            SCOPED_TRACE(std::to_string(s.cols) + "x" + std::to_string(s.rows));
            TtyPicture picture(colour);
            picture.resize(s.cols, s.rows);
            TtyScreen before(s.cols, s.rows);
            std::string out;
            picture.draw(intro_frames()[0].data(), out);
            before.feed(out);
            TtyScreen screen = before;
            screen.forget_writes();

            out.clear();
            picture.draw(intro_frames()[0].data(), out);
            EXPECT_EQ(out, "");

            picture.draw(intro_frames()[1].data(), out);
            screen.feed(out);
            expect_screen_shows(screen, intro_frames()[1], colour);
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

TEST(TtyPicture, OnePixelChangesOneCellOrNone) {
    TtyPicture picture(TtyColour::direct_24);
    picture.resize(80, 25);
    Frame frame(frame_bytes, 0);
    std::string out;
    picture.draw(frame.data(), out);
    TtyScreen screen(80, 25);
    screen.feed(out);
    screen.forget_writes();

    const TtyPlacement p = tty_placement(80, 25);
    const int x = tty_sample_x(p, 30);
    const int y = tty_sample_y(p, 2 * 12 + 1);
    frame[y * 320 + x] = 15;
    out.clear();
    picture.draw(frame.data(), out);
    screen.feed(out);
    EXPECT_EQ(screen.written(), 1);
    EXPECT_TRUE(screen.at(p.left + 30, 12).written);
    EXPECT_EQ(screen.upper(p.left + 30, 12), 0x000000);
    EXPECT_EQ(screen.lower(p.left + 30, 12), 0xFFFFFF);

    // The neighbour of a sampled pixel is not sampled at this scale.
    frame[y * 320 + x + 1] = 15;
    out.clear();
    picture.draw(frame.data(), out);
    EXPECT_EQ(out, "");
}

// Colours once set are not sent again. A black screen costs a cursor move a row, one colour
// and a space a cell. A picture whose cells are white over grey in the left half and white over
// black in the right adds two half blocks a cell and two background changes a row, the white
// foreground being set once.
TEST(TtyPicture, ColoursAreSentOnlyWhenTheyChange) {
    Frame frame(frame_bytes, 0);
    const size_t cells = 200 * 60;
    const size_t row_move = 5;  // ESC [ NN H
    const size_t colour = 19;   // ESC [ 48;2;255;255;255 m
    TtyPicture picture(TtyColour::direct_24);
    picture.resize(200, 60);
    std::string out;
    picture.draw(frame.data(), out);
    EXPECT_LE(out.size(), cells + 60 * row_move + colour);

    const TtyPlacement p = tty_placement(200, 60);
    for (int r = 0; r < p.height; ++r) {
        std::fill_n(&frame[tty_sample_y(p, 2 * r) * 320], 320, 15);
        std::fill_n(&frame[tty_sample_y(p, 2 * r + 1) * 320], 160, 7);
    }
    picture.invalidate();
    out.clear();
    picture.draw(frame.data(), out);
    const size_t picture_cells = static_cast<size_t>(p.width * p.height);
    EXPECT_LE(out.size(), cells + 2 * picture_cells + 60 * row_move + (2 * 60 + 2) * colour);
    TtyScreen screen(200, 60);
    screen.feed(out);
    expect_screen_shows(screen, frame, TtyColour::direct_24);
}

TEST(TtyPicture, ResizeAndInvalidateRepaintEveryCell) {
    TtyPicture picture(TtyColour::direct_24);
    picture.resize(80, 25);
    std::string out;
    picture.draw(intro_frames()[0].data(), out);

    picture.resize(80, 25);  // the same size: nothing to repaint
    out.clear();
    picture.draw(intro_frames()[0].data(), out);
    EXPECT_EQ(out, "");

    for (const Size& s : {sizes[1], sizes[4], sizes[0]}) {
        picture.resize(s.cols, s.rows);
        TtyScreen screen(s.cols, s.rows);
        out.clear();
        picture.draw(intro_frames()[0].data(), out);
        screen.feed(out);
        EXPECT_EQ(screen.written(), s.cols * s.rows);
        expect_screen_shows(screen, intro_frames()[0], TtyColour::direct_24);
    }

    // After an invalidate the colours are set afresh: the terminal may have lost them.
    picture.invalidate();
    TtyScreen screen(80, 25);
    screen.feed("\x1B[48;2;1;2;3m\x1B[38;2;4;5;6m");
    out.clear();
    picture.draw(intro_frames()[0].data(), out);
    screen.feed(out);
    EXPECT_EQ(screen.written(), 80 * 25);
    expect_screen_shows(screen, intro_frames()[0], TtyColour::direct_24);
}

TEST(TtyPicture, ColourModeFromColorterm) {
    EXPECT_EQ(tty_colour_from("truecolor"), TtyColour::direct_24);
    EXPECT_EQ(tty_colour_from("24bit"), TtyColour::direct_24);
    for (const char* other : {static_cast<const char*>(nullptr), "", "yes", "256color", "truecolour"}) {
        EXPECT_EQ(tty_colour_from(other), TtyColour::xterm_256) << (other ? other : "unset");
    }
}

TEST(TtyPicture, NearestXtermColours) {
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
        EXPECT_EQ(xterm_nearest(c.rgb), c.xterm) << std::hex << c.rgb;
    }
    EXPECT_EQ(xterm_rgb(16), 0x000000u);
    EXPECT_EQ(xterm_rgb(67), 0x5F87AFu);
    EXPECT_EQ(xterm_rgb(244), 0x808080u);
    EXPECT_EQ(xterm_rgb(255), 0xEEEEEEu);
}

TEST(TtyPicture, EnterAndLeaveTheAlternateScreen) {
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

}  // namespace
