// console_font.h -- the 8x16 font of the platforms without a VGA ROM, embedded at build time.
#pragma once

#include "platform/platform.h"

// The configured console font (Debian's default8x16 unless the build names another 8x16 PSF),
// 256 glyphs in code page 437 order.
extern const Font8x16 console_font_8x16;
