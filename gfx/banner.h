// banner.h -- the twelve lines of text drawn once, with the adapter's 8x16 font, over the tunnel.
#pragma once

#include <stdint.h>

#include "gfx/fixed_text.h"

struct Font8x16;

using BannerText = FixedText<40>;
inline constexpr int banner_line_count = 12;
extern const BannerText banner_lines[banner_line_count];

// The font that compose_banner draws with, from query_font_8x16.
extern const Font8x16* banner_font;

// Draws one line of text centred on column 163.5 into work_frame, top row first, each set glyph
// bit a pixel of the ink index. A text of more than 39 characters or a top row past 184 would not
// fit on the screen and is refused: nothing is drawn.
void draw_banner_line(uint16_t top, uint8_t ink, const BannerText& text);

// Draws the twelve banner lines into work_frame, line i at row 11 + 15 (i - 1) in ink 35 + i.
void compose_banner();
