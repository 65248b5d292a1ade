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

// Offset of the dot at angle degrees from the centre of the ring of radius r: about 1.185 r
// across, exactly r down, each quotient truncated toward zero.
void ring_dot_offset(uint16_t r, uint16_t angle, int16_t& dx, int16_t& dy) {
    dx = static_cast<int16_t>(int32_t{r} * ring_sine[angle + 90] / 108);
    dy = static_cast<int16_t>(int32_t{r} * ring_sine[angle] / 128);
}

// Sets the pixel at (x, y) unless it is off screen (a negative coordinate, read as an unsigned
// word, is far off screen too) or already holds index 31 or more.
inline void land_dot(uint16_t x, uint16_t y, uint8_t colour, FrameBuffer* target) {
    if ((x < screen_width) & (y < screen_height)) {
        uint8_t& pixel = target->pixels[y * uint32_t{screen_width} + x];
        pixel = pixel < draw_threshold ? colour : pixel;
    }
}

// Every frame draws the same 27 rings; only their centres move. Their radii and colours follow
// from the growing step, and their dots' offsets from the centre are worked out once, on the
// first frame, so a frame costs two additions a dot.
constexpr int ring_count = 27;
constexpr int dots_a_ring = 36;

struct RingPlan {
    uint16_t r[ring_count];
    uint8_t colour[ring_count];
};

// The radius starts at 10 and grows by a step of 2, which widens by one (and the colour
// brightens by one) whenever the new radius is divisible by 3; no ring at or past 220.
consteval RingPlan plan_rings() {
    RingPlan plan{};
    uint8_t colour = 19;
    uint8_t step = 2;
    uint16_t r = 10;
    int n = 0;
    while (r < radius_limit) {
        plan.r[n] = r;
        plan.colour[n] = colour;
        ++n;
        r = static_cast<uint16_t>(r + step);
        if (r % 3 == 0) {
            ++step;
            ++colour;
        }
    }
    if (n != ring_count) {
        plan.r[ring_count] = 0;  // out of bounds: the step rule gives another count of rings
    }
    return plan;
}
constexpr RingPlan ring_plan = plan_rings();

// What each index becomes under a dot of each ring's colour: the colour below index 31, else the
// index unchanged. draw_tunnel looks it up and always stores it, so that no branch waits on the
// picture: dots that meet the banner's ink would make a branch on it mispredict.
uint8_t painted[ring_count][256];

struct Ring {
    int16_t dx[dots_a_ring];
    int16_t dy[dots_a_ring];
    int32_t offset[dots_a_ring];  // dy * 320 + dx: the dot's distance from the centre in the frame
    int16_t reach_x;  // the largest |dx| and |dy|: the ring lies within the box they span
    int16_t reach_y;
};
Ring rings[ring_count];
bool rings_ready;

int16_t wider(int16_t reach, int16_t d) {
    const auto magnitude = static_cast<int16_t>(d < 0 ? -d : d);
    return magnitude > reach ? magnitude : reach;
}

void prepare_rings() {
    for (int n = 0; n < ring_count; ++n) {
        Ring& ring = rings[n];
        ring.reach_x = ring.reach_y = 0;
        for (int k = 0; k < dots_a_ring; ++k) {
            ring_dot_offset(ring_plan.r[n], static_cast<uint16_t>(10 * k), ring.dx[k], ring.dy[k]);
            ring.offset[k] = ring.dy[k] * int32_t{screen_width} + ring.dx[k];
            ring.reach_x = wider(ring.reach_x, ring.dx[k]);
            ring.reach_y = wider(ring.reach_y, ring.dy[k]);
        }
        for (int index = 0; index < 256; ++index) {
            painted[n][index] = index < draw_threshold ? ring_plan.colour[n] : static_cast<uint8_t>(index);
        }
    }
    rings_ready = true;
}

}  // namespace

void plot_ring_dot(int16_t centre_x, int16_t centre_y, uint16_t r, uint16_t angle, uint8_t colour,
                   FrameBuffer* target) {
    int16_t dx;
    int16_t dy;
    ring_dot_offset(r, angle, dx, dy);
    land_dot(static_cast<uint16_t>(centre_x + 160 + dx), static_cast<uint16_t>(centre_y + 100 + dy),
             colour, target);
}

// Draws the rings from the smallest out, each in ascending angle. A ring whose box lies wholly
// off screen has no dot to draw; one whose box lies wholly on screen needs no dot tested.
void draw_tunnel(FrameBuffer* target) {
    if (!rings_ready) {
        prepare_rings();
    }
    for (int n = 0; n < ring_count; ++n) {
        const Ring& ring = rings[n];
        const uint16_t r = ring_plan.r[n];
        const uint8_t* const paint = painted[n];
        const uint16_t ix = static_cast<uint16_t>(path_base - r + phase_x) % path_modulus;
        const uint16_t iy = static_cast<uint16_t>(path_base - r + phase_y) % path_modulus;
        const int cx = orbit_x[ix] + 160;
        const int cy = orbit_y[iy] + 100;
        const int left = cx - ring.reach_x;
        const int right = cx + ring.reach_x;
        const int top = cy - ring.reach_y;
        const int bottom = cy + ring.reach_y;
        if (right < 0 || left >= screen_width || bottom < 0 || top >= screen_height) {
            continue;
        }
        if (left >= 0 && right < screen_width && top >= 0 && bottom < screen_height) {
            uint8_t* const centre = &target->pixels[cy * screen_width + cx];
            for (int k = 0; k < dots_a_ring; ++k) {
                uint8_t& pixel = centre[ring.offset[k]];
                pixel = paint[pixel];
            }
            continue;
        }
        for (int k = 0; k < dots_a_ring; ++k) {
            const auto x = static_cast<uint16_t>(cx + ring.dx[k]);
            const auto y = static_cast<uint16_t>(cy + ring.dy[k]);
            if ((x < screen_width) & (y < screen_height)) {
                uint8_t& pixel = target->pixels[y * uint32_t{screen_width} + x];
                pixel = paint[pixel];
            }
        }
    }
}

void advance_phases() {
    phase_x = static_cast<uint16_t>(phase_x % path_modulus + 4);
    phase_y = static_cast<uint16_t>(phase_y % path_modulus + 5);
}
