// scale.h -- the 320x200 picture sharp and 4:3 in an output of any size: where it lies, and its
// scaling into 32-bit pixels on the CPU.
#pragma once

#include <stdint.h>

#include <vector>

struct FrameBuffer;

// Where the picture lies in an output of the given pixel size: 4:3 (each pixel 1.2 times as
// tall as wide), as large as fits, centred between black bars; and the integer multiple of
// 320x200 (at least 1x1) that the sharp first step scales to.
struct PictureRect {
    int x = 0;  // the top-left pixel
    int y = 0;
    int w = 0;  // the size in pixels
    int h = 0;
};
struct PictureLayout {
    PictureRect picture;
    int upscaled_width;
    int upscaled_height;
};
PictureLayout picture_layout(int output_width, int output_height);

// The multiple of 320x240 the window opens at: the largest that leaves a tenth of the usable
// desktop free (960x720 on 1920x1080, 1600x1200 on 2560x1440), at least 1.
int window_scale(int usable_width, int usable_height);

// The CPU's way, straight into the window's surface: sharp and 4:3, every picture pixel a block
// of whole screen pixels, except that a screen row or column that a picture pixel's edge crosses
// shows both pixels, each in proportion to its share of it (a weight of 1 to 255 in 256ths):
// rows are mixed first, then columns. Where the picture is smaller than 320x200, each screen
// pixel shows the picture pixel under its centre.
struct PictureScale {
    int width = 0;   // the picture's size in screen pixels
    int height = 0;
    struct Source {
        uint16_t first;  // the picture column or row shown; the first of two where blended
        uint16_t weight;  // 0, or the second one's share in 256ths
    };
    std::vector<Source> columns;
    std::vector<Source> rows;
    std::vector<uint16_t> blended_columns;  // the screen columns whose weight is not 0
    std::vector<uint16_t> blend_weights;    // their weights, one for each byte of their pixels
    std::vector<uint32_t> blend_pairs;      // room for their two colours and the mix
    std::vector<uint32_t> run_start;        // each picture column's first whole screen column
    int run_limit = 1;                      // the most whole screen columns a picture column has
    int last_run = 1;                       // the last picture column's
    std::vector<uint32_t> line;             // a screen row with slack, where a run lies past its end
    std::vector<uint32_t> converted;        // two picture rows in colours, and a mix of them
    int converted_row[2] = {-1, -1};        // the picture row in each, -1 for none
};
void scale_plan(PictureScale& scale, int width, int height);

// Draws the frame scaled to the plan's size at out (pitch bytes a row), 4 bytes a pixel, each
// index the colour that colours gives it.
void scale_picture(PictureScale& scale, const uint32_t colours[256], const FrameBuffer& frame, uint8_t* out,
                   int pitch);
