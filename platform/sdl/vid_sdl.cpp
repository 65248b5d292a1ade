// vid_sdl.cpp -- the SDL window: opening at a size that fits, full screen, closing.
#include "platform/sdl/vid_sdl.h"

#include <SDL.h>

#include <cstdio>

#include "platform/sdl/display.h"
#include "platform/sdl/present.h"

namespace {

// Opens the SDL window, shows frames in it and closes it, offered to callers through the
// sdl_display table. The functions share the window, renderer and presenter: vid_open sets them
// up, vid_show passes a frame through the presenter to the renderer, and vid_close takes them down
// in reverse order. Showing a frame or toggling full screen needs a vid_open that succeeded.
SDL_Window* window;
SDL_Renderer* renderer;
Presenter presenter;

void vid_close() {
    // Also cleans up after a vid_open that failed halfway, so renderer and window may be null
    // here.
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

bool vid_open(char* why, size_t why_size) {
    // The program's own handlers answer SIGINT and SIGTERM; the bare hints keep SDL to the window.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // With vsync on, presenting would wait for the display, and a 60 Hz one would hold the
    // animation below its own pace.
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::snprintf(why, why_size, "%s", SDL_GetError());
        SDL_Quit();
        return false;
    }
    // These bounds serve when the display does not give its own.
    SDL_Rect usable{0, 0, 1280, 1024};
    SDL_GetDisplayUsableBounds(0, &usable);
    const int scale = window_scale(usable.w, usable.h);
    window = SDL_CreateWindow("Zorvane Net", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320 * scale,
                              240 * scale, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window != nullptr) {
        SDL_SetWindowMinimumSize(window, 320, 240);
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_TARGETTEXTURE);
        if (renderer == nullptr) {
            renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
        }
    }
    if (renderer == nullptr || !presenter_open(presenter, renderer)) {
        // The message is copied before vid_close, whose SDL calls could replace it.
        std::snprintf(why, why_size, "%s", SDL_GetError());
        vid_close();
        return false;
    }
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
    // SDL_WINDOW_FULLSCREEN_DESKTOP contains the SDL_WINDOW_FULLSCREEN bit, so this test
    // recognises the mode set below.
    const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

const Display sdl_display = {"window", vid_open, vid_show, in_sdl_poll, vid_close};
