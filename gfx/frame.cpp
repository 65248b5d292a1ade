// frame.cpp -- clear, copy and present whole frames: plain block moves, no per-pixel logic.
#include "gfx/frame.h"

#include "platform/platform.h"

FrameBuffer FRAME_MEMORY* work_frame;
FrameBuffer FRAME_MEMORY* text_layer;

#ifdef FRAMES_IN_PROGRAM_MEMORY
void clear_frame(FrameBuffer* frame) {
    __builtin_memset(frame->pixels, 0, frame_bytes);
}

void copy_frame(const FrameBuffer* source, FrameBuffer* destination) {
    __builtin_memcpy(destination->pixels, source->pixels, frame_bytes);
}
#endif

void present_frame(const FrameBuffer FRAME_MEMORY* frame) {
    copy_frame(frame, vga_screen);
    screen_written();
}
