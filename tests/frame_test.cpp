// frame_test.cpp -- whole-frame clear and copy, and the frame layout.
#include <gtest/gtest.h>

#include <memory>

#include "gfx/frame.h"

namespace {

// Checks that copying and clearing a frame reach all 64000 bytes, and that pixels lie row after
// row, 320 to a row, without padding.
TEST(Frame, ClearAndCopyCoverAllBytes) {
    auto a = std::make_unique<FrameBuffer>();
    auto b = std::make_unique<FrameBuffer>();
    for (int i = 0; i < 64000; ++i) {
        // Neighbouring bytes differ by 7 modulo 256, so a copy shifted by one byte fails.
        a->pixels[i] = static_cast<uint8_t>(i * 7 + 1);
        b->pixels[i] = 0xAA;
    }
    copy_frame(a.get(), b.get());
    for (int i = 0; i < 64000; ++i) {
        ASSERT_EQ(b->pixels[i], static_cast<uint8_t>(i * 7 + 1)) << i;
        // The source, passed first, must survive the copy.
        ASSERT_EQ(a->pixels[i], static_cast<uint8_t>(i * 7 + 1)) << i;
    }
    clear_frame(b.get());
    for (int i = 0; i < 64000; ++i) {
        ASSERT_EQ(b->pixels[i], 0) << i;
    }
    EXPECT_EQ(a->pixels[0], 1);
}

TEST(Frame, Layout) {
    FrameBuffer frame{};
    EXPECT_EQ(sizeof frame, 64000u);
    EXPECT_EQ(&frame.pixels[0 * 320 + 319] - frame.pixels, 319);
    EXPECT_EQ(&frame.pixels[1 * 320 + 0] - frame.pixels, 320);
    // The bottom right pixel: 63680 + 319 is the last byte.
    EXPECT_EQ(&frame.pixels[199 * 320 + 319] - frame.pixels, 63999);
}

}  // namespace
