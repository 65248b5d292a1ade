// system.cpp -- interrupt vectors, refusals and the end of the program, through DOS.
#include "platform/dos/system.h"

#include "platform/common/runtime_error.h"
#include "platform/dos/bios.h"
#include "platform/platform.h"

namespace {

struct SavedVector {
    uint8_t number;
    uint16_t segment, offset;
};

// In .data, not .bss: the start-up's memory check may end the program before bss is cleared.
__attribute__((section(".data"))) SavedVector saved_vectors[2] = {{0x1B, 0, 0}, {0x23, 0, 0}};
__attribute__((section(".data"))) bool vectors_hooked = false;

void get_vector(SavedVector& v) {
    uint16_t ax = 0x3500u | v.number;
    uint16_t segment, offset;
    asm volatile("pushl %%es\n\tint $0x21\n\tmov %%es, %1\n\tpopl %%es"
                 : "+a"(ax), "=&r"(segment), "=b"(offset)
                 :
                 : "memory");
    v.segment = segment;
    v.offset = offset;
}

void set_vector(uint8_t number, uint16_t segment, uint16_t offset) {
    uint16_t ax = 0x2500u | number;
    asm volatile("pushl %%ds\n\tmov %1, %%ds\n\tint $0x21\n\tpopl %%ds"
                 : "+a"(ax)
                 : "r"(segment), "d"(offset)
                 : "memory");
}

uint16_t code_segment() {
    uint16_t segment;
    asm("mov %%cs, %0" : "=r"(segment));
    return segment;
}

void restore_vectors() {
    if (!vectors_hooked) {
        return;
    }
    for (const SavedVector& v : saved_vectors) {
        set_vector(v.number, v.segment, v.offset);
    }
    vectors_hooked = false;
}

}  // namespace

void refuse(const char* text_with_dollar) {
    Registers r{0x0900, 0, 0, static_cast<uint16_t>(reinterpret_cast<uint32_t>(text_with_dollar))};
    dos_call(r);
    end_program(1);
}

void hook_break_vectors() {
    for (SavedVector& v : saved_vectors) {
        get_vector(v);
    }
    vectors_hooked = true;
    const uint16_t cs = code_segment();
    set_vector(0x1B, cs, static_cast<uint16_t>(reinterpret_cast<uint32_t>(&dos_break_handler)));
    set_vector(0x23, cs, static_cast<uint16_t>(reinterpret_cast<uint32_t>(&dos_ignore_handler)));
}

void end_program(uint8_t status) {
    restore_vectors();
    Registers r{static_cast<uint16_t>(0x4C00 | status), 0, 0, 0};
    dos_call(r);
    __builtin_unreachable();
}

#ifndef DOS_FRAME_METER
// ZMETER.COM's is frame_meter.cpp's, which reports before it ends.
void exit_program(uint8_t status) {
    end_program(status);
}
#endif

// The location is the place of the call, as an offset into ZORVANE.COM (which DOS loads at
// offset 100h of its segment), with the segment counted from the program's start: 0000.
void fatal_stop(uint16_t code) {
    const auto called_from = reinterpret_cast<uint32_t>(__builtin_return_address(0));
    char line[runtime_error_line_bytes];
    const int bytes = format_runtime_error(line, code, 0, static_cast<uint16_t>(called_from - 0x100));
    for (int i = 0; i < bytes; ++i) {
        Registers r{0x0600, 0, 0, static_cast<uint8_t>(line[i])};
        dos_call(r);
    }
    end_program(static_cast<uint8_t>(code));
}
