// banner.cpp -- the banner's texts and their rendering with the adapter's font.
#include "gfx/banner.h"

#include "gfx/settings.h"
#include "gfx/frame.h"
#include "platform/platform.h"

// Turns constant strings into pixels: compose_banner walks the table and hands each text to
// draw_banner_line, which finds glyph rows through banner_font and writes into work_frame. Both
// pointers are used unchecked, so they must be set first. The inks run from 36 to 47, above the
// limit of 30 up to which plot_ring_dot draws, so ring dots leave the letters uncovered.
constinit const BannerText banner_lines[banner_line_count] = {
    join_text<40>("Zorvane Net"),
    join_text<40>("zone ", network_zone),
    join_text<40>(""),
    join_text<40>("HQ I - Pyxwell (", board_node_1, ")"),
    join_text<40>("HQ II - Nimbrel (", board_node_2, ")"),
    join_text<40>(""),
    join_text<40>("Join tha clan now!"),
    join_text<40>("dial ", board_phone_1),
    join_text<40>("or dial ", board_phone_2),
    join_text<40>(""),
    join_text<40>(""),
    join_text<40>("(this file was hatched through it)"),
};

const Font8x16* banner_font;

namespace {
constexpr uint8_t longest_line = 39;
constexpr uint16_t lowest_top = screen_height - 16;
}  // namespace

void draw_banner_line(uint16_t top, uint8_t ink, const BannerText& text) {
    const uint16_t n = text.length;
    if (n > longest_line || top > lowest_top) {
        return;
    }
    // i counts from 1, so the first cell is at x0 + 8: 39 characters give x0 = 0 and fill columns
    // 8 to 319.
    const uint16_t x0 = static_cast<uint16_t>(156 - 4 * n);
    for (uint16_t i = 1; i <= n; ++i) {
        const uint8_t* glyph = &banner_font->glyph_rows[16u * text.chars[i - 1]];
        const uint16_t cell = static_cast<uint16_t>(x0 + 8 * i);
        for (uint16_t j = 0; j < 16; ++j) {
            auto* row = &work_frame->pixels[(top + j) * uint32_t{screen_width} + cell];
            for (uint16_t k = 0; k < 8; ++k) {
                if (glyph[j] & (0x80u >> k)) {
                    row[k] = ink;
                }
            }
        }
    }
}

void compose_banner() {
    for (int i = 1; i <= banner_line_count; ++i) {
        draw_banner_line(static_cast<uint16_t>(11 + 15 * (i - 1)), static_cast<uint8_t>(35 + i),
                         banner_lines[i - 1]);
    }
}
