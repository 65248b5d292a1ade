// key_buffer.cpp -- the BIOS keyboard buffer's rules for reading plain, extended and break keys.
#include "platform/common/key_buffer.h"

// Keeps key words in a ring: push writes at tail_, read takes from head_, and equal indices mean
// empty, which is why one slot stays unused.
bool KeyBuffer::push(uint16_t word) {
    const int next = (tail_ + 1) % slots;
    if (next == head_) {
        return false;
    }
    ring_[tail_] = word;
    tail_ = next;
    return true;
}

uint8_t KeyBuffer::read() {
    if (has_pending_) {
        has_pending_ = false;
        return pending_;
    }
    if (head_ == tail_) {
        return 0;
    }
    const uint16_t word = ring_[head_];
    head_ = (head_ + 1) % slots;
    const auto character = static_cast<uint8_t>(word & 0xFF);
    if (character != 0) {
        return character;
    }
    // Must come before the extended path, or a break would read as 0 and 0; 4B00h gives 0, then
    // 4Bh.
    if (word == 0) {
        return 3;
    }
    has_pending_ = true;
    pending_ = static_cast<uint8_t>(word >> 8);
    return 0;
}

// break_ stays set, so take_break still reports a break after this.
void KeyBuffer::clear() {
    head_ = tail_ = 0;
    has_pending_ = false;
}

bool KeyBuffer::push_break() {
    break_ = true;
    return push(0x0000);
}

bool KeyBuffer::take_break() {
    if (!break_) {
        return false;
    }
    break_ = false;
    clear();
    return true;
}
