// con_tty.h -- the terminal the program was started from: the text console, and a keyboard.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

struct TtyTerminal;

// Opens the controlling terminal as the console (standard output without one), records its
// mode, takes its character set from the locale (LC_CTYPE) and its capabilities from terminfo
// (TERM), and installs the signal handlers: SIGINT marks
// an interrupt; SIGTERM, SIGHUP and SIGQUIT give the terminal back and then end the program as
// they would have; SIGWINCH marks a new size.
void tty_startup();

// True when the console is a terminal (clearing it makes sense).
bool tty_is_terminal();

// True when the console is the controlling terminal (a terminal, whose typed bytes are keys) and
// the program is in its foreground.
bool tty_is_keyboard();

// True when the terminal's character set is UTF-8.
bool tty_is_utf8();

// What the terminal can do, as terminfo says.
const TtyTerminal& tty_terminal();

// The console's file descriptor.
int tty_fd();

// While the picture shows: non-canonical, no echo, reads never wait. Ctrl+C still raises
// SIGINT; Ctrl+\ and Ctrl+Z are keys, so neither can stop the program with its terminal raw.
// Does nothing without a controlling terminal, or in the background.
void tty_raw();

// Back to the mode recorded at start-up (after writing the bytes set with tty_set_restore_bytes).
// Input not yet read stays for whoever reads the terminal next.
void tty_restore();

// Bytes that give the screen back (a display drawing in the terminal leaves its screen with
// them), written on every way out before the mode is restored, from signal handlers too. At most
// 255 bytes; nullptr for none.
void tty_set_restore_bytes(const char* bytes);

// The key words of the bytes typed since the last call, appended to words; only in raw mode.
void tty_read_keys(std::vector<uint16_t>& words);

// True once for each SIGINT, and for each SIGWINCH.
bool tty_take_interrupt();
bool tty_take_resize();

// Writes bytes to the console; 0, or the errno of the write that failed.
int tty_write(const void* bytes, size_t count);

// One line of code page 437 text, in the terminal's character set, and a line end (CR LF, or LF
// where the terminal adds the CR itself).
// 0, or the errno of the write that failed.
int tty_write_line(const uint8_t* text, uint8_t length);

// Clears the terminal's screen and puts the cursor top left; nothing when not a terminal or one
// that terminfo gives no way to clear.
void tty_clear_screen();
