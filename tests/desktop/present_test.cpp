// present_test.cpp -- the picture's place in any window shape; the CPU scale into a window
// surface against its definition; the renderer's two-step scale, drawn by SDL's software
// renderer into memory.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "gfx/frame.h"
#include "platform/headless/headless.h"
#include "platform/common/vga_palette.h"
#include "platform/desktop/present.h"

namespace {

TEST(Present, LayoutKeepsFourByThreeCentred) {
    struct Case {
        int width, height;
        SDL_Rect picture;
        int upscaled_width, upscaled_height;
    };
    const Case cases[] = {
        {1600, 1200, {0, 0, 1600, 1200}, 1600, 1200},  // 5 x 6: exact both ways
        {960, 720, {0, 0, 960, 720}, 960, 600},
        {1920, 1080, {240, 0, 1440, 1080}, 1280, 1000},
        {1000, 500, {166, 0, 667, 500}, 640, 400},
        {800, 1000, {0, 200, 800, 600}, 640, 600},
        {300, 200, {16, 0, 267, 200}, 320, 200},  // smaller than the picture: one linear step down
    };
    for (const Case& c : cases) {
        const PictureLayout layout = picture_layout(c.width, c.height);
        EXPECT_EQ(layout.picture.x, c.picture.x) << c.width << "x" << c.height;
        EXPECT_EQ(layout.picture.y, c.picture.y) << c.width << "x" << c.height;
        EXPECT_EQ(layout.picture.w, c.picture.w) << c.width << "x" << c.height;
        EXPECT_EQ(layout.picture.h, c.picture.h) << c.width << "x" << c.height;
        EXPECT_EQ(layout.upscaled_width, c.upscaled_width) << c.width << "x" << c.height;
        EXPECT_EQ(layout.upscaled_height, c.upscaled_height) << c.width << "x" << c.height;
    }
}

TEST(Present, WindowOpensAtAScaleThatFits) {
    struct Case {
        int width, height, scale;
    };
    const Case cases[] = {{1920, 1050, 3}, {2560, 1440, 5}, {1920, 1440, 5}, {1366, 768, 2}, {800, 600, 2},
                          {640, 480, 1}, {3840, 2160, 8}};
    for (const Case& c : cases) {
        EXPECT_EQ(window_scale(c.width, c.height), c.scale) << c.width << "x" << c.height;
    }
}

// Frame 1 of the animation: banner, rings and black.
std::vector<uint8_t> first_frame() {
    std::vector<uint8_t> frame;
    headless::Script script;
    script.steps = {{headless::When::after_frame, 1, headless::Event::key, headless::key_space}};
    script.on_frame = [&](uint64_t, const FrameBuffer& screen) { frame.assign(screen.pixels, screen.pixels + frame_bytes); };
    headless::run(script);
    return frame;
}

struct Output {
    SDL_Surface* surface;
    SDL_Renderer* renderer;
    std::unique_ptr<Presenter> presenter = std::make_unique<Presenter>();

    Output(int width, int height) {
        surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
        renderer = SDL_CreateSoftwareRenderer(surface);
    }
    ~Output() {
        presenter_close(*presenter);
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
    void draw(const std::vector<uint8_t>& frame) {
        ASSERT_TRUE(presenter_open(*presenter, renderer)) << SDL_GetError();
        presenter_convert(*presenter, *reinterpret_cast<const FrameBuffer*>(frame.data()));
        ASSERT_TRUE(presenter_upload(*presenter)) << SDL_GetError();
        ASSERT_TRUE(presenter_draw(*presenter)) << SDL_GetError();
    }
    uint32_t at(int x, int y) const {
        return static_cast<const uint32_t*>(surface->pixels)[y * surface->pitch / 4 + x] | 0xFF000000u;
    }
};

TEST(Present, ExactMultipleIsSharpAndExact) {
    const std::vector<uint8_t> frame = first_frame();
    ASSERT_EQ(frame.size(), frame_bytes);
    Output out(1600, 1200);
    out.draw(frame);
    int mismatches = 0;
    for (int y = 0; y < 1200; ++y) {
        for (int x = 0; x < 1600; ++x) {
            mismatches += out.at(x, y) != out.presenter->colours[frame[(y / 6) * 320 + x / 5]];
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(Present, OtherSizesKeepColumnsSharpAndBarsBlack) {
    const std::vector<uint8_t> frame = first_frame();
    // 1200x720: a 960x720 picture with 120-pixel bars, three columns a pixel across, the rows
    // blended by the linear step from 600 to 720.
    Output out(1200, 720);
    out.draw(frame);
    int bar_pixels_lit = 0;
    int uneven_columns = 0;
    for (int y = 0; y < 720; ++y) {
        for (int x = 0; x < 120; ++x) {
            bar_pixels_lit += (out.at(x, y) & 0xFFFFFF) != 0;
            bar_pixels_lit += (out.at(1199 - x, y) & 0xFFFFFF) != 0;
        }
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

// The CPU scale worked out pixel by pixel from its definition: a screen pixel's share of each
// picture pixel under it, in floating point; channels blended one by one, across first.
struct Share {
    int first;
    int weight;
};
Share reference_share(int c, int count, int source) {
    if (count < source) {
        return {static_cast<int>(std::floor((c + 0.5) * source / count)), 0};
    }
    const double start = static_cast<double>(c) * source / count;
    const double end = static_cast<double>(c + 1) * source / count;
    const int first = static_cast<int>(std::floor(start));
    const double second_share = (end - (first + 1)) * count / source;  // of the screen pixel
    return {first, second_share > 1e-9 ? static_cast<int>(std::lround(second_share * 256)) : 0};
}

uint32_t reference_blend(uint32_t a, uint32_t b, int weight) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t x = (a >> shift) & 0xFF;
        const uint32_t y = (b >> shift) & 0xFF;
        out |= ((x * (256 - weight) + y * weight + 128) >> 8) << shift;
    }
    return out;
}

TEST(Present, CpuScaleMatchesItsDefinitionAtAnySize) {
    // Colours of all four channels, so that a channel mixed into its neighbour shows.
    uint32_t colours[256];
    std::mt19937 random(11);
    for (uint32_t& colour : colours) {
        colour = static_cast<uint32_t>(random());
    }
    auto frame = std::make_unique<FrameBuffer>();
    for (int i = 0; i < frame_bytes; ++i) {
        frame->pixels[i] = static_cast<uint8_t>(random());
    }
    const std::vector<uint8_t> real = first_frame();
    const struct {
        int width, height;
    } sizes[] = {{1, 1},     {319, 201},  {320, 200}, {321, 199}, {640, 480}, {667, 500},
                 {960, 720}, {1280, 960}, {1440, 1080}, {1600, 1200}, {1920, 1440}, {4000, 3000}};
    for (const auto& size : sizes) {
        for (const FrameBuffer* picture : {static_cast<const FrameBuffer*>(frame.get()), reinterpret_cast<const FrameBuffer*>(real.data())}) {
            PictureScale scale;
            scale_plan(scale, size.width, size.height);
            const int pitch = size.width * 4 + 12;  // rows with a gap after them, left alone
            std::vector<uint8_t> out(static_cast<size_t>(pitch) * static_cast<size_t>(size.height), 0xA5);
            scale_picture(scale, colours, *picture, out.data(), pitch);
            std::vector<Share> across(static_cast<size_t>(size.width));
            for (int x = 0; x < size.width; ++x) {
                across[static_cast<size_t>(x)] = reference_share(x, size.width, 320);
            }
            const auto colour = [&](int x, int y) { return colours[picture->pixels[y * 320 + x]]; };
            const auto column_colour = [&](int x, const Share& v) {
                const uint32_t top = colour(x, v.first);
                return v.weight == 0 ? top : reference_blend(top, colour(x, v.first + 1), v.weight);
            };
            int wrong = 0;
            int gap_touched = 0;
            for (int y = 0; y < size.height; ++y) {
                const Share v = reference_share(y, size.height, 200);
                const uint8_t* row = &out[static_cast<size_t>(y) * static_cast<size_t>(pitch)];
                for (int x = 0; x < size.width; ++x) {
                    const Share& h = across[static_cast<size_t>(x)];
                    const uint32_t left = column_colour(h.first, v);
                    const uint32_t expected =
                        h.weight == 0 ? left : reference_blend(left, column_colour(h.first + 1, v), h.weight);
                    uint32_t got;
                    std::memcpy(&got, row + 4 * x, 4);
                    wrong += got != expected;
                }
                for (int i = size.width * 4; i < pitch; ++i) {
                    gap_touched += row[i] != 0xA5;
                }
            }
            EXPECT_EQ(wrong, 0) << size.width << "x" << size.height;
            EXPECT_EQ(gap_touched, 0) << size.width << "x" << size.height;
        }
    }
}

// The scale's look: a picture pixel spanning more than two screen pixels shows unmixed in all
// it wholly covers; a screen pixel an edge crosses mixes the two pixels on either side of it.
TEST(Present, CpuScaleBlendsOnlyTheRowOrColumnAnEdgeCrosses) {
    const struct {
        int count, source, blended;
    } cases[] = {
        {960, 320, 0},    // 3 a pixel: nothing blended
        {720, 200, 160},  // 3.6: four edges in five fall inside a screen row
        {1440, 320, 160}, // 4.5: every other edge
        {1000, 200, 0},   // 5
    };
    for (const auto& c : cases) {
        PictureScale plan;
        scale_plan(plan, c.source == 320 ? c.count : 320, c.source == 200 ? c.count : 200);
        const auto& map = c.source == 320 ? plan.columns : plan.rows;
        int blended = 0;
        for (int i = 0; i < c.count; ++i) {
            const PictureScale::Source s = map[static_cast<size_t>(i)];
            blended += s.weight != 0;
            if (s.weight != 0) {
                // A blend is always between a pixel and the next, and each side is a whole pixel's
                // neighbour: the screen pixels before and after show one of the two unmixed.
                EXPECT_LT(s.first + 1, c.source);
                ASSERT_GT(i, 0);
                ASSERT_LT(i + 1, c.count);
                EXPECT_EQ(map[static_cast<size_t>(i - 1)].first, s.first) << i;
                EXPECT_EQ(map[static_cast<size_t>(i - 1)].weight, 0) << i;
                EXPECT_EQ(map[static_cast<size_t>(i + 1)].first, s.first + 1) << i;
            }
        }
        EXPECT_EQ(blended, c.blended) << c.count << " of " << c.source;
    }
}

// Into a window surface: each frame only the picture's rectangle is written, the bars only when
// the whole is asked for; a surface of another format gets the same picture in its own.
TEST(Present, SurfaceGetsThePictureInItsFormatAndBarsOnlyWhenWhole) {
    const std::vector<uint8_t> real = first_frame();
    const auto& frame = *reinterpret_cast<const FrameBuffer*>(real.data());
    const struct {
        int width, height;
        Uint32 format;
    } cases[] = {{1000, 500, SDL_PIXELFORMAT_XRGB8888}, {1000, 500, SDL_PIXELFORMAT_ABGR8888},
                 {1000, 500, SDL_PIXELFORMAT_RGB565},   {640, 600, SDL_PIXELFORMAT_RGB565},
                 {1280, 960, SDL_PIXELFORMAT_XRGB8888}};
    for (const auto& c : cases) {
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, c.width, c.height, 32, c.format);
        ASSERT_NE(surface, nullptr) << SDL_GetError();
        auto picture = std::make_unique<SurfacePicture>();
        const auto bytes = static_cast<size_t>(surface->pitch) * static_cast<size_t>(surface->h);
        auto* const pixels = static_cast<uint8_t*>(surface->pixels);
        std::memset(pixels, 0x5A, bytes);
        const SDL_Rect place = surface_draw(*picture, surface, frame, false);
        const SDL_Rect expected = picture_layout(c.width, c.height).picture;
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
        for (int i = 0; i < 256; ++i) {
            colours[i] = palette_rgb(vga_default_palette, static_cast<uint8_t>(i));
        }
        std::vector<uint32_t> argb(static_cast<size_t>(place.w) * static_cast<size_t>(place.h));
        scale_picture(scale, colours, frame, reinterpret_cast<uint8_t*>(argb.data()), place.w * 4);
        std::vector<uint8_t> converted(static_cast<size_t>(place.w) * static_cast<size_t>(place.h * depth));
        ASSERT_EQ(SDL_ConvertPixels(place.w, place.h, SDL_PIXELFORMAT_XRGB8888, argb.data(), place.w * 4, c.format,
                                    converted.data(), place.w * depth),
                  0);
        int wrong = 0;
        for (int y = 0; y < place.h; ++y) {
            wrong += std::memcmp(&pixels[(place.y + y) * surface->pitch + place.x * depth],
                                 &converted[static_cast<size_t>(y * place.w * depth)],
                                 static_cast<size_t>(place.w * depth)) != 0;
        }
        EXPECT_EQ(wrong, 0) << c.width << "x" << c.height << " format " << SDL_GetPixelFormatName(c.format);

        surface_draw(*picture, surface, frame, true);
        int bars_lit = 0;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const bool bar = x < place.x || x >= place.x + place.w || y < place.y || y >= place.y + place.h;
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
