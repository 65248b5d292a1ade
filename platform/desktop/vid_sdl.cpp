// vid_sdl.cpp -- the SDL window: opening at a size that fits, full screen, closing.
#include "platform/desktop/vid_sdl.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "platform/desktop/display.h"
#include "platform/desktop/present.h"

namespace {

SDL_Window* window;
SDL_Renderer* renderer;
Presenter presenter;

void vid_close() {
    presenter_close(presenter);
    if (renderer != nullptr) {
        SDL_DestroyRenderer(renderer);
    }
    if (window != nullptr) {
        SDL_DestroyWindow(window);
    }
    renderer = nullptr;
    window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
}

// Starts SDL's video on a desktop: X or Wayland, where their variables say a display is, not the
// drivers that would show the picture to no one. SDL_VIDEODRIVER, when set, has the last word.
bool start_video(char* why, size_t why_size) {
    if (SDL_getenv("SDL_VIDEODRIVER") != nullptr) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
            return true;
        }
        std::snprintf(why, why_size, "%s", SDL_GetError());
        return false;
    }
    struct Desktop {
        const char* driver;
        const char* variable;
    };
    const Desktop desktops[] = {{"x11", "DISPLAY"}, {"wayland", "WAYLAND_DISPLAY"}};
    std::snprintf(why, why_size, "no X or Wayland display (DISPLAY and WAYLAND_DISPLAY are not set)");
    for (const Desktop& desktop : desktops) {
        const char* where = SDL_getenv(desktop.variable);
        if (where == nullptr || where[0] == '\0') {
            continue;
        }
        SDL_SetHint(SDL_HINT_VIDEODRIVER, desktop.driver);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
            return true;
        }
        std::snprintf(why, why_size, "%s=%s: %s", desktop.variable, where, SDL_GetError());
    }
    return false;
}

// True for an OpenGL renderer whose driver draws on the CPU (Mesa's llvmpipe and softpipe, on
// machines without a GPU): measured under Xvfb, it spends ten times the CPU of SDL's own
// software renderer on this small picture, in a dozen threads.
bool rasterises_on_cpu(SDL_Renderer* accelerated) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(accelerated, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0) {
        return false;
    }
    using GetString = const unsigned char* (*)(unsigned int);
    const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned int gl_renderer = 0x1F01;
    const char* name = get_string != nullptr ? reinterpret_cast<const char*>(get_string(gl_renderer)) : nullptr;
    return name != nullptr && (std::strstr(name, "llvmpipe") != nullptr || std::strstr(name, "softpipe") != nullptr ||
                               std::strstr(name, "Software Rasterizer") != nullptr);
}

bool vid_open(char* why, size_t why_size) {
    // The program's own handlers answer SIGINT and SIGTERM; the bare hints keep SDL to the window.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    if (!start_video(why, why_size)) {
        SDL_Quit();
        return false;
    }
    vid_x11_watch();
    SDL_Rect usable{0, 0, 1280, 1024};
    SDL_GetDisplayUsableBounds(0, &usable);
    const int scale = window_scale(usable.w, usable.h);
    // Hidden until its renderer is chosen: trying OpenGL makes SDL destroy the window and create
    // another, which a shown window would flash through.
    window = SDL_CreateWindow("Zorvane Net", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320 * scale,
                              240 * scale, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
    if (window != nullptr) {
        SDL_SetWindowMinimumSize(window, 320, 240);
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
        if (renderer != nullptr && SDL_getenv("SDL_RENDER_DRIVER") == nullptr && rasterises_on_cpu(renderer)) {
            SDL_DestroyRenderer(renderer);
            renderer = nullptr;
        }
        if (renderer == nullptr) {
            // Straight to the window through X's shared memory, without a GL driver between.
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
            renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
        }
    }
    if (renderer == nullptr || !presenter_open(presenter, renderer)) {
        std::snprintf(why, why_size, "%s", SDL_GetError());
        vid_close();
        return false;
    }
    SDL_ShowWindow(window);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
    return true;
}

void vid_show(const FrameBuffer& frame) {
    presenter_convert(presenter, frame);
    presenter_upload(presenter);
    presenter_draw(presenter);
    SDL_RenderPresent(renderer);
}

}  // namespace

void vid_toggle_fullscreen() {
    const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

const Display sdl_display = {"window", vid_open, vid_show, in_sdl_poll, vid_close, nullptr};
