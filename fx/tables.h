// tables.h -- sines and cosines for the ring tunnel, computed once at start-up.
#pragma once

#include <stdint.h>

extern int16_t ring_sine[450];  // 128 sin(i degrees), rounded; 360..449 repeat 0..89
extern int16_t orbit_x[256];    // 60 cos(i pi / 128), rounded
extern int16_t orbit_y[256];    // 45 sin(i pi / 128), rounded

// Fills orbit_x and orbit_y, then ring_sine. The only floating point in the program; built with
// TABLES_AT_COMPILE_TIME, in its compiler, and this copies the tables that it worked out.
void build_tables();
