// banner_test.cpp -- where the banner's lines stand, in which ink, and what is refused.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>

#include "gfx/banner.h"
#include "gfx/frame.h"
#include "platform/common/console_font.h"
#include "platform/platform.h"

namespace {

// The braces zero the whole struct, so character bytes past the length stay 0. Neither the
// terminator nor any bounds check is involved: the string must fit chars and hold no zero byte,
// since strlen sets the length.
BannerText text_of(const char* s) {
    BannerText text{};
    text.length = static_cast<uint8_t>(std::strlen(s));
    std::memcpy(text.chars, s, text.length);
    return text;
}

// The drawing calls take no target or font argument; they work through the globals work_frame and
// banner_font, which the fixture points at its own objects before each test.
class Banner : public ::testing::Test {
protected:
    void SetUp() override {
        // Exactly one frame's bytes, so a write outside work_frame is caught by the sanitizer.
        frame = std::make_unique<FrameBuffer>();
        work_frame = frame.get();
        solid = std::make_unique<Font8x16>();
        // With all bits set each character fills its 8x16 cell, so the extents measured below are
        // those of the cells, not of letter shapes.
        std::memset(solid->glyph_rows, 0xFF, sizeof solid->glyph_rows);
        banner_font = solid.get();
    }
    void TearDown() override { work_frame = nullptr; }

    uint8_t at(int x, int y) const { return frame->pixels[y * 320 + x]; }

    // Columns and rows that hold ink index.
    void extent(uint8_t ink, int& x0, int& x1, int& y0, int& y1) const {
        // Starting values outside the frame: an ink that is nowhere leaves 1000 and -1, which no
        // expected extent matches.
        x0 = y0 = 1000;
        x1 = y1 = -1;
        for (int i = 0; i < 64000; ++i) {
            if (frame->pixels[i] == ink) {
                x0 = std::min(x0, i % 320);
                x1 = std::max(x1, i % 320);
                y0 = std::min(y0, i / 320);
                y1 = std::max(y1, i / 320);
            }
        }
    }

    std::unique_ptr<FrameBuffer> frame;
    std::unique_ptr<Font8x16> solid;
};

TEST_F(Banner, EachLineAtItsRowsCellsAndInk) {
    compose_banner();
    const struct {
        int line, top, first, last;
    } lines[] = {{1, 11, 120, 207}, {2, 26, 132, 195}, {4, 56, 64, 263},  {5, 71, 60, 267},
                 {7, 101, 92, 235}, {8, 116, 96, 231}, {9, 131, 84, 243}, {12, 176, 28, 299}};
    for (const auto& l : lines) {
        int x0, x1, y0, y1;
        extent(static_cast<uint8_t>(35 + l.line), x0, x1, y0, y1);
        EXPECT_EQ(x0, l.first) << "line " << l.line;
        EXPECT_EQ(x1, l.last) << "line " << l.line;
        EXPECT_EQ(y0, l.top) << "line " << l.line;
        // The shared row goes wholly to the next line where its cells span this line's.
        const bool covered = l.line == 4 || l.line == 8;  // the next line spans all its cells
        EXPECT_EQ(y1, l.top + (covered ? 14 : 15)) << "line " << l.line;
    }
    std::set<int> inks;
    for (uint8_t p : frame->pixels) {
        inks.insert(p);
    }
    EXPECT_EQ(inks, (std::set<int>{0, 36, 37, 39, 40, 42, 43, 44, 47}));
    // Nothing on rows 0 to 10 or below row 191.
    for (int x = 0; x < 320; ++x) {
        for (int y : {0, 10, 192, 199}) {
            EXPECT_EQ(at(x, y), 0) << x << "," << y;
        }
    }
}

TEST_F(Banner, SharedRowEndsWithTheLaterLinesInk) {
    compose_banner();
    // Row 26 is glyph row 15 of line 1 (columns 120 to 207) and glyph row 0 of line 2 (132 to 195).
    for (int x = 120; x <= 207; ++x) {
        EXPECT_EQ(at(x, 26), x >= 132 && x <= 195 ? 37 : 36) << x;
    }
}

TEST_F(Banner, GlyphBitsOfTheConsoleFont) {
    banner_font = &console_font_8x16;
    const BannerText text = text_of("Z\x01\xDB ");
    draw_banner_line(40, 99, text);
    // x0 = 156 - 4 * 4 = 140: cells at 148, 156, 164 and 172.
    for (int i = 0; i < 4; ++i) {
        const uint8_t* glyph = &console_font_8x16.glyph_rows[16 * text.chars[i]];
        for (int j = 0; j < 16; ++j) {
            for (int k = 0; k < 8; ++k) {
                // Bit 7 is the leftmost pixel of a glyph row.
                const bool ink = (glyph[j] >> (7 - k)) & 1;
                EXPECT_EQ(at(148 + 8 * i + k, 40 + j), ink ? 99 : 0) << "char " << i << " row " << j;
            }
        }
    }
    // The space is blank in this font, the full block solid.
    for (int j = 0; j < 16; ++j) {
        EXPECT_EQ(console_font_8x16.glyph_rows[16 * ' ' + j], 0);
        EXPECT_EQ(console_font_8x16.glyph_rows[16 * 0xDB + j], 0xFF);
    }
}

TEST_F(Banner, ClearGlyphBitsLeaveThePixelAlone) {
    // The fill differs from both 0 and the ink 36, so a clear bit painted in either would show.
    std::memset(frame->pixels, 7, sizeof frame->pixels);
    auto blank = std::make_unique<Font8x16>();
    banner_font = blank.get();
    draw_banner_line(11, 36, text_of("Zorvane Net"));
    for (uint8_t p : frame->pixels) {
        ASSERT_EQ(p, 7);
    }
}

TEST_F(Banner, LengthsOneAndThirtyNineSpanTheirCells) {
    const struct {
        const char* text;
        int first, last;
    } cases[] = {{"x", 160, 167}, {"123456789012345678901234567890123456789", 8, 319}};
    // One character starts at 156 - 4 + 8 = 160; 39 start at 156 - 156 + 8 = 8 and end on the last
    // column, 319. Top 184 is the lowest that fits, ending on row 199.
    for (const auto& c : cases) {
        std::memset(frame->pixels, 0, sizeof frame->pixels);
        draw_banner_line(184, 50, text_of(c.text));
        int x0, x1, y0, y1;
        extent(50, x0, x1, y0, y1);
        EXPECT_EQ(x0, c.first) << c.text;
        EXPECT_EQ(x1, c.last) << c.text;
        EXPECT_EQ(y0, 184);
        EXPECT_EQ(y1, 199);
    }
}

TEST_F(Banner, EmptyAndOutOfBoundsLinesDrawNothing) {
    // Each refusal has its own reason: no characters; a last row of 185 + 15 = 200, one too far; a
    // top whose sum with 15 would wrap to 14 in 16 bits; and 40 characters, whose cells would run
    // from 4 to 323.
    const struct {
        uint16_t top;
        const char* text;
    } cases[] = {{11, ""},
                 {185, "x"},
                 {0xFFFF, "x"},
                 {0, "1234567890123456789012345678901234567890"}};
    for (const auto& c : cases) {
        draw_banner_line(c.top, 50, text_of(c.text));
        for (uint8_t p : frame->pixels) {
            ASSERT_EQ(p, 0) << "top " << c.top << " length " << std::strlen(c.text);
        }
    }
}

TEST(BannerLines, TextsAndSettings) {
    const char* expected[12] = {"Zorvane Net", "zone 247", "", "HQ I - Pyxwell (247:12/1)",
                                "HQ II - Nimbrel (247:12/2)", "", "Join tha clan now!",
                                "dial 31-70-362718", "or dial 31-10-484052", "", "",
                                "(this file was hatched through it)"};
    for (int i = 0; i < 12; ++i) {
        const BannerText& line = banner_lines[i];
        // Built from the stored length, as a full line of 40 would leave no room for a terminator.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(line.chars), line.length), expected[i]);
        for (int k = line.length; k < 40; ++k) {
            EXPECT_EQ(line.chars[k], 0);
        }
    }
}

}  // namespace
