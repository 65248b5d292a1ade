// frame_test.cpp -- whole-frame clear and copy, and the frame layout.
#include <gtest/gtest.h>

#include <memory>

#include "fx/tunnel.h"
#include "gfx/frame.h"

namespace {

TEST(Frame, ClearAndCopyCoverAllBytes) {
    auto a = std::make_unique<FrameBuffer>();
    auto b = std::make_unique<FrameBuffer>();
    for (int i = 0; i < 64000; ++i) {
        a->pixels[i] = static_cast<uint8_t>(i * 7 + 1);
        b->pixels[i] = 0xAA;
    }
    copy_frame(a.get(), b.get());
    for (int i = 0; i < 64000; ++i) {
        ASSERT_EQ(b->pixels[i], static_cast<uint8_t>(i * 7 + 1)) << i;
        ASSERT_EQ(a->pixels[i], static_cast<uint8_t>(i * 7 + 1)) << i;
    }
    clear_frame(b.get());
    for (int i = 0; i < 64000; ++i) {
        ASSERT_EQ(b->pixels[i], 0) << i;
    }
    EXPECT_EQ(a->pixels[0], 1);
}

TEST(Frame, Layout) {
    EXPECT_EQ(sizeof(FrameBuffer), 64000u);
    // A dot of radius 0 lands on its centre: pixels (319, 0), (0, 1) and (319, 199) are the bytes
    // at offsets 319, 320 and 63999.
    const struct {
        int16_t cx, cy;
        int offset;
    } cases[] = {{159, -100, 319}, {-160, -99, 320}, {159, 99, 63999}};
    for (const auto& c : cases) {
        auto frame = std::make_unique<FrameBuffer>();
        plot_ring_dot(c.cx, c.cy, 0, 0, 25, frame.get());
        for (int i = 0; i < 64000; ++i) {
            ASSERT_EQ(frame->pixels[i], i == c.offset ? 25 : 0) << "offset " << i;
        }
    }
}

}  // namespace
