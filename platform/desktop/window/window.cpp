// window.cpp -- the SDL window: opening at a size that fits, full screen, closing; the same on
// a virtual console's whole screen.
#include "platform/desktop/window/window.h"

#include <SDL.h>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/desktop/window/icon.h"
#include "platform/desktop/window/input.h"
#include "platform/desktop/window/present.h"
#include "platform/desktop/window/vt.h"
#include "platform/desktop/window/x11.h"

namespace {

SDL_Window* window;
SDL_Renderer* renderer;  // where OpenGL runs on a GPU; else the picture goes through the surface
WindowRenderer gpu_picture;
WindowSurface surface_picture;
bool repaint_whole;  // the window has changed size or lost its contents: the bars too
const DisplayEvents* events;  // while open: where its input goes
bool on_console;  // the whole screen of a Linux virtual console, through SDL's kmsdrm driver

void window_close() {
    window_vt_set_device(-1);  // SDL's, which goes with it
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
    if (on_console) {
        window_vt_give_back();
        on_console = false;
    }
}

// Starts SDL's video on a desktop: X or Wayland, where their variables say a display is, not the
// drivers that would show the picture to no one. SDL_VIDEODRIVER, when set, has the last word;
// on a virtual console (kms), the driver hinted.
bool start_video(char* why, size_t why_size, bool kms) {
    if (kms || SDL_getenv("SDL_VIDEODRIVER") != nullptr) {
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

// True when this process may open one of the device files of folder whose names begin with
// prefix (for what mode asks); else false, and why says what is missing or refused, naming
// group, which has them.
bool device_usable(const char* folder, const char* prefix, int mode, const char* kind, const char* group,
                   char* why, size_t why_size) {
    std::snprintf(why, why_size, "no %s device (%s/%s*)", kind, folder, prefix);
    DIR* const devices = opendir(folder);
    if (devices == nullptr) {
        return false;
    }
    bool usable = false;
    while (const dirent* entry = readdir(devices)) {
        if (std::strncmp(entry->d_name, prefix, std::strlen(prefix)) != 0) {
            continue;
        }
        const std::string path = std::string(folder) + "/" + entry->d_name;
        const int fd = open(path.c_str(), mode | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            close(fd);
            usable = true;
            break;
        }
        const int error = errno;
        std::snprintf(why, why_size, "no access to %s: %s%s%s%s", path.c_str(), std::strerror(error),
                      error == EACCES ? " (the " : "", error == EACCES ? group : "",
                      error == EACCES ? " group has it, or a session on the local seat)" : "");
    }
    closedir(devices);
    return usable;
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
    char why[128];
    return device_usable("/dev/dri", "renderD", O_RDWR, "render", "render", why, sizeof why);
}

// SDL's Wayland driver has no window surface of its own (without framebuffer acceleration, which
// is off here): where there is no GPU, the window surface there is the one SDL keeps itself, a
// texture of the window's size that Mesa's software rasteriser (through EGL) copies to the
// window. The frame is scaled into it on the CPU, as into an X window's; one copy of the window
// costs the rasteriser less than the two passes of the GPU's way. Nor has its kmsdrm driver, on
// a virtual console.
bool wayland_needs_gl() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && std::strcmp(driver, "wayland") == 0;
}

// True for SDL's kmsdrm driver, as named or as SDL names itself ("KMSDRM").
bool is_kmsdrm(const char* driver) {
    return driver != nullptr && SDL_strcasecmp(driver, "kmsdrm") == 0;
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

// The window's own icon, for desktops that do not match the window to the desktop entry's. Set
// once the way of drawing is chosen: trying OpenGL has SDL make the window anew.
void set_icon() {
    if (window_icon_size == 0) {
        return;
    }
    SDL_Surface* const icon = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<unsigned char*>(window_icon_rgba), window_icon_size, window_icon_size, 32,
        window_icon_size * 4, SDL_PIXELFORMAT_RGBA32);
    if (icon != nullptr) {
        SDL_SetWindowIcon(window, icon);
        SDL_FreeSurface(icon);
    }
}

// Opens the window where start_video finds a driver; with kms (or SDL_VIDEODRIVER naming kmsdrm),
// the whole screen of the virtual console the program was started on, at the mode the screen has.
bool open_window(const DisplayEvents& given, char* why, size_t why_size, bool kms) {
    events = &given;
    kms = kms || is_kmsdrm(SDL_getenv("SDL_VIDEODRIVER"));
    // The program's own handlers answer SIGINT and SIGTERM; the bare hints keep SDL to the window.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    // The window surface straight through X's shared memory, without a GL driver between (nor
    // one tried by SDL to choose).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (kms) {
        // The console's keyboard stays the console's, for its switching keys and its typed ones:
        // SDL would silence it for its own input.
        SDL_setenv("SDL_INPUT_LINUX_KEEP_KBD", "1", 0);
        window_vt_record();
        window_vt_quiet_errors();
    }
    if (!start_video(why, why_size, kms)) {
        SDL_Quit();
        if (kms) {
            window_vt_give_back();
        }
        return false;
    }
    on_console = is_kmsdrm(SDL_GetCurrentVideoDriver());
    window_x11_watch(given);
    SDL_Rect usable{0, 0, 1280, 1024};
    SDL_GetDisplayUsableBounds(0, &usable);
    const int scale = window_scale(usable.w, usable.h);
    int width = 320 * scale;
    int height = 240 * scale;
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
    SDL_DisplayMode mode;
    if (on_console && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        // The whole screen at the mode it has (not the one nearest a window's size): the picture
        // 4:3 between bars, the console's text as sharp as before once it is back.
        width = mode.w;
        height = mode.h;
        flags = SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    // Hidden until its way of drawing is chosen: trying OpenGL makes SDL destroy the window and
    // create another, which a shown window would flash through.
    window = SDL_CreateWindow("Zorvane Net", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    bool opened = window != nullptr;
    if (opened) {
        SDL_SetWindowMinimumSize(window, 320, 240);
        renderer = gpu_renderer();
        if (renderer == nullptr && (wayland_needs_gl() || on_console)) {
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "1");
        }
        opened = renderer != nullptr ? window_renderer_open(gpu_picture, renderer)
                                     : SDL_GetWindowSurface(window) != nullptr;
    }
    bool console_refused = false;
    if (opened && on_console) {
        window_vt_find_device();
        console_refused = !window_vt_take(why, why_size);
        opened = !console_refused;
    }
    if (!opened) {
        const char* error = SDL_GetError();
        if (error[0] == '\0') {
            error = wayland_needs_gl() ? "no OpenGL renderer for a Wayland window"
                                       : "no surface for the window";
        }
        if (!console_refused) {
            std::snprintf(why, why_size, "%s", error);
        }
        window_close();
        return false;
    }
    set_icon();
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

bool window_open(const DisplayEvents& given, char* why, size_t why_size) {
    return open_window(given, why, why_size, false);
}

// The whole screen is the picture's on a Linux virtual console where no desktop is named.
bool kms_wanted() {
    return !window_wanted() && window_vt_is_console();
}

// Through SDL's kmsdrm driver, once the DRM device and the keyboard's input devices are there to
// be used: SDL would not say which of them it lacked.
bool kms_open(const DisplayEvents& given, char* why, size_t why_size) {
    if (!kms_wanted()) {
        std::snprintf(why, why_size, "%s",
                      window_vt_is_console() ? "a desktop is named" : "not on a Linux virtual console");
        return false;
    }
    if (!device_usable("/dev/dri", "card", O_RDWR, "DRM", "video", why, why_size) ||
        !device_usable("/dev/input", "event", O_RDONLY, "input", "input", why, why_size)) {
        return false;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "kmsdrm");
    const bool opened = open_window(given, why, why_size, true);
    SDL_SetHint(SDL_HINT_VIDEODRIVER, nullptr);
    return opened;
}

// Continued after a stop, which gave the console back: taken again, the screen drawn whole.
void kms_resume() {
    char why[128];
    window_vt_record();
    window_vt_take(why, sizeof why);
    repaint_whole = true;
}

void window_show(const FrameBuffer& frame) {
    if (on_console && !window_vt_shown()) {
        return;  // another console is shown, and the device is not ours meanwhile
    }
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
    if (window_vt_poll() == WindowVtSwitch::back) {
        repaint_whole = true;
    }
    window_poll_input(*events);
}

}  // namespace

bool window_on_console() {
    return on_console;
}

void window_event(uint8_t what) {
    if (what == SDL_WINDOWEVENT_SIZE_CHANGED || what == SDL_WINDOWEVENT_EXPOSED) {
        repaint_whole = true;
    }
}

void window_toggle_fullscreen() {
    if (on_console) {
        return;  // the console's whole screen already, at the mode it has
    }
    const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

const Display window_display = {"window",    "cannot open a window", window_wanted, window_open,
                                window_show, window_poll,            window_close,  nullptr,
                                window_vt_give_back, nullptr};

const Display window_kms_display = {"screen",    "cannot show the picture through KMS", kms_wanted, kms_open,
                                    window_show, window_poll,    window_close,    kms_resume,
                                    window_vt_give_back, nullptr};
