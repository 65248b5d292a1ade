// frame.h -- the off-screen frame buffers and their presentation on the screen.
#pragma once

#include <stdint.h>

// FRAME_MEMORY: the memory the frame buffers lie in, named at every pointer to a frame and at the
// blocks of allocate_block. The program's own, unless the build names an address space for them:
// the DOS program's frames lie in segments of their own, reached through a segment register, and
// its layer then provides clear_frame and copy_frame, which memset and memcpy cannot do there.
#ifndef FRAME_MEMORY
#define FRAME_MEMORY
#define FRAMES_IN_PROGRAM_MEMORY
#endif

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
extern FrameBuffer FRAME_MEMORY* work_frame;
extern FrameBuffer FRAME_MEMORY* text_layer;

void clear_frame(FrameBuffer FRAME_MEMORY* frame);
void copy_frame(const FrameBuffer FRAME_MEMORY* source, FrameBuffer FRAME_MEMORY* destination);
void present_frame(const FrameBuffer FRAME_MEMORY* frame);
