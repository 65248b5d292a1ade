// sequence.h -- writing the terminal's escape sequences: their numeric parameters.
#pragma once

#include <charconv>
#include <string>

// Appends n in decimal, as the parameters of escape sequences are written.
inline void tty_put_number(int n, std::string& out) {
    char digits[12];
    const auto result = std::to_chars(digits, digits + sizeof digits, n);
    out.append(digits, result.ptr);
}
