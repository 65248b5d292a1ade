// pace.h -- what the pace records of the frames it has seen, for ZMETER.COM's frame meter.
#pragma once

#include <stdint.h>

#ifdef DOS_FRAME_METER
struct PaceRecord {
    uint32_t frames;      // presented, the first one included
    uint32_t first_tick;  // the BIOS tick count when the first was presented
    uint32_t waits;       // frames that waited for their time
};
extern PaceRecord pace_record;
#endif
