// tables.cpp -- build_tables: the ring shape and the orbit of the ring centres.
#include "fx/tables.h"

int16_t ring_sine[450];
int16_t orbit_x[256];
int16_t orbit_y[256];

namespace {

constexpr double pi = 3.14159265358979323846;

// Nearest integer, halves away from zero.
int16_t round_half_away(double v) {
    const double magnitude = static_cast<double>(static_cast<int32_t>((v < 0 ? -v : v) + 0.5));
    return static_cast<int16_t>(v < 0 ? -magnitude : magnitude);
}

}  // namespace

void build_tables() {
    for (int i = 0; i < 256; ++i) {
        orbit_x[i] = round_half_away(60 * __builtin_cos((i * pi) / 128));
        orbit_y[i] = round_half_away(45 * __builtin_sin((i * pi) / 128));
    }
    for (int i = 0; i < 450; ++i) {
        ring_sine[i] = round_half_away(128 * __builtin_sin((i * 2 * pi) / 360));
    }
}
