// frames.h -- frame memory: the VGA's picture as a frame, for the video services.
#pragma once

#include "gfx/frame.h"

// The 64,000 bytes at A000h:0000h, the picture of mode 13h, as a frame: copy_frame shows a frame
// by copying it there.
FrameBuffer FRAME_MEMORY* screen_frame();
