// table_checksum.h -- one number for the three trigonometric tables, to compare the tables that
// two machines built (the DOS program's x87 against the host's doubles).
#pragma once

#include <stdint.h>

#include "fx/tables.h"

// FNV-1a over ring_sine, orbit_x and orbit_y in that order, each entry as its low byte then its
// high byte.
inline uint32_t table_checksum() {
    uint32_t hash = 2166136261u;
    auto add = [&hash](const int16_t* table, int entries) {
        for (int i = 0; i < entries; ++i) {
            const auto word = static_cast<uint16_t>(table[i]);
            hash = (hash ^ (word & 0xFFu)) * 16777619u;
            hash = (hash ^ (word >> 8)) * 16777619u;
        }
    };
    add(ring_sine, 450);
    add(orbit_x, 256);
    add(orbit_y, 256);
    return hash;
}
