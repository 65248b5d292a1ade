// terminfo.h -- what the terminal is: its capabilities from terminfo, its colours, its screens.
#pragma once

#include <charconv>
#include <string>

// A box of the terminal's cells, where the picture lies: its top-left cell and its size in cells.
struct TtyBox {
    int left = 0;
    int top = 0;
    int cols = 0;
    int rows = 0;
};

enum class TtyColour {
    xterm_256,  // the nearest of the xterm 256 colours (38;5;n)
    direct_24,  // 24-bit colour (38;2;r;g;b)
    xterm_88,   // the nearest of the xterm 88 colours
    ansi_16,    // the nearest of the 16 colours of xterm's defaults
    ansi_8,     // the nearest of the first 8 of them
};

// What a terminal can do, from its terminfo entry: the capability strings as terminfo holds
// them (parameters unexpanded), each empty where the terminal lacks it.
struct TtyTerminal {
    std::string name;   // TERM, empty when unset
    bool known = false; // terminfo has an entry for it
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
// terminal (-1 for none); an entry that is not known when terminfo has none.
TtyTerminal tty_terminal_load(const char* term, int fd);

// A capability's string with its parameters filled in (terminfo's tparm).
std::string tty_expand(const std::string& capability, int p1, int p2 = 0);

// 24-bit when COLORTERM (null when unset) says truecolor or 24bit, else the 256 colours.
TtyColour tty_colour_from(const char* colorterm);

// How many colours an indexed mode has; 0 for direct colour.
int tty_colour_count(TtyColour colour);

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

// Appends n in decimal, as the parameters of escape sequences are written.
inline void tty_put_number(int n, std::string& out) {
    char digits[12];
    const auto result = std::to_chars(digits, digits + sizeof digits, n);
    out.append(digits, result.ptr);
}
