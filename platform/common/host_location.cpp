// host_location.cpp -- fault locations relative to the executable image on ELF hosts.
#include "platform/common/host_location.h"

extern "C" const char __executable_start[];

void host_fault_location(const void* address, uint16_t& segment, uint16_t& offset) {
    const auto distance = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address) -
                                                reinterpret_cast<uintptr_t>(__executable_start));
    segment = static_cast<uint16_t>(distance >> 16);
    offset = static_cast<uint16_t>(distance & 0xFFFF);
}
