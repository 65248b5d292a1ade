// present.cpp -- sharp 4:3 scaling of the 320x200 picture: on the CPU into the window's surface,
// or on a renderer by nearest neighbour, then linear.
#include "platform/desktop/present.h"

#include <cstring>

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

namespace {

// Where each of count screen pixels across (or down) takes its colour from, of source picture
// pixels: the one under it, or two where a picture pixel's edge crosses it.
void map_axis(std::vector<PictureScale::Source>& map, int count, int source) {
    map.resize(static_cast<size_t>(count));
    for (int c = 0; c < count; ++c) {
        PictureScale::Source& s = map[static_cast<size_t>(c)];
        if (count < source) {
            s = {static_cast<uint16_t>((2 * c + 1) * source / (2 * count)), 0};
            continue;
        }
        // Screen pixel c covers [c, c + 1); picture pixel a ends at (a + 1) count / source.
        const int a = c * source / count;
        const int past = (c + 1) * source - (a + 1) * count;  // in 1/source of a screen pixel
        s = {static_cast<uint16_t>(a), static_cast<uint16_t>(past > 0 ? (past * 256 + source / 2) / source : 0)};
    }
}

// Picture row y scaled across into line.
void scale_line(const PictureScale& scale, const uint32_t colours[256], const uint8_t* row, uint32_t* line) {
    const PictureScale::Source* __restrict columns = scale.columns.data();
    for (int c = 0; c < scale.width; ++c) {
        line[c] = colours[row[columns[c].first]];
    }
    for (const uint16_t c : scale.blended_columns) {
        const PictureScale::Source s = columns[c];
        line[c] = blend_pixels(colours[row[s.first]], colours[row[s.first + 1]], s.weight);
    }
}

const uint32_t* picture_line(PictureScale& scale, const uint32_t colours[256], const FrameBuffer& frame, int y) {
    uint32_t* const line = &scale.lines[static_cast<size_t>(y & 1) * static_cast<size_t>(scale.width)];
    if (scale.line_row[y & 1] != y) {
        scale_line(scale, colours, &frame.pixels[y * screen_width], line);
        scale.line_row[y & 1] = y;
    }
    return line;
}

// True for four bytes a pixel, each channel one whole byte: blended byte by byte.
bool four_byte_channels(const SDL_PixelFormat* format) {
    const auto whole_byte = [](Uint32 mask, Uint8 shift) { return mask == 0 || (shift % 8 == 0 && mask >> shift == 0xFF); };
    return format->BytesPerPixel == 4 && whole_byte(format->Rmask, format->Rshift) &&
           whole_byte(format->Gmask, format->Gshift) && whole_byte(format->Bmask, format->Bshift) &&
           whole_byte(format->Amask, format->Ashift);
}

}  // namespace

void scale_plan(PictureScale& scale, int width, int height) {
    scale.width = width;
    scale.height = height;
    map_axis(scale.columns, width, screen_width);
    map_axis(scale.rows, height, screen_height);
    scale.blended_columns.clear();
    for (int c = 0; c < width; ++c) {
        if (scale.columns[static_cast<size_t>(c)].weight != 0) {
            scale.blended_columns.push_back(static_cast<uint16_t>(c));
        }
    }
    scale.lines.assign(2 * static_cast<size_t>(width), 0);
}

void scale_picture(PictureScale& scale, const uint32_t colours[256], const FrameBuffer& frame, uint8_t* out,
                   int pitch) {
    scale.line_row[0] = scale.line_row[1] = -1;
    const size_t row_bytes = static_cast<size_t>(scale.width) * 4;
    for (int r = 0; r < scale.height; ++r, out += pitch) {
        const PictureScale::Source s = scale.rows[static_cast<size_t>(r)];
        const uint32_t* first = picture_line(scale, colours, frame, s.first);
        if (s.weight == 0) {
            std::memcpy(out, first, row_bytes);
            continue;
        }
        const uint32_t* second = picture_line(scale, colours, frame, s.first + 1);
        auto* const to = reinterpret_cast<uint32_t*>(out);
        for (int c = 0; c < scale.width; ++c) {
            to[c] = blend_pixels(first[c], second[c], s.weight);
        }
    }
}

SDL_Rect surface_draw(SurfacePicture& p, SDL_Surface* surface, const FrameBuffer& frame, bool whole) {
    const SDL_Rect place = picture_layout(surface->w, surface->h).picture;
    if (p.format != surface->format->format) {
        p.format = surface->format->format;
        p.direct = four_byte_channels(surface->format);
        const bool direct = p.direct;
        SDL_PixelFormat* const staged = direct ? nullptr : SDL_AllocFormat(SDL_PIXELFORMAT_XRGB8888);
        for (int i = 0; i < 256; ++i) {
            const uint32_t rgb = palette_rgb(vga_default_palette, static_cast<uint8_t>(i));
            p.colours[i] = SDL_MapRGB(direct ? surface->format : staged, static_cast<Uint8>(rgb >> 16),
                                      static_cast<Uint8>(rgb >> 8), static_cast<Uint8>(rgb));
        }
        SDL_FreeFormat(staged);
    }
    if (p.scale.width != place.w || p.scale.height != place.h) {
        scale_plan(p.scale, place.w, place.h);
    }
    SDL_LockSurface(surface);
    auto* const pixels = static_cast<uint8_t*>(surface->pixels);
    if (whole) {
        std::memset(pixels, 0, static_cast<size_t>(surface->pitch) * static_cast<size_t>(surface->h));
    }
    if (p.direct) {
        scale_picture(p.scale, p.colours, frame,
                      pixels + place.y * surface->pitch + place.x * surface->format->BytesPerPixel, surface->pitch);
    } else {
        p.staging.resize(static_cast<size_t>(place.w) * static_cast<size_t>(place.h));
        scale_picture(p.scale, p.colours, frame, reinterpret_cast<uint8_t*>(p.staging.data()), place.w * 4);
        SDL_ConvertPixels(place.w, place.h, SDL_PIXELFORMAT_XRGB8888, p.staging.data(), place.w * 4,
                          surface->format->format,
                          pixels + place.y * surface->pitch + place.x * surface->format->BytesPerPixel, surface->pitch);
    }
    SDL_UnlockSurface(surface);
    return place;
}
