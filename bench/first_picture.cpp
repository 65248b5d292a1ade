// first_picture.cpp -- milliseconds from exec to the first picture on the screen: runs the
// command given and reads a band of the X screen across its middle until a pixel there is not
// black; a window centred on the screen shows its picture there. Prints the time and the
// command's peak resident memory, then stops the command.
// Usage: first_picture COMMAND [ARGUMENT...]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

double now_ms() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

bool band_lit(Display* display, int band) {
    const int width = DisplayWidth(display, DefaultScreen(display));
    const int top = DisplayHeight(display, DefaultScreen(display)) / 2 - band / 2;
    XImage* image = XGetImage(display, DefaultRootWindow(display), 0, top, static_cast<unsigned>(width),
                              static_cast<unsigned>(band), AllPlanes, ZPixmap);
    if (image == nullptr) {
        return false;
    }
    bool lit = false;
    for (int y = 0; y < band && !lit; ++y) {
        for (int x = 0; x < width; ++x) {
            if ((XGetPixel(image, x, y) & 0xFFFFFF) != 0) {
                lit = true;
                break;
            }
        }
    }
    XDestroyImage(image);
    return lit;
}

}  // namespace

int main(int argc, char** argv) {
    Display* display = XOpenDisplay(nullptr);
    if (argc < 2 || display == nullptr) {
        std::fprintf(stderr, "usage: first_picture COMMAND [ARGUMENT...] (with DISPLAY set)\n");
        return 2;
    }
    if (band_lit(display, 64)) {
        std::fprintf(stderr, "first_picture: the screen is not black to begin with\n");
        return 2;
    }
    const double start = now_ms();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    double shown = -1;
    while (now_ms() - start < 10000) {
        if (band_lit(display, 64)) {
            shown = now_ms() - start;
            break;
        }
        if (waitpid(child, nullptr, WNOHANG) == child) {
            break;
        }
    }
    long peak_kib = 0;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/status", static_cast<int>(child));
    if (FILE* status = std::fopen(path, "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status) != nullptr) {
            std::sscanf(line, "VmHWM: %ld", &peak_kib);
        }
        std::fclose(status);
    }
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    XCloseDisplay(display);
    if (shown < 0) {
        std::fprintf(stderr, "first_picture: no picture within 10 s\n");
        return 1;
    }
    std::printf("%.1f ms to the first picture, peak %.1f MiB by then\n", shown, peak_kib / 1024.0);
    return 0;
}
