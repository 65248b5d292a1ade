// kitty_test.cpp -- where the kitty picture goes, and its images decoded again, every frame of
// the loop, against the frames themselves.
#include <gtest/gtest.h>
#include <png.h>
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
#include "tests/support/loop_frames.h"

namespace {

using Frame = std::vector<uint8_t>;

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

// Sizes no terminal has still give a kitty box inside the terminal, one cell at least.
TEST(TtyPlace, KittyBoxStaysInsideAtAnySize) {
    const int sizes[] = {1, 2, 7, 100, 65535, 1 << 24, (1 << 24) + 1, INT_MAX};
    for (int cols : sizes) {
        for (int rows : sizes) {
            for (int width : sizes) {
                for (int height : sizes) {
                    const TtyBox box = tty_kitty_box(cols, rows, width, height);
                    EXPECT_TRUE(box.cols >= 1 && box.rows >= 1 && box.left >= 0 && box.top >= 0 &&
                                box.cols <= cols - box.left && box.rows <= rows - box.top)
                        << cols << "x" << rows << " cells of " << width << "x" << height;
                }
            }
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
// costs a small part of the whole frame, and the terminal shows the frame exactly. So whatever
// the picture begins with: a black screen, as when the intro starts, or a frame of the tunnel
// (the picture placed anew, or the images taken up again after half blocks), whose dots the
// differences would otherwise paint over for as long as that base lasts.
class TtyKittyFrom : public ::testing::TestWithParam<int> {};

TEST_P(TtyKittyFrom, EveryFrameOfTheLoopDecodesToTheFrameOverTheBox) {
    TtyKitty kitty;
    kitty.place(TtyBox{8, 2, 63, 21});
    KittyTerminal terminal;
    size_t bytes = 0;
    static const Frame black(frame_bytes, 0);
    const int first = GetParam();
    std::string out;
    kitty.draw(first < 0 ? black.data() : loop()[static_cast<size_t>(first)].data(), out);
    terminal.feed(out);
    for (size_t k = 1; k <= loop().size(); ++k) {
        const size_t n = (static_cast<size_t>(first) + k) % loop().size();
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
            EXPECT_TRUE(number == tty_kitty_image || number == tty_kitty_overlay ||
                        number == tty_kitty_overlay_other) << number;
        }
        ASSERT_TRUE(terminal.shown() == frame_rgb(loop()[n])) << "the images do not show the frame";
    }
    // The whole frame as a PNG is about 4,000 bytes; its differences from a base of the banner
    // on black about 2,300 (from a base of a whole frame, about 3,400).
    EXPECT_LT(bytes / loop().size(), 2600u);
}

// -1: a black screen first; else the frame of the loop the picture begins with.
INSTANTIATE_TEST_SUITE_P(Start, TtyKittyFrom, ::testing::Values(-1, 0, 37, 100));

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

}  // namespace
