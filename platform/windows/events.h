// events.h -- what the window and the console hand the program: keys, the break, closing, a hold.
#pragma once

#include <stdint.h>

// Given to the window and the console when they open.
struct WindowsEvents {
    // A key press: the key word goes into the BIOS-like buffer (dropped when it is full).
    void (*key)(uint16_t word);
    // The keyboard break (Ctrl+Break, Ctrl+C): the break flag, and the word 0000h waiting.
    void (*keyboard_break)();
    // The window was closed: ends the animation as Escape would.
    void (*closed)();
    // The window was held still by its user (moved or sized, which Windows does in a loop of its
    // own): the animation goes on from the frame it was at, not racing through those missed.
    void (*held)();
};
