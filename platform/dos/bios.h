// bios.h -- the interrupt calls of the video BIOS, the keyboard BIOS and DOS, inline and stateless.
#pragma once

#include <stdint.h>

// The registers of a BIOS or DOS call, in and out.
struct Registers {
    uint16_t ax, bx, cx, dx;
};

// Interrupt 10h (video BIOS). BP is saved around it: some BIOSes change it.
inline void video_bios(Registers& r) {
    asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp"
                 : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx)
                 :
                 : "memory", "cc");
}

// Writes c at the cursor with the video BIOS's teletype (function 0Eh), which moves the cursor on
// and acts on carriage return and line feed.
inline void bios_teletype(char c) {
    Registers r{static_cast<uint16_t>(0x0E00 | static_cast<uint8_t>(c)), 0x0007, 0, 0};
    video_bios(r);
}

// Interrupt 16h (keyboard BIOS); returns the zero flag (set: no key waiting, for function 01h).
inline bool keyboard_bios(Registers& r) {
    bool zero;
    asm volatile("int $0x16"
                 : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "=@ccz"(zero)
                 :
                 : "memory");
    return zero;
}

// Interrupt 21h (DOS); returns the carry flag (set: the call failed, its code in AX).
inline bool dos_call(Registers& r) {
    bool carry;
    asm volatile("int $0x21"
                 : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "=@ccc"(carry)
                 :
                 : "memory");
    return carry;
}
