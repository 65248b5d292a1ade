// kitty.h -- the 320x200 picture as a kitty graphics image, which the terminal scales.
//
// Each frame goes as one image of its own 320x200 pixels in 24-bit colour, zlib-compressed and
// sent in chunks, placed over the largest 4:3 box of whole cells that fits, centred: the
// terminal stretches it over those cells. Every frame takes the one image number, so the
// terminal replaces the image it shows and keeps no other.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/desktop/terminal/terminfo.h"

// The largest box of whole cells (cell_width x cell_height pixels each) in a terminal of
// cols x rows cells whose shape comes nearest 4:3, centred; empty without cells.
TtyBox tty_kitty_box(int cols, int rows, int cell_width, int cell_height);

// The image number every frame is sent with.
inline constexpr int tty_kitty_image = 7031;

// What deletes the image and frees its pixels in the terminal, and ends an unfinished command
// first: for every way out.
std::string tty_kitty_erase();

class TtyKitty {
public:
    TtyKitty();

    // The box to place the picture over. A change sends the picture again at the next draw.
    void place(const TtyBox& box);

    // Forgets what the terminal shows: the next draw sends the picture.
    void invalidate() { sent_ = false; }

    // Appends to out the commands that show frame (64,000 palette indices, 320x200) over the
    // box; nothing when neither the frame nor the box has changed.
    void draw(const uint8_t* frame, std::string& out);

private:
    TtyBox box_;
    bool sent_ = false;
    std::vector<uint8_t> last_;      // the frame shown
    std::vector<uint8_t> rgb_;       // the frame in 24-bit colour
    std::vector<uint8_t> packed_;    // compressed
    std::string base64_;
    uint8_t colours_[256][3];
};
