// system.h -- the DOS layer's base: memory outside the program's segment, the interrupt vectors
// it hooks, and its end.
#pragma once

#include <stdint.h>

// From start.S.
extern "C" volatile uint8_t dos_break_flag;  // set by the Ctrl-Break handler
extern "C" void dos_break_handler();         // interrupt 1Bh: sets dos_break_flag
extern "C" void dos_ignore_handler();        // interrupt 23h: does nothing

// Memory outside the program's segment (the BIOS's data, text memory, the font), at
// segment:offset through GS, which nothing else uses.
inline uint8_t far_byte(uint16_t segment, uint16_t offset) {
    uint8_t value;
    asm volatile("movw %w1, %%gs\n\tmovb %%gs:(%k2), %0"
                 : "=q"(value)
                 : "r"(segment), "r"(uint32_t{offset})
                 : "memory");
    return value;
}

inline uint16_t far_word(uint16_t segment, uint16_t offset) {
    uint16_t value;
    asm volatile("movw %w1, %%gs\n\tmovw %%gs:(%k2), %0"
                 : "=r"(value)
                 : "r"(segment), "r"(uint32_t{offset})
                 : "memory");
    return value;
}

inline uint32_t far_dword(uint16_t segment, uint16_t offset) {
    uint32_t value;
    asm volatile("movw %w1, %%gs\n\tmovl %%gs:(%k2), %0"
                 : "=r"(value)
                 : "r"(segment), "r"(uint32_t{offset})
                 : "memory");
    return value;
}

inline void far_store_byte(uint16_t segment, uint16_t offset, uint8_t value) {
    asm volatile("movw %w0, %%gs\n\tmovb %b2, %%gs:(%k1)"
                 :
                 : "r"(segment), "r"(uint32_t{offset}), "q"(value)
                 : "memory");
}

inline void far_store_word(uint16_t segment, uint16_t offset, uint16_t value) {
    asm volatile("movw %w0, %%gs\n\tmovw %w2, %%gs:(%k1)"
                 :
                 : "r"(segment), "r"(uint32_t{offset}), "r"(value)
                 : "memory");
}

// Hooks the keyboard-break interrupts 1Bh (the flag's handler) and 23h (ignored); end_program
// puts back what they were.
void hook_break_vectors();

// Writes text, which ends in "$", to standard output and ends the program with status 1.
[[noreturn]] void refuse(const char* text_with_dollar);

// Restores the interrupt vectors saved at start-up and ends the program with status.
[[noreturn]] void end_program(uint8_t status);
