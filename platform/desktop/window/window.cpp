// window.cpp -- the SDL window: opening at a size that fits, full screen, closing.
#include "platform/desktop/window/window.h"

#include <SDL.h>
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/desktop/window/input.h"
#include "platform/desktop/window/present.h"
#include "platform/desktop/window/x11.h"

namespace {

SDL_Window* window;
SDL_Renderer* renderer;  // where OpenGL runs on a GPU; else the picture goes through the surface
WindowRenderer gpu_picture;
WindowSurface surface_picture;
bool repaint_whole;  // the window has changed size or lost its contents: the bars too
const DisplayEvents* events;  // while open: where its input goes

void window_close() {
    window_renderer_close(gpu_picture);
    if (renderer != nullptr) {
        SDL_DestroyRenderer(renderer);
    }
    if (window != nullptr) {
        SDL_DestroyWindow(window);
    }
    renderer = nullptr;
    window = nullptr;
    surface_picture.format = SDL_PIXELFORMAT_UNKNOWN;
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
    std::snprintf(why, why_size, "no X or Wayland display: DISPLAY and WAYLAND_DISPLAY are not set");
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

// A window is asked for where a desktop's variable names a display, or SDL_VIDEODRIVER a driver.
bool window_wanted() {
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
        const char* value = SDL_getenv(variable);
        if (value != nullptr && value[0] != '\0') {
            return true;
        }
    }
    return false;
}

// True for an OpenGL renderer whose driver draws on the CPU (Mesa's llvmpipe and softpipe, on
// machines without a GPU): measured under Xvfb, it spends ten times the CPU of the window
// surface's way on this small picture, in a dozen threads.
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

// True for Mesa's own reading of LIBGL_ALWAYS_SOFTWARE as set.
bool truthy(const char* value) {
    return value != nullptr && (SDL_strcasecmp(value, "1") == 0 || SDL_strcasecmp(value, "true") == 0 ||
                                SDL_strcasecmp(value, "yes") == 0 || SDL_strcasecmp(value, "y") == 0);
}

// True when this process may use a DRI render node, the way OpenGL reaches a GPU.
bool render_node_usable() {
    DIR* const dri = opendir("/dev/dri");
    if (dri == nullptr) {
        return false;
    }
    bool usable = false;
    while (const dirent* entry = readdir(dri)) {
        if (std::strncmp(entry->d_name, "renderD", 7) == 0 &&
            access((std::string("/dev/dri/") + entry->d_name).c_str(), R_OK | W_OK) == 0) {
            usable = true;
            break;
        }
    }
    closedir(dri);
    return usable;
}

// SDL's Wayland driver has no window surface of its own (without framebuffer acceleration, which
// is off here): where there is no GPU, the window surface there is the one SDL keeps itself, a
// texture of the window's size that Mesa's software rasteriser (through EGL) copies to the
// window. The frame is scaled into it on the CPU, as into an X window's; one copy of the window
// costs the rasteriser less than the two passes of the GPU's way.
bool wayland_needs_gl() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && std::strcmp(driver, "wayland") == 0;
}

// The renderer for a GPU, or null for the window surface's way. Where OpenGL could only draw on
// the CPU as far as can be told without loading it (SDL_RENDER_DRIVER names the software
// renderer, LIBGL_ALWAYS_SOFTWARE is set, no render node can be opened, an X display without
// direct rendering), no GL is tried at all;
// a renderer SDL_RENDER_DRIVER names is taken as it is; else a GL driver that turns out to draw
// on the CPU is let go.
SDL_Renderer* gpu_renderer() {
    const char* named = SDL_getenv("SDL_RENDER_DRIVER");
    if (named != nullptr && named[0] != '\0') {
        return SDL_strcasecmp(named, "software") == 0
                   ? nullptr
                   : SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    }
    if (truthy(SDL_getenv("LIBGL_ALWAYS_SOFTWARE")) || !render_node_usable() ||
        !window_x11_direct_rendering(window)) {
        return nullptr;
    }
    SDL_Renderer* const accelerated =
        SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    if (accelerated != nullptr && rasterises_on_cpu(accelerated)) {
        SDL_DestroyRenderer(accelerated);
        return nullptr;
    }
    return accelerated;
}

bool window_open(const DisplayEvents& given, char* why, size_t why_size) {
    events = &given;
    // The program's own handlers answer SIGINT and SIGTERM; the bare hints keep SDL to the window.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    // The window surface straight through X's shared memory, without a GL driver between (nor
    // one tried by SDL to choose).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!start_video(why, why_size)) {
        SDL_Quit();
        return false;
    }
    window_x11_watch(given);
    SDL_Rect usable{0, 0, 1280, 1024};
    SDL_GetDisplayUsableBounds(0, &usable);
    const int scale = window_scale(usable.w, usable.h);
    // Hidden until its way of drawing is chosen: trying OpenGL makes SDL destroy the window and
    // create another, which a shown window would flash through.
    window = SDL_CreateWindow("Zorvane Net", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320 * scale,
                              240 * scale, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
    bool opened = window != nullptr;
    if (opened) {
        SDL_SetWindowMinimumSize(window, 320, 240);
        renderer = gpu_renderer();
        if (renderer == nullptr && wayland_needs_gl()) {
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "1");
        }
        opened = renderer != nullptr ? window_renderer_open(gpu_picture, renderer)
                                     : SDL_GetWindowSurface(window) != nullptr;
    }
    if (!opened) {
        const char* error = SDL_GetError();
        if (error[0] == '\0') {
            error = wayland_needs_gl() ? "no OpenGL renderer for a Wayland window"
                                       : "no surface for the window";
        }
        std::snprintf(why, why_size, "%s", error);
        window_close();
        return false;
    }
    SDL_ShowWindow(window);
    if (renderer != nullptr) {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_RenderPresent(renderer);
    } else {
        SDL_Surface* const surface = SDL_GetWindowSurface(window);
        if (surface != nullptr) {
            SDL_FillRect(surface, nullptr, 0);
            SDL_UpdateWindowSurface(window);
        }
    }
    repaint_whole = true;
    return true;
}

void window_show(const FrameBuffer& frame) {
    if (renderer != nullptr) {
        window_renderer_convert(gpu_picture, frame);
        window_renderer_upload(gpu_picture);
        window_renderer_draw(gpu_picture);
        SDL_RenderPresent(renderer);
        return;
    }
    // After a resize or an exposure the window is drawn whole, bars and all; else only the
    // picture's rectangle is sent.
    SDL_Surface* const surface = SDL_GetWindowSurface(window);
    if (surface == nullptr) {
        return;
    }
    const bool whole = repaint_whole;
    const SDL_Rect place = window_surface_draw(surface_picture, surface, frame, whole);
    if (whole ? SDL_UpdateWindowSurface(window) == 0 : SDL_UpdateWindowSurfaceRects(window, &place, 1) == 0) {
        repaint_whole = false;
    }
}

void window_poll() {
    window_poll_input(*events);
}

}  // namespace

void window_event(uint8_t what) {
    if (what == SDL_WINDOWEVENT_SIZE_CHANGED || what == SDL_WINDOWEVENT_EXPOSED) {
        repaint_whole = true;
    }
}

void window_toggle_fullscreen() {
    const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

const Display window_display = {"window",    "cannot open a window", window_wanted, window_open,
                                window_show, window_poll,            window_close,  nullptr};
