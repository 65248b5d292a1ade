// loop_frames.h -- the 255 frames of the animation's loop, as the headless machine presents them,
// made once for the tests and benchmarks that draw them.
#pragma once

#include <cstdint>
#include <vector>

#include "gfx/frame.h"
#include "platform/headless/headless.h"

inline constexpr int loop_frames = 255;

inline const std::vector<std::vector<uint8_t>>& loop() {
    static const std::vector<std::vector<uint8_t>> frames = [] {
        std::vector<std::vector<uint8_t>> got;
        headless::Script script;
        script.frame_limit = loop_frames;
        script.on_frame = [&](uint64_t, const FrameBuffer& screen) {
            got.emplace_back(screen.pixels, screen.pixels + frame_bytes);
        };
        headless::run(script);
        return got;
    }();
    return frames;
}
