// tables.cpp -- build_tables: the ring shape and the orbit of the ring centres.
#include "fx/tables.h"

int16_t ring_sine[450];
int16_t orbit_x[256];
int16_t orbit_y[256];

namespace {

constexpr double pi = 3.14159265358979323846;

// Nearest integer, halves away from zero.
constexpr int16_t round_half_away(double v) {
    const double magnitude = static_cast<double>(static_cast<int32_t>((v < 0 ? -v : v) + 0.5));
    return static_cast<int16_t>(v < 0 ? -magnitude : magnitude);
}

}  // namespace

#ifndef TABLES_AT_COMPILE_TIME

void build_tables() {
    for (int i = 0; i < 256; ++i) {
        orbit_x[i] = round_half_away(60 * __builtin_cos((i * pi) / 128));
        orbit_y[i] = round_half_away(45 * __builtin_sin((i * pi) / 128));
    }
    for (int i = 0; i < 450; ++i) {
        ring_sine[i] = round_half_away(128 * __builtin_sin((i * 2 * pi) / 360));
    }
}

#else

// A build for machines that may lack floating-point hardware: the compiler works the tables out
// with the same formulas, and build_tables copies them. The sine comes from its power series:
// the angle brought into the quarter turn around 0 or around pi/2 (a sine or a cosine there),
// then terms up to x^17, within 1e-15 of the true value, where no entry's exact value lies
// within 0.0017 of a half.
namespace {

constexpr double series_sine(double x) {
    double term = x;
    double sum = x;
    for (int n = 1; n <= 8; ++n) {
        term = -term * x * x / ((2 * n) * (2 * n + 1));
        sum += term;
    }
    return sum;
}

constexpr double series_cosine(double x) {
    double term = 1;
    double sum = 1;
    for (int n = 1; n <= 8; ++n) {
        term = -term * x * x / ((2 * n - 1) * (2 * n));
        sum += term;
    }
    return sum;
}

// sin(step * 2 pi / steps) for a step of 0 or more.
constexpr double sine_of_step(int step, int steps) {
    const int quarter = steps / 4;  // steps is a multiple of 4
    int at = step % steps;
    double sign = 1;
    if (at >= 2 * quarter) {  // sin(a + pi) = -sin(a)
        at -= 2 * quarter;
        sign = -1;
    }
    if (at > quarter) {  // sin(pi - a) = sin(a)
        at = 2 * quarter - at;
    }
    // at is now 0..quarter: the sine of the angle, or the cosine of the angle short of pi/2.
    if (2 * at <= quarter) {
        return sign * series_sine(at * 2 * pi / steps);
    }
    return sign * series_cosine((quarter - at) * 2 * pi / steps);
}

struct Tables {
    int16_t ring_sine[450];
    int16_t orbit_x[256];
    int16_t orbit_y[256];
};

consteval Tables compute_tables() {
    Tables t{};
    for (int i = 0; i < 256; ++i) {
        t.orbit_x[i] = round_half_away(60 * sine_of_step(i + 64, 256));  // cos a = sin(a + pi/2)
        t.orbit_y[i] = round_half_away(45 * sine_of_step(i, 256));
    }
    for (int i = 0; i < 450; ++i) {
        t.ring_sine[i] = round_half_away(128 * sine_of_step(i, 360));
    }
    return t;
}

constexpr Tables tables = compute_tables();

}  // namespace

void build_tables() {
    for (int i = 0; i < 256; ++i) {
        orbit_x[i] = tables.orbit_x[i];
        orbit_y[i] = tables.orbit_y[i];
    }
    for (int i = 0; i < 450; ++i) {
        ring_sine[i] = tables.ring_sine[i];
    }
}

#endif
