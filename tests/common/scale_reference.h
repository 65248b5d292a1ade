// scale_reference.h -- the CPU scale worked out pixel by pixel from its definition, for the
// tests that hold the scaler to it.
#pragma once

#include <cmath>
#include <cstdint>

// A screen pixel's share of each picture pixel under it, in floating point: the picture pixel
// first shown, and the next one's share in 256ths (0 when the pixel shows one picture pixel).
struct ReferenceShare {
    int first;
    int weight;
};

inline ReferenceShare reference_share(int c, int count, int source) {
    if (count < source) {
        return {static_cast<int>(std::floor((c + 0.5) * source / count)), 0};
    }
    const double start = static_cast<double>(c) * source / count;
    const double end = static_cast<double>(c + 1) * source / count;
    const int first = static_cast<int>(std::floor(start));
    const double second_share = (end - (first + 1)) * count / source;  // of the screen pixel
    return {first, second_share > 1e-9 ? static_cast<int>(std::lround(second_share * 256)) : 0};
}

// Two colours mixed channel by channel, b weighing weight 256ths.
inline uint32_t reference_blend(uint32_t a, uint32_t b, int weight) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t x = (a >> shift) & 0xFF;
        const uint32_t y = (b >> shift) & 0xFF;
        out |= ((x * (256 - static_cast<uint32_t>(weight)) + y * static_cast<uint32_t>(weight) + 128) >> 8)
               << shift;
    }
    return out;
}
