// console.h -- the terminal the program was started from: the text console, and a keyboard.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

struct TtyTerminal;

// Opens the controlling terminal as the console (standard output without one), takes its
// character set from the locale (LC_CTYPE) and its capabilities from terminfo (TERM), and
// installs the signal handlers, each but where the program was started with it ignored (nohup):
// SIGINT marks an interrupt; SIGTERM, SIGHUP and SIGQUIT give the
// terminal back and then end the program as they would have; SIGTSTP gives it back and stops
// the program; SIGCONT marks a continue (tty_keep); SIGWINCH marks a new size. An exit from
// anywhere gives the terminal back too; so does an allocation that fails or std::terminate,
// which then write one line naming it on standard error and end the program with status 1.
void tty_startup();

// True when the console is the controlling terminal (a terminal, whose typed bytes are keys).
bool tty_is_controlling();

// True when the console is the controlling terminal and the program is in its foreground.
bool tty_is_keyboard();

// True once the terminal has hung up (closed, its link gone), whether a SIGHUP came or not: a
// write failed with EIO, its input ended, or it no longer tells its foreground.
bool tty_gone();

// True when the terminal's character set is UTF-8.
bool tty_is_utf8();

// True when the console is the terminal of an ssh session (SSH_TTY names it): what the terminal
// at the far end answers comes a round trip of the link later.
bool tty_is_ssh_terminal();

// What the terminal can do, as terminfo says.
const TtyTerminal& tty_terminal();

// The console's file descriptor.
int tty_fd();

// While the picture shows: non-canonical, no echo. Ctrl+C still raises SIGINT, and Ctrl+Z
// SIGTSTP; Ctrl+\ is a key. The mode is recorded first, to be given back. Does nothing without
// a controlling terminal, and waits (tty_keep) while the program is in the background or
// another copy of it has the terminal raw.
void tty_raw();

// True while the terminal is raw for this program (its typed bytes are keys).
bool tty_has_keyboard();

// Called often while the picture shows: takes the terminal as tty_raw asks once the program is
// in the foreground and no other copy has it, and gives it up in the background. True when the
// display must take its screen back and draw it anew: the program was continued after a stop,
// or has just taken the terminal after it was away.
bool tty_keep();

// As a terminal stops a background program that uses it (SIGTTOU), stops the program until it
// is in the foreground, giving the terminal back first. False when it cannot be stopped
// (SIGTTOU ignored or blocked, an orphaned process group) or has no controlling terminal.
bool tty_wait_for_foreground();

// Back to the mode recorded by tty_raw (after writing the bytes set with tty_set_restore_bytes).
// Input not yet read stays for whoever reads the terminal next.
void tty_restore();

// What a display changed beyond the terminal's mode, given back by give_back (safe in a signal
// handler) wherever the terminal is: the way out, a stop, an ending signal. nullptr for nothing.
void tty_set_give_back(void (*give_back)());

// Bytes that give the screen back (a display drawing in the terminal leaves its screen with
// them), written once on the way out or to a stop, before the mode is restored, from signal
// handlers too; set again when the screen is taken back. nullptr for none. False, with none
// set, for more than tty_most_restore_bytes.
constexpr size_t tty_most_restore_bytes = 4096;
bool tty_set_restore_bytes(const char* bytes);

// True while the screen set with tty_set_restore_bytes is shown: from then until the bytes are
// written (on the way out, or to a stop).
bool tty_screen_shown();

// The key words of the bytes typed since the last call, appended to words; only in raw mode, in
// the foreground. Never waits.
void tty_read_keys(std::vector<uint16_t>& words);

// While a display reads the terminal's bytes itself (to take its answers from among the typed
// keys), tty_read_keys leaves them to it.
void tty_keys_to_display(bool display_reads);

// How many of the display's requests (ESC [ c, ESC [ 5 n) the terminal has yet to answer, and
// the longest their answers may take to come (a second at least, at most
// tty_most_answer_seconds): a stop (SIGTSTP) or an ending signal reads and drops them first, for
// up to that long, so that the shell does not read them as typed.
void tty_expect_answers(int count, double within_seconds = 1.0);
// The longest anything waits for the terminal's answers: an ending still ends.
inline constexpr double tty_most_answer_seconds = 5.0;

// The key words of typed bytes the display read while it sorted them from the terminal's
// answers, decoded as those tty_read_keys reads (the terminal's character set, a sequence cut
// off held for the next bytes), appended to words.
void tty_decode_keys(const uint8_t* bytes, size_t count, std::vector<uint16_t>& words);

// Up to size of the bytes the terminal has sent, in the foreground only; 0 when none have come.
// Never waits, whatever mode the terminal is in (a shell may have made it canonical meanwhile).
size_t tty_read_now(uint8_t* bytes, size_t size);

// The terminal opened for reading without waiting, as tty_read_now reads it (for a poll); the
// console where that could not be opened.
int tty_keys_fd();

// The terminal opened a second time for writing, without waiting on writes (the console's own
// descriptor, shared with the shell, keeps its flags), as tty_write writes it; the console where
// that could not be opened.
int tty_write_fd();

// True once for each SIGINT, and for each SIGWINCH.
bool tty_take_interrupt();
bool tty_take_resize();

// Writes bytes to the console; 0, or the errno of the write that failed (ETIMEDOUT where the
// terminal took nothing for 1.5 s: it has stopped reading, and an ending must still end).
int tty_write(const void* bytes, size_t count);

// One line of code page 437 text, in the terminal's character set, and a line end (CR LF, or LF
// where the terminal adds the CR itself, and where the console is a file or pipe).
// 0, or the errno of the write that failed.
int tty_write_line(const uint8_t* text, uint8_t length);

// A line that ends in CR LF, as it is written to fd: ending in LF where fd is a terminal that
// turns LF into CR LF itself (which would show CR CR LF).
std::string tty_line_for(int fd, const char* line, size_t length);

// Writes a line to standard output, as tty_line_for gives it; where standard output is the
// console, as tty_write writes it.
void tty_write_out(const char* line, size_t length);

// Clears the terminal's screen and puts the cursor top left; nothing when not a terminal or one
// that terminfo gives no way to clear.
void tty_clear_screen();
