// keys.h -- key words from what Windows reports of a key: the keyboard's make code with its
// extended bit, the modifiers, and the character the user's keyboard layout types with it.
#pragma once

#include <stdint.h>

#include "platform/common/pc_keys.h"

// Virtual keys (WM_KEYDOWN's wParam) that the break is made of.
inline constexpr unsigned vk_cancel = 0x03;  // Ctrl with Break (Pause)
inline constexpr unsigned vk_pause = 0x13;
inline constexpr unsigned vk_c = 'C';

// True for the keyboard break among a window's keys (modifiers: PcModifier bits): Ctrl+Break, and
// Ctrl with the key that types C on the user's layout (virtual key C, wherever it lies) without
// Alt, since Windows reports AltGr as Ctrl+Alt and AltGr+C types a character of its own.
bool window_break_key(unsigned virtual_key, uint16_t modifiers);

// The word of a key whose character is already known (a console's key record carries both):
// the key's PC word, with the layout's character in place of the US keyboard's where the key
// types one and the layout's is a code page 437 character (character < 0: none).
int typed_key_word(uint8_t make, bool extended, uint16_t modifiers, int character);

// A window hears of a key twice: the key itself (WM_KEYDOWN, WM_SYSKEYDOWN), then, for a key
// that types, its character (WM_CHAR, WM_SYSCHAR). This puts the two together into one word.
class KeyJoin {
public:
    // A key went down. Its word, when it has no character to wait for; else no_key, and the
    // word comes with the character. A word still waiting for its character is given first
    // (through flush), so nothing is lost.
    int key_down(uint8_t make, bool extended, uint16_t modifiers, int& flushed);

    // A key the program takes for itself went down (full screen, the break): its character,
    // if one comes, is no key.
    void key_taken();

    // A character (< 0: none in code page 437). The word of the key it belongs to, or of the
    // character alone when no key is waiting for one (pasted, composed by an input method); no_key
    // for the character of a key whose word has been given already (Alt with a letter).
    int character(int cp437);

    // The word of a key whose character did not come (a dead key), or no_key; then nothing waits.
    int flush();

private:
    enum class State { idle, waiting, taken };
    State state_ = State::idle;
    uint16_t word_ = 0;
};
