// present_test.cpp -- the frame onto the window: the CPU scale into window surfaces of several
// formats, and the renderer's two-step scale, drawn by SDL's software renderer into memory.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "gfx/frame.h"
#include "platform/common/vga_palette.h"
#include "platform/desktop/window/present.h"
#include "tests/support/loop_frames.h"

namespace {

// Compares what reaches the window with colours worked out from the frame's palette indices.
// Output runs the renderer's path into a memory surface: open, convert, upload, draw, and then
// at() reads pixels back. The first two tests use it at an exact multiple of the frame and at a
// size with side bars. The last test leaves the renderer out and has window_surface_draw write
// straight into surfaces of several formats. Mismatches are mostly counted over the whole picture
// and expected to be 0, so a bad picture gives one failure instead of thousands.
struct Output {
    SDL_Surface* surface;
    SDL_Renderer* renderer;
    std::unique_ptr<WindowRenderer> presenter = std::make_unique<WindowRenderer>();

    Output(int width, int height) {
        surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
        renderer = SDL_CreateSoftwareRenderer(surface);
    }
    // The order matters: the presenter is closed while its renderer still exists, and the surface
    // goes last because the renderer draws into it.
    ~Output() {
        window_renderer_close(*presenter);
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
    void draw(const std::vector<uint8_t>& frame) {
        ASSERT_TRUE(window_renderer_open(*presenter, renderer)) << SDL_GetError();
        // The bytes are viewed in place as a FrameBuffer, not copied, so the vector must hold a
        // whole frame.
        window_renderer_convert(*presenter, *reinterpret_cast<const FrameBuffer*>(frame.data()));
        ASSERT_TRUE(window_renderer_upload(*presenter)) << SDL_GetError();
        ASSERT_TRUE(window_renderer_draw(*presenter)) << SDL_GetError();
    }
    uint32_t at(int x, int y) const {
        // The pitch is in bytes, hence the division by 4 to step in pixels. Alpha is forced to
        // opaque so that only red, green and blue can differ from the presenter's colours.
        return static_cast<const uint32_t*>(surface->pixels)[y * surface->pitch / 4 + x] | 0xFF000000u;
    }
};

TEST(Present, ExactMultipleIsSharpAndExact) {
    const std::vector<uint8_t> frame = loop()[0];
    ASSERT_EQ(frame.size(), frame_bytes);
    Output out(1600, 1200);
    out.draw(frame);
    int mismatches = 0;
    for (int y = 0; y < 1200; ++y) {
        for (int x = 0; x < 1600; ++x) {
            // 1600x1200 is 5 times 320 by 6 times 200, so each index fills a block of 5x6 pixels.
            // Pixel (7, 13), for example, must show frame[2 * 320 + 1].
            mismatches += out.at(x, y) != out.presenter->colours[frame[(y / 6) * 320 + x / 5]];
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(Present, OtherSizesKeepColumnsSharpAndBarsBlack) {
    const std::vector<uint8_t> frame = loop()[0];
    // 1200x720: a 960x720 picture with 120-pixel bars, three columns a pixel across, the rows
    // blended by the linear step from 600 to 720.
    Output out(1200, 720);
    out.draw(frame);
    int bar_pixels_lit = 0;
    int uneven_columns = 0;
    for (int y = 0; y < 720; ++y) {
        for (int x = 0; x < 120; ++x) {
            bar_pixels_lit += (out.at(x, y) & 0xFFFFFF) != 0;
            // The right bar is read as the mirror of the left: x from 0 to 119 gives columns 1199
            // down to 1080.
            bar_pixels_lit += (out.at(1199 - x, y) & 0xFFFFFF) != 0;
        }
        // Steps through the 320 source columns, each three pixels wide. The three must be equal in
        // every row, blended or not, as blending may only run vertically.
        for (int x = 120; x < 1080; x += 3) {
            uneven_columns += out.at(x, y) != out.at(x + 1, y) || out.at(x, y) != out.at(x + 2, y);
        }
    }
    EXPECT_EQ(bar_pixels_lit, 0);
    EXPECT_EQ(uneven_columns, 0);
    // A row that falls on a source row is that row, unblended: row 0 of the picture.
    for (int x = 0; x < 320; ++x) {
        EXPECT_EQ(out.at(120 + 3 * x, 0), out.presenter->colours[frame[x]]) << "column " << x;
    }
}

// Into a window surface: each frame only the picture's rectangle is written, the bars only when
// the whole is asked for; a surface of another format gets the same picture in its own.
TEST(Present, SurfaceGetsThePictureInItsFormatAndBarsOnlyWhenWhole) {
    const std::vector<uint8_t> real = loop()[0];
    const auto& frame = *reinterpret_cast<const FrameBuffer*>(real.data());
    // The shapes cover a window wider than 4:3 (1000x500), one taller (640x600) and one of exactly
    // 4:3 (1280x960), with 2 and 4 bytes a pixel.
    const struct {
        int width, height;
        Uint32 format;
    } cases[] = {{1000, 500, SDL_PIXELFORMAT_XRGB8888}, {1000, 500, SDL_PIXELFORMAT_ABGR8888},
                 {1000, 500, SDL_PIXELFORMAT_RGB565},   {640, 600, SDL_PIXELFORMAT_RGB565},
                 {1280, 960, SDL_PIXELFORMAT_XRGB8888}};
    for (const auto& c : cases) {
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, c.width, c.height, 32, c.format);
        ASSERT_NE(surface, nullptr) << SDL_GetError();
        auto picture = std::make_unique<WindowSurface>();
        const auto bytes = static_cast<size_t>(surface->pitch) * static_cast<size_t>(surface->h);
        auto* const pixels = static_cast<uint8_t*>(surface->pixels);
        // A marker fill: any byte outside the picture that is no longer 5Ah was written by the
        // draw.
        std::memset(pixels, 0x5A, bytes);
        const SDL_Rect place = window_surface_draw(*picture, surface, frame, false);
        const SDL_Rect expected = window_rect(picture_layout(c.width, c.height).picture);
        EXPECT_TRUE(SDL_RectEquals(&place, &expected)) << c.width << "x" << c.height;
        const int depth = surface->format->BytesPerPixel;
        int outside_written = 0;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                if (x >= place.x && x < place.x + place.w && y >= place.y && y < place.y + place.h) {
                    continue;
                }
                for (int i = 0; i < depth; ++i) {
                    outside_written += pixels[y * surface->pitch + x * depth + i] != 0x5A;
                }
            }
        }
        EXPECT_EQ(outside_written, 0) << c.width << "x" << c.height;

        // The same picture scaled in XRGB8888 and converted is what the surface holds.
        PictureScale scale;
        scale_plan(scale, place.w, place.h);
        uint32_t colours[256];
        // The reference is built apart from the WindowSurface, from the default VGA palette and
        // the same scale functions, with SDL doing the conversion to the surface's format.
        for (int i = 0; i < 256; ++i) {
            colours[i] = palette_rgb(vga_default_palette, static_cast<uint8_t>(i));
        }
        std::vector<uint32_t> argb(static_cast<size_t>(place.w) * static_cast<size_t>(place.h));
        // The reference rows are packed without padding, so their pitch is just the picture's
        // width times 4 bytes.
        scale_picture(scale, colours, frame, reinterpret_cast<uint8_t*>(argb.data()), place.w * 4);
        std::vector<uint8_t> converted(static_cast<size_t>(place.w) * static_cast<size_t>(place.h * depth));
        ASSERT_EQ(SDL_ConvertPixels(place.w, place.h, SDL_PIXELFORMAT_XRGB8888, argb.data(), place.w * 4, c.format,
                                    converted.data(), place.w * depth),
                  0);
        int wrong = 0;
        // Compared row by row because the strides differ: the surface's pitch spans the whole
        // window, the converted picture's only its own width.
        for (int y = 0; y < place.h; ++y) {
            wrong += std::memcmp(&pixels[(place.y + y) * surface->pitch + place.x * depth],
                                 &converted[static_cast<size_t>(y * place.w * depth)],
                                 static_cast<size_t>(place.w * depth)) != 0;
        }
        EXPECT_EQ(wrong, 0) << c.width << "x" << c.height << " format " << SDL_GetPixelFormatName(c.format);

        // The same surface is drawn again with the whole asked for, so the bars, still holding the
        // 5Ah marker, must now be cleared.
        window_surface_draw(*picture, surface, frame, true);
        int bars_lit = 0;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const bool bar = x < place.x || x >= place.x + place.w || y < place.y || y >= place.y + place.h;
                // The condition on bar skips the loop for picture pixels. In a bar every byte must
                // be 0, the unused or alpha byte of the 32-bit formats included.
                for (int i = 0; i < depth && bar; ++i) {
                    bars_lit += pixels[y * surface->pitch + x * depth + i] != 0;
                }
            }
        }
        EXPECT_EQ(bars_lit, 0) << c.width << "x" << c.height;
        SDL_FreeSurface(surface);
    }
}

}  // namespace
