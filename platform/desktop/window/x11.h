// x11.h -- the X connection under the SDL window.
// Built where Xlib is (INTRO_WINDOW_X11); without it the window works through SDL alone, and
// these do nothing.
#pragma once

#include "platform/desktop/events.h"

struct SDL_Window;

#ifdef INTRO_WINDOW_X11

// On X: a connection that breaks, or a request the server refuses (the window destroyed by
// another client), ends the program through events.lost instead of Xlib's exit.
void window_x11_watch(const DisplayEvents& events);

// False for a window on an X display that offers neither DRI3 nor DRI2 (Xvfb, most VNC servers):
// OpenGL there cannot reach a GPU, whatever the machine has. True off X.
bool window_x11_direct_rendering(SDL_Window* window);

#else

inline void window_x11_watch(const DisplayEvents&) {}
inline bool window_x11_direct_rendering(SDL_Window*) {
    return true;
}

#endif
