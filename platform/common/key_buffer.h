// key_buffer.h -- a PC BIOS-like keyboard buffer of 16-bit key words, for layers without a BIOS.
#pragma once

#include <stdint.h>

// A key word is (scan code << 8) | character code, as the BIOS stores it: a key without a
// character (an arrow, a function key) has character code 0, and a keyboard break leaves the
// word 0000h. Like the BIOS ring of 16 slots, it holds 15 words and drops further ones.
class KeyBuffer {
public:
    static constexpr int capacity = 15;

    // Adds a key word; false when the buffer was full and the word was dropped.
    bool push(uint16_t word);

    // True while a code waits, the pending second code of an extended key included.
    bool waiting() const { return has_pending_ || head_ != tail_; }

    // The next code, as read_key returns it; only called while waiting(). A word with character
    // code 0 returns 0 and leaves its scan code pending; the word 0000h returns 3.
    uint8_t read();

    // Forgets every waiting word and a pending second code.
    void clear();

    // The keyboard break (Ctrl+Break): the word 0000h waits, as the BIOS leaves it, and the break
    // flag is set (false when the word was dropped; the flag is set all the same).
    bool push_break();

    // The break check: true once after a break, the flag then cleared and every waiting word
    // and pending code forgotten.
    bool take_break();

    // Words waiting, not counting a pending second code.
    int words() const { return (tail_ - head_ + slots) % slots; }

private:
    static constexpr int slots = capacity + 1;
    uint16_t ring_[slots] = {};
    int head_ = 0;
    int tail_ = 0;
    bool has_pending_ = false;
    uint8_t pending_ = 0;
    bool break_ = false;
};
