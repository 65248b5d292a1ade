// present.h -- a frame onto an SDL renderer: palette conversion, upload and the two-step scale.
#pragma once

#include <SDL.h>
#include <stdint.h>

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

// The path of a frame onto a renderer: palette indices to colours, colours into a 320x200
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
