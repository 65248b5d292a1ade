// table_dump.cpp -- prints every entry of the trigonometric tables that build_tables fills, one a
// line: built twice, from the same fx/tables.cpp, with the host's floating point and with the
// tables the compiler works out (TABLES_AT_COMPILE_TIME, as ZORVANE.COM has them).
#include <cstdio>

#include "fx/tables.h"

int main() {
    build_tables();
    for (int i = 0; i < 450; ++i) std::printf("ring_sine %d %d\n", i, ring_sine[i]);
    for (int i = 0; i < 256; ++i) std::printf("orbit_x %d %d\n", i, orbit_x[i]);
    for (int i = 0; i < 256; ++i) std::printf("orbit_y %d %d\n", i, orbit_y[i]);
    return 0;
}
