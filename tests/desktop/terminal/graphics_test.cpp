// graphics_test.cpp -- the terminal's answers and the choice of way; the kitty and sixel
// pictures decoded again, every frame of the loop, against the frames themselves.
#include <gtest/gtest.h>
#include <png.h>
#include <sixel/sixel.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "gfx/frame.h"
#include "platform/common/vga_palette.h"
#include "platform/desktop/terminal/kitty.h"
#include "platform/desktop/terminal/query.h"
#include "platform/desktop/terminal/sixel.h"
#include "tests/support/loop_frames.h"

namespace {

using Frame = std::vector<uint8_t>;

// ---- the answers ------------------------------------------------------------------------------

struct AnswersCase {
    const char* what;
    std::string bytes;
    std::string keys;  // what is left for the keyboard
    bool answered;
    bool kitty;
    bool sixel;
    int cell_width, cell_height, area_width, area_height, graphic_width, graphic_height;
};

const AnswersCase answers_cases[] = {
    {"kitty", "\x1B_Gi=31;OK\x1B\\\x1B[6;19;10t\x1B[4;570;1000t\x1B[?62;c", "", true, true, false,
     10, 19, 1000, 570, 0, 0},
    {"xterm vt340: keys typed before, between and after the answers",
     "a\x1B[?2;0;480;325Sb\x1B[?63;1;2;4;6;9;15;16;22;28c\x1B[A", "ab\x1B[A", true, false, true,
     0, 0, 0, 0, 480, 325},
    {"kitty graphics refused, an arrow key and Alt+x typed meanwhile",
     "\x1B_Gi=31;ENOTSUPPORTED:no\x1B\\\x1B[B\x1Bx\x1B[?62;22c", "\x1B[B\x1Bx", true, false, false,
     0, 0, 0, 0, 0, 0},
    {"another program's image answer and xterm's refusal of the graphic area are not ours",
     "\x1B_Gi=5;OK\x1B\\\x1B[?2;1;0S\x1B[?1;2c", "\x1B_Gi=5;OK\x1B\\", true, false, false,
     0, 0, 0, 0, 0, 0},
    {"no answer at all: typed keys, a lone Escape last", "q\x1B[15~\x1B", "q\x1B[15~\x1B", false,
     false, false, 0, 0, 0, 0, 0, 0},
    {"Alt+_ typed just before the answers", "\x1B_\x1B[6;19;10t\x1B[?62;4c", "\x1B_", true, false,
     true, 10, 19, 0, 0, 0, 0},
    // Sizes past the bounds (8192 pixels), or none: answers that record nothing.
    {"cells of 900000 pixels, and a VT340", "\x1B[6;900000;900000t\x1B[?63;1;2;4;6c", "", true, false,
     true, 0, 0, 0, 0, 0, 0},
    {"every size out of bounds or 0",
     "\x1B[6;0;10t\x1B[4;8193;800t\x1B[?2;0;999999;480S\x1B[?62;4c", "", true, false, true,
     0, 0, 0, 0, 0, 0},
    {"the largest sizes in bounds", "\x1B[6;8192;8192t\x1B[4;8192;8192t\x1B[?2;0;8192;8192S\x1B[?62c",
     "", true, false, false, 8192, 8192, 8192, 8192, 8192, 8192},
};

void expect_abilities(const AnswersCase& c, const TtyAbilities& a, const std::string& keys) {
    EXPECT_EQ(keys, c.keys);
    EXPECT_EQ(a.answered, c.answered);
    EXPECT_EQ(a.kitty, c.kitty);
    EXPECT_EQ(a.sixel, c.sixel);
    EXPECT_EQ(a.cell_width, c.cell_width);
    EXPECT_EQ(a.cell_height, c.cell_height);
    EXPECT_EQ(a.area_width, c.area_width);
    EXPECT_EQ(a.area_height, c.area_height);
    EXPECT_EQ(a.graphic_width, c.graphic_width);
    EXPECT_EQ(a.graphic_height, c.graphic_height);
}

TEST(TtyAnswers, AnswersAreTakenAndEveryOtherByteIsAKeyWhateverTheReadsCutThemInto) {
    for (const AnswersCase& c : answers_cases) {
        SCOPED_TRACE(c.what);
        const auto* bytes = reinterpret_cast<const uint8_t*>(c.bytes.data());
        for (size_t piece : {c.bytes.size(), size_t{1}, size_t{3}}) {
            SCOPED_TRACE(piece);
            TtyAnswers answers;
            std::string keys;
            for (size_t at = 0; at < c.bytes.size(); at += piece) {
                answers.feed(bytes + at, std::min(piece, c.bytes.size() - at), keys);
            }
            answers.finish(keys);
            expect_abilities(c, answers.abilities(), keys);
        }
    }
}

// While the picture shows, each frame's request is answered by the device attributes and the
// last by the operating status: each answer counted, the keys between kept in order, however
// the reads cut them; a sequence cut off is held until more comes.
TEST(TtyAnswers, RequestsAnswersAreCountedAmongTheKeys) {
    const std::string bytes = "a\x1B[?62;4c\x1B[A\x1B[?63;1;2;4;6cb\x1B[0n\x1B[1n\x1B[?62;4c";
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    for (size_t piece : {bytes.size(), size_t{1}, size_t{4}}) {
        SCOPED_TRACE(piece);
        TtyAnswers answers;
        std::string keys;
        for (size_t at = 0; at < bytes.size(); at += piece) {
            answers.feed(data + at, std::min(piece, bytes.size() - at), keys);
        }
        EXPECT_FALSE(answers.holding());
        EXPECT_EQ(answers.device_answers(), 3);
        EXPECT_EQ(answers.status_answers(), 1);
        EXPECT_EQ(keys, "a\x1B[Ab\x1B[1n") << "the keys, and a status that is no answer of ours";
    }
    TtyAnswers cut;
    std::string keys;
    cut.feed(data + 1, 4, keys);  // ESC [ ? 6
    EXPECT_TRUE(cut.holding());
    EXPECT_EQ(keys, "");
}

// The questions go out, and the wait ends with the device attributes, long before the timeout.
TEST(TtyAnswers, AskingEndsWithTheDeviceAttributesAndKeepsTheKeys) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    const std::string answer = "k\x1B_Gi=31;OK\x1B\\\x1B[?62;4c";
    ASSERT_EQ(write(pair[1], answer.data(), answer.size()), static_cast<ssize_t>(answer.size()));
    std::string keys;
    const TtyAbilities a = tty_ask(pair[0], pair[0], 60.0, keys);
    EXPECT_TRUE(a.answered);
    EXPECT_TRUE(a.kitty);
    EXPECT_TRUE(a.sixel);
    EXPECT_EQ(keys, "k");
    std::string asked(256, '\0');
    asked.resize(static_cast<size_t>(read(pair[1], asked.data(), asked.size())));
    EXPECT_EQ(asked, tty_query_bytes());
    EXPECT_EQ(asked.substr(asked.size() - 3), "\x1B[c") << "the device attributes are asked last";

    // A terminal that says nothing: the wait ends at the timeout, keys typed kept.
    ASSERT_EQ(write(pair[1], "z", 1), 1);
    keys.clear();
    EXPECT_FALSE(tty_ask(pair[0], pair[0], 0.05, keys).answered);
    EXPECT_EQ(keys, "z");
    close(pair[0]);
    close(pair[1]);
}

TEST(TtyWay, TheBestWayTheTerminalShowsUnlessOneIsForced) {
    TtyAbilities none;
    TtyAbilities sixel;
    sixel.sixel = true;
    TtyAbilities both = sixel;
    both.kitty = true;
    const struct {
        const TtyAbilities& abilities;
        const char* forced;
        TtyWay way;
    } cases[] = {
        {none, nullptr, TtyWay::blocks}, {sixel, nullptr, TtyWay::sixel},
        {both, nullptr, TtyWay::kitty},  {both, "blocks", TtyWay::blocks},
        {both, "sixel", TtyWay::sixel},  {none, "kitty", TtyWay::kitty},
        {both, "", TtyWay::kitty},       {sixel, "Kitty", TtyWay::sixel},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tty_choose_way(c.abilities, c.forced), c.way)
            << (c.forced ? c.forced : "(unset)");
    }
}

TEST(TtyWay, CellPixelsFromTheBestSourceThereIs) {
    TtyAbilities kitty;
    kitty.cell_width = 10;
    kitty.cell_height = 19;
    TtyAbilities xterm;
    xterm.graphic_width = 480;
    xterm.graphic_height = 325;
    TtyAbilities area;
    area.area_width = 800;
    area.area_height = 400;
    TtyAbilities large_cell = area;  // a cell that makes the text area larger than it said
    large_cell.cell_width = 40;
    large_cell.cell_height = 30;
    TtyAbilities tall_cell;  // 100x200 pixels: 8,000x5,000 on 80x25
    tall_cell.cell_width = 100;
    tall_cell.cell_height = 200;
    const struct {
        const TtyAbilities& abilities;
        int cols, rows;
        int pixel_width, pixel_height;  // the kernel's
        int width, height;
    } cases[] = {
        {kitty, 80, 25, 0, 0, 10, 19},
        {xterm, 80, 25, 484, 329, 6, 13},  // the kernel's size has xterm's border in it
        {xterm, 80, 25, 0, 0, 6, 13},
        {area, 80, 25, 0, 0, 10, 16},
        {TtyAbilities{}, 80, 25, 720, 450, 9, 18},
        {TtyAbilities{}, 80, 25, 0, 0, 8, 16},
        // Never a text area larger than the terminal, the kernel or the bounds say.
        {large_cell, 80, 25, 0, 0, 10, 16},
        {kitty, 80, 25, 484, 329, 6, 13},
        {tall_cell, 80, 25, 0, 0, 100, 200},
        {tall_cell, 100, 25, 0, 0, 8, 16},
        {TtyAbilities{}, 4096, 4096, 0, 0, 2, 2},
        {TtyAbilities{}, 2000, 100, 0, 0, 4, 16},
    };
    for (const auto& c : cases) {
        const TtyCell cell = tty_cell_pixels(c.abilities, c.cols, c.rows, c.pixel_width, c.pixel_height);
        EXPECT_EQ(cell.width, c.width) << c.cols << "x" << c.rows << " cells";
        EXPECT_EQ(cell.height, c.height) << c.cols << "x" << c.rows << " cells";
    }
}

// ---- where the pictures go --------------------------------------------------------------------

TEST(TtyPlace, KittyBoxIsTheLargestNearly43BoxOfWholeCellsCentred) {
    const struct {
        int cols, rows, cell_width, cell_height;
        TtyBox box;
    } cases[] = {
        {100, 30, 9, 18, {10, 0, 80, 30}},  // 720x540 pixels, exactly 4:3
        {80, 25, 10, 19, {8, 0, 63, 25}},   // 630x475: the nearest whole cells
        {80, 60, 10, 20, {0, 15, 80, 30}},  // limited by the width
        {200, 60, 8, 16, {20, 0, 160, 60}},
        {3, 2, 8, 16, {0, 0, 3, 1}},  // too narrow for two rows
        {0, 25, 8, 16, {0, 0, 0, 0}},
        {80, 24, 100, 1, {39, 0, 1, 24}},  // a cell 100 times as wide as tall: one column
        {80, 300, 10, 999999, {0, 149, 80, 1}},  // 8 * 300 * 999999 does not fit an int
    };
    for (const auto& c : cases) {
        const TtyBox box = tty_kitty_box(c.cols, c.rows, c.cell_width, c.cell_height);
        EXPECT_EQ(box.left, c.box.left) << c.cols << "x" << c.rows;
        EXPECT_EQ(box.top, c.box.top) << c.cols << "x" << c.rows;
        EXPECT_EQ(box.cols, c.box.cols) << c.cols << "x" << c.rows;
        EXPECT_EQ(box.rows, c.box.rows) << c.cols << "x" << c.rows;
    }
}

// Sizes no terminal has still give a kitty box inside the terminal, one cell at least, and a sixel
// place inside it or none.
TEST(TtyPlace, KittyBoxAndSixelPlaceStayInsideAtAnySize) {
    const int sizes[] = {1, 2, 7, 100, 65535, 1 << 24, (1 << 24) + 1, INT_MAX};
    for (int cols : sizes) {
        for (int rows : sizes) {
            for (int width : sizes) {
                for (int height : sizes) {
                    const TtyBox box = tty_kitty_box(cols, rows, width, height);
                    EXPECT_TRUE(box.cols >= 1 && box.rows >= 1 && box.left >= 0 && box.top >= 0 &&
                                box.cols <= cols - box.left && box.rows <= rows - box.top)
                        << cols << "x" << rows << " cells of " << width << "x" << height;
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

// ---- kitty graphics, decoded ------------------------------------------------------------------

std::string base64_decode(const std::string& text) {
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        int v = -1;
        if (c >= 'A' && c <= 'Z') v = c - 'A';
        if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
        if (c >= '0' && c <= '9') v = c - '0' + 52;
        if (c == '+') v = 62;
        if (c == '/') v = 63;
        if (v < 0) continue;
        bits = bits << 6 | static_cast<uint32_t>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return out;
}

// What a kitty terminal makes of the bytes: the images it keeps, by number, each decoded from
// its PNG, and shown one over the other by z-index; the commands checked against the protocol's
// rules for chunks.
struct KittyImage {
    std::map<std::string, std::string> keys;  // the first chunk's
    std::string rgba;
};

struct KittyTerminal {
    std::map<int, KittyImage> images;
    std::string cursor;  // the bytes before the first command of the last feed

    void feed(const std::string& bytes);
    // The images composed over black, as 24-bit pixels: empty without an image of 320x200.
    std::string shown() const;
};

std::map<std::string, std::string> parse_keys(const std::string& list) {
    std::map<std::string, std::string> keys;
    const std::string all = list + ",";
    for (size_t k = 0; k < all.size();) {
        const size_t comma = all.find(',', k);
        const std::string pair = all.substr(k, comma - k);
        keys[pair.substr(0, pair.find('='))] = pair.substr(pair.find('=') + 1);
        k = comma + 1;
    }
    return keys;
}

std::string decode_png(const std::string& png) {
    png_image read;
    std::memset(&read, 0, sizeof read);
    read.version = PNG_IMAGE_VERSION;
    std::string rgba;
    EXPECT_NE(png_image_begin_read_from_memory(&read, png.data(), png.size()), 0) << read.message;
    read.format = PNG_FORMAT_RGBA;
    EXPECT_EQ(read.width, 320u);
    EXPECT_EQ(read.height, 200u);
    if (read.width == 320 && read.height == 200) {
        rgba.resize(PNG_IMAGE_SIZE(read));
        EXPECT_NE(png_image_finish_read(&read, nullptr, rgba.data(), 0, nullptr), 0) << read.message;
    }
    png_image_free(&read);
    return rgba;
}

void KittyTerminal::feed(const std::string& bytes) {
    size_t at = bytes.find("\x1B_G");
    cursor = bytes.substr(0, at);
    std::string payload;
    std::map<std::string, std::string> first;
    bool more = false;
    while (at != std::string::npos) {
        const size_t end = bytes.find("\x1B\\", at);
        ASSERT_NE(end, std::string::npos);
        const std::string command = bytes.substr(at + 3, end - at - 3);
        const size_t semicolon = command.find(';');
        const std::map<std::string, std::string> keys = parse_keys(command.substr(0, semicolon));
        const std::string chunk = semicolon == std::string::npos ? "" : command.substr(semicolon + 1);
        EXPECT_LE(chunk.size(), 4096u);
        if (more) {
            EXPECT_EQ(keys.size(), 1u) << "a later chunk has keys of its own";
        } else {
            first = keys;
            payload.clear();
        }
        if (first.at("a") == "d") {
            EXPECT_EQ(first.at("d"), "I");
            images.erase(std::stoi(first.at("i")));
        } else {
            EXPECT_EQ(first.at("a"), "T");
            more = keys.at("m") == "1";
            if (more) {
                EXPECT_EQ(chunk.size() % 4, 0u) << "a chunk but the last cut inside base64";
            }
            payload += chunk;
            if (!more) {
                EXPECT_EQ(first.at("f"), "100");
                images[std::stoi(first.at("i"))] = KittyImage{first, decode_png(base64_decode(payload))};
            }
        }
        at = end + 2;
        EXPECT_TRUE(at == bytes.size() || bytes.compare(at, 3, "\x1B_G") == 0);
        at = at < bytes.size() ? at : std::string::npos;
    }
    EXPECT_FALSE(more) << "no last chunk";
}

std::string KittyTerminal::shown() const {
    std::vector<const KittyImage*> order;
    for (const auto& [number, image] : images) {
        if (image.rgba.size() != 320u * 200 * 4) {
            return "";
        }
        order.push_back(&image);
    }
    std::stable_sort(order.begin(), order.end(), [](const KittyImage* a, const KittyImage* b) {
        return std::stoi(a->keys.at("z")) < std::stoi(b->keys.at("z"));
    });
    std::string rgb(320 * 200 * 3, '\0');
    for (const KittyImage* image : order) {
        for (size_t i = 0; i < 320 * 200; ++i) {
            const uint8_t alpha = static_cast<uint8_t>(image->rgba[i * 4 + 3]);
            EXPECT_TRUE(alpha == 0 || alpha == 255) << "a pixel partly transparent";
            if (alpha == 255) {
                rgb.replace(i * 3, 3, image->rgba, i * 4, 3);
            }
        }
    }
    return rgb;
}

std::string frame_rgb(const Frame& frame) {
    std::string rgb;
    for (uint8_t i : frame) {
        const uint32_t c = palette_rgb(vga_default_palette, i);
        rgb += static_cast<char>(c >> 16);
        rgb += static_cast<char>(c >> 8);
        rgb += static_cast<char>(c);
    }
    return rgb;
}

// Each frame after the first is sent as its differences from a base that keeps the banner: it
// costs a small part of the whole frame, and the terminal shows the frame exactly.
TEST(TtyKitty, EveryFrameOfTheLoopDecodesToTheFrameOverTheBox) {
    TtyKitty kitty;
    kitty.place(TtyBox{8, 2, 63, 21});
    KittyTerminal terminal;
    size_t bytes = 0;
    // A black screen first, as the picture begins: the base is made anew from the frames after.
    static const Frame black(frame_bytes, 0);
    std::string out;
    kitty.draw(black.data(), out);
    terminal.feed(out);
    for (size_t n = 0; n < loop().size(); ++n) {
        SCOPED_TRACE(n + 1);
        out.clear();
        kitty.draw(loop()[n].data(), out);
        bytes += out.size();
        terminal.feed(out);
        EXPECT_EQ(terminal.cursor, "\x1B[3;9H");
        for (const auto& [number, image] : terminal.images) {
            const std::map<std::string, std::string> expected = {
                {"a", "T"}, {"f", "100"}, {"q", "2"}, {"C", "1"}, {"i", std::to_string(number)},
                {"z", number == tty_kitty_image ? "1" : "2"}, {"c", "63"}, {"r", "21"},
                {"m", image.keys.count("m") ? image.keys.at("m") : ""}};
            EXPECT_EQ(image.keys, expected);
            EXPECT_TRUE(number == tty_kitty_image || number == tty_kitty_overlay) << number;
        }
        ASSERT_TRUE(terminal.shown() == frame_rgb(loop()[n])) << "the images do not show the frame";
    }
    // The whole frame as a PNG is about 4,000 bytes; its differences from the base about half.
    EXPECT_LT(bytes / loop().size(), 3000u);
}

TEST(TtyKitty, AFrameIsSentAgainOnlyWhenItOrTheBoxChanges) {
    TtyKitty kitty;
    kitty.place(TtyBox{0, 0, 40, 15});
    std::string out;
    kitty.draw(loop()[0].data(), out);
    EXPECT_FALSE(out.empty());
    out.clear();
    kitty.draw(loop()[0].data(), out);
    EXPECT_EQ(out, "");
    kitty.place(TtyBox{1, 0, 40, 15});
    kitty.draw(loop()[0].data(), out);
    KittyTerminal terminal;
    terminal.feed(out);
    EXPECT_EQ(terminal.cursor, "\x1B[1;2H");
    EXPECT_EQ(terminal.shown(), frame_rgb(loop()[0]));
    out.clear();
    kitty.invalidate();
    kitty.draw(loop()[0].data(), out);
    EXPECT_FALSE(out.empty());
    EXPECT_EQ(tty_kitty_erase().substr(0, 2), "\x1B\\") << "an unfinished command is ended first";
    terminal.feed(tty_kitty_erase().substr(2));
    EXPECT_TRUE(terminal.images.empty()) << "the erase leaves an image";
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
        const std::string before = n == 0 ? "\x1B[0m\x1B[2J\x1B[5;14H" : "\x1B[5;14H";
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
