// display.h -- what every display of the desktop program includes: the display interface, and
// (events.h) the sink through which a display hands its keys and its troubles to the program.
#pragma once

#include <stddef.h>

#include "platform/desktop/events.h"

struct FrameBuffer;

// A display the program can show its 320x200 picture on. The program tries each display of
// displays in turn and uses the first that opens.
struct Display {
    const char* name;
    // How its failure to open is told: "cannot open a window", "cannot draw in the terminal".
    const char* cannot;
    // True when the user asked for it (a desktop's variable names one, say): the reason it does
    // not open is then told even where another display takes its place. nullptr: always.
    bool (*wanted)();
    // Shows black, and hands what comes from then on to events (kept until close). False, with
    // the reason in why (why_size bytes of room), when it cannot open.
    bool (*open)(const DisplayEvents& events, char* why, size_t why_size);
    // Shows the frame through the VGA default palette.
    void (*show)(const FrameBuffer& frame);
    // Hands the input that came since the last poll to the events it was opened with.
    void (*poll)();
    void (*close)();
    // After a stop, or the terminal away meanwhile (terminal/console.h, tty_keep): shows the
    // picture's screen again, drawn anew at the next show. nullptr where nothing was left.
    void (*resume)();
    // Undoes what the display changed beyond the terminal's mode (a virtual console's graphics
    // mode and keyboard), on every way out and to a stop; safe in a signal handler. nullptr
    // where it changes nothing.
    void (*give_back)();
    // After close and the closing text written: waits for what the terminal still owes the
    // display (its answers to the picture's requests, which the shell would read as typed), in
    // the program's own mode, which is given back only after it. nullptr where nothing is owed.
    void (*settle)();
};

// The displays in the order they are tried (displays.cpp): the window, a virtual console's
// screen, then the terminal.
extern const Display* const displays[];
extern const int display_count;
