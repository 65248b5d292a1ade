// runtime_error.cpp -- formats the fatal stop's line without the C library.
#include "platform/common/runtime_error.h"

namespace {

// Builds the line by hand at a running index: format_runtime_error copies the fixed texts without
// their closing zero, and put_hex4 fills four digits from the last backwards, after which the
// caller moves at on by 4. The pieces add up to exactly 33 bytes, so the result has no terminating
// zero.
void put_hex4(char* at, uint16_t value) {
    const char digits[] = "0123456789ABCDEF";
    for (int i = 3; i >= 0; --i) {
        at[i] = digits[value & 0xF];
        value = static_cast<uint16_t>(value >> 4);
    }
}

}  // namespace

int format_runtime_error(char (&line)[runtime_error_line_bytes], uint16_t code, uint16_t segment,
                         uint16_t offset) {
    const char head[] = "Runtime error ";
    int at = 0;
    for (int i = 0; head[i] != 0; ++i) {
        line[at++] = head[i];
    }
    // Keeps the number within three digits: 203 gives 2, 0 and 3, while 256 prints as 000.
    const auto low = static_cast<uint8_t>(code & 0xFF);
    line[at++] = static_cast<char>('0' + low / 100);
    line[at++] = static_cast<char>('0' + low / 10 % 10);
    line[at++] = static_cast<char>('0' + low % 10);
    const char middle[] = " at ";
    for (int i = 0; middle[i] != 0; ++i) {
        line[at++] = middle[i];
    }
    put_hex4(&line[at], segment);
    at += 4;
    line[at++] = ':';
    put_hex4(&line[at], offset);
    at += 4;
    line[at++] = '.';
    line[at++] = '\r';
    line[at++] = '\n';
    return at;
}
