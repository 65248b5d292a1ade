// scale_fuzz.cpp -- the window's CPU scale at any size from 1x1 to 8192 across or down (up to
// two million pixels in all): nothing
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

namespace {

uint32_t column_colour(const uint32_t colours[256], const FrameBuffer& frame, int x, const ReferenceShare& v) {
    const uint32_t top = colours[frame.pixels[v.first * screen_width + x]];
    return v.weight == 0 ? top
                         : reference_blend(top, colours[frame.pixels[(v.first + 1) * screen_width + x]], v.weight);
}

// The scaled picture at out against the reference, every row of a small one and rows spread over
// a large one, the last one too; false, and the first pixel that differs, where one does. Not
// watched for coverage: the scaler's own branches are the ones to explore.
__attribute__((no_sanitize("coverage"))) bool matches_reference(const uint32_t colours[256], const FrameBuffer& frame,
                                                                const uint8_t* out, int width, int height,
                                                                int pitch, int& wrong_x, int& wrong_y) {
    std::vector<ReferenceShare> across(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x) {
        across[static_cast<size_t>(x)] = reference_share(x, width, screen_width);
    }
    const int step = static_cast<long long>(width) * height > 100000 ? 1 + height / 16 : 1;
    for (int y = 0; y < height; y = (y + step < height || y == height - 1) ? y + step : height - 1) {
        const ReferenceShare v = reference_share(y, height, screen_height);
        const uint8_t* row = out + static_cast<size_t>(y) * static_cast<size_t>(pitch);
        for (int x = 0; x < width; ++x) {
            const ReferenceShare& h = across[static_cast<size_t>(x)];
            const uint32_t left = column_colour(colours, frame, h.first, v);
            const uint32_t expected =
                h.weight == 0 ? left : reference_blend(left, column_colour(colours, frame, h.first + 1, v), h.weight);
            uint32_t got;
            std::memcpy(&got, row + 4 * x, 4);
            if (got != expected) {
                wrong_x = x;
                wrong_y = y;
                return false;
            }
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzReader input(data, size);
    const bool large = input.byte() % 2 != 0;
    const int width = input.in_range(large ? 8192 : 700);
    const int height = input.in_range(large ? 8192 : 700);
    if (static_cast<long long>(width) * height > 2 * 1000 * 1000) {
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
    int wrong_x = -1;
    int wrong_y = -1;
    if (!matches_reference(colours, *frame, out.data(), width, height, pitch, wrong_x, wrong_y)) {
        fuzz_fail("a pixel differs from its definition",
                  what + ": pixel " + std::to_string(wrong_x) + "," + std::to_string(wrong_y));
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
