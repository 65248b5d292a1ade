// present.h -- a frame onto the window: scaled on the CPU into its surface, or by an SDL renderer.
#pragma once

#include <SDL.h>
#include <stdint.h>

#include <vector>

#include "platform/common/scale.h"

struct FrameBuffer;

// A rectangle of the picture's plan as SDL's.
inline SDL_Rect window_rect(const PictureRect& r) {
    return SDL_Rect{r.x, r.y, r.w, r.h};
}

// The picture in a window surface: the frame scaled into the picture's place, the bars black.
struct WindowSurface {
    PictureScale scale;
    uint32_t colours[256] = {};  // the VGA default palette in the surface's format
    Uint32 format = SDL_PIXELFORMAT_UNKNOWN;
    bool direct = true;  // false: scaled into staging, then converted to the surface's format
    std::vector<uint32_t> staging;
};

// Draws the frame into the surface and gives back the picture's rectangle; with whole, the
// bars are cleared too (a new surface, or one the window has lost).
SDL_Rect window_surface_draw(WindowSurface& p, SDL_Surface* surface, const FrameBuffer& frame, bool whole);

// The GPU's way, through an SDL renderer: palette indices to colours, colours into a 320x200
// texture, that texture scaled by nearest neighbour to the largest integer multiple that fits,
// and that one linearly to the picture's place (straight, when it fits exactly).
struct WindowRenderer {
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* picture = nullptr;
    SDL_Texture* upscaled = nullptr;
    int upscaled_width = 0;
    int upscaled_height = 0;
    uint32_t colours[256] = {};  // the VGA default palette as ARGB8888
    uint32_t pixels[320 * 200] = {};
};

// False, with SDL's error, when the renderer cannot hold the textures.
bool window_renderer_open(WindowRenderer& p, SDL_Renderer* renderer);
void window_renderer_close(WindowRenderer& p);
void window_renderer_convert(WindowRenderer& p, const FrameBuffer& frame);
bool window_renderer_upload(WindowRenderer& p);
// Draws the uploaded picture on the whole output (bars included); does not present it.
bool window_renderer_draw(WindowRenderer& p);
