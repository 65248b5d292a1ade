// present_bench.cpp -- the desktop program's cost of showing a frame: the CPU scale into a window
// surface beside a plain copy of as many bytes, the renderer's steps, and, given a DISPLAY, a window.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "gfx/frame.h"
#include "platform/desktop/window/present.h"
#include "tests/support/loop_frames.h"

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
    std::unique_ptr<WindowRenderer> presenter = std::make_unique<WindowRenderer>();
    bool ok = false;

    Software(int width, int height) {
        surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
        renderer = surface != nullptr ? SDL_CreateSoftwareRenderer(surface) : nullptr;
        ok = renderer != nullptr && window_renderer_open(*presenter, renderer);
    }
    ~Software() {
        window_renderer_close(*presenter);
        if (renderer != nullptr) SDL_DestroyRenderer(renderer);
        if (surface != nullptr) SDL_FreeSurface(surface);
    }
};

// 64,000 palette indices to ARGB colours.
void BM_PaletteConversion(benchmark::State& state) {
    Software out(320, 240);
    const FrameBuffer& frame = test_frame();
    for (auto _ : state) {
        window_renderer_convert(*out.presenter, frame);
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
    window_renderer_convert(*out.presenter, test_frame());
    for (auto _ : state) {
        benchmark::DoNotOptimize(window_renderer_upload(*out.presenter));
    }
}
BENCHMARK(BM_TextureUpload);

// The window surface's way at a window size: four frames of the loop in turn (few enough to stay
// in the cache, as the one screen the program shows from does), scaled on the CPU into a surface
// of the window's format, beside the floor of writing that many picture bytes once, one plain copy.
void BM_ShowSurface(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_XRGB8888);
    auto picture = std::make_unique<WindowSurface>();
    std::vector<FrameBuffer> frames(4);
    for (size_t i = 0; i < frames.size(); ++i) {
        std::memcpy(frames[i].pixels, loop()[i * loop_frames / frames.size()].data(), frame_bytes);
    }
    window_surface_draw(*picture, surface, frames[0], true);
    size_t next = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(window_surface_draw(*picture, surface, frames[next], false));
        benchmark::ClobberMemory();
        next = (next + 1) % frames.size();
    }
    SDL_FreeSurface(surface);
}
BENCHMARK(BM_ShowSurface)->Args({640, 480})->Args({1280, 960})->Args({1920, 1080});

void BM_CopyPictureBytes(benchmark::State& state) {
    const SDL_Rect place = window_rect(picture_layout(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))).picture);
    const size_t bytes = static_cast<size_t>(place.w) * static_cast<size_t>(place.h) * 4;
    std::vector<uint8_t> from(bytes, 1);
    std::vector<uint8_t> to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyPictureBytes)->Args({640, 480})->Args({1280, 960})->Args({1920, 1080});

// The renderer's way (for a GPU) in SDL's software renderer: conversion, upload and both steps.
void BM_ShowRenderer(benchmark::State& state) {
    Software out(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    if (!out.ok) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    const FrameBuffer& frame = test_frame();
    for (auto _ : state) {
        window_renderer_convert(*out.presenter, frame);
        window_renderer_upload(*out.presenter);
        window_renderer_draw(*out.presenter);
        benchmark::DoNotOptimize(out.surface->pixels);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ShowRenderer)->Args({1280, 960});

// The whole show in a 960x720 window, presenting included, with SDL's first accelerated
// renderer (argument 0) or the window surface's way (1), as the program takes where GL draws on
// the CPU; needs a display (Xvfb will do). CPU time is the whole process's, a GL driver's
// threads included.
void BM_ShowWindow(benchmark::State& state) {
    const bool surface_way = state.range(0) != 0;
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (std::getenv("DISPLAY") == nullptr || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError("no display");
        return;
    }
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    SDL_Window* window = SDL_CreateWindow("present_bench", 0, 0, 960, 720, 0);
    SDL_Renderer* renderer = window != nullptr && !surface_way
                                 ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE)
                                 : nullptr;
    auto presenter = std::make_unique<WindowRenderer>();
    auto picture = std::make_unique<WindowSurface>();
    const FrameBuffer& frame = test_frame();
    if (surface_way) {
        SDL_Surface* surface = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
        if (surface == nullptr) {
            state.SkipWithError(SDL_GetError());
        } else {
            state.SetLabel("window surface");
            window_surface_draw(*picture, surface, frame, true);
            for (auto _ : state) {
                const SDL_Rect place = window_surface_draw(*picture, surface, frame, false);
                SDL_UpdateWindowSurfaceRects(window, &place, 1);
                SDL_PumpEvents();
            }
        }
    } else if (renderer == nullptr || !window_renderer_open(*presenter, renderer)) {
        state.SkipWithError(SDL_GetError());
    } else {
        SDL_RendererInfo info;
        SDL_GetRendererInfo(renderer, &info);
        state.SetLabel(info.name);
        for (auto _ : state) {
            window_renderer_convert(*presenter, frame);
            window_renderer_upload(*presenter);
            window_renderer_draw(*presenter);
            SDL_RenderPresent(renderer);
            SDL_PumpEvents();
        }
    }
    window_renderer_close(*presenter);
    if (renderer != nullptr) SDL_DestroyRenderer(renderer);
    if (window != nullptr) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
BENCHMARK(BM_ShowWindow)->Arg(0)->Arg(1)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace
