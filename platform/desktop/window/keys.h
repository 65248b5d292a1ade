// keys.h -- the window's keys as the PC keyboard's: SDL's key places to make codes.
#pragma once

#include <SDL_keycode.h>
#include <SDL_scancode.h>
#include <stdint.h>

// The word of a key pressed on the window's keyboard: the PC key at that place on a US keyboard
// (pc_key_word) under SDL's modifiers (KMOD_* bits); no_key for keys that give nothing.
int window_key_word(SDL_Scancode key, uint16_t modifiers);
