// kitty.h -- the 320x200 picture as kitty graphics images, which the terminal scales.
//
// Images of 320x200 pixels, indexed-colour PNGs holding only the colours they use, sent in
// chunks and placed over the largest 4:3 box of whole cells that fits, centred: the terminal
// stretches them over those cells. The first frame at a place is the base; each frame after it
// goes as its differences from the base, transparent elsewhere, drawn over it. Each of the two
// keeps its image number, so the terminal replaces what it shows and keeps no other.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/desktop/terminal/way.h"

// The largest box of whole cells (cell_width x cell_height pixels each) in a terminal of
// cols x rows cells whose shape comes nearest 4:3, centred; empty without cells.
TtyBox tty_kitty_box(int cols, int rows, int cell_width, int cell_height);

// The way (way.h).
extern const TtyWay tty_kitty_way;

// The graphics query's image number, which its answer names (query.cpp).
inline constexpr char tty_kitty_query_id[] = "i=31";

// The image numbers the frames are sent with: the base, and the frame's differences from it,
// under two numbers in turn. Each frame's differences are a new image, and the one before is
// then deleted with its pixels: kitty keeps what an image replaced under the same number counted
// against its storage, and once that is full it evicts the oldest image, the base.
inline constexpr int tty_kitty_image = 7031;
inline constexpr int tty_kitty_overlay = 7032;
inline constexpr int tty_kitty_overlay_other = 7033;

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
    bool encode_png(const uint8_t* frame, const uint8_t* base);
    void put_image(int image, int z, std::string& out);

    TtyBox box_;
    bool sent_ = false;
    int overlay_ = tty_kitty_overlay;  // the number the last differences went under
    std::vector<uint8_t> last_;      // the frame shown
    std::vector<uint8_t> base_;      // the frame the base image shows
    std::vector<uint8_t> rows_;      // the frame's rows of colour numbers, each after its filter
    std::vector<uint8_t> packed_;    // compressed
    std::vector<uint8_t> png_;
    std::string base64_;
    uint8_t colours_[256][3];
};
