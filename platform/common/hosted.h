// hosted.h -- the platform services of a program on a host operating system (the desktop, Windows
// and the web page), over the few operations its layer provides.
//
// The program's own main keeps what is its own: its startup and the picture's display opening
// (console_startup, enter_graphics_mode), the text mode (restore_text_mode) and its end
// (exit_program). The rest of platform.h is here: the key buffer and the break, the frame pace
// (screen_written), key_waiting and read_key, console_write_line, the runtime error's stop and
// the font.
#pragma once

#include <stdint.h>

struct FrameBuffer;

// What a layer provides, handed to hosted_start. Every operation is set unless it says nullptr.
struct HostedLayer {
    // Seconds of a clock that never goes back, and a wait until it reads at least when.
    double (*clock_seconds)();
    void (*clock_wait_until)(double when);
    // How frames are paced. false: each frame waits until it is due, is shown (or dropped unseen
    // when the next is due already), then the input is polled. true: each frame is shown at once,
    // then the wait goes on until the next is due; frames due within one wait are all composed
    // and the newest shown (a page's display refresh).
    bool show_then_wait;
    // Shows the frame on the picture's display.
    void (*show)(const FrameBuffer& frame);
    // Hands the input that came since the last call to the sink below (hosted_key, ...): after
    // each frame, and while read_key waits for a key.
    void (*poll)();
    // read_key's wait between polls. nullptr: a hundredth of a second of the clock.
    void (*idle)();
    // Takes what comes between polls (a signal's break, a console's Ctrl+C, a page's keys): in
    // key_waiting, and after each console line.
    void (*take)();
    // Closes the picture's display where one shows: a break's "^C" goes to the text console.
    // nullptr: nothing to close.
    void (*close)();
    // Writes a console line and its line end; 0, or a non-zero error when it could not be written.
    int (*write_line)(const uint8_t* text, uint8_t length);
    // Tells the user why the closing text could not be written (error as write_line gave it).
    // nullptr: the status alone tells it.
    void (*write_failed)(int error);
    // Writes the runtime error's line to standard output (and whatever the layer does with it).
    void (*write_runtime_error)(const char* line, int length);
    // Where a code address lies, as the runtime error's line shows it (host_location.h). nullptr:
    // at 0000:0000, for code with no address the program can read.
    void (*fault_location)(const void* address, uint16_t& segment, uint16_t& offset);
    // Ends the program with status; does not return.
    void (*end)(int status);
    // Told of each frame paced (frames: how many so far), for the pace tests' log:
    // hosted_frame_log, or nullptr for none, which leaves the log's code out of the program (the
    // web page, where every byte is sent).
    void (*frame_paced)(uint64_t frames);
};

// Takes the layer's operations: from console_startup, before any other service. The startup mode
// is 80x25 text in colour (3), as a PC's console comes up.
void hosted_start(const HostedLayer& layer);

// The pace tests' log, a layer's frame_paced (frame_log.cpp): INTRO_FRAME_LOG set, every 35th
// frame paced is reported on standard error.
void hosted_frame_log(uint64_t frames);

// The sink of the layer's displays and consoles, as they hand it their input.
// A key press: its word into the key buffer (dropped when it is full).
void hosted_key(uint16_t word);
// The keyboard break (Ctrl+Break, Ctrl+C, SIGINT): the break flag, and the word 0000h waiting.
void hosted_break();
// The window was closed: ends the animation as Escape would.
void hosted_close();
// The picture was held still (a stopped process brought back, a window moved): the frames go on
// from the frame they were at, not racing through those missed.
void hosted_pace_restart();
