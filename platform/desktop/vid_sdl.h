// vid_sdl.h -- the SDL window's services to its input handling.
#pragma once

#include <stdint.h>

// The window's input since the last poll (in_sdl.cpp), and its full-screen switch.
void in_sdl_poll();
void vid_toggle_fullscreen();
// On X: a connection that breaks, or a request the server refuses (the window destroyed by
// another client), ends the program through display_lost instead of Xlib's exit.
void vid_x11_watch();
// A window event (SDL_WINDOWEVENT_*) as the window's input meets it: a resize or an exposure
// has the whole window drawn again.
void vid_window_event(uint8_t what);
