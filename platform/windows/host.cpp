// host.cpp -- what platform/common leaves to the executable's format and C library: fault
// locations relative to the PE image, the frame buffers' blocks from the C library's aligned heap,
// and a start without runtime pseudo-relocations.
#include <malloc.h>

#include "platform/common/host_location.h"
#include "platform/platform.h"

extern "C" const char __ImageBase[];  // the linker's name for the image's first byte

// The C runtime's start patches the image's pseudo-relocations (data reached through a DLL's
// import without dllimport) with VirtualProtect. The program is linked with auto-import off
// (CMakeLists.txt), so the linker makes none: this takes the patcher's place, and with it that
// import, which scanners weigh against an unsigned download.
extern "C" void _pei386_runtime_relocator() {}

void host_fault_location(const void* address, uint16_t& segment, uint16_t& offset) {
    const auto distance = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address) -
                                                reinterpret_cast<uintptr_t>(__ImageBase));
    segment = static_cast<uint16_t>(distance >> 16);
    offset = static_cast<uint16_t>(distance & 0xFFFF);
}

void* allocate_block(uint16_t size) {
    void* block = _aligned_malloc(size, 16);
    if (block == nullptr) {
        fatal_stop(203);
    }
    return block;
}

void release_block(void* block, uint16_t) {
    _aligned_free(block);
}
