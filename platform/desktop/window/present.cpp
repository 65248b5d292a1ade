// present.cpp -- the picture onto the window: the CPU's scale into the window's surface, or a
// renderer's nearest neighbour, then linear.
#include "platform/desktop/window/present.h"

#include <cstring>

#include "gfx/frame.h"
#include "platform/common/vga_palette.h"

// Turns a frame of palette indices into colours and scales it to the window in one of two ways,
// both placed by picture_layout. With a renderer, open comes first; then for each frame convert
// fills p.pixels, upload moves them into the picture texture and draw scales that in two passes
// onto the output. Close lets the textures go and leaves the renderer to its owner. With a window
// surface, window_surface_draw does the whole work in one call, keeping its colour table and scale
// plan from frame to frame until the surface's format or the picture's size changes.
bool window_renderer_open(WindowRenderer& p, SDL_Renderer* renderer) {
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

// Has to run before the renderer is destroyed, because SDL frees a renderer's textures with it and
// the pointers here would be stale. With pointers and sizes cleared, a second call does nothing.
void window_renderer_close(WindowRenderer& p) {
    if (p.upscaled != nullptr) {
        SDL_DestroyTexture(p.upscaled);
    }
    if (p.picture != nullptr) {
        SDL_DestroyTexture(p.picture);
    }
    p.upscaled = p.picture = nullptr;
    p.upscaled_width = p.upscaled_height = 0;
}

void window_renderer_convert(WindowRenderer& p, const FrameBuffer& frame) {
    // Restricted: the byte reads cannot alias the writes, so nothing is read twice.
    const uint8_t* __restrict in = frame.pixels;
    const uint32_t* __restrict colours = p.colours;
    uint32_t* __restrict out = p.pixels;
    for (int i = 0; i < frame_bytes; ++i) {
        out[i] = colours[in[i]];
    }
}

bool window_renderer_upload(WindowRenderer& p) {
    return SDL_UpdateTexture(p.picture, nullptr, p.pixels, screen_width * 4) == 0;
}

bool window_renderer_draw(WindowRenderer& p) {
    int width = 0;
    int height = 0;
    // Asked for on each draw, so a resized window is met here without any event; the size is in
    // pixels, which can differ from the window's own units on a high-DPI display.
    if (SDL_GetRendererOutputSize(p.renderer, &width, &height) != 0) {
        return false;
    }
    const PictureLayout layout = picture_layout(width, height);
    // The middle texture is made again only when the integer multiple changes: at three times it
    // is 960x600, and a window slightly larger keeps it.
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
    // At equal sizes each pixel lands on one pixel, so no filter is needed; 960x600 stretched to
    // 960x720 is 1.2 times in height, which linear filtering evens out.
    const bool exact = layout.picture.w == p.upscaled_width && layout.picture.h == p.upscaled_height;
    SDL_SetTextureScaleMode(p.upscaled, exact ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    SDL_SetRenderTarget(p.renderer, p.upscaled);
    SDL_RenderCopy(p.renderer, p.picture, nullptr, nullptr);
    // Back to the window before the clear, which would otherwise wipe the picture just scaled.
    SDL_SetRenderTarget(p.renderer, nullptr);
    SDL_SetRenderDrawColor(p.renderer, 0, 0, 0, 255);
    SDL_RenderClear(p.renderer);
    const SDL_Rect place = window_rect(layout.picture);
    return SDL_RenderCopy(p.renderer, p.upscaled, nullptr, &place) == 0;
}

namespace {

// True for four bytes a pixel, each channel one whole byte: mixed byte by byte in place.
bool four_byte_channels(const SDL_PixelFormat* format) {
    // A zero mask is a channel the format lacks, such as alpha in XRGB8888. Red at mask
    // 0x00FF0000, shift 16, passes; the ten-bit red of ARGB2101010, shift 20, fails although its
    // pixels are four bytes too.
    const auto whole_byte = [](Uint32 mask, Uint8 shift) { return mask == 0 || (shift % 8 == 0 && mask >> shift == 0xFF); };
    return format->BytesPerPixel == 4 && whole_byte(format->Rmask, format->Rshift) &&
           whole_byte(format->Gmask, format->Gshift) && whole_byte(format->Bmask, format->Bshift) &&
           whole_byte(format->Amask, format->Ashift);
}

}  // namespace

SDL_Rect window_surface_draw(WindowSurface& p, SDL_Surface* surface, const FrameBuffer& frame, bool whole) {
    const SDL_Rect place = window_rect(picture_layout(surface->w, surface->h).picture);
    // The colours are mapped again only for a new format; window_close sets it to unknown, so a
    // reopened window starts afresh.
    if (p.format != surface->format->format) {
        p.format = surface->format->format;
        p.direct = four_byte_channels(surface->format);
        SDL_PixelFormat* const staged = p.direct ? nullptr : SDL_AllocFormat(SDL_PIXELFORMAT_XRGB8888);
        for (int i = 0; i < 256; ++i) {
            const uint32_t rgb = palette_rgb(vga_default_palette, static_cast<uint8_t>(i));
            p.colours[i] = SDL_MapRGB(p.direct ? surface->format : staged, static_cast<Uint8>(rgb >> 16),
                                      static_cast<Uint8>(rgb >> 8), static_cast<Uint8>(rgb));
        }
        SDL_FreeFormat(staged);
    }
    if (p.scale.width != place.w || p.scale.height != place.h) {
        scale_plan(p.scale, place.w, place.h);
    }
    // The pixel pointer is read only after the lock, as SDL may set it there.
    SDL_LockSurface(surface);
    auto* const pixels = static_cast<uint8_t*>(surface->pixels);
    if (whole) {
        std::memset(pixels, 0, static_cast<size_t>(surface->pitch) * static_cast<size_t>(surface->h));
    }
    if (p.direct) {
        scale_picture(p.scale, p.colours, frame,
                      pixels + place.y * surface->pitch + place.x * surface->format->BytesPerPixel, surface->pitch);
    } else {
        // Staging rows are packed, place.w * 4 bytes each, while the surface's rows are pitch
        // bytes apart and may be padded.
        p.staging.resize(static_cast<size_t>(place.w) * static_cast<size_t>(place.h));
        scale_picture(p.scale, p.colours, frame, reinterpret_cast<uint8_t*>(p.staging.data()), place.w * 4);
        SDL_ConvertPixels(place.w, place.h, SDL_PIXELFORMAT_XRGB8888, p.staging.data(), place.w * 4,
                          surface->format->format,
                          pixels + place.y * surface->pitch + place.x * surface->format->BytesPerPixel, surface->pitch);
    }
    SDL_UnlockSurface(surface);
    return place;
}
