// tunnel.h -- the tunnel of 27 dotted rings whose centres wander along the orbit.
#pragma once

#include <stdint.h>

#include "gfx/frame.h"

// Path positions of the ring centres; run_intro starts them at 30 and 90.
extern uint16_t phase_x;
extern uint16_t phase_y;

// Draws the current frame's 27 rings into target; leaves the phases as they are.
void draw_tunnel(FrameBuffer FRAME_MEMORY* target);

// Moves both phases on by one frame; the picture repeats every 255 frames.
void advance_phases();

// One dot of the ring of radius r around (160 + centre_x, 100 + centre_y) at angle degrees
// (0 to 359); dropped off screen, and never drawn over a pixel of index 31 or more.
void plot_ring_dot(int16_t centre_x, int16_t centre_y, uint16_t r, uint16_t angle, uint8_t colour,
                   FrameBuffer FRAME_MEMORY* target);
