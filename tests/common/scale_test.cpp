// scale_test.cpp -- the picture's place in any output shape, the window's opening scale, and the
// CPU scale into 32-bit pixels against its definition.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "gfx/frame.h"
#include "platform/common/scale.h"
#include "platform/common/vga_palette.h"
#include "tests/common/scale_reference.h"
#include "tests/support/loop_frames.h"

namespace {

TEST(Scale, LayoutKeepsFourByThreeCentred) {
    struct Case {
        int width, height;
        PictureRect picture;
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

TEST(Scale, WindowOpensAtAScaleThatFits) {
    struct Case {
        int width, height, scale;
    };
    const Case cases[] = {{1920, 1050, 3}, {2560, 1440, 5}, {1920, 1440, 5}, {1366, 768, 2}, {800, 600, 2},
                          {640, 480, 1}, {3840, 2160, 8}};
    for (const Case& c : cases) {
        EXPECT_EQ(window_scale(c.width, c.height), c.scale) << c.width << "x" << c.height;
    }
}

using Share = ReferenceShare;

TEST(Scale, CpuScaleMatchesItsDefinitionAtAnySize) {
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
    const std::vector<uint8_t> real = loop()[0];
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
TEST(Scale, CpuScaleBlendsOnlyTheRowOrColumnAnEdgeCrosses) {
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

}  // namespace
