// tty_picture_bench.cpp -- bytes a terminal is sent while the intro animates, and the cost of a draw.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "gfx/frame.h"
#include "platform/headless/headless.h"
#include "platform/desktop/tty_blocks.h"

namespace {

constexpr int loop_frames = 255;
constexpr double frames_per_second = 70.086;

// The 255 frames of the loop, as the headless machine presents them.
const std::vector<std::vector<uint8_t>>& loop() {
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

// Arguments: columns, rows, 1 for 24-bit colour or 0 for the 256 colours. The first frame is
// drawn before timing starts; every frame after it sends only what changed.
void BM_TtyAnimate(benchmark::State& state) {
    const auto& frames = loop();
    TtyPicture picture(state.range(2) != 0 ? TtyColour::direct_24 : TtyColour::xterm_256);
    picture.resize(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::string out;
    picture.draw(frames[0].data(), out);
    size_t next = 1;
    double bytes = 0;
    double drawn = 0;
    for (auto _ : state) {
        out.clear();
        picture.draw(frames[next].data(), out);
        benchmark::DoNotOptimize(out.data());
        bytes += static_cast<double>(out.size());
        drawn += 1;
        next = (next + 1) % frames.size();
    }
    state.counters["bytes_per_frame"] = bytes / drawn;
    state.counters["bytes_per_s_at_70Hz"] = bytes / drawn * frames_per_second;
}
BENCHMARK(BM_TtyAnimate)
    ->ArgNames({"cols", "rows", "truecolor"})
    ->Args({80, 25, 1})
    ->Args({200, 60, 1})
    ->Args({80, 25, 0})
    ->Args({200, 60, 0})
    ->Iterations(loop_frames * 4);

}  // namespace
