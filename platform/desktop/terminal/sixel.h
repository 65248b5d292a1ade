// sixel.h -- the 320x200 picture as DEC sixel graphics at 4:3, each of its pixels whole pixels.
//
// Each frame is one sixel image, encoded by libsixel, of the frame at 4:3: each picture column
// becomes scale pixel columns, and each picture row 1.2 * scale pixel rows, rounded where that is
// not whole (rows of two heights), so that the picture is 320 * scale by 240 * scale. The largest
// whole scale that fits the text area (less its last row, where a terminal may drop a band or
// scroll) and the terminal's largest image is taken, centred on whole cells; where not even one
// fits, the terminal is too small for sixel and the picture is drawn in half blocks instead.
// The image's palette holds only the colours the frame uses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/desktop/terminal/way.h"

struct sixel_output;
struct sixel_dither;

// The way (way.h).
extern const TtyWay tty_sixel_way;

// Where the picture lies: its top-left cell, and how many pixel columns a frame column becomes
// (0: the picture does not fit).
struct TtySixelPlace {
    int left = 0;
    int top = 0;
    int scale = 1;
};

// The first pixel row of frame row (0 to 200; 200 gives the picture's height) at scale.
inline int tty_sixel_row_top(int row, int scale) {
    return (12 * row * scale + 5) / 10;
}

// For a terminal of cols x rows cells of cell_width x cell_height pixels whose largest sixel
// image is largest_width x largest_height pixels (0 when it did not say).
TtySixelPlace tty_sixel_place(int cols, int rows, int cell_width, int cell_height,
                              int largest_width = 0, int largest_height = 0);

// What clears the screen after the picture, and ends an unfinished image first.
std::string tty_sixel_erase();

class TtySixel {
public:
    TtySixel();
    ~TtySixel();
    TtySixel(const TtySixel&) = delete;
    TtySixel& operator=(const TtySixel&) = delete;

    // Where to draw. A change clears the screen and sends the picture at the next draw.
    void place(const TtySixelPlace& place);

    // Forgets what the terminal shows: the next draw clears it and sends the picture.
    void invalidate() { sent_ = false; }

    // Appends to out the bytes that show frame (64,000 palette indices, 320x200); nothing when
    // neither the frame nor the place has changed.
    void draw(const uint8_t* frame, std::string& out);

private:
    static int collect(char* data, int size, void* self);

    TtySixelPlace place_;
    bool sent_ = false;
    bool cleared_ = false;
    std::vector<uint8_t> last_;
    std::vector<uint8_t> scaled_;  // the frame scaled, in the frame's own colour numbers
    std::string* out_ = nullptr;   // where collect appends
    sixel_output* output_ = nullptr;
};
