// frame.h -- the off-screen frame buffers and their presentation on the screen.
#pragma once

#include <stdint.h>

inline constexpr uint16_t screen_width = 320;
inline constexpr uint16_t screen_height = 200;
inline constexpr uint16_t frame_bytes = 64000;

// 320x200 palette indices, row-major from the top row: pixel (x, y) at y * 320 + x. The layout of
// vga_screen, so a frame is shown by one straight copy.
struct FrameBuffer {
    uint8_t pixels[frame_bytes];
};
static_assert(sizeof(FrameBuffer) == frame_bytes);

// Owned by run_intro from start-up to shutdown: every frame is composed in work_frame; text_layer
// keeps the banner on black and is only read after start-up.
extern FrameBuffer* work_frame;
extern FrameBuffer* text_layer;

void clear_frame(FrameBuffer* frame);
void copy_frame(const FrameBuffer* source, FrameBuffer* destination);
void present_frame(const FrameBuffer* frame);
