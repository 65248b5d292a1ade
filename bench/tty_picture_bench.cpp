// tty_picture_bench.cpp -- bytes a terminal is sent while the intro animates, and the cost of a
// frame, for each way of drawing the terminal picture: half blocks, kitty graphics, sixel.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "gfx/frame.h"
#include "platform/desktop/terminal/blocks.h"
#include "platform/desktop/terminal/kitty.h"
#include "platform/desktop/terminal/sixel.h"
#include "tests/support/loop_frames.h"

namespace {

constexpr double frames_per_second = 70.086;
// A cell of the VGA's own text mode: 80x25 cells hold the frame once, 200x60 four times.
constexpr int cell_width = 8;
constexpr int cell_height = 16;

// Every frame drawn after the one before: what the animation sends.
template <typename Picture>
void animate(benchmark::State& state, Picture& picture) {
    const auto& frames = loop();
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
    state.counters["frames_per_s"] = benchmark::Counter(drawn, benchmark::Counter::kIsRate);
}

// Arguments: columns, rows, 1 for 24-bit colour or 0 for the 256 colours. The first frame is
// drawn before timing starts; every frame after it sends only what changed.
void BM_TtyAnimate(benchmark::State& state) {
    TtyPicture picture(state.range(2) != 0 ? TtyColour::direct_24 : TtyColour::xterm_256);
    picture.resize(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    animate(state, picture);
}
BENCHMARK(BM_TtyAnimate)
    ->ArgNames({"cols", "rows", "truecolor"})
    ->Args({80, 25, 1})
    ->Args({200, 60, 1})
    ->Args({80, 25, 0})
    ->Args({200, 60, 0})
    ->Iterations(loop_frames * 4);

// Arguments: columns, rows.
void BM_KittyAnimate(benchmark::State& state) {
    TtyKitty kitty;
    kitty.place(tty_kitty_box(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                              cell_width, cell_height));
    animate(state, kitty);
}
BENCHMARK(BM_KittyAnimate)
    ->ArgNames({"cols", "rows"})
    ->Args({80, 25})
    ->Args({200, 60})
    ->Iterations(loop_frames * 2);

// Arguments: columns, rows; the scale follows from them (1 and 4).
void BM_SixelAnimate(benchmark::State& state) {
    TtySixel sixel;
    const TtySixelPlace place = tty_sixel_place(static_cast<int>(state.range(0)),
                                                static_cast<int>(state.range(1)), cell_width,
                                                cell_height);
    sixel.place(place);
    animate(state, sixel);
    state.counters["scale"] = place.scale;
}
BENCHMARK(BM_SixelAnimate)
    ->ArgNames({"cols", "rows"})
    ->Args({80, 25})
    ->Args({200, 60})
    ->Iterations(loop_frames * 2);

// The sixel picture three times the frame, as xterm's largest image allows.
void BM_SixelAnimateScaled(benchmark::State& state) {
    TtySixel sixel;
    sixel.place(TtySixelPlace{0, 0, static_cast<int>(state.range(0))});
    animate(state, sixel);
}
BENCHMARK(BM_SixelAnimateScaled)->ArgNames({"scale"})->Arg(1)->Arg(3)->Iterations(loop_frames * 2);

}  // namespace
