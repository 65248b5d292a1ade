// system.cpp -- keyboard, memory and ending through the keyboard BIOS and DOS.
#include "platform/common/runtime_error.h"
#include "platform/dos/dos.h"
#include "platform/platform.h"

namespace {

bool has_pending;
uint8_t pending_code;  // the scan code of an extended key whose character code 0 was read

bool bios_key_waiting() {
    Registers r{0x0100, 0, 0, 0};
    return !keyboard_bios(r);
}

uint16_t bios_read_key() {
    Registers r{0x0000, 0, 0, 0};
    keyboard_bios(r);
    return r.ax;
}

void teletype(char c) {
    Registers r{static_cast<uint16_t>(0x0E00 | static_cast<uint8_t>(c)), 0x0007, 0, 0};
    video_bios(r);
}

}  // namespace

bool key_waiting() {
    return has_pending || bios_key_waiting();
}

uint8_t read_key() {
    uint8_t code;
    if (has_pending) {
        has_pending = false;
        code = pending_code;
    } else {
        const uint16_t word = bios_read_key();
        code = static_cast<uint8_t>(word);
        if (word == 0) {
            code = 3;  // the pair Ctrl-Break leaves
        } else if (code == 0) {
            has_pending = true;
            pending_code = static_cast<uint8_t>(word >> 8);
        }
    }
    break_check();
    return code;
}

void discard_keys() {
    has_pending = false;
    while (bios_key_waiting()) {
        bios_read_key();
    }
}

void break_check() {
    if (dos_break_flag == 0) {
        return;
    }
    dos_break_flag = 0;
    discard_keys();
    for (const char c : "^C\r\n") {
        if (c != 0) {
            teletype(c);
        }
    }
    end_program(255);
}

void* allocate_block(uint16_t size) {
    Registers r{0x4800, static_cast<uint16_t>((size + 15u) >> 4), 0, 0};
    if (dos_call(r)) {
        fatal_stop(203);
    }
    return far_pointer(uint32_t{r.ax} << 4);
}

void release_block(void* block, uint16_t) {
    const auto segment = static_cast<uint16_t>(linear_address(block) >> 4);
    uint16_t ax = 0x4900;
    asm volatile("pushl %%es\n\tmov %1, %%es\n\tint $0x21\n\tpopl %%es"
                 : "+a"(ax)
                 : "r"(segment)
                 : "memory", "cc");
}

void end_program(uint8_t status) {
    restore_vectors();
    Registers r{static_cast<uint16_t>(0x4C00 | status), 0, 0, 0};
    dos_call(r);
    __builtin_unreachable();
}

#ifdef DOS_FRAME_METER
void report_frame_meter();
#endif

void exit_program(uint8_t status) {
#ifdef DOS_FRAME_METER
    report_frame_meter();
#endif
    end_program(status);
}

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
