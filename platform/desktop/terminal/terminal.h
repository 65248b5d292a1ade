// terminal.h -- the terminal room: the picture drawn in the terminal the program was started from,
// where no window opens; that terminal is also the text console and a second keyboard.
//
// Its files, bottom to top: what the terminal is and says (terminfo.h, query.h), its character
// set (charset.h), its typed keys (keys.h), the three ways of drawing the picture (blocks.h,
// kitty.h, sixel.h), the terminal as the console (console.h), and this display over them all.
// The room may use POSIX, ncurses' libtinfo, libsixel, zlib, platform/common/ and the program's
// display.h and clock.h; never SDL or X.
#pragma once

#include "platform/desktop/display.h"

// The terminal as a display: it opens where the terminal can show a picture (terminfo knows it
// and it moves its cursor), asking the terminal which way it can draw.
extern const Display tty_display;
