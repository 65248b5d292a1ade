// vid_sdl.h -- the SDL window's services to its input handling.
#pragma once

// The window's input since the last poll (in_sdl.cpp), and its full-screen switch.
void in_sdl_poll();
void vid_toggle_fullscreen();

// On X: a connection that breaks, or a request the server refuses (the window destroyed by
// another client), ends the program through display_lost instead of Xlib's exit.
void vid_x11_watch();
