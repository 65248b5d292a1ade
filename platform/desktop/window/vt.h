// vt.h -- the Linux virtual console under the picture on its screen: its modes taken and given
// back, its switches to other consoles and back answered.
#pragma once

#include <stddef.h>

// True when the controlling terminal is a Linux virtual console.
bool window_vt_is_console();

// Records the console's display mode, keyboard mode and way of switching, before anything (SDL's
// input included) changes them.
void window_vt_record();

// Puts the console in graphics mode (the kernel draws no text on it), its switches to other
// consoles asked of the program, which answers them in window_vt_poll. False, with why, where the
// console refuses.
bool window_vt_take(char* why, size_t why_size);

// Gives the console back as window_vt_record found it, lets the DRM device go for the console's
// own picture and gives standard error back (window_vt_quiet_errors). Safe in a signal handler.
void window_vt_give_back();

// The DRM device whose picture the console shows while it is the program's: let go while another
// console is shown, and taken again when this one is back. window_vt_find_device takes the one
// SDL's kmsdrm driver opened (the program's open /dev/dri/card* file); window_vt_set_device(-1)
// before SDL closes it.
void window_vt_find_device();
void window_vt_set_device(int drm_fd);

// What happened since the last call: a switch to another console (the device let go; nothing is
// to be drawn or taken as typed meanwhile) or back to this one (the device taken again: the
// screen is to be drawn whole).
enum class WindowVtSwitch { none, away, back };
WindowVtSwitch window_vt_poll();

// True while this console is the one shown and the program's: not while another is shown, nor
// after a stop gave it back until it is taken again (what SDL reads from the input devices then,
// such as the fg typed at the shell, is not the program's).
bool window_vt_shown();

// Until window_vt_give_back, standard error, where it is a terminal, writes nowhere: the libraries
// under SDL's kmsdrm driver (Mesa's loader) tell their searches there, which would stand on the
// console between the picture and the closing text.
void window_vt_quiet_errors();
