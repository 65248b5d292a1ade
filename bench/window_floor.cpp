// window_floor.cpp -- the least work of showing the animation in a window, to measure the
// desktop program against: a 320x200 frame made by two plain copies, palette lookup and
// nearest-neighbour scaling straight into the window surface, rows repeated by memcpy, only the
// picture's rectangle sent, 70 frames a second (under Wayland and on a virtual console, where SDL
// has no surface of its own, into the surface SDL keeps through a renderer; on a console the
// whole screen). Usage: window_floor WIDTH HEIGHT
#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
    int width = argc > 2 ? std::atoi(argv[1]) : 960;
    int height = argc > 2 ? std::atoi(argv[2]) : 720;
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        return 1;
    }
    // On a virtual console (SDL's kmsdrm driver): the whole screen at the mode it has.
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool console = driver != nullptr && SDL_strcasecmp(driver, "kmsdrm") == 0;
    SDL_DisplayMode mode;
    if (console && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        width = mode.w;
        height = mode.h;
    }
    SDL_Window* window = SDL_CreateWindow("window floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                          height, console ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    // SDL's Wayland and kmsdrm drivers have no surface of their own: SDL's, through a renderer,
    // instead.
    if (driver != nullptr && (std::strcmp(driver, "wayland") == 0 || console)) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "1");
    }
    SDL_Surface* surface = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
    if (surface == nullptr) {
        return 1;
    }
    static uint8_t text[64000], work[64000], screen[64000];
    for (int i = 0; i < 64000; ++i) {
        text[i] = static_cast<uint8_t>(i * 7 + i / 320);
    }
    uint32_t colours[256];
    for (int i = 0; i < 256; ++i) {
        colours[i] = SDL_MapRGB(surface->format, static_cast<Uint8>(i), static_cast<Uint8>(255 - i), static_cast<Uint8>(i * 3));
    }
    int w = width;
    int h = (width * 3 + 2) / 4;
    if (h > height) {
        h = height;
        w = (height * 4 + 1) / 3;
    }
    const SDL_Rect place{(width - w) / 2, (height - h) / 2, w, h};
    std::vector<int> column(static_cast<size_t>(w));
    for (int c = 0; c < w; ++c) {
        column[static_cast<size_t>(c)] = c * 320 / w;
    }
    SDL_FillRect(surface, nullptr, 0);
    SDL_UpdateWindowSurface(window);
    const Uint64 hz = SDL_GetPerformanceFrequency();
    const Uint64 start = SDL_GetPerformanceCounter();
    for (Uint64 frame = 1;; ++frame) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT || event.type == SDL_KEYDOWN) {
                SDL_Quit();
                return 0;
            }
        }
        std::memcpy(work, text, sizeof work);
        work[frame % 64000] = 31;
        std::memcpy(screen, work, sizeof screen);
        auto* const out = static_cast<uint8_t*>(surface->pixels) + place.y * surface->pitch + place.x * 4;
        int last = -1;
        for (int r = 0; r < h; ++r) {
            uint8_t* const row = out + r * surface->pitch;
            const int y = r * 200 / h;
            if (y == last) {
                std::memcpy(row, row - surface->pitch, static_cast<size_t>(w) * 4);
                continue;
            }
            auto* const pixels = reinterpret_cast<uint32_t*>(row);
            for (int c = 0; c < w; ++c) {
                pixels[c] = colours[screen[y * 320 + column[static_cast<size_t>(c)]]];
            }
            last = y;
        }
        SDL_UpdateWindowSurfaceRects(window, &place, 1);
        const Uint64 due = start + frame * hz * 449 * 800 / 25175000;
        const Uint64 now = SDL_GetPerformanceCounter();
        if (due > now) {
            SDL_Delay(static_cast<Uint32>((due - now) * 1000 / hz));
        }
    }
}
