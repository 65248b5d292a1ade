// x11.h -- the X connection under the SDL window.
#pragma once

struct SDL_Window;

// On X: a connection that breaks, or a request the server refuses (the window destroyed by
// another client), ends the program through display_lost instead of Xlib's exit.
void window_x11_watch();

// False for a window on an X display that offers neither DRI3 nor DRI2 (Xvfb, most VNC servers):
// OpenGL there cannot reach a GPU, whatever the machine has. True off X.
bool window_x11_direct_rendering(SDL_Window* window);
