// fixed_text.h -- constant texts stored as a length byte and a fixed room of code page 437 bytes.
#pragma once

#include <stddef.h>
#include <stdint.h>

template <int Room>
struct FixedText {
    uint8_t length;
    uint8_t chars[Room];  // the bytes past length are 0
};

// Joins string literals into one FixedText at compile time; a text too long for its room
// fails to compile.
void text_longer_than_its_room();  // never defined: calling it stops the constant evaluation

template <int Room, size_t... N>
consteval FixedText<Room> join_text(const char (&... parts)[N]) {
    FixedText<Room> text{};
    int at = 0;
    auto append = [&](const char* part, size_t size) {
        for (size_t i = 0; i + 1 < size; ++i) {
            if (at >= Room) text_longer_than_its_room();
            text.chars[at++] = static_cast<uint8_t>(part[i]);
        }
    };
    (append(parts, N), ...);
    text.length = static_cast<uint8_t>(at);
    return text;
}
