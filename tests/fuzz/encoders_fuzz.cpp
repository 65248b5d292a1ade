// encoders_fuzz.cpp -- each way of drawing the picture (way.h) with random frames and terminal
// and cell sizes: where the picture goes, for any sizes at all, is inside the terminal, never
// empty, and worked out without overflow; what a frame sends is bounded by the picture's size.
#include <zlib.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "gfx/frame.h"
#include "platform/desktop/terminal/blocks.h"
#include "platform/desktop/terminal/kitty.h"
#include "platform/desktop/terminal/query.h"
#include "platform/desktop/terminal/sixel.h"
#include "platform/desktop/terminal/way.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

std::string sizes_text(int cols, int rows, int cell_width, int cell_height) {
    return "terminal " + std::to_string(cols) + "x" + std::to_string(rows) + " cells of " +
           std::to_string(cell_width) + "x" + std::to_string(cell_height);
}

// A size from the input: a kind, then a number: often one a terminal has, sometimes any at all.
int any_size(FuzzReader& input) {
    switch (input.byte() % 4) {
    case 0: return input.in_range(64);
    case 1: return input.in_range(4096);
    case 2: return input.in_range(1000000);
    default: return input.number();
    }
}

// The frame: the rest of the input over and over, as palette indices.
void fill_frame(FuzzReader& input, std::vector<uint8_t>& frame) {
    frame.resize(frame_bytes);
    const size_t count = input.rest_size();
    for (size_t i = 0; i < frame_bytes; ++i) {
        frame[i] = count == 0 ? 0 : input.rest()[i % count];
    }
}

void check_kitty(int cols, int rows, int cell_width, int cell_height, const std::vector<uint8_t>& frame,
                 bool encode) {
    const TtyBox box = tty_kitty_box(cols, rows, cell_width, cell_height);
    const std::string what = sizes_text(cols, rows, cell_width, cell_height) + ": box " +
                             std::to_string(box.left) + "," + std::to_string(box.top) + " " +
                             std::to_string(box.cols) + "x" + std::to_string(box.rows);
    if (cols <= 0 || rows <= 0 || cell_width <= 0 || cell_height <= 0) {
        if (box.cols != 0 || box.rows != 0) {
            fuzz_fail("a kitty box in a terminal without cells", what);
        }
        return;
    }
    if (box.cols < 1 || box.rows < 1) {
        fuzz_fail("an empty kitty box", what);
    }
    if (box.left < 0 || box.top < 0 || box.cols > cols - box.left || box.rows > rows - box.top) {
        fuzz_fail("the kitty box is not inside the terminal", what);
    }
    if (!encode) {
        return;
    }
    TtyKitty kitty;
    kitty.place(box);
    std::string out;
    kitty.draw(frame.data(), out);
    // One image of 320x200 24-bit pixels, compressed, in base64, 4096 bytes a chunk.
    const size_t payload = (compressBound(frame_bytes * 3) + 2) / 3 * 4;
    const size_t bound = payload + (payload / 4096 + 1) * 16 + 200;
    if (out.empty() || out.size() > bound) {
        fuzz_fail("a kitty frame's bytes are not bounded by its image", what + ": " + std::to_string(out.size()));
    }
}

void check_sixel(int cols, int rows, int cell_width, int cell_height, int largest_width, int largest_height,
                 const std::vector<uint8_t>& frame, bool encode) {
    const TtySixelPlace place =
        tty_sixel_place(cols, rows, cell_width, cell_height, largest_width, largest_height);
    const std::string what = sizes_text(cols, rows, cell_width, cell_height) + ", largest " +
                             std::to_string(largest_width) + "x" + std::to_string(largest_height) +
                             ": at " + std::to_string(place.left) + "," + std::to_string(place.top) +
                             " scale " + std::to_string(place.scale);
    if (place.scale < 0) {
        fuzz_fail("a negative sixel scale", what);
    }
    if (place.scale == 0) {
        return;  // not even 320x240 fits: the terminal gets half blocks
    }
    if (cols <= 0 || rows <= 0 || cell_width <= 0 || cell_height <= 0) {
        fuzz_fail("a sixel picture placed in a terminal without cells", what);
    }
    if (place.left < 0 || place.top < 0 || place.left >= cols || place.top >= rows) {
        fuzz_fail("the sixel picture does not start inside the terminal", what);
    }
    const long long width = static_cast<long long>(cols) * cell_width;
    const long long height = static_cast<long long>(rows) * cell_height;
    const long long picture_height = tty_sixel_row_top(200, place.scale);
    if (320LL * place.scale > width || picture_height > height ||
        (largest_width > 0 && largest_height > 0 &&
         (320LL * place.scale > largest_width || picture_height > largest_height))) {
        fuzz_fail("the sixel picture is larger than the terminal or its largest image", what);
    }
    if (!encode) {
        return;
    }
    TtySixel sixel;
    sixel.place(place);
    std::string out;
    sixel.draw(frame.data(), out);
    // Each band of six pixel rows sends each colour it has at most once across the picture.
    const long long picture_width = 320LL * place.scale;
    const long long bands = (static_cast<long long>(tty_sixel_row_top(200, place.scale)) + 5) / 6;
    const long long bound = 256LL * 24 + bands * 256 * (picture_width + 8) + 200;
    if (out.empty() || static_cast<long long>(out.size()) > bound) {
        fuzz_fail("a sixel frame's bytes are not bounded by its picture", what + ": " + std::to_string(out.size()));
    }
}

void check_blocks(int cols, int rows, bool utf8, TtyColour colour, const std::vector<uint8_t>& frame,
                  bool encode) {
    const TtyBox p = tty_placement(cols, rows);
    if (p.cols < 1 || p.rows < 1 || p.left < 0 || p.top < 0 || p.left + p.cols > cols || p.top + p.rows > rows) {
        fuzz_fail("the half-block picture is not inside the terminal",
                  "terminal " + std::to_string(cols) + "x" + std::to_string(rows));
    }
    if (!encode) {
        return;
    }
    TtyBlocks picture(colour, utf8);
    picture.resize(cols, rows);
    std::string out;
    picture.draw(frame.data(), out);
    // A repaint: at most every cell, each with its cursor move, colours and half block.
    const size_t bound = static_cast<size_t>(cols) * static_cast<size_t>(rows) * 64 + 256;
    if (out.size() > bound) {
        fuzz_fail("a half-block frame's bytes are not bounded by the terminal's cells",
                  "terminal " + std::to_string(cols) + "x" + std::to_string(rows) + ": " + std::to_string(out.size()));
    }
}

// Each way of the room's table, with what its inputs are and how its picture is checked.
void fuzz_kitty(FuzzReader& input, std::vector<uint8_t>& frame, bool draw) {
    const int cols = any_size(input);
    const int rows = any_size(input);
    const int cell_width = any_size(input);
    const int cell_height = any_size(input);
    fill_frame(input, frame);
    check_kitty(cols, rows, cell_width, cell_height, frame, draw);
}

void fuzz_sixel(FuzzReader& input, std::vector<uint8_t>& frame, bool draw) {
    const int cols = any_size(input);
    const int rows = any_size(input);
    const int cell_width = any_size(input);
    const int cell_height = any_size(input);
    const bool largest = input.byte() % 2 != 0;
    const int largest_width = largest ? any_size(input) : 0;
    const int largest_height = largest ? any_size(input) : 0;
    fill_frame(input, frame);
    // Encoded only at the scales a fuzzing run can afford many of; placed at any.
    const TtySixelPlace place =
        tty_sixel_place(cols, rows, cell_width, cell_height, largest_width, largest_height);
    check_sixel(cols, rows, cell_width, cell_height, largest_width, largest_height, frame,
                draw && place.scale <= 3);
}

void fuzz_blocks(FuzzReader& input, std::vector<uint8_t>& frame, bool draw) {
    const int cols = input.in_range(tty_most_cells);
    const int rows = input.in_range(tty_most_cells);
    const bool utf8 = input.byte() % 2 != 0;
    const TtyColour colour = static_cast<TtyColour>(input.byte() % 5);
    fill_frame(input, frame);
    check_blocks(cols, rows, utf8, colour, frame, draw && cols <= 200 && rows <= 60);
}

const struct {
    const TtyWay* way;
    void (*check)(FuzzReader& input, std::vector<uint8_t>& frame, bool draw);
} checks[] = {{&tty_kitty_way, fuzz_kitty}, {&tty_sixel_way, fuzz_sixel}, {&tty_blocks_way, fuzz_blocks}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzReader input(data, size);
    std::vector<uint8_t> frame;
    const TtyWay* way = tty_ways[input.byte() % tty_way_count];
    // A frame is drawn in one run of eight, and in half blocks only in terminals of up to 200x60
    // cells: placing is fast, drawing slow.
    const bool draw = input.byte() % 8 == 0;
    for (const auto& each : checks) {
        if (each.way == way) {
            each.check(input, frame, draw);
            return 0;
        }
    }
    fuzz_fail("a way of drawing without its check here", way->name);
    return 0;
}
