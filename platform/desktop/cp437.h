// cp437.h -- code page 437 text as UTF-8, for consoles whose character set is UTF-8.
#pragma once

#include <stddef.h>
#include <stdint.h>

// The character each byte shows in text memory: the control bytes as their glyphs, byte 0 as a
// space.
extern const uint16_t cp437_unicode[256];

// Writes the UTF-8 form of length code page 437 bytes into out, which has room for three bytes
// a byte of text; returns the number of bytes written.
size_t cp437_to_utf8(const uint8_t* text, size_t length, uint8_t* out);

// The code page 437 byte that shows a character, or -1 when none does.
int unicode_to_cp437(uint32_t character);
