// pc_keys.h -- the key words a PC keyboard's BIOS gives, for keys typed on other keyboards.
#pragma once

#include <SDL_keycode.h>
#include <SDL_scancode.h>
#include <stdint.h>

// A key word is (scan code << 8) | character code, as in KeyBuffer. no_key: the key gives
// nothing, as a modifier key alone gives nothing on a PC.
inline constexpr int no_key = -1;

// The word of a key pressed on the window's keyboard: the PC scan code of the key at that place
// on a US keyboard, with the character the BIOS gives for it under the modifiers (SDL's KMOD_*
// bits); 0 and the scan code for keys without a character and for Alt with a key.
int sdl_key_word(SDL_Scancode key, uint16_t modifiers);

// The word of a character typed as one byte: a printable or control character of the US
// keyboard with the scan code of its key; code page 437 characters beyond it with scan code 0.
uint16_t char_key_word(uint8_t c);

// The word of Alt with the key that types c (0 and that key's scan code); no_key when no key of
// a US keyboard types c.
int alt_key_word(uint8_t c);
