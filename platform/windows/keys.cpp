// keys.cpp -- a key's PC word from its place, with the character of the user's keyboard layout;
// the break among the keys.
#include "platform/windows/keys.h"

namespace {

// The key's word with character c in place of its own; the key's own where c is none or 0
// (Ctrl+2 types 0 on a PC too, but a layout's 0 means no character).
int with_character(int word, int c) {
    if (word == no_key || (word & 0xFF) == 0 || c <= 0 || c > 0xFF) {
        return word;
    }
    return (word & 0xFF00) | c;
}

}  // namespace

bool window_break_key(unsigned virtual_key, uint16_t modifiers) {
    if ((modifiers & pc_ctrl) == 0) {
        return false;
    }
    return virtual_key == vk_cancel || virtual_key == vk_pause || (virtual_key == vk_c && (modifiers & pc_alt) == 0);
}

int typed_key_word(uint8_t make, bool extended, uint16_t modifiers, int character) {
    const int word = pc_key_word(make, extended, modifiers);
    if (word == no_key && character > 0 && character <= 0xFF) {
        // A key a PC keyboard lacks that still types a character: the character alone.
        return char_key_word(static_cast<uint8_t>(character));
    }
    return with_character(word, character);
}

int KeyJoin::key_down(uint8_t make, bool extended, uint16_t modifiers, int& flushed) {
    flushed = flush();
    const int word = pc_key_word(make, extended, modifiers);
    if (word == no_key) {
        return no_key;  // a modifier or lock alone; a character it brings belongs to nothing
    }
    if ((word & 0xFF) == 0) {
        state_ = State::taken;  // the BIOS gives no character: one that comes is dropped
        return word;
    }
    state_ = State::waiting;
    word_ = static_cast<uint16_t>(word);
    return no_key;
}

void KeyJoin::key_taken() {
    flush();
    state_ = State::taken;
}

int KeyJoin::character(int cp437) {
    const State was = state_;
    state_ = State::idle;
    if (was == State::waiting) {
        return with_character(word_, cp437);
    }
    if (was == State::taken || cp437 <= 0 || cp437 > 0xFF) {
        return no_key;
    }
    return char_key_word(static_cast<uint8_t>(cp437));
}

int KeyJoin::flush() {
    const State was = state_;
    state_ = State::idle;
    return was == State::waiting ? word_ : no_key;
}
