// vid_sdl.h -- the SDL window's services to its input handling.
#pragma once

#include <stdint.h>

struct SDL_Window;

// The window's input since the last poll (in_sdl.cpp), and its full-screen switch.
void in_sdl_poll();
void vid_toggle_fullscreen();
// On X: a connection that breaks, or a request the server refuses (the window destroyed by
// another client), ends the program through display_lost instead of Xlib's exit.
void vid_x11_watch();
// False for a window on an X display that offers neither DRI3 nor DRI2 (Xvfb, most VNC servers):
// OpenGL there cannot reach a GPU, whatever the machine has. True off X.
bool vid_x11_direct_rendering(SDL_Window* window);
// A window event (SDL_WINDOWEVENT_*) as the window's input meets it: a resize or an exposure
// has the whole window drawn again.
void vid_window_event(uint8_t what);
