// system.h -- the DOS layer's base: the program's segment and far memory, the interrupt vectors
// it hooks, and its end.
#pragma once

#include <stdint.h>

// From start.S.
extern "C" volatile uint8_t dos_break_flag;  // set by the Ctrl-Break handler
extern "C" void dos_break_handler();         // interrupt 1Bh: sets dos_break_flag
extern "C" void dos_ignore_handler();        // interrupt 23h: does nothing
extern "C" int dos_enter_unreal();

// The linear address at which the program's segment starts; offsets from it reach all memory
// once dos_enter_unreal has raised the segment limits.
extern uint32_t dos_image_base;

inline void* far_pointer(uint32_t linear) {
    return reinterpret_cast<void*>(linear - dos_image_base);
}

inline uint32_t linear_address(const void* pointer) {
    return reinterpret_cast<uint32_t>(pointer) + dos_image_base;
}

// The first step of console_startup: records the program's segment and reaches all memory from
// it, or ends the program with status 1 and a line saying why.
void system_startup();

// Hooks the keyboard-break interrupts 1Bh (the flag's handler) and 23h (ignored); end_program
// puts back what they were.
void hook_break_vectors();

// Restores the interrupt vectors saved at start-up and ends the program with status.
[[noreturn]] void end_program(uint8_t status);
