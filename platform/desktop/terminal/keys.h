// keys.h -- the bytes a terminal sends for typed keys, as PC key words.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

class TtyCharset;

// Bytes of a key that has not fully arrived: the start of an escape sequence or of a character
// of more than one byte, kept for the next read; and the terminal's character set (none: ASCII).
// No key is longer than held: a sequence that is, is no key, and the rest of it is passed over
// (skipping) up to its final byte.
struct TtyKeys {
    uint8_t held[32];
    size_t held_count = 0;
    bool skipping = false;
    // The Linux console's Pause key came (ESC [ P), which is no key; Ctrl+Break sends the same.
    bool pause = false;
    TtyCharset* charset = nullptr;
};

// Decodes typed bytes into key words (appended to words): a character as the key that types it
// (one beyond ASCII as its code page 437 byte and scan code 0, '?' where there is none),
// an arrow or function key's escape sequence as 0 and its PC scan code, ESC and a character as
// Alt with that key. A sequence cut off at the end is held for the next call. Sequences of keys
// a PC keyboard lacks give nothing, and so does one too long for a key. However the bytes are cut
// into calls, they give the same keys.
void tty_keys_feed(TtyKeys& keys, const uint8_t* bytes, size_t count, std::vector<uint16_t>& words);

// The held bytes as keys on their own, once no more bytes follow them: a lone ESC is Escape.
void tty_keys_flush(TtyKeys& keys, std::vector<uint16_t>& words);
