// colour.cpp -- the terminal's colour modes: their palettes, and the nearest colour in each.
#include "platform/desktop/terminal/colour.h"

namespace {

int64_t distance2(uint32_t a, uint32_t b) {
    int64_t sum = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int64_t d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        sum += d * d;
    }
    return sum;
}

// The squared distance in luma and the two colour differences (ITU-R BT.601's YCbCr), these
// counted four times: a grey then stays grey, or black or white, rather than a hue as bright.
int64_t luma_chroma_distance2(uint32_t a, uint32_t b) {
    const int64_t dr = static_cast<int>(a >> 16) - static_cast<int>(b >> 16);
    const int64_t dg = static_cast<int>((a >> 8) & 0xFF) - static_cast<int>((b >> 8) & 0xFF);
    const int64_t db = static_cast<int>(a & 0xFF) - static_cast<int>(b & 0xFF);
    const int64_t y = 299 * dr + 587 * dg + 114 * db;
    const int64_t cb = -169 * dr - 331 * dg + 500 * db;
    const int64_t cr = 500 * dr - 419 * dg - 81 * db;
    return y * y + 4 * (cb * cb + cr * cr);
}

}  // namespace

int tty_colour_count(TtyColour colour) {
    switch (colour) {
    case TtyColour::xterm_256: return 256;
    case TtyColour::xterm_88: return 88;
    case TtyColour::ansi_16: return 16;
    case TtyColour::ansi_8: return 8;
    case TtyColour::direct_24: break;
    }
    return 0;
}

uint32_t tty_palette_rgb(TtyColour colour, uint32_t n) {
    if (colour == TtyColour::direct_24) {
        return n;
    }
    if (colour != TtyColour::xterm_88 || n < 16) {
        return tty_xterm_rgb(static_cast<uint8_t>(n));
    }
    if (n >= 80) {
        static const uint32_t greys[8] = {46, 92, 115, 139, 162, 185, 208, 231};
        const uint32_t grey = greys[n - 80];
        return grey << 16 | grey << 8 | grey;
    }
    static const uint32_t level[4] = {0, 139, 205, 255};
    const uint32_t cube = n - 16;
    return level[cube / 16] << 16 | level[cube / 4 % 4] << 8 | level[cube % 4];
}

// Among the 256 and 88 colours, with their grey ramps, the plain distance in RGB chooses well;
// among 16 or 8 it would show a mid grey as yellow, so there hue counts more than brightness.
uint32_t tty_nearest(TtyColour colour, uint32_t rgb) {
    if (colour == TtyColour::direct_24) {
        return rgb;
    }
    const uint32_t count = static_cast<uint32_t>(tty_colour_count(colour));
    const auto distance = count > 16 ? distance2 : luma_chroma_distance2;
    uint32_t best = count > 16 ? 16 : 0;
    int64_t best_distance = distance(rgb, tty_palette_rgb(colour, best));
    for (uint32_t n = best + 1; n < count; ++n) {
        const int64_t d = distance(rgb, tty_palette_rgb(colour, n));
        if (d < best_distance) {
            best = n;
            best_distance = d;
        }
    }
    return best;
}

uint32_t tty_xterm_rgb(uint8_t n) {
    static const uint32_t system[16] = {
        0x000000, 0xCD0000, 0x00CD00, 0xCDCD00, 0x0000EE, 0xCD00CD, 0x00CDCD, 0xE5E5E5,
        0x7F7F7F, 0xFF0000, 0x00FF00, 0xFFFF00, 0x5C5CFF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    if (n < 16) {
        return system[n];
    }
    if (n >= 232) {
        const uint32_t grey = 8 + 10 * (n - 232u);
        return grey << 16 | grey << 8 | grey;
    }
    static const uint32_t level[6] = {0, 95, 135, 175, 215, 255};
    const int cube = n - 16;
    return level[cube / 36] << 16 | level[cube / 6 % 6] << 8 | level[cube % 6];
}

uint8_t tty_xterm_nearest(uint32_t rgb) {
    return static_cast<uint8_t>(tty_nearest(TtyColour::xterm_256, rgb));
}
