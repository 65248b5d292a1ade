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

// A picture row of 320 colours: picture row y, or where s blends two, those two mixed.
const uint32_t* picture_row(PictureScale& scale, const uint32_t colours[256], const FrameBuffer& frame,
                            PictureScale::Source s) {
    uint32_t* rows[2] = {};
    for (int i = 0; i < 1 + (s.weight != 0); ++i) {
        const int y = s.first + i;
        rows[i] = &scale.converted[static_cast<size_t>(y & 1) * screen_width];
        if (scale.converted_row[y & 1] != y) {
            const uint8_t* __restrict in = &frame.pixels[y * screen_width];
            uint32_t* __restrict out = rows[i];
            for (int x = 0; x < screen_width; x += 8) {  // eight indices read at once
                uint64_t eight;
                std::memcpy(&eight, in + x, 8);
                for (int j = 0; j < 8; ++j) {
                    out[x + j] = colours[(eight >> (8 * j)) & 0xFF];
                }
            }
            scale.converted_row[y & 1] = y;
        }
    }
    if (s.weight == 0) {
        return rows[0];
    }
    // Byte by byte, each channel on its own: a loop done many bytes at a time. Where the two
    // picture rows hold the same indices (most of the black picture) the colour is that of either.
    uint32_t* const mixed = &scale.converted[2 * screen_width];
    const uint8_t* const index_a = &frame.pixels[s.first * screen_width];
    const uint8_t* const index_b = index_a + screen_width;
    const auto weight = static_cast<uint16_t>(s.weight);
    const auto rest = static_cast<uint16_t>(256 - s.weight);
    constexpr int group = 16;
    for (int x = 0; x < screen_width; x += group) {
        if (std::memcmp(index_a + x, index_b + x, group) == 0) {
            std::memcpy(mixed + x, rows[0] + x, group * 4);
            continue;
        }
        const auto* __restrict a = reinterpret_cast<const uint8_t*>(rows[0] + x);
        const auto* __restrict b = reinterpret_cast<const uint8_t*>(rows[1] + x);
        auto* __restrict to = reinterpret_cast<uint8_t*>(mixed + x);
        for (int i = 0; i < group * 4; ++i) {
            to[i] = static_cast<uint8_t>((a[i] * rest + b[i] * weight + 128u) >> 8);
        }
    }
    return mixed;
}

// Each picture column's run of whole screen pixels, limit pixels at a time (a count fixed at
// compile time becomes a few wide stores); the surplus lands where the next run or a blended
// column goes. The last run is written exactly, so nothing lands past the line.
template <int fixed>
void write_runs(const PictureScale& scale, const uint32_t* __restrict row, uint32_t* __restrict line, int limit) {
    const uint32_t* const start = scale.run_start.data();
    for (int x = 0; x < screen_width - 1; ++x) {
        uint32_t* const run = line + start[x];
        const uint32_t colour = row[x];
        for (int i = 0; i < (fixed != 0 ? fixed : limit); ++i) {
            run[i] = colour;
        }
    }
    uint32_t* const run = line + start[screen_width - 1];
    for (int i = 0; i < scale.last_run; ++i) {
        run[i] = row[screen_width - 1];
    }
}

// The blended columns of a line: their two colours gathered, mixed byte by byte with each
// byte's weight (a loop done many bytes at a time), the results put in place.
void blend_columns(PictureScale& scale, const uint32_t* __restrict row, uint32_t* __restrict line) {
    const size_t count = scale.blended_columns.size();
    const uint16_t* const columns = scale.blended_columns.data();
    uint32_t* const pairs = scale.blend_pairs.data();  // count first colours, count second
    for (size_t j = 0; j < count; ++j) {
        const uint16_t x = scale.columns[columns[j]].first;
        pairs[j] = row[x];
        pairs[count + j] = row[x + 1];
    }
    const auto* __restrict a = reinterpret_cast<const uint8_t*>(pairs);
    const auto* __restrict b = reinterpret_cast<const uint8_t*>(pairs + count);
    const uint16_t* __restrict weight = scale.blend_weights.data();
    auto* __restrict mixed = reinterpret_cast<uint8_t*>(pairs + 2 * count);
    for (size_t i = 0; i < count * 4; ++i) {
        mixed[i] = static_cast<uint8_t>((a[i] * (256u - weight[i]) + b[i] * weight[i] + 128u) >> 8);
    }
    for (size_t j = 0; j < count; ++j) {
        line[columns[j]] = pairs[2 * count + j];
    }
}

// A whole multiple: every picture column factor screen columns, none blended.
template <int factor>
void repeat_across(const uint32_t* __restrict row, uint32_t* __restrict line) {
    for (int x = 0; x < screen_width; ++x) {
        for (int i = 0; i < factor; ++i) {
            line[x * factor + i] = row[x];
        }
    }
}

// 320 colours scaled across into line: the runs, then the blended columns.
void scale_across(PictureScale& scale, const uint32_t* __restrict row, uint32_t* __restrict line) {
    if (scale.width == 2 * screen_width) {
        repeat_across<2>(row, line);
        return;
    }
    if (scale.width == 3 * screen_width) {
        repeat_across<3>(row, line);
        return;
    }
    if (scale.width == 4 * screen_width) {
        repeat_across<4>(row, line);
        return;
    }
    switch (scale.run_limit) {
    case 1: write_runs<1>(scale, row, line, 1); break;
    case 2: write_runs<2>(scale, row, line, 2); break;
    case 3: write_runs<3>(scale, row, line, 3); break;
    case 4: write_runs<4>(scale, row, line, 4); break;
    case 5: write_runs<5>(scale, row, line, 5); break;
    case 6: write_runs<6>(scale, row, line, 6); break;
    case 7: write_runs<7>(scale, row, line, 7); break;
    case 8: write_runs<8>(scale, row, line, 8); break;
    default: write_runs<0>(scale, row, line, scale.run_limit); break;
    }
    blend_columns(scale, row, line);
}

// True for four bytes a pixel, each channel one whole byte: mixed byte by byte in place.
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
    // Each picture column's run starts at the first screen column showing it whole; one that no
    // screen column shows whole has its run past the line's end.
    scale.run_start.assign(screen_width, static_cast<uint32_t>(width));
    std::vector<int> count(screen_width, 0);
    for (int c = 0; c < width; ++c) {
        const PictureScale::Source s = scale.columns[static_cast<size_t>(c)];
        if (s.weight != 0) {
            scale.blended_columns.push_back(static_cast<uint16_t>(c));
        } else if (count[s.first]++ == 0) {
            scale.run_start[s.first] = static_cast<uint32_t>(c);
        }
    }
    scale.blend_weights.clear();
    for (const uint16_t c : scale.blended_columns) {
        scale.blend_weights.insert(scale.blend_weights.end(), 4, scale.columns[c].weight);
    }
    scale.blend_pairs.assign(3 * scale.blended_columns.size(), 0);
    scale.run_limit = 1;
    for (const int n : count) {
        scale.run_limit = n > scale.run_limit ? n : scale.run_limit;
    }
    scale.last_run = count[screen_width - 1];
    // A picture column with no whole screen column (a picture less than twice as wide as 320 can
    // have some) has its run past the line's end: such a picture is drawn in a line of its own.
    bool all_shown = true;
    for (const int n : count) {
        all_shown = all_shown && n > 0;
    }
    scale.line.assign(all_shown ? 0 : static_cast<size_t>(width + scale.run_limit), 0);
    scale.converted.assign(3 * screen_width, 0);
}

void scale_picture(PictureScale& scale, const uint32_t colours[256], const FrameBuffer& frame, uint8_t* out,
                   int pitch) {
    scale.converted_row[0] = scale.converted_row[1] = -1;
    const size_t row_bytes = static_cast<size_t>(scale.width) * 4;
    const uint8_t* previous = nullptr;  // the last row drawn, where it shows one picture row whole
    for (int r = 0; r < scale.height; ++r, out += pitch) {
        const PictureScale::Source s = scale.rows[static_cast<size_t>(r)];
        if (previous != nullptr && s.weight == 0 && scale.rows[static_cast<size_t>(r - 1)].first == s.first) {
            std::memcpy(out, previous, row_bytes);
            continue;
        }
        if (scale.line.empty()) {
            scale_across(scale, picture_row(scale, colours, frame, s), reinterpret_cast<uint32_t*>(out));
        } else {
            scale_across(scale, picture_row(scale, colours, frame, s), scale.line.data());
            std::memcpy(out, scale.line.data(), row_bytes);
        }
        previous = s.weight == 0 ? out : nullptr;
    }
}

SDL_Rect surface_draw(SurfacePicture& p, SDL_Surface* surface, const FrameBuffer& frame, bool whole) {
    const SDL_Rect place = picture_layout(surface->w, surface->h).picture;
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
