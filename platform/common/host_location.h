// host_location.h -- a code address as the segment:offset that the runtime error line shows.
#pragma once

#include <cstdint>

// The address's distance from the start of the executable image, split into a high and a low
// 16-bit word: the same for every run of one build, whatever address the loader chose.
void host_fault_location(const void* address, uint16_t& segment, uint16_t& offset);
