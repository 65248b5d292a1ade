// dos.h -- what the DOS layer's files share: BIOS and DOS calls, far memory, the break check.
#pragma once

#include <stdint.h>

// From start.S.
extern "C" volatile uint8_t dos_break_flag;  // set by the Ctrl-Break handler
extern "C" void dos_break_handler();
extern "C" void dos_ignore_handler();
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

// The console's text memory and place, for console_write_line and the break check.
struct Console {
    uint16_t* cells;           // text memory of the page shown, columns * rows cells
    uint8_t columns;
    uint8_t left, top, right, bottom;  // the window, inclusive
    uint8_t row, column;       // the cursor
    uint8_t attribute;
};
extern Console console;

// Puts the hardware cursor where console says.
void place_cursor();

// Reads and discards every key waiting in the BIOS and a pending second code.
void discard_keys();

// If the keyboard break flag is set: clears it, discards the waiting keys, writes "^C" and a line
// end at the cursor and ends the program with status 255.
void break_check();

// Puts back the interrupt vectors that console_startup replaced, if it did.
void restore_vectors();

// Restores the interrupt vectors saved at start-up and ends the program with status.
[[noreturn]] void end_program(uint8_t status);
