// frames.cpp -- frame memory: blocks from DOS and the VGA's picture, each a segment of its own,
// drawn into through FS and cleared and copied with string moves between segments.
#include "platform/dos/frames.h"

#include "platform/dos/bios.h"
#include "platform/dos/system.h"
#include "platform/platform.h"

// A pointer into frame memory is an offset in FS (FRAME_MEMORY is that address space). Each frame
// has an offset of its own, 16 times its slot's number, and its segment is counted back to match:
// segment * 16 + offset is where the frame starts. So a frame's pointer names its slot, and the
// whole-frame moves find its segment; the core draws into a frame through FS, which holds the
// segment of the frame last cleared or copied into (the one the core draws into next: work_frame
// after clear_frame or the restore from text_layer). Every offset stays below 64 KiB.

namespace {

constexpr uint8_t slot_count = 4;  // the screen, then blocks
constexpr uint8_t screen_slot = 1;
uint16_t slot_segment[slot_count + 1];  // by slot; 0: free

uint8_t slot_of(const volatile void FRAME_MEMORY* frame) {
    return static_cast<uint8_t>(reinterpret_cast<uint32_t>(frame) >> 4);
}

FrameBuffer FRAME_MEMORY* frame_in_slot(uint8_t slot) {
    return reinterpret_cast<FrameBuffer FRAME_MEMORY*>(uint32_t{slot} << 4);
}

void set_frame_segment(uint16_t segment) {
    asm volatile("movw %w0, %%fs" : : "r"(segment) : "memory");
}

}  // namespace

FrameBuffer FRAME_MEMORY* screen_frame() {
    slot_segment[screen_slot] = 0xA000 - screen_slot;
    return frame_in_slot(screen_slot);
}

void FRAME_MEMORY* allocate_block(uint16_t size) {
    uint8_t slot = screen_slot + 1;
    while (slot <= slot_count && slot_segment[slot] != 0) {
        ++slot;
    }
    Registers r{0x4800, static_cast<uint16_t>((size + 15u) >> 4), 0, 0};
    if (slot > slot_count || uint32_t{size} + 16u * slot > 0x10000 || dos_call(r)) {
        fatal_stop(203);
    }
    slot_segment[slot] = static_cast<uint16_t>(r.ax - slot);
    return frame_in_slot(slot);
}

void release_block(void FRAME_MEMORY* block, uint16_t) {
    const uint8_t slot = slot_of(block);
    const auto segment = static_cast<uint16_t>(slot_segment[slot] + slot);
    slot_segment[slot] = 0;
    uint16_t ax = 0x4900;
    asm volatile("pushw %%es\n\tmovw %w1, %%es\n\tint $0x21\n\tpopw %%es"
                 : "+a"(ax)
                 : "r"(segment)
                 : "memory", "cc");
}

// 16,000 doublewords: ES:DI from the frame's segment and offset.
void clear_frame(FrameBuffer FRAME_MEMORY* frame) {
    const uint8_t slot = slot_of(frame);
    const uint16_t segment = slot_segment[slot];
    uint16_t count = frame_bytes / 4;
    uint16_t offset = static_cast<uint16_t>(slot << 4);
    asm volatile("pushw %%es\n\tmovw %w2, %%es\n\txorl %%eax, %%eax\n\trep stosl\n\tpopw %%es"
                 : "+c"(count), "+D"(offset)
                 : "r"(segment)
                 : "eax", "memory");
    set_frame_segment(segment);
}

// 16,000 doublewords from DS:SI to ES:DI, DS back to the program's own after.
void copy_frame(const FrameBuffer FRAME_MEMORY* source, FrameBuffer FRAME_MEMORY* destination) {
    const uint8_t from = slot_of(source);
    const uint8_t to = slot_of(destination);
    const uint16_t from_segment = slot_segment[from];
    const uint16_t to_segment = slot_segment[to];
    uint16_t count = frame_bytes / 4;
    uint16_t from_offset = static_cast<uint16_t>(from << 4);
    uint16_t to_offset = static_cast<uint16_t>(to << 4);
    asm volatile("pushw %%ds\n\tpushw %%es\n\tmovw %w3, %%es\n\tmovw %w4, %%ds\n\trep movsl\n\t"
                 "popw %%es\n\tpopw %%ds"
                 : "+c"(count), "+S"(from_offset), "+D"(to_offset)
                 : "r"(to_segment), "r"(from_segment)
                 : "memory");
    set_frame_segment(to_segment);
}
