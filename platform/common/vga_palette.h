// vga_palette.h -- the colours of the 256 palette indices on platforms without a VGA.
#pragma once

#include <stdint.h>

// Red, green and blue of each index as 6-bit DAC values, 0 to 63.
extern const uint8_t vga_default_palette[256][3];

// A 6-bit DAC value widened to 8 bits: 0 stays 0, 63 becomes 255.
constexpr uint8_t dac_to_8bit(uint8_t v) {
    return static_cast<uint8_t>((v << 2) | (v >> 4));
}

// Index i as 0xRRGGBB in 8-bit channels.
constexpr uint32_t palette_rgb(const uint8_t (&palette)[256][3], uint8_t i) {
    return uint32_t{dac_to_8bit(palette[i][0])} << 16 | uint32_t{dac_to_8bit(palette[i][1])} << 8 |
           dac_to_8bit(palette[i][2]);
}
