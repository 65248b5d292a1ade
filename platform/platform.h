// platform.h -- the machine services the intro's core calls; each platform layer provides them all.
//
// The core (app/, gfx/, fx/) knows the machine only through this header. Every executable links
// the core with exactly one layer: platform/headless, platform/desktop, platform/web,
// platform/windows or platform/dos.
// The services are those of a PC with a VGA under DOS; a layer on another machine provides
// equivalents that keep the same promises to the caller.
//
// This header must compile for a freestanding 16-bit DOS build as well as for a hosted one:
// fixed-width integers only, no standard library.
#pragma once

#include <stdint.h>

#include "gfx/frame.h"  // FrameBuffer, 320x200 palette indices, and FRAME_MEMORY

// The adapter's 8x16 character font: 256 glyphs in character-code order, 16 bytes a glyph,
// byte j the glyph's pixel row j from the top, bit 7 the leftmost pixel, a set bit ink.
struct Font8x16 {
    uint8_t glyph_rows[256 * 16];
};

// A text mode as console_startup found it and restore_text_mode brings back.
struct TextMode {
    uint8_t bios_mode;  // the video BIOS mode number (3 for 80x25 colour, 7 for monochrome)
    uint8_t tall;       // non-zero when the screen had more than 25 rows (43 or 50, 8x8 font)
};

// ---- start-up and display ------------------------------------------------------------------

// Called by the program's entry, before run_intro. Records the current text mode in
// startup_mode, readies the console for lines and arms the keyboard-break flag.
void console_startup();
extern TextMode startup_mode;

// run_intro, start-up step 1. Afterwards the display shows 320x200 in 256 colours, every pixel
// index 0, with the VGA BIOS default palette.
void enter_graphics_mode();

// run_intro, start-up step 2. The adapter's font, valid and unchanged until the program ends.
const Font8x16* query_font_8x16();

// The visible picture: 64,000 bytes in FrameBuffer layout. Valid from enter_graphics_mode until
// restore_text_mode; present_frame copies whole frames into it.
extern FrameBuffer FRAME_MEMORY* vga_screen;

// present_frame, right after it has copied a whole frame into vga_screen. A layer whose screen is
// not scanned from vga_screen by hardware shows the picture here. The desktop, web and DOS layers
// hold the animation to at most 70.086 frames a second here; the headless layer does not wait.
void screen_written();

// run_intro, shutdown step 3, with startup_mode. Afterwards the display is in that text mode,
// cleared, the cursor top left, ready for console_write_line.
void restore_text_mode(TextMode mode);

// ---- keyboard ---------------------------------------------------------------------------------

// Never waits and removes nothing. True while any key code waits, the second code of an
// extended key included. Does not act on a pending keyboard break.
bool key_waiting();

// Takes one key code, waiting for a key only if none is waiting: a pending second code first;
// else a key's character code when it is not 0; for 0 it returns 0 and keeps the scan code
// pending; the pair (0, 0) that a keyboard break leaves returns 3. Then acts on a pending
// keyboard break (which does not return).
uint8_t read_key();

// ---- console ----------------------------------------------------------------------------------

// Writes length bytes of code page 437 text and a line end at the cursor, then acts on a pending
// keyboard break. Returns 0, or the non-zero I/O error code of a write that failed.
uint16_t console_write_line(const uint8_t* text, uint8_t length);

// ---- memory -----------------------------------------------------------------------------------

// A block of size bytes, 16-byte aligned, contents undefined. Without the memory it does not
// return: fatal_stop(203).
void FRAME_MEMORY* allocate_block(uint16_t size);

// Gives back a block that allocate_block returned, with the size it was asked for.
void release_block(void FRAME_MEMORY* block, uint16_t size);

// ---- ending -----------------------------------------------------------------------------------

// The normal end: the console flushed, the machine as the program found it but for the display,
// exit with status.
[[noreturn]] void exit_program(uint8_t status);

// Writes "Runtime error NNN at SSSS:OOOO." and a line end to standard output, leaves the display
// as it is, and ends the program with code as its status.
[[noreturn]] void fatal_stop(uint16_t code);
