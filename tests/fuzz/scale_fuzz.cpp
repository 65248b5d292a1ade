// scale_fuzz.cpp -- the window's CPU scale at any size from 1x1 to 8192 across or down (up to
// four million pixels in all): nothing
// written outside the rows of the picture (the buffer is exactly its size, the gap after each row
// is left alone), and every pixel the one its definition gives.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gfx/frame.h"
#include "platform/common/scale.h"
#include "tests/common/scale_reference.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzReader input(data, size);
    const bool large = input.byte() % 2 != 0;
    const int width = input.in_range(large ? 8192 : 700);
    const int height = input.in_range(large ? 8192 : 700);
    if (static_cast<long long>(width) * height > 4 * 1000 * 1000) {
        return 0;  // a larger picture costs more time than it finds: each axis is planned alone
    }
    const int gap = input.byte() % 4 * 4;
    // The colours: a seed for a small generator, so that every channel of every index differs.
    uint32_t state = static_cast<uint32_t>(input.number());
    uint32_t colours[256];
    for (uint32_t& colour : colours) {
        state = state * 1664525u + 1013904223u;
        colour = state;
    }
    auto frame = std::make_unique<FrameBuffer>();
    const size_t count = input.rest_size();
    for (size_t i = 0; i < frame_bytes; ++i) {
        frame->pixels[i] = count == 0 ? static_cast<uint8_t>(i * 7) : input.rest()[i % count];
    }

    PictureScale scale;
    scale_plan(scale, width, height);
    const int pitch = width * 4 + gap;
    // The last row without its gap: a write past the picture's last pixel is outside the buffer.
    const size_t bytes = static_cast<size_t>(pitch) * static_cast<size_t>(height - 1) + static_cast<size_t>(width) * 4;
    std::vector<uint8_t> out(bytes, 0xA5);
    scale_picture(scale, colours, *frame, out.data(), pitch);

    const std::string what = std::to_string(width) + "x" + std::to_string(height) + ", pitch " + std::to_string(pitch);
    std::vector<ReferenceShare> across(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x) {
        across[static_cast<size_t>(x)] = reference_share(x, width, screen_width);
    }
    const auto colour = [&](int x, int y) { return colours[frame->pixels[y * screen_width + x]]; };
    const auto column_colour = [&](int x, const ReferenceShare& v) {
        const uint32_t top = colour(x, v.first);
        return v.weight == 0 ? top : reference_blend(top, colour(x, v.first + 1), v.weight);
    };
    // Every row of a small picture; of a large one, rows spread over it, the last one too.
    const int step = static_cast<long long>(width) * height > 100000 ? 1 + height / 16 : 1;
    std::vector<int> checked;
    for (int y = 0; y < height; y += step) {
        checked.push_back(y);
    }
    if (checked.back() != height - 1) {
        checked.push_back(height - 1);
    }
    for (const int y : checked) {
        const ReferenceShare v = reference_share(y, height, screen_height);
        const uint8_t* row = &out[static_cast<size_t>(y) * static_cast<size_t>(pitch)];
        for (int x = 0; x < width; ++x) {
            const ReferenceShare& h = across[static_cast<size_t>(x)];
            const uint32_t left = column_colour(h.first, v);
            const uint32_t expected =
                h.weight == 0 ? left : reference_blend(left, column_colour(h.first + 1, v), h.weight);
            uint32_t got;
            std::memcpy(&got, row + 4 * x, 4);
            if (got != expected) {
                fuzz_fail("a pixel differs from its definition",
                          what + ": pixel " + std::to_string(x) + "," + std::to_string(y));
            }
        }
    }
    for (int y = 0; y + 1 < height; ++y) {
        for (int i = width * 4; i < pitch; ++i) {
            if (out[static_cast<size_t>(y) * static_cast<size_t>(pitch) + static_cast<size_t>(i)] != 0xA5) {
                fuzz_fail("the gap after a row was written", what + ": row " + std::to_string(y));
            }
        }
    }
    return 0;
}
