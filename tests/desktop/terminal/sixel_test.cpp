// sixel_test.cpp -- where the sixel picture goes, and its images decoded again by libsixel,
// every frame of the loop, against the frames themselves.
#include <gtest/gtest.h>
#include <sixel/sixel.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/frame.h"
#include "platform/common/vga_palette.h"
#include "platform/desktop/terminal/sixel.h"
#include "tests/support/loop_frames.h"

namespace {

using Frame = std::vector<uint8_t>;

// Sizes no terminal has still give a sixel place inside the terminal, or none.
TEST(TtyPlace, SixelPlaceStaysInsideAtAnySize) {
    const int sizes[] = {1, 2, 7, 100, 65535, 1 << 24, (1 << 24) + 1, INT_MAX};
    for (int cols : sizes) {
        for (int rows : sizes) {
            for (int width : sizes) {
                for (int height : sizes) {
                    const TtySixelPlace p = tty_sixel_place(cols, rows, width, height);
                    EXPECT_TRUE(p.scale >= 0 && p.left >= 0 && p.top >= 0 &&
                                (p.scale == 0 || (p.left < cols && p.top < rows)))
                        << cols << "x" << rows << " cells of " << width << "x" << height;
                }
            }
        }
    }
}

// The picture is 320 s x 240 s pixels: s the largest whole factor that fits above the last row
// (and within the terminal's largest image), none where not even 320x240 does.
TEST(TtyPlace, SixelScaleIsTheLargestWholeFactorAt43AboveTheLastRowCentred) {
    const struct {
        int cols, rows, cell_width, cell_height;
        TtySixelPlace place;
        int largest_width = 0, largest_height = 0;
    } cases[] = {
        {200, 60, 10, 20, {52, 11, 3}, 1000, 1000},  // no larger than the terminal's largest
        {80, 25, 6, 13, {13, 2, 1}},    // 480x312 above the last row
        {80, 25, 8, 16, {20, 4, 1}},    // 640x384: 480 rows would not fit
        {160, 48, 6, 13, {26, 5, 2}},   // 960x611
        {170, 50, 6, 13, {31, 6, 2}, 1020, 480},   // xterm's graphic area, just 2x
        {170, 50, 6, 13, {58, 15, 1}, 1020, 479},
        {200, 60, 10, 20, {36, 5, 4}},  // 2000x1180
        {40, 10, 8, 16, {0, 0, 0}},     // 320x144: too small even for 1x
        {49, 15, 6, 13, {0, 0, 0}},     // 294x182
        {3000, 24, 999999, 20, {1499, 5, 1}},  // 3000 * 999999 does not fit an int
    };
    for (const auto& c : cases) {
        const TtySixelPlace p = tty_sixel_place(c.cols, c.rows, c.cell_width, c.cell_height,
                                                c.largest_width, c.largest_height);
        EXPECT_EQ(p.scale, c.place.scale) << c.cols << "x" << c.rows;
        if (p.scale > 0) {
            EXPECT_EQ(p.left, c.place.left) << c.cols << "x" << c.rows;
            EXPECT_EQ(p.top, c.place.top) << c.cols << "x" << c.rows;
        }
    }
    // Each frame row 1.2 s pixel rows, of two heights where that is not whole, 240 s in all.
    for (int scale = 1; scale <= 6; ++scale) {
        EXPECT_EQ(tty_sixel_row_top(200, scale), 240 * scale);
        for (int row = 0; row < 200; ++row) {
            const int height = tty_sixel_row_top(row + 1, scale) - tty_sixel_row_top(row, scale);
            EXPECT_TRUE(height == 12 * scale / 10 || height == (12 * scale + 9) / 10)
                << "row " << row << " at " << scale;
        }
    }
}

// ---- sixel, decoded by libsixel -----------------------------------------------------------------

// The frame's colours as a sixel image keeps them: whole percent.
uint32_t in_percent(uint32_t rgb) {
    uint32_t out = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
        const uint32_t percent = (((rgb >> shift) & 0xFF) * 100 + 127) / 255;
        out |= (percent * 255 + 50) / 100 << shift;
    }
    return out;
}

// Decodes a sixel image and checks it against the frame at 4:3, scale pixels a frame column:
// every pixel in the register of its palette index, one register for each colour the frame uses
// and no more.
void expect_sixel_shows(const std::string& bytes, const Frame& frame, int scale) {
    const size_t dcs = bytes.find("\x1BP");
    ASSERT_NE(dcs, std::string::npos);
    std::string image = bytes.substr(dcs);
    unsigned char* pixels = nullptr;
    unsigned char* palette = nullptr;
    int width = 0;
    int height = 0;
    int colours = 0;
    ASSERT_EQ(sixel_decode_raw(reinterpret_cast<unsigned char*>(image.data()),
                               static_cast<int>(image.size()), &pixels, &width, &height, &palette,
                               &colours, nullptr),
              SIXEL_OK);
    EXPECT_EQ(width, 320 * scale);
    EXPECT_EQ(height, 240 * scale);
    std::vector<int> frame_row(static_cast<size_t>(std::max(height, 0)), -1);
    for (int row = 0; row < 200; ++row) {
        for (int y = tty_sixel_row_top(row, scale); y < tty_sixel_row_top(row + 1, scale); ++y) {
            if (y < height) {
                frame_row[static_cast<size_t>(y)] = row;
            }
        }
    }
    int register_of[256];
    std::fill(register_of, register_of + 256, -1);
    std::vector<bool> taken(256, false);
    int used = 0;
    int wrong = 0;
    for (int y = 0; y < height && width == 320 * scale && height == 240 * scale; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t index =
                frame[static_cast<size_t>(frame_row[static_cast<size_t>(y)] * 320 + x / scale)];
            const int reg = pixels[y * width + x];
            if (register_of[index] < 0) {
                register_of[index] = reg;
                used += 1;
                EXPECT_FALSE(taken[static_cast<size_t>(reg)]) << "two colours in register " << reg;
                taken[static_cast<size_t>(reg)] = true;
                const uint32_t shown = uint32_t{palette[reg * 3]} << 16 |
                                       uint32_t{palette[reg * 3 + 1]} << 8 | palette[reg * 3 + 2];
                EXPECT_EQ(shown, in_percent(palette_rgb(vga_default_palette, index)))
                    << "index " << int{index};
            }
            wrong += register_of[index] != reg;
        }
    }
    EXPECT_EQ(wrong, 0) << "pixels in another colour's register";
    EXPECT_EQ(colours, std::max(used, 2)) << "registers beyond the colours the frame uses";
    free(pixels);
    free(palette);
}

TEST(TtySixel, EveryFrameOfTheLoopDecodesToTheFrame) {
    TtySixel sixel;
    sixel.place(TtySixelPlace{13, 4, 1});
    for (size_t n = 0; n < loop().size(); ++n) {
        SCOPED_TRACE(n + 1);
        std::string out;
        sixel.draw(loop()[n].data(), out);
        // The first frame clears the screen in black, whatever the terminal's own background.
        const std::string before = n == 0 ? "\x1B[0;40m\x1B[2J\x1B[0m\x1B[5;14H" : "\x1B[5;14H";
        EXPECT_EQ(out.substr(0, out.find("\x1BP")), before);
        expect_sixel_shows(out, loop()[n], 1);
    }
}

TEST(TtySixel, ScaledFramesDecodeToTheFrameScaled) {
    TtySixel sixel;
    for (int scale : {2, 3, 5}) {
        sixel.place(TtySixelPlace{0, 0, scale});
        for (size_t n = 0; n < loop().size(); n += 17) {
            SCOPED_TRACE(n + 1);
            std::string out;
            sixel.draw(loop()[n].data(), out);
            expect_sixel_shows(out, loop()[n], scale);
        }
    }
    std::string again;
    sixel.draw(loop()[238].data(), again);
    EXPECT_EQ(again, "") << "the same frame at the same place is not sent again";
    EXPECT_EQ(tty_sixel_erase().substr(0, 2), "\x1B\\") << "an unfinished image is ended first";
}

}  // namespace
