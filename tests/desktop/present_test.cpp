// present_test.cpp -- the picture's place in any window shape, and the two-step scale's pixels,
// drawn by SDL's software renderer into memory.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gfx/frame.h"
#include "platform/headless/headless.h"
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

}  // namespace
