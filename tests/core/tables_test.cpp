// tables_test.cpp -- the sine and orbit tables: rounding, telling entries and symmetries.
#include <gtest/gtest.h>

#include "fx/tables.h"

namespace {

// The tables are globals that other tests may overwrite, as the tunnel tests do with the orbits,
// so they are rebuilt before each test.
class Tables : public ::testing::Test {
protected:
    void SetUp() override { build_tables(); }
};

// Entries are 128 times the sine of i degrees, rounded to nearest. Entry 45 is 90.51 and gives 91,
// where truncation would give 90; entry 249 is -119.50 to two places but just short of the half,
// so it gives -119.
TEST_F(Tables, RingSineTellingEntriesRoundHalvesAwayFromZero) {
    const struct {
        int i;
        int value;
    } cases[] = {{0, 0},     {1, 2},      {3, 7},     {10, 22},   {30, 64},   {45, 91},
                 {60, 111},  {69, 119},   {89, 128},  {90, 128},  {91, 128},  {150, 64},
                 {180, 0},   {190, -22},  {249, -119}, {270, -128}, {291, -119}, {300, -111},
                 {359, -2},  {360, 0},    {429, 119}, {440, 126}, {449, 128}};
    for (const auto& c : cases) {
        EXPECT_EQ(ring_sine[c.i], c.value) << "ring_sine[" << c.i << "]";
    }
}

// Steps of ten degrees up to 440: the 36 angles of a full turn and nine more into the next
// quarter.
TEST_F(Tables, RingSineAtTheTunnelsAngles) {
    const int expected[45] = {0,    22,   44,   64,   82,  98,  111, 120, 126, 128, 126, 120,
                              111,  98,   82,   64,   44,  22,  0,   -22, -44, -64, -82, -98,
                              -111, -120, -126, -128, -126, -120, -111, -98, -82, -64, -44, -22,
                              0,    22,   44,   64,   82,  98,  111, 120, 126};
    for (int k = 0; k < 45; ++k) {
        EXPECT_EQ(ring_sine[10 * k], expected[k]) << "angle " << 10 * k;
    }
}

// A full orbit has 256 steps, with x a cosine of amplitude 60 and y a sine of amplitude 45. Entry
// 74 has x at -14.58, which must round to -15.
TEST_F(Tables, OrbitTellingEntries) {
    const struct {
        int i;
        int x;
        int y;
    } cases[] = {{0, 60, 0},    {1, 60, 1},    {14, 56, 15},  {25, 49, 26},  {32, 42, 32},
                 {64, 0, 45},   {74, -15, 44}, {128, -60, 0}, {192, 0, -45}, {220, 38, -35},
                 {251, 60, -6}, {254, 60, -2}, {255, 60, -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(orbit_x[c.i], c.x) << "orbit_x[" << c.i << "]";
        EXPECT_EQ(orbit_y[c.i], c.y) << "orbit_y[" << c.i << "]";
    }
}

TEST_F(Tables, SymmetriesHoldForEveryEntry) {
    // The bounds keep the shifted index inside the 450 entries: 89 + 360 and, below, 269 + 180
    // both reach 449.
    for (int i = 0; i < 90; ++i) {
        EXPECT_EQ(ring_sine[i + 360], ring_sine[i]) << i;
    }
    for (int i = 0; i < 270; ++i) {
        EXPECT_EQ(ring_sine[i + 180], -ring_sine[i]) << i;
    }
    for (int i = 0; i < 256; ++i) {
        // Half a turn on, both coordinates change sign; mirrored about step 0, only y does. The
        // remainder maps step 0 to itself.
        EXPECT_EQ(orbit_x[(i + 128) % 256], -orbit_x[i]) << i;
        EXPECT_EQ(orbit_y[(i + 128) % 256], -orbit_y[i]) << i;
        EXPECT_EQ(orbit_x[(256 - i) % 256], orbit_x[i]) << i;
        EXPECT_EQ(orbit_y[(256 - i) % 256], -orbit_y[i]) << i;
    }
    for (int i = 0; i < 450; ++i) {
        EXPECT_LE(std::abs(ring_sine[i]), 128);
    }
}

}  // namespace
