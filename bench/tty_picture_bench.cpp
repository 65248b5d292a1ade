// tty_picture_bench.cpp -- bytes a terminal is sent while the intro animates, and the cost of a
// frame, for each way of drawing the terminal picture (the room's table: kitty graphics, sixel,
// half blocks).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "gfx/frame.h"
#include "platform/desktop/terminal/way.h"
#include "tests/support/loop_frames.h"

namespace {

constexpr double frames_per_second = 70.086;

// The terminals each way is measured in: cells of the VGA's own text mode (80x25 cells hold the
// frame once, 200x60 four times), in 24-bit colour or the 256 colours (which only half blocks
// tell apart). Sixel draws them at one and three times the frame at 4:3.
struct Case {
    const char* name;
    TtySize screen;
    TtyColour colour;
};
const Case cases[] = {
    {"80x25/truecolor", {80, 25, 8, 16, 0, 0}, TtyColour::direct_24},
    {"200x60/truecolor", {200, 60, 8, 16, 0, 0}, TtyColour::direct_24},
    {"80x25/256", {80, 25, 8, 16, 0, 0}, TtyColour::xterm_256},
    {"200x60/256", {200, 60, 8, 16, 0, 0}, TtyColour::xterm_256},
};

// Every frame drawn after the one before: what the animation sends. The first frame is drawn
// before timing starts; every frame after it sends only what changed.
void animate(benchmark::State& state, const TtyWay* way, const Case& c) {
    way->open(TtyPaint{c.colour, true, nullptr});
    const TtyPlaced placed = way->place(c.screen);
    if (!placed.fits) {
        way->close();
        state.SkipWithError("the picture does not fit this way");
        return;
    }
    const auto& frames = loop();
    std::string out;
    way->draw(frames[0].data(), out, SIZE_MAX);
    size_t next = 1;
    double bytes = 0;
    double drawn = 0;
    for (auto _ : state) {
        out.clear();
        way->draw(frames[next].data(), out, SIZE_MAX);
        benchmark::DoNotOptimize(out.data());
        bytes += static_cast<double>(out.size());
        drawn += 1;
        next = (next + 1) % frames.size();
    }
    way->close();
    state.counters["bytes_per_frame"] = bytes / drawn;
    state.counters["bytes_per_s_at_70Hz"] = bytes / drawn * frames_per_second;
    state.counters["frames_per_s"] = benchmark::Counter(drawn, benchmark::Counter::kIsRate);
    state.counters["picture_width"] = placed.width;
    state.counters["picture_height"] = placed.height;
}

// Each way in each terminal; images cost more a frame, and run half as many.
const bool registered = [] {
    for (size_t i = 0; i < tty_way_count; ++i) {
        const TtyWay* way = tty_ways[i];
        for (const Case& c : cases) {
            const std::string name = std::string("BM_TtyAnimate/") + way->name + "/" + c.name;
            benchmark::RegisterBenchmark(name.c_str(), animate, way, c)
                ->Iterations(loop_frames * (way->images ? 2 : 4));
        }
    }
    return true;
}();

}  // namespace
