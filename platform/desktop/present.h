// present.h -- a frame onto the window: scaled on the CPU into its surface, or by an SDL renderer.
#pragma once

#include <SDL.h>
#include <stdint.h>

#include <vector>

struct FrameBuffer;

// Where the picture lies in an output of the given pixel size: 4:3 (each pixel 1.2 times as
// tall as wide), as large as fits, centred between black bars; and the integer multiple of
// 320x200 (at least 1x1) that the sharp first step scales to.
struct PictureLayout {
    SDL_Rect picture;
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

// The picture in a window surface: the frame scaled into the picture's place, the bars black.
struct SurfacePicture {
    PictureScale scale;
    uint32_t colours[256] = {};  // the VGA default palette in the surface's format
    Uint32 format = SDL_PIXELFORMAT_UNKNOWN;
    bool direct = true;  // false: scaled into staging, then converted to the surface's format
    std::vector<uint32_t> staging;
};

// Draws the frame into the surface and gives back the picture's rectangle; with whole, the
// bars are cleared too (a new surface, or one the window has lost).
SDL_Rect surface_draw(SurfacePicture& p, SDL_Surface* surface, const FrameBuffer& frame, bool whole);

// The GPU's way, through an SDL renderer: palette indices to colours, colours into a 320x200
// texture, that texture scaled by nearest neighbour to the largest integer multiple that fits,
// and that one linearly to the picture's place (straight, when it fits exactly).
struct Presenter {
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* picture = nullptr;
    SDL_Texture* upscaled = nullptr;
    int upscaled_width = 0;
    int upscaled_height = 0;
    uint32_t colours[256] = {};  // the VGA default palette as ARGB8888
    uint32_t pixels[320 * 200] = {};
};

// False, with SDL's error, when the renderer cannot hold the textures.
bool presenter_open(Presenter& p, SDL_Renderer* renderer);
void presenter_close(Presenter& p);
void presenter_convert(Presenter& p, const FrameBuffer& frame);
bool presenter_upload(Presenter& p);
// Draws the uploaded picture on the whole output (bars included); does not present it.
bool presenter_draw(Presenter& p);
