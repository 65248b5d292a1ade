// scale_harness.cpp -- the window's sharp 4:3 scale for the page's tests in Node: where the
// picture lies in an output, and a frame drawn there, from the same sources the page and the
// window are built from.
#include <emscripten.h>

#include <stdint.h>

#include <vector>

#include "gfx/frame.h"
#include "platform/common/scale.h"
#include "platform/common/vga_palette.h"

namespace {

FrameBuffer frame;
int32_t place[4];
uint32_t colours[256];
std::vector<uint32_t> drawn;
PictureScale plan;

}  // namespace

// Each palette index as 4 bytes in memory order red, green, blue, alpha: the page's order.
extern "C" EMSCRIPTEN_KEEPALIVE const uint32_t* harness_colours() {
    for (int i = 0; i < 256; ++i) {
        const uint32_t rgb = palette_rgb(vga_default_palette, static_cast<uint8_t>(i));
        colours[i] = 0xFF000000u | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | rgb >> 16;
    }
    return colours;
}

// The 64,000 palette indices of the frame to draw.
extern "C" EMSCRIPTEN_KEEPALIVE uint8_t* harness_frame() {
    return frame.pixels;
}

// Where the picture lies in an output of width x height: x, y, width, height.
extern "C" EMSCRIPTEN_KEEPALIVE const int32_t* harness_layout(int width, int height) {
    const PictureRect r = picture_layout(width, height).picture;
    place[0] = r.x;
    place[1] = r.y;
    place[2] = r.w;
    place[3] = r.h;
    return place;
}

// The frame scaled to width x height in those colours.
extern "C" EMSCRIPTEN_KEEPALIVE const uint32_t* harness_scale(int width, int height) {
    harness_colours();
    drawn.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    scale_plan(plan, width, height);
    scale_picture(plan, colours, frame, reinterpret_cast<uint8_t*>(drawn.data()), width * 4);
    return drawn.data();
}
