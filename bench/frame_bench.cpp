// frame_bench.cpp -- the cost of one frame of the core beside two plain 64,000-byte copies.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "fx/tables.h"
#include "fx/tunnel.h"
#include "gfx/banner.h"
#include "gfx/frame.h"
#include "platform/common/console_font.h"

namespace {

// The text layer as run_intro composes it: the banner, drawn with the console font, on black.
struct Buffers {
    std::unique_ptr<FrameBuffer> text = std::make_unique<FrameBuffer>();
    std::unique_ptr<FrameBuffer> work = std::make_unique<FrameBuffer>();
    std::unique_ptr<FrameBuffer> screen = std::make_unique<FrameBuffer>();

    Buffers() {
        banner_font = &console_font_8x16;
        FrameBuffer* const saved = work_frame;
        work_frame = work.get();
        clear_frame(work_frame);
        compose_banner();
        copy_frame(work_frame, text.get());
        work_frame = saved;
    }
};

// Restore copy, tunnel, phase step and the copy to the screen: a frame as run_intro makes it,
// without the platform's showing of the screen.
void BM_Frame(benchmark::State& state) {
    build_tables();
    Buffers b;
    phase_x = 30;
    phase_y = 90;
    for (auto _ : state) {
        copy_frame(b.text.get(), b.work.get());
        draw_tunnel(b.work.get());
        advance_phases();
        copy_frame(b.work.get(), b.screen.get());
        benchmark::DoNotOptimize(b.screen->pixels);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Frame);

void BM_TwoCopies(benchmark::State& state) {
    Buffers b;
    for (auto _ : state) {
        std::memcpy(b.work->pixels, b.text->pixels, sizeof b.work->pixels);
        benchmark::DoNotOptimize(b.work->pixels);
        std::memcpy(b.screen->pixels, b.work->pixels, sizeof b.screen->pixels);
        benchmark::DoNotOptimize(b.screen->pixels);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TwoCopies);

// The tunnel over the real picture: each time onto the restored text layer, as in a frame (the
// restore's own cost is half of BM_TwoCopies).
void BM_DrawTunnel(benchmark::State& state) {
    build_tables();
    Buffers b;
    phase_x = 30;
    phase_y = 90;
    for (auto _ : state) {
        copy_frame(b.text.get(), b.work.get());
        draw_tunnel(b.work.get());
        advance_phases();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawTunnel);

void BM_BuildTables(benchmark::State& state) {
    for (auto _ : state) {
        build_tables();
        benchmark::DoNotOptimize(ring_sine);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BuildTables);

}  // namespace
