// pc_keys.h -- the key words a PC keyboard's BIOS gives, for keys typed on other keyboards.
#pragma once

#include <stdint.h>

// A key word is (scan code << 8) | character code, as in KeyBuffer. no_key: the key gives
// nothing, as a modifier key alone gives nothing on a PC.
inline constexpr int no_key = -1;

// The modifiers and locks in force for a key press, as bits.
enum PcModifier : uint16_t {
    pc_shift = 1,
    pc_ctrl = 2,
    pc_alt = 4,
    pc_caps_lock = 8,
    pc_num_lock = 16,
};

// The word of a key pressed at the place of a PC keyboard's key with the make code make (scan
// code set 1, as the keyboard sends it; extended for the keys it sends after E0h): that key's
// BIOS scan code, with the character the BIOS gives for it on a US keyboard under modifiers
// (PcModifier bits); 0 and the scan code for keys without a character and for Alt with a key.
int pc_key_word(uint8_t make, bool extended, uint16_t modifiers);

// The word of a character typed as one byte: a printable or control character of the US
// keyboard with the scan code of its key; code page 437 characters beyond it with scan code 0.
uint16_t char_key_word(uint8_t c);

// The word of Alt with the key that types c (0 and that key's scan code); no_key when no key of
// a US keyboard types c.
int alt_key_word(uint8_t c);
