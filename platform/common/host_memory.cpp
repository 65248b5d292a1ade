// host_memory.cpp -- the frame buffers' blocks from the C heap, for layers without DOS memory.
#include <stdlib.h>

#include "platform/platform.h"

void* allocate_block(uint16_t size) {
    // aligned_alloc takes sizes in whole multiples of the alignment.
    void* block = aligned_alloc(16, (size + 15u) & ~15u);
    if (block == nullptr) {
        fatal_stop(203);
    }
    return block;
}

void release_block(void* block, uint16_t) {
    free(block);
}
