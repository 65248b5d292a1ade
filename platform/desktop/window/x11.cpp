// x11.cpp -- the X connection under the SDL window: a lost display ends the program cleanly.
#include "platform/desktop/window/x11.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const DisplayEvents* events;

// The events' lost, which does not return.
[[noreturn]] void lost(const char* what) {
    events->lost(what);
    std::abort();
}

// The connection is gone (the server ended, or it closed the program's connection): Xlib's own
// handler would print its message and exit with the terminal still raw.
int on_io_error(::Display*) {
    lost("lost the connection to the display");
}

// Xlib's default for a request the server refused is to end the program; so is this, but with
// the terminal given back. Another client destroying the window shows as BadWindow or BadDrawable.
int on_error(::Display* x, XErrorEvent* error) {
    if (error->error_code == BadWindow || error->error_code == BadDrawable) {
        lost("the display closed the window");
    }
    char text[128];
    XGetErrorText(x, error->error_code, text, sizeof text);
    char line[200];
    std::snprintf(line, sizeof line, "the display refused a request: %s", text);
    lost(line);
}

}  // namespace

void window_x11_watch(const DisplayEvents& given) {
    events = &given;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && std::strcmp(driver, "x11") == 0) {
        XSetIOErrorHandler(on_io_error);
        XSetErrorHandler(on_error);
    }
}

bool window_x11_direct_rendering(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        return true;
    }
    int opcode = 0;
    int event = 0;
    int error = 0;
    return XQueryExtension(info.info.x11.display, "DRI3", &opcode, &event, &error) ||
           XQueryExtension(info.info.x11.display, "DRI2", &opcode, &event, &error);
}
