// terminal.h -- the terminal room: the picture drawn in the terminal the program was started from,
// where no window opens; that terminal is also the text console and a second keyboard.
//
// Its files, bottom to top: what the terminal is and says (terminfo.h, its colour modes in
// colour.h, its escape sequences' numbers in sequence.h, its answers in query.h), its character
// set (charset.h), its typed keys (keys.h), the ways of drawing the picture behind one struct and
// one table (way.h: half blocks in blocks.h, kitty graphics in kitty.h, sixel in sixel.h), the
// terminal as the console (console.h: its opening, keys and lines in console.cpp, its mode in
// console_mode.cpp, its signals in console_signals.cpp, what they share in console_state.h), the
// link to the terminal (flow.h, what a slow link holds; link.h, the frames written over it and
// the answers read back), and this display over them all.
// The room may use POSIX, ncurses' libtinfo, libsixel, zlib, platform/common/ and the program's
// display.h, clock.h and signals.h; never SDL or X.
#pragma once

#include "platform/desktop/display.h"

// The terminal as a display: it opens where the terminal can show a picture (terminfo knows it
// and it moves its cursor), asking the terminal which way it can draw.
extern const Display tty_display;
