// fuzz_check.h -- what a fuzz target does when a property fails: says which, shows the input's
// bytes, and aborts, which libFuzzer reports as a crash with the input saved.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

inline std::string fuzz_hex(const uint8_t* bytes, size_t count) {
    std::string out;
    char digits[4];
    for (size_t i = 0; i < count && i < 400; ++i) {
        std::snprintf(digits, sizeof digits, "%02x ", bytes[i]);
        out += digits;
    }
    return count > 400 ? out + "..." : out;
}

[[noreturn]] inline void fuzz_fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "\nPROPERTY FAILED: %s\n%s\n", what, detail.c_str());
    std::abort();
}

// Cuts count bytes into reads the way seed says: lengths from 1 to 64, from a small generator.
template <typename Read>
void fuzz_cut(uint32_t seed, size_t count, Read read) {
    uint32_t state = seed * 2654435761u + 1;
    for (size_t at = 0; at < count;) {
        state = state * 1103515245u + 12345u;
        const size_t piece = 1 + (state >> 16) % 64;
        const size_t take = piece < count - at ? piece : count - at;
        read(at, take);
        at += take;
    }
}

// The input read front to back in a layout of the target's own, so that seeds are easy to write:
// bytes, little-endian 32-bit numbers, the rest; 0 past the end.
class FuzzReader {
public:
    FuzzReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }

    int32_t number() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            v |= static_cast<uint32_t>(byte()) << (8 * i);
        }
        return static_cast<int32_t>(v);
    }

    // A number from 1 to most.
    int in_range(int most) { return 1 + static_cast<int>(static_cast<uint32_t>(number()) % static_cast<uint32_t>(most)); }

    const uint8_t* rest() const { return data_ + at_; }
    size_t rest_size() const { return at_ < size_ ? size_ - at_ : 0; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};
