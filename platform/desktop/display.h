// display.h -- where the desktop program shows its picture: a window, or whatever stands in.
#pragma once

#include <stddef.h>

struct FrameBuffer;

// A display the program can show its 320x200 picture on. The program tries each display of
// displays in turn and uses the first that opens.
struct Display {
    const char* name;
    // Shows black. False, with the reason in why (why_size bytes of room), when it cannot open.
    bool (*open)(char* why, size_t why_size);
    // Shows the frame through the VGA default palette.
    void (*show)(const FrameBuffer& frame);
    // Hands the input that came since the last poll to the keyboard (sys_desktop.h).
    void (*poll)();
    void (*close)();
    // After a stop, or the terminal away meanwhile (con_tty.h, tty_keep): shows the picture's
    // screen again, drawn anew at the next show. nullptr where nothing was left.
    void (*resume)();
};

extern const Display sdl_display;
extern const Display tty_display;  // the terminal itself, where no window opens

extern const Display* const displays[];
extern const int display_count;
