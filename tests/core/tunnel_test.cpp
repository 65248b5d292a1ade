// tunnel_test.cpp -- dot placement, clipping, the draw threshold and the rings of a frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <memory>
#include <utility>

#include "fx/tables.h"
#include "fx/tunnel.h"
#include "gfx/frame.h"

namespace {

using Pixel = std::pair<int, int>;

// The 27 rings every frame draws: radius and colour.
constexpr struct {
    int r;
    int colour;
} rings[27] = {{10, 19},  {12, 20},  {15, 21},  {19, 21},  {23, 21},  {27, 22},  {32, 22},
               {37, 22},  {42, 23},  {48, 24},  {55, 24},  {62, 24},  {69, 25},  {77, 25},
               {85, 25},  {93, 26},  {102, 27}, {112, 27}, {122, 27}, {132, 28}, {143, 28},
               {154, 28}, {165, 29}, {177, 30}, {190, 30}, {203, 30}, {216, 31}};

class Tunnel : public ::testing::Test {
protected:
    void SetUp() override {
        build_tables();
        frame = std::make_unique<FrameBuffer>();
    }

    uint8_t at(int x, int y) const { return frame->pixels[y * 320 + x]; }

    // Where one dot lands, if on screen: plotted alone on an empty frame.
    std::optional<Pixel> dot(int cx, int cy, int r, int angle) {
        auto lone = std::make_unique<FrameBuffer>();
        plot_ring_dot(static_cast<int16_t>(cx), static_cast<int16_t>(cy), static_cast<uint16_t>(r),
                      static_cast<uint16_t>(angle), 1, lone.get());
        std::optional<Pixel> where;
        for (int i = 0; i < 64000; ++i) {
            if (lone->pixels[i] != 0) {
                EXPECT_FALSE(where.has_value()) << "one dot set two pixels";
                where = Pixel{i % 320, i / 320};
            }
        }
        return where;
    }

    // The frame as the plain rule composes it: every dot through plot_ring_dot, rings from the
    // smallest out, each in ascending angle, path indices as 16-bit words modulo 255.
    static void plain_tunnel(FrameBuffer* target) {
        for (const auto& ring : rings) {
            const int ix = static_cast<uint16_t>(200 - ring.r + phase_x) % 255;
            const int iy = static_cast<uint16_t>(200 - ring.r + phase_y) % 255;
            for (int angle = 0; angle < 360; angle += 10) {
                plot_ring_dot(orbit_x[ix], orbit_y[iy], static_cast<uint16_t>(ring.r), static_cast<uint16_t>(angle),
                              static_cast<uint8_t>(ring.colour), target);
            }
        }
    }

    // draw_tunnel against plain_tunnel, both over a background with scattered ink and 31s.
    bool draws_as_plain_rule() {
        if (!background) {
            background = std::make_unique<FrameBuffer>();
            for (int i = 0; i < 64000; ++i) {
                background->pixels[i] = static_cast<uint8_t>(i % 97 == 0 ? 36 + i % 12 : (i % 89 == 0 ? 31 : 0));
            }
            expected = std::make_unique<FrameBuffer>();
        }
        *expected = *background;
        plain_tunnel(expected.get());
        *frame = *background;
        draw_tunnel(frame.get());
        return std::equal(std::begin(frame->pixels), std::end(frame->pixels), std::begin(expected->pixels));
    }
    std::unique_ptr<FrameBuffer> background;
    std::unique_ptr<FrameBuffer> expected;

    std::unique_ptr<FrameBuffer> frame;
};

TEST_F(Tunnel, FirstFrameRingOneAndTwoDots) {
    // Ring 1 of the first frame is centred on (198, 126), ring 2 on (196, 124).
    const struct {
        int cx, cy, r, angle, x, y;
    } cases[] = {
        {38, 26, 10, 0, 209, 126},   {38, 26, 10, 90, 198, 136}, {38, 26, 10, 180, 187, 126},
        {38, 26, 10, 270, 198, 116}, {38, 26, 10, 10, 209, 127}, {38, 26, 10, 190, 187, 125},
        {36, 24, 12, 0, 210, 124},   {38, 26, 10, 50, 205, 133}, {36, 24, 12, 50, 205, 133},
    };
    EXPECT_EQ(orbit_x[220], 38);
    EXPECT_EQ(orbit_y[25], 26);
    EXPECT_EQ(orbit_x[218], 36);
    EXPECT_EQ(orbit_y[23], 24);
    for (const auto& c : cases) {
        EXPECT_EQ(dot(c.cx, c.cy, c.r, c.angle), (Pixel{c.x, c.y})) << "r " << c.r << " angle " << c.angle;
    }
}

TEST_F(Tunnel, DotsOffScreenAreDroppedNeverWrapped) {
    // Ring 27 of the first frame at 0, 90, 180 and 270 degrees: (472, 144), (216, 360),
    // (-40, 144) and (216, -72).
    for (int angle : {0, 90, 180, 270}) {
        EXPECT_FALSE(dot(56, 44, 216, angle).has_value()) << angle;
    }
    // Radius 0 puts the dot on the centre itself: columns 320 and -1, rows 200 and -1.
    EXPECT_EQ(dot(159, 0, 0, 0), (Pixel{319, 100}));
    EXPECT_FALSE(dot(160, 0, 0, 0).has_value());
    EXPECT_EQ(dot(-160, 0, 0, 0), (Pixel{0, 100}));
    EXPECT_FALSE(dot(-161, 0, 0, 0).has_value());
    EXPECT_EQ(dot(0, 99, 0, 0), (Pixel{160, 199}));
    EXPECT_FALSE(dot(0, 100, 0, 0).has_value());
    EXPECT_FALSE(dot(0, -101, 0, 0).has_value());
}

TEST_F(Tunnel, DotLandsOnlyBelowIndex31) {
    const struct {
        uint8_t before;
        uint8_t after;
    } cases[] = {{0, 25}, {19, 25}, {30, 25}, {31, 31}, {36, 36}, {47, 47}, {255, 255}};
    for (const auto& c : cases) {
        frame->pixels[100 * 320 + 160] = c.before;
        plot_ring_dot(0, 0, 0, 0, 25, frame.get());
        EXPECT_EQ(at(160, 100), c.after) << "over index " << int{c.before};
    }
}

TEST_F(Tunnel, FirstFrameIsTheRingsInOrder) {
    phase_x = 30;
    phase_y = 90;
    draw_tunnel(frame.get());
    EXPECT_EQ(phase_x, 30);
    EXPECT_EQ(phase_y, 90);

    // Compose the same frame dot by dot from the ring table.
    std::map<Pixel, int> hits;
    std::map<Pixel, int> colour;
    int on_screen = 0;
    for (const auto& ring : rings) {
        const int ix = (200 - ring.r + 30) % 255;
        const int iy = (200 - ring.r + 90) % 255;
        for (int angle = 0; angle < 360; angle += 10) {
            if (auto where = dot(orbit_x[ix], orbit_y[iy], ring.r, angle)) {
                ++on_screen;
                ++hits[*where];
                if (colour[*where] < 31) {
                    colour[*where] = ring.colour;
                }
            }
        }
    }
    EXPECT_EQ(on_screen, 630);
    int doubles = 0;
    for (const auto& [where, count] : hits) {
        EXPECT_LE(count, 2);
        doubles += count == 2;
    }
    EXPECT_EQ(doubles, 15);
    int drawn = 0;
    for (int i = 0; i < 64000; ++i) {
        const Pixel where{i % 320, i / 320};
        const auto it = colour.find(where);
        EXPECT_EQ(frame->pixels[i], it == colour.end() ? 0 : it->second) << where.first << "," << where.second;
        drawn += frame->pixels[i] != 0;
    }
    EXPECT_EQ(drawn, 615);
    EXPECT_EQ(at(205, 133), 20);
}

TEST_F(Tunnel, OutermostRingWrapsItsPathIndexAsA16BitWord) {
    // Only ring 27 draws in index 31. With every orbit entry but one far off screen, ring 27 shows
    // only if its path index is that one entry. Centred 150 columns left, its rightmost dot is on
    // screen (the ring is wider than the screen).
    const struct {
        uint16_t px, py;
        int ix, iy;
    } cases[] = {{4, 5, 244, 245}, {15, 15, 0, 0}, {16, 16, 0, 0}, {14, 10, 254, 250}, {30, 90, 14, 74}};
    auto outer_ring_shows = [&](uint16_t px, uint16_t py) {
        frame = std::make_unique<FrameBuffer>();
        phase_x = px;
        phase_y = py;
        draw_tunnel(frame.get());
        return std::count(std::begin(frame->pixels), std::end(frame->pixels), 31) > 0;
    };
    for (const auto& c : cases) {
        std::fill(std::begin(orbit_x), std::end(orbit_x), 2000);
        std::fill(std::begin(orbit_y), std::end(orbit_y), 0);
        orbit_x[c.ix] = -150;
        EXPECT_TRUE(outer_ring_shows(c.px, c.py)) << "phase_x " << c.px << " should give index " << c.ix;
        orbit_x[c.ix] = 2000;
        orbit_x[(c.ix + 254) % 255] = -150;  // the mathematical remainder, one less
        EXPECT_FALSE(outer_ring_shows(c.px, c.py)) << "phase_x " << c.px;

        std::fill(std::begin(orbit_x), std::end(orbit_x), -150);
        std::fill(std::begin(orbit_y), std::end(orbit_y), 2000);
        orbit_y[c.iy] = 0;
        EXPECT_TRUE(outer_ring_shows(c.px, c.py)) << "phase_y " << c.py << " should give index " << c.iy;
    }
}

TEST_F(Tunnel, EveryFrameOfTheLoopIsItsDotsOneByOne) {
    // Rings are drawn with offsets worked out once and clipped whole by their box; the pictures of
    // the whole 255-frame loop must be those of placing every dot on its own.
    phase_x = 30;
    phase_y = 90;
    for (int frame_number = 1; frame_number <= 255; ++frame_number) {
        EXPECT_TRUE(draws_as_plain_rule()) << "frame " << frame_number << ", phases " << phase_x << ", " << phase_y;
        advance_phases();
    }
}

TEST_F(Tunnel, RingsCrossingEveryScreenEdgeAreClippedDotByDot) {
    // All rings on one centre, swept across and past each edge, so that each ring passes from wholly
    // off screen through partly on to wholly on; and the extreme centre offsets.
    phase_x = 30;
    phase_y = 90;
    auto centred_on = [](int x, int y) {
        std::fill(std::begin(orbit_x), std::end(orbit_x), static_cast<int16_t>(x));
        std::fill(std::begin(orbit_y), std::end(orbit_y), static_cast<int16_t>(y));
    };
    for (int x = -420; x <= 420; ++x) {
        centred_on(x, 0);
        ASSERT_TRUE(draws_as_plain_rule()) << "centre offset " << x << ", 0";
    }
    for (int y = -320; y <= 320; ++y) {
        centred_on(0, y);
        ASSERT_TRUE(draws_as_plain_rule()) << "centre offset 0, " << y;
    }
    for (int x : {-32768, -300, 32767}) {
        for (int y : {-32768, -250, 32767}) {
            centred_on(x, y);
            ASSERT_TRUE(draws_as_plain_rule()) << "centre offset " << x << ", " << y;
        }
    }
}

TEST_F(Tunnel, RingDotsNeverCoverInkOr31) {
    for (int i = 0; i < 64000; ++i) {
        frame->pixels[i] = static_cast<uint8_t>(i % 3 == 0 ? 36 + i % 12 : (i % 3 == 1 ? 31 : 0));
    }
    phase_x = 30;
    phase_y = 90;
    draw_tunnel(frame.get());
    for (int i = 0; i < 64000; ++i) {
        if (i % 3 == 0) {
            ASSERT_EQ(frame->pixels[i], 36 + i % 12);
        } else if (i % 3 == 1) {
            ASSERT_EQ(frame->pixels[i], 31);
        } else {
            ASSERT_TRUE(frame->pixels[i] == 0 || (frame->pixels[i] >= 19 && frame->pixels[i] <= 31));
        }
    }
}

TEST_F(Tunnel, PhasesRepeatEvery255Frames) {
    phase_x = 30;
    phase_y = 90;
    bool seen_x[259] = {};
    for (int frame_number = 1; frame_number <= 255; ++frame_number) {
        advance_phases();
        if (frame_number < 255) {
            EXPECT_FALSE(phase_x == 30 && phase_y == 90) << frame_number;
        }
        ASSERT_LE(phase_x, 258);
        seen_x[phase_x] = true;
        EXPECT_EQ(phase_y % 5, 0);
        EXPECT_GE(phase_y, 5);
        EXPECT_LE(phase_y, 255);
    }
    EXPECT_EQ(phase_x, 30);
    EXPECT_EQ(phase_y, 90);
    for (int v = 4; v <= 258; ++v) {
        EXPECT_TRUE(seen_x[v]) << v;
    }
    phase_x = 255;
    phase_y = 255;
    advance_phases();
    EXPECT_EQ(phase_x, 4);
    EXPECT_EQ(phase_y, 5);
}

}  // namespace
