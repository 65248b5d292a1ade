// colour.h -- the terminal's colour modes: the xterm 256 and 88, the 16 and 8 of xterm's
// defaults and direct colour, and the nearest colour of each to a colour of the picture.
#pragma once

#include <cstdint>

enum class TtyColour {
    xterm_256,  // the nearest of the xterm 256 colours (38;5;n)
    direct_24,  // 24-bit colour (38;2;r;g;b)
    xterm_88,   // the nearest of the xterm 88 colours
    ansi_16,    // the nearest of the 16 colours of xterm's defaults
    ansi_8,     // the nearest of the first 8 of them
};

// How many colours an indexed mode has; 0 for direct colour.
int tty_colour_count(TtyColour colour);

// The colour of an indexed mode nearest to 0xRRGGBB (the xterm 256 and 88
// leave out their first 16, since every terminal theme changes them), and colour n as
// 0xRRGGBB. Direct colour is its own nearest.
uint32_t tty_nearest(TtyColour colour, uint32_t rgb);
uint32_t tty_palette_rgb(TtyColour colour, uint32_t n);

// The xterm colour nearest to 0xRRGGBB, from the colour cube and grey ramp (16 to 255); the
// first 16 are left out, since every terminal theme changes them.
uint8_t tty_xterm_nearest(uint32_t rgb);

// Colour n of the xterm 256 as 0xRRGGBB.
uint32_t tty_xterm_rgb(uint8_t n);
