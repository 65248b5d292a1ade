// tunnel.cpp -- draw_tunnel and advance_phases: integer arithmetic over the start-up tables.
#include "fx/tunnel.h"

#include "fx/tables.h"
#include "gfx/frame.h"

uint16_t phase_x;
uint16_t phase_y;

namespace {
constexpr uint16_t radius_limit = 220;
constexpr uint16_t path_base = 200;
constexpr uint16_t path_modulus = 255;
constexpr uint8_t draw_threshold = 31;
}  // namespace

void plot_ring_dot(int16_t centre_x, int16_t centre_y, uint16_t r, uint16_t angle, uint8_t colour,
                   FrameBuffer* target) {
    const int32_t dx = int32_t{r} * ring_sine[angle + 90] / 108;
    const int32_t dy = int32_t{r} * ring_sine[angle] / 128;
    const auto x = static_cast<uint16_t>(centre_x + 160 + dx);
    const auto y = static_cast<uint16_t>(centre_y + 100 + dy);
    if (x >= screen_width || y >= screen_height) {
        return;
    }
    uint8_t& pixel = target->pixels[y * uint32_t{screen_width} + x];
    if (pixel < draw_threshold) {
        pixel = colour;
    }
}

void draw_tunnel(FrameBuffer* target) {
    uint8_t colour = 19;
    uint8_t step = 2;
    uint16_t r = 10;
    while (r < radius_limit) {
        const uint16_t ix = static_cast<uint16_t>(path_base - r + phase_x) % path_modulus;
        const uint16_t iy = static_cast<uint16_t>(path_base - r + phase_y) % path_modulus;
        for (uint16_t a = 0; a < 360; a += 10) {
            plot_ring_dot(orbit_x[ix], orbit_y[iy], r, a, colour, target);
        }
        r = static_cast<uint16_t>(r + step);
        if (r % 3 == 0) {
            ++step;
            ++colour;
        }
    }
}

void advance_phases() {
    phase_x = static_cast<uint16_t>(phase_x % path_modulus + 4);
    phase_y = static_cast<uint16_t>(phase_y % path_modulus + 5);
}
