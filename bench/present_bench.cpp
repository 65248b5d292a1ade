// present_bench.cpp -- the desktop program's cost of showing a frame: palette conversion, texture
// upload and the two-step scale, in SDL's software renderer and, given a DISPLAY, in a window.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "gfx/frame.h"
#include "platform/desktop/present.h"

namespace {

// A frame with every index in use, so the conversion cannot be cheaper than a real one.
const FrameBuffer& test_frame() {
    static FrameBuffer frame;
    for (int i = 0; i < frame_bytes; ++i) {
        frame.pixels[i] = static_cast<uint8_t>(i * 7 + i / 320);
    }
    return frame;
}

struct Software {
    SDL_Surface* surface;
    SDL_Renderer* renderer;
    std::unique_ptr<Presenter> presenter = std::make_unique<Presenter>();
    bool ok = false;

    Software(int width, int height) {
        surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
        renderer = surface != nullptr ? SDL_CreateSoftwareRenderer(surface) : nullptr;
        ok = renderer != nullptr && presenter_open(*presenter, renderer);
    }
    ~Software() {
        presenter_close(*presenter);
        if (renderer != nullptr) SDL_DestroyRenderer(renderer);
        if (surface != nullptr) SDL_FreeSurface(surface);
    }
};

// 64,000 palette indices to ARGB colours.
void BM_PaletteConversion(benchmark::State& state) {
    Software out(320, 240);
    const FrameBuffer& frame = test_frame();
    for (auto _ : state) {
        presenter_convert(*out.presenter, frame);
        benchmark::DoNotOptimize(out.presenter->pixels);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * frame_bytes);
}
BENCHMARK(BM_PaletteConversion);

// The converted frame into the 320x200 streaming texture.
void BM_TextureUpload(benchmark::State& state) {
    Software out(320, 240);
    if (!out.ok) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    presenter_convert(*out.presenter, test_frame());
    for (auto _ : state) {
        benchmark::DoNotOptimize(presenter_upload(*out.presenter));
    }
}
BENCHMARK(BM_TextureUpload);

// Conversion, upload and both scaling steps onto an output of the given size, in software.
void BM_ShowSoftware(benchmark::State& state) {
    Software out(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    if (!out.ok) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    const FrameBuffer& frame = test_frame();
    for (auto _ : state) {
        presenter_convert(*out.presenter, frame);
        presenter_upload(*out.presenter);
        presenter_draw(*out.presenter);
        benchmark::DoNotOptimize(out.surface->pixels);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ShowSoftware)->Args({960, 720})->Args({1600, 1200})->Args({800, 600});

// The whole show in a 960x720 window, presenting included, with SDL's first accelerated
// renderer (argument 0) or its software renderer straight to the window (1), as the program
// chooses where GL draws on the CPU; needs a display (Xvfb will do). CPU time is the whole
// process's, a GL driver's threads included.
void BM_ShowWindow(benchmark::State& state) {
    const bool software = state.range(0) != 0;
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, software ? "0" : "1");
    if (std::getenv("DISPLAY") == nullptr || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError("no display");
        return;
    }
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    SDL_Window* window = SDL_CreateWindow("present_bench", 0, 0, 960, 720, 0);
    const Uint32 flags = (software ? SDL_RENDERER_SOFTWARE : SDL_RENDERER_ACCELERATED) | SDL_RENDERER_TARGETTEXTURE;
    SDL_Renderer* renderer = window != nullptr ? SDL_CreateRenderer(window, -1, flags) : nullptr;
    auto presenter = std::make_unique<Presenter>();
    if (renderer == nullptr || !presenter_open(*presenter, renderer)) {
        state.SkipWithError(SDL_GetError());
    } else {
        SDL_RendererInfo info;
        SDL_GetRendererInfo(renderer, &info);
        state.SetLabel(info.name);
        const FrameBuffer& frame = test_frame();
        for (auto _ : state) {
            presenter_convert(*presenter, frame);
            presenter_upload(*presenter);
            presenter_draw(*presenter);
            SDL_RenderPresent(renderer);
            SDL_PumpEvents();
        }
    }
    presenter_close(*presenter);
    if (renderer != nullptr) SDL_DestroyRenderer(renderer);
    if (window != nullptr) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
BENCHMARK(BM_ShowWindow)->Arg(0)->Arg(1)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace
