// console.h -- the console the program was started from: its lines, its keys, its break and its
// closing. Lines go to the console itself (CONOUT$), so that a redirected standard output does
// not take them; where none shows them (a mintty terminal, a hidden console), to standard output
// (console_way.h).
#pragma once

#include <stdint.h>

#include "platform/windows/events.h"

// Opens the console and catches Ctrl+C, Ctrl+Break and its closing (SetConsoleCtrlHandler); its
// keys go to events.key (kept for the program's life). Sets the input mode the program needs,
// given back on each way out it can catch (the end, the console's closing, logoff, a crash, abort).
void console_open(const WindowsEvents& events);

// The console's input mode as it was found; safe to call more than once.
void console_restore();

// Hands each key typed in the console since the last call to the events it was opened with.
void console_read_keys();

// True once for each Ctrl+C or Ctrl+Break typed in the console.
bool console_take_break();

// Clears the console's visible rows and puts the cursor at their top left.
void console_clear();

// Writes length bytes of code page 437 text and a line end. False if it could not be written.
bool console_put_line(const uint8_t* text, uint8_t length);

// c as a code page 437 byte, or -1 when code page 437 has no such character (or c is 0).
int console_cp437_of(wchar_t c);

// Writes bytes as they are to standard output (the fatal stop's line).
void console_write_stdout(const char* bytes, int length);

// True when the console is this program's alone and shows, one Windows made for it (a
// double-click) that would vanish with the program and its text.
bool console_alone();

// "Press any key to close this window." under the text, then waits for a key typed in the
// console. False when a break came instead.
bool console_wait_key();
