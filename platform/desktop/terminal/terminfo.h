// terminfo.h -- what the terminal is: its capabilities from terminfo, the colour mode it takes,
// its screens.
#pragma once

#include <string>

#include "platform/desktop/terminal/colour.h"

// What a terminal can do, from its terminfo entry: the capability strings as terminfo holds
// them (parameters unexpanded), each empty where the terminal lacks it, or where one that takes
// numbers asks for text (a broken entry).
struct TtyTerminal {
    std::string name;   // TERM, empty when unset
    bool known = false; // terminfo has an entry for it, or for entry
    std::string entry;  // the entry read: TERM's own, or one of its family where terminfo
                        // lacks that (xterm-256color for xterm-kitty)
    std::string unreadable;  // why terminfo could not be read at all; empty when it could
    std::string clear;  // clear the screen, cursor top left
    std::string cup;    // cursor to row, column
    std::string cuf;    // cursor right n columns
    std::string cuf1;   // cursor right one column
    std::string smcup;  // to the alternate screen
    std::string rmcup;
    std::string civis;  // cursor hidden
    std::string cnorm;
    std::string rmam;   // no line wrap at the right edge
    std::string smam;
    std::string sgr0;   // attributes and colours back to the terminal's own
    std::string setaf;  // foreground colour n
    std::string setab;
    int colours = -1;   // how many colours setaf and setab take; -1 for none
    bool rgb = false;   // setaf and setab take 0xRRGGBB (terminfo's RGB)
};

// The terminfo entry of the terminal named term (TERM; null when unset), read with fd as the
// terminal (-1 for none); where terminfo has none, that of an xterm-compatible terminal of the
// same family (xterm-kitty, foot, alacritty, wezterm: xterm-256color); else an entry that is
// not known.
TtyTerminal tty_terminal_load(const char* term, int fd);

// A capability's string with its parameters filled in (terminfo's tparm).
std::string tty_expand(const std::string& capability, int p1, int p2 = 0);

// 24-bit when COLORTERM (null when unset) says truecolor or 24bit, else the 256 colours.
TtyColour tty_colour_from(const char* colorterm);

// How the terminal shows the picture's colours: 24-bit when COLORTERM says truecolor or 24bit or
// the terminal's colours are RGB, else the most of 256, 88, 16 or 8 colours it has. False, with
// the reason in why, when the terminal can draw no picture: terminfo does not know it, it cannot
// move its cursor, or it has fewer than 8 colours and no COLORTERM.
bool tty_can_draw(const TtyTerminal& terminal, const char* colorterm, TtyColour& colour,
                  std::string& why);

// To the alternate screen, cursor hidden, no line wrap at the right edge, screen cleared; and back
// (to the main screen, or a cleared screen where the terminal has no alternate one). Each with
// what the terminal has of these; without a terminal, in xterm's sequences (ECMA-48).
std::string tty_enter_screen(const TtyTerminal* terminal = nullptr);
std::string tty_leave_screen(const TtyTerminal* terminal = nullptr);
