// present.cpp -- sharp 4:3 scaling of the 320x200 picture: nearest neighbour, then linear.
#include "platform/desktop/present.h"

#include "gfx/frame.h"
#include "platform/common/vga_palette.h"

PictureLayout picture_layout(int output_width, int output_height) {
    PictureLayout layout;
    int width = output_width;
    int height = (output_width * 3 + 2) / 4;
    if (height > output_height) {
        height = output_height;
        width = (output_height * 4 + 1) / 3;
    }
    layout.picture = SDL_Rect{(output_width - width) / 2, (output_height - height) / 2, width, height};
    layout.upscaled_width = screen_width * (width / screen_width > 1 ? width / screen_width : 1);
    layout.upscaled_height = screen_height * (height / screen_height > 1 ? height / screen_height : 1);
    return layout;
}

int window_scale(int usable_width, int usable_height) {
    int scale = 1;
    while (320 * (scale + 1) * 10 <= usable_width * 9 && 240 * (scale + 1) * 10 <= usable_height * 9) {
        ++scale;
    }
    return scale;
}

bool presenter_open(Presenter& p, SDL_Renderer* renderer) {
    p.renderer = renderer;
    for (int i = 0; i < 256; ++i) {
        p.colours[i] = 0xFF000000u | palette_rgb(vga_default_palette, static_cast<uint8_t>(i));
    }
    p.picture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                  screen_width, screen_height);
    if (p.picture == nullptr) {
        return false;
    }
    SDL_SetTextureScaleMode(p.picture, SDL_ScaleModeNearest);
    SDL_SetTextureBlendMode(p.picture, SDL_BLENDMODE_NONE);  // opaque: copied, never blended
    return true;
}

void presenter_close(Presenter& p) {
    if (p.upscaled != nullptr) {
        SDL_DestroyTexture(p.upscaled);
    }
    if (p.picture != nullptr) {
        SDL_DestroyTexture(p.picture);
    }
    p.upscaled = p.picture = nullptr;
    p.upscaled_width = p.upscaled_height = 0;
}

void presenter_convert(Presenter& p, const FrameBuffer& frame) {
    // Restricted: the byte reads cannot alias the writes, so nothing is read twice.
    const uint8_t* __restrict in = frame.pixels;
    const uint32_t* __restrict colours = p.colours;
    uint32_t* __restrict out = p.pixels;
    for (int i = 0; i < frame_bytes; ++i) {
        out[i] = colours[in[i]];
    }
}

bool presenter_upload(Presenter& p) {
    return SDL_UpdateTexture(p.picture, nullptr, p.pixels, screen_width * 4) == 0;
}

bool presenter_draw(Presenter& p) {
    int width = 0;
    int height = 0;
    if (SDL_GetRendererOutputSize(p.renderer, &width, &height) != 0) {
        return false;
    }
    const PictureLayout layout = picture_layout(width, height);
    if (p.upscaled == nullptr || p.upscaled_width != layout.upscaled_width ||
        p.upscaled_height != layout.upscaled_height) {
        if (p.upscaled != nullptr) {
            SDL_DestroyTexture(p.upscaled);
        }
        p.upscaled = SDL_CreateTexture(p.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                       layout.upscaled_width, layout.upscaled_height);
        if (p.upscaled == nullptr) {
            return false;
        }
        SDL_SetTextureBlendMode(p.upscaled, SDL_BLENDMODE_NONE);
        p.upscaled_width = layout.upscaled_width;
        p.upscaled_height = layout.upscaled_height;
    }
    const bool exact = layout.picture.w == p.upscaled_width && layout.picture.h == p.upscaled_height;
    SDL_SetTextureScaleMode(p.upscaled, exact ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    SDL_SetRenderTarget(p.renderer, p.upscaled);
    SDL_RenderCopy(p.renderer, p.picture, nullptr, nullptr);
    SDL_SetRenderTarget(p.renderer, nullptr);
    SDL_SetRenderDrawColor(p.renderer, 0, 0, 0, 255);
    SDL_RenderClear(p.renderer);
    return SDL_RenderCopy(p.renderer, p.upscaled, nullptr, &layout.picture) == 0;
}
