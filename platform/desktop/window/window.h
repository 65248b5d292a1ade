// window.h -- the window room: the picture in an SDL2 window, sharp and 4:3, with its keys.
//
// Its files: this display (window.cpp), its events (input.h), the X connection beneath it
// (x11.h, where the build has Xlib), the virtual console beneath the screen's picture (vt.h),
// the frame onto the window (present.h) and the window's keys as PC key words (keys.h). The room alone may use SDL2 and Xlib; besides them, platform/common/
// and the program's display.h and events.h. What it hands the program goes to the events the
// display is opened with.
#pragma once

#include "platform/desktop/display.h"

// The window as a display: it opens where SDL finds a video driver and a window can be made.
extern const Display window_display;

// The whole screen of the Linux virtual console the program was started on, through KMS (SDL's
// kmsdrm driver, vt.h beneath it), where no desktop is named: at the screen's own mode, the
// picture 4:3 between black bars.
extern const Display window_kms_display;

// True while the picture is on a virtual console's screen.
bool window_on_console();

// Full screen on the window's display and back (Alt+Enter, F11).
void window_toggle_fullscreen();

// A window event (SDL_WINDOWEVENT_*) as the window's input meets it: a resize or an exposure
// has the whole window drawn again.
void window_event(uint8_t what);
