// icon.h -- the window's own icon: the program's icon (the first frame, as the desktop entry's and
// the Windows program's) at 64x64 pixels, made at build time (window_icon.cpp in the build).
#pragma once

// Pixels of window_icon_size x window_icon_size, 4 bytes each (red, green, blue, alpha), rows
// from the top; window_icon_size is 0 in a build without ImageMagick, where the window has none.
extern const int window_icon_size;
extern const unsigned char window_icon_rgba[];
