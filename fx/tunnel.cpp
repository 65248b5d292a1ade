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
inline void land_dot(uint16_t x, uint16_t y, uint8_t colour, FrameBuffer FRAME_MEMORY* target) {
    if ((x < screen_width) & (y < screen_height)) {
        auto& pixel = target->pixels[y * uint32_t{screen_width} + x];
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

// A ring's dots by quarters: within a ring the order of the dots does not matter (they have one
// colour, and a dot over one of them leaves it as it is). Quarter q holds the 9 dots from angle 90q
// to 90q + 80: those right of the centre and below it, then left and below, left and above, right
// and above; each quarter ordered from the dot nearest the vertical through the centre to the one
// nearest the horizontal. Along a quarter a dot's distance across from the centre never shrinks
// and its distance up or down never grows, so its dots on screen are one run of them, found by
// skipping those too far up or down from the front and those too far across from the back. The
// dots sit between two stops that end the skipping: the front's a dot no distance can leave
// behind across, the back's one that none can up or down.
constexpr int quarter_dots = dots_a_ring / 4;
constexpr int16_t stop = -32768;

struct Quarter {
    int16_t across[quarter_dots + 2];  // |dx|; stop first, the dots at 1..9
    int16_t down[quarter_dots + 2];    // |dy|; the dots at 1..9, stop last
    int32_t offset[quarter_dots + 2];  // dy * 320 + dx: the dot's distance from the centre
};

struct Ring {
    Quarter quarter[4];
    int32_t offset[dots_a_ring];  // of every dot, the quarters one after the other
    int16_t reach_x;  // the largest |dx| and |dy|: the ring lies within the box they span
    int16_t reach_y;
};
Ring rings[ring_count];
bool rings_ready;

int16_t wider(int16_t reach, int16_t d) {
    return d > reach ? d : reach;
}

int16_t magnitude(int16_t d) {
    return static_cast<int16_t>(d < 0 ? -d : d);
}

void prepare_rings() {
    for (int n = 0; n < ring_count; ++n) {
        Ring& ring = rings[n];
        ring.reach_x = ring.reach_y = 0;
        for (int q = 0; q < 4; ++q) {
            Quarter& quarter = ring.quarter[q];
            quarter.across[0] = quarter.down[0] = stop;
            quarter.across[quarter_dots + 1] = quarter.down[quarter_dots + 1] = stop;
            quarter.offset[0] = quarter.offset[quarter_dots + 1] = 0;
            for (int j = 0; j < quarter_dots; ++j) {
                // Quarters 0 and 2 run towards the vertical (80 degrees down to 0), 1 and 3 from it.
                const int step = q % 2 == 0 ? quarter_dots - 1 - j : j;
                int16_t dx;
                int16_t dy;
                ring_dot_offset(ring_plan.r[n], static_cast<uint16_t>(10 * (q * quarter_dots + step)), dx, dy);
                quarter.across[j + 1] = magnitude(dx);
                quarter.down[j + 1] = magnitude(dy);
                quarter.offset[j + 1] = dy * int32_t{screen_width} + dx;
                ring.offset[q * quarter_dots + j] = quarter.offset[j + 1];
                ring.reach_x = wider(ring.reach_x, magnitude(dx));
                ring.reach_y = wider(ring.reach_y, magnitude(dy));
            }
        }
        for (int index = 0; index < 256; ++index) {
            painted[n][index] = index < draw_threshold ? ring_plan.colour[n] : static_cast<uint8_t>(index);
        }
    }
    rings_ready = true;
}

// Paints all the dots of a ring. Out of line and unrolled, so that its dots have the registers to
// themselves and no loop to keep: on a 386 there are few registers, and the rings that lie wholly
// on screen are half the dots of a frame.
[[gnu::noinline]] void paint_ring(uint8_t FRAME_MEMORY* centre, const int32_t* offset,
                                  const uint8_t* paint) {
#pragma GCC unroll 36
    for (int k = 0; k < dots_a_ring; ++k) {
        auto& pixel = centre[offset[k]];
        pixel = paint[pixel];
    }
}

// The dots of a quarter on screen: those no further across than across_limit and no further up
// or down than down_limit.
inline void draw_quarter(const Quarter& quarter, int across_limit, int down_limit,
                         uint8_t FRAME_MEMORY* centre, const uint8_t* paint) {
    int begin = 1;
    while (quarter.down[begin] > down_limit) {
        ++begin;
    }
    int end = quarter_dots + 1;
    while (quarter.across[end - 1] > across_limit) {
        --end;
    }
    for (int k = begin; k < end; ++k) {
        auto& pixel = centre[quarter.offset[k]];
        pixel = paint[pixel];
    }
}

// The dots of a ring whose box crosses the screen's edge, around a centre on screen: in each
// quarter those whose column cx +- across lies in 0..319 and whose row cy +- down lies in 0..199.
[[gnu::noinline]] void draw_clipped_ring(const Ring& ring, int cx, int cy, const uint8_t* paint,
                                         FrameBuffer FRAME_MEMORY* target) {
    auto* const centre = &target->pixels[cy * screen_width + cx];
    const int right = screen_width - 1 - cx;
    const int below = screen_height - 1 - cy;
    draw_quarter(ring.quarter[0], right, below, centre, paint);
    draw_quarter(ring.quarter[1], cx, below, centre, paint);
    draw_quarter(ring.quarter[2], cx, cy, centre, paint);
    draw_quarter(ring.quarter[3], right, cy, centre, paint);
}

// The dots of a ring around a centre off screen, each tested. The orbit keeps every centre on
// screen; this keeps draw_tunnel right whatever the tables hold.
void draw_tested_ring(const Ring& ring, int cx, int cy, const uint8_t* paint,
                      FrameBuffer FRAME_MEMORY* target) {
    for (int q = 0; q < 4; ++q) {
        const Quarter& quarter = ring.quarter[q];
        for (int k = 1; k <= quarter_dots; ++k) {
            const int across = q == 1 || q == 2 ? -quarter.across[k] : quarter.across[k];
            const int down = q >= 2 ? -quarter.down[k] : quarter.down[k];
            const auto x = static_cast<uint16_t>(cx + across);
            const auto y = static_cast<uint16_t>(cy + down);
            if ((x < screen_width) & (y < screen_height)) {
                auto& pixel = target->pixels[y * uint32_t{screen_width} + x];
                pixel = paint[pixel];
            }
        }
    }
}

}  // namespace

void plot_ring_dot(int16_t centre_x, int16_t centre_y, uint16_t r, uint16_t angle, uint8_t colour,
                   FrameBuffer FRAME_MEMORY* target) {
    int16_t dx;
    int16_t dy;
    ring_dot_offset(r, angle, dx, dy);
    land_dot(static_cast<uint16_t>(centre_x + 160 + dx), static_cast<uint16_t>(centre_y + 100 + dy),
             colour, target);
}

// Draws the rings from the smallest out. A ring whose box lies wholly off screen has no dot to
// draw; one whose box lies wholly on screen needs no dot tested; one around a centre on screen,
// as the orbit keeps them all, only its quarters' runs found.
void draw_tunnel(FrameBuffer FRAME_MEMORY* target) {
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
            paint_ring(&target->pixels[cy * screen_width + cx], ring.offset, paint);
        } else if (cx >= 0 && cx < screen_width && cy >= 0 && cy < screen_height) {
            draw_clipped_ring(ring, cx, cy, paint, target);
        } else {
            draw_tested_ring(ring, cx, cy, paint, target);
        }
    }
}

void advance_phases() {
    phase_x = static_cast<uint16_t>(phase_x % path_modulus + 4);
    phase_y = static_cast<uint16_t>(phase_y % path_modulus + 5);
}
