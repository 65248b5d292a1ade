// events.h -- what a display hands the desktop program: keys, the break, closing, its own loss.
#pragma once

#include <stdint.h>

// What a display hands the program, given to it when it opens.
struct DisplayEvents {
    // A key press: the key word goes into the BIOS-like buffer (dropped when it is full).
    void (*key)(uint16_t word);
    // The keyboard break (Ctrl+Break, Ctrl+C, SIGINT): the break flag, and the word 0000h waiting.
    void (*keyboard_break)();
    // The window was closed: ends the animation as a key press does.
    void (*closed)();
    // The display has gone under the running picture: gives the terminal back as it was found,
    // says what on standard error ("zorvane-intro: " and what), and ends the program with status 1.
    // Does not return.
    void (*lost)(const char* what);
};
